#pragma once
// How the skeleton and atlas readers turn one value of the data into a field. Each rule sees
// whether the key is present (a key holding null or undefined is present) and its value
// (undefined when absent); the object reader takes both from a map, the XML reader from an
// attribute's text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace devodeVuder::rules {

// null for an absent or null value; otherwise its text ("true", shortest number text, ...).
std::optional<std::string> textValue(const platform::Value& v);
// Numbers unchanged; true 1, false 0, null 0, absent NaN; a decimal text its number, an empty
// or blank text 0, any other text NaN.
double plainNumber(const platform::Value& v) noexcept;
// plainNumber truncated to int32 (NaN and the infinities give 0).
int32_t integerValue(const platform::Value& v) noexcept;
// Absent: the default. Present with the text "NaN", "", "false", "null" or "undefined": NaN.
// Otherwise plainNumber.
double numberValue(bool present, const platform::Value& v, double defaultValue);
// Absent: the default. Present with the text "0", "NaN", "", "false", "null" or "undefined":
// false. Otherwise true (exact, case-sensitive texts).
bool flagValue(bool present, const platform::Value& v, bool defaultValue);
// The same two rules on the text of a present XML attribute.
double numberValue(std::string_view attributeText);
bool flagValue(std::string_view attributeText);
inline double nanToZero(double v) noexcept { return v != v ? 0 : v; }
// Frames at frameRate to whole milliseconds, halves rounded up; NaN (and a zero rate) give 0.
int32_t framesToMs(double frames, uint32_t frameRate) noexcept;
// False only for a value loosely equal to the text "0" ("0", 0, false); absent and null give true.
bool globalFlag(const platform::Value& v) noexcept;
// True only for a value loosely equal to the text "true"; the boolean true is not.
bool rotatedFlag(const platform::Value& v) noexcept;

// The same rules reading key of map.
inline double getNumber(const platform::Value& map, std::string_view key, double defaultValue) {
    return numberValue(map.has(key), map.get(key), defaultValue);
}
inline bool getBoolean(const platform::Value& map, std::string_view key, bool defaultValue) {
    return flagValue(map.has(key), map.get(key), defaultValue);
}
// textValue with null read as the empty text, as the data model keeps it.
inline std::string getText(const platform::Value& map, std::string_view key) {
    return textValue(map.get(key)).value_or(std::string());
}

}  // namespace devodeVuder::rules
