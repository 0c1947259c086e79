#include "devodeVuder/objects/ReadingRules.h"

#include <cmath>

#include "platform/Numbers.h"

namespace devodeVuder::rules {

using platform::Value;

namespace {
// The text a present value shows to the number and flag rules.
std::string presentText(const Value& v) { return v.isNull() ? std::string("null") : v.toString(); }
}  // namespace

std::optional<std::string> textValue(const Value& v) {
    if (v.isNullish()) return std::nullopt;
    return v.toString();
}

double plainNumber(const Value& v) noexcept { return v.toNumber(); }

int32_t integerValue(const Value& v) noexcept { return v.toInt(); }

double numberValue(bool present, const Value& v, double defaultValue) {
    if (!present) return defaultValue;
    if (v.isNumeric()) return v.toNumber();
    std::string text = presentText(v);
    if (text == "NaN" || text.empty() || text == "false" || text == "null" || text == "undefined") return platform::NaN;
    return plainNumber(v);
}

bool flagValue(bool present, const Value& v, bool defaultValue) {
    if (!present) return defaultValue;
    std::string text = presentText(v);
    return !(text == "0" || text == "NaN" || text.empty() || text == "false" || text == "null" || text == "undefined");
}

int32_t framesToMs(double frames, uint32_t frameRate) noexcept {
    return platform::toInt32(std::floor(frames * 1000 / frameRate + 0.5));
}

bool globalFlag(const Value& v) noexcept { return !Value("0").looseEquals(v); }

bool rotatedFlag(const Value& v) noexcept { return Value("true").looseEquals(v); }

}  // namespace devodeVuder::rules
