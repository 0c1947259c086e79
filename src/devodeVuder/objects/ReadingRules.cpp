/*
 * Converts loosely typed values into texts, numbers, flags and times. The number and flag rules
 * first look at whether the key is present, then compare the value's text with the list in
 * isEmptyish. Texts outside that list go on to the plain conversion.
 */
#include "devodeVuder/objects/ReadingRules.h"

#include <cmath>

#include "platform/core/Numbers.h"

namespace devodeVuder::rules {

using platform::Value;

namespace {
// The text a present value shows to the number and flag rules.
std::string presentText(const Value& v) { return v.isNull() ? std::string("null") : v.toString(); }

// The texts that give NaN as a number and false as a flag.
bool isEmptyish(std::string_view text) {
    return text.empty() || text == "NaN" || text == "false" || text == "null" || text == "undefined";
}
}  // namespace

std::optional<std::string> textValue(const Value& v) {
    if (v.isNullish()) return std::nullopt;
    return v.toString();
}

double plainNumber(const Value& v) noexcept { return v.toNumber(); }

int32_t integerValue(const Value& v) noexcept { return v.toInt(); }

double numberValue(bool present, const Value& v, double defaultValue) {
    if (!present) return defaultValue;
    // Real numbers skip the text comparison; a numeric NaN still comes out as NaN.
    if (v.isNumeric()) return v.toNumber();
    if (isEmptyish(presentText(v))) return platform::NaN;
    return plainNumber(v);
}

double numberValue(std::string_view text) {
    return isEmptyish(text) ? platform::NaN : platform::stringToNumber(text);
}

bool flagValue(bool present, const Value& v, bool defaultValue) {
    if (!present) return defaultValue;
    return flagValue(presentText(v));
}

// "0" is tested apart because it is false as a flag but an ordinary 0 as a number.
bool flagValue(std::string_view text) { return !(text == "0" || isEmptyish(text)); }

int32_t framesToMs(double frames, uint32_t frameRate) noexcept {
    // One frame at a rate of 24 is 41.67 ms; adding 0.5 and flooring gives 42.
    return platform::toInt32(std::floor(frames * 1000 / frameRate + 0.5));
}

bool globalFlag(const Value& v) noexcept { return !Value("0").looseEquals(v); }

bool rotatedFlag(const Value& v) noexcept { return Value("true").looseEquals(v); }

}  // namespace devodeVuder::rules
