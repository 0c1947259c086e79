/*
 * Converts doubles to wrapped 32-bit integers, rounds them, prints them as text and reads them
 * back. The printing functions cut, round and punctuate decimal digit strings themselves.
 * parseFloat, parseInt and stringToNumber skip leading space, take off a sign, measure how much of
 * the text is a number and convert that part, with NaN for bad text. parseWholeNumber throws
 * instead, turning wholeNumber's nullopt or a value outside its range into ArgumentError.
 */
#include "platform/core/Numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/core/Error.h"

namespace platform {

int32_t toInt32(double x) noexcept {
    if (!std::isfinite(x)) return 0;
    double t = std::trunc(x);
    double m = std::fmod(t, 4294967296.0);  // exact; keeps the sign of t
    // Brings a negative remainder into 0..2^32-1, since casting a negative double to unsigned is
    // undefined. So -1 becomes 4294967295, whose bits read as int32_t are -1 again.
    if (m < 0) m += 4294967296.0;
    return static_cast<int32_t>(static_cast<uint32_t>(m));
}

uint32_t toUint32(double x) noexcept { return static_cast<uint32_t>(toInt32(x)); }

double mathRound(double x) noexcept {
    if (!std::isfinite(x)) return x;
    // Taking the floor and testing the remainder sends halves upward for both signs: -2.5 has
    // floor -3 and remainder 0.5, giving -2.
    double f = std::floor(x);
    // x - f is exact for every double, so halves are found without the error of floor(x + 0.5).
    return (x - f >= 0.5) ? f + 1.0 : f;
}

bool isInt32Value(double x) noexcept {
    return x >= -2147483648.0 && x <= 2147483647.0 && std::trunc(x) == x;
}

std::string numberToString(double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
    if (x == 0) return "0";

    char buf[64];
    // Without a precision, to_chars writes the shortest digits that read back as x, with one digit
    // before the point; the code below only lays them out anew.
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
    bool negative = sci.front() == '-';
    if (negative) sci.remove_prefix(1);
    auto epos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, epos))
        if (c != '.') digits += c;
    int exp10 = 0;
    // from_chars accepts a minus but not a plus, so a plus is stepped over.
    std::from_chars(sci.data() + epos + 1 + (sci[epos + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp10);

    const int k = static_cast<int>(digits.size());
    const int n = exp10 + 1;  // the decimal point sits after n digits
    std::string out = negative ? "-" : "";
    // The value is 0.digits times 10^n, and n picks the layout. 1500 has digits 15 and n 4, so two
    // zeros are appended; 12.5 has n 2 and gets its point inside; 0.05 has n -1 and gets one zero
    // after "0."; 1.5e-7 has n -6 and falls through to the exponent form, which writes n - 1.
    if (k <= n && n <= 21) {
        out += digits;
        out.append(static_cast<size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, static_cast<size_t>(n));
        out += '.';
        out += digits.substr(static_cast<size_t>(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-n), '0');
        out += digits;
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += (n - 1 >= 0) ? '+' : '-';
        out += std::to_string(std::abs(n - 1));
    }
    return out;
}

std::string toFixed(double x, int digits) {
    if (digits < 0) digits = 0;
    if (digits > 20) digits = 20;
    if (std::isnan(x)) return "NaN";
    if (std::fabs(x) >= 1e21 || std::isinf(x)) return numberToString(x);

    bool negative = x < 0;
    double mag = std::fabs(x);
    // glibc prints the exact binary value; 1100 fraction digits cover every double.
    static thread_local char buf[1500];
    std::snprintf(buf, sizeof buf, "%.1100f", mag);
    std::string s(buf);
    auto dot = s.find('.');
    std::string intPart = s.substr(0, dot);
    std::string frac = s.substr(dot + 1);
    std::string kept = intPart + frac.substr(0, static_cast<size_t>(digits));
    // The digits are exact, so the first one dropped settles the rounding: 1.005 is stored
    // slightly below that value, its third decimal is 4, and two digits give 1.00.
    bool roundUp = frac[static_cast<size_t>(digits)] >= '5';
    if (roundUp) {
        int i = static_cast<int>(kept.size()) - 1;
        // Carries through trailing nines. For 9.96 with one digit, kept is 99 and the next digit
        // 6, so it turns to 00 and a leading 1 makes it 100, split below into 10.0.
        while (i >= 0) {
            if (kept[static_cast<size_t>(i)] == '9') {
                kept[static_cast<size_t>(i)] = '0';
                --i;
            } else {
                ++kept[static_cast<size_t>(i)];
                break;
            }
        }
        if (i < 0) kept.insert(kept.begin(), '1');
    }
    size_t intLen = kept.size() - static_cast<size_t>(digits);
    std::string out = kept.substr(0, intLen);
    if (digits > 0) out += "." + kept.substr(intLen);
    // A negative value that rounds to zero loses its sign: -0.04 with one digit gives 0.0.
    bool allZero = out.find_first_not_of("0.") == std::string::npos;
    if (negative && !allZero) out = "-" + out;
    return out;
}

namespace {

bool isSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view skipSpace(std::string_view t) {
    size_t i = 0;
    while (i < t.size()) {
        // Plain char may be signed, and then 0xC2 and 0xEF would never match.
        unsigned char c = static_cast<unsigned char>(t[i]);
        if (isSpace(c)) {
            ++i;
        } else if (c == 0xC2 && i + 1 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0xA0) {
            i += 2;  // no-break space
        } else if (c == 0xEF && i + 2 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0xBB &&
                   static_cast<unsigned char>(t[i + 2]) == 0xBF) {
            i += 3;  // byte-order mark
        } else {
            break;
        }
    }
    return t.substr(i);
}

std::string_view trimSpace(std::string_view t) {
    t = skipSpace(t);
    while (!t.empty() && isSpace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    return t;
}

// Length of the longest decimal-literal prefix (digits, optional fraction, optional exponent),
// without sign; 0 when there is no digit.
size_t decimalPrefix(std::string_view t) {
    size_t i = 0, mantissaDigits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++mantissaDigits;
    if (i < t.size() && t[i] == '.') {
        size_t j = i + 1;
        while (j < t.size() && t[j] >= '0' && t[j] <= '9') ++j, ++mantissaDigits;
        if (mantissaDigits == 0) return 0;
        i = j;
    }
    if (mantissaDigits == 0) return 0;
    // The exponent counts only when at least one digit follows it; otherwise the prefix ends
    // before the e, so "12e+" yields 2.
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        size_t k = j;
        while (k < t.size() && t[k] >= '0' && t[k] <= '9') ++k;
        if (k > j) i = k;
    }
    return i;
}

double readDecimal(std::string_view t) {
    double v = 0;
    // from_chars wants a plain mantissa; "5." and ".5" are fine for it in general format.
    auto res = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    // from_chars leaves v untouched when out of range, so its 0 would not tell overflow from
    // underflow; strtod does, and needs the terminated copy because t may be a slice of longer
    // text.
    if (res.ec == std::errc::result_out_of_range) {
        // Overflow gives Infinity and underflow 0, as the original did.
        std::string copy(t);
        return std::strtod(copy.c_str(), nullptr);
    }
    return v;
}

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

}  // namespace

double parseFloat(std::string_view text) noexcept {
    std::string_view t = skipSpace(text);
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    if (t.substr(0, 8) == "Infinity") return negative ? -Infinity : Infinity;
    size_t len = decimalPrefix(t);
    if (len == 0) return NaN;
    double v = readDecimal(t.substr(0, len));
    return negative ? -v : v;
}

double parseInt(std::string_view text, int radix) noexcept {
    std::string_view t = skipSpace(text);
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    // Only radix 0 and 16 honour 0x: "0x1F" gives 31 with either, but 0 with radix 10, where
    // reading stops at the x.
    bool stripPrefix = true;
    if (radix != 0) {
        if (radix < 2 || radix > 36) return NaN;
        if (radix != 16) stripPrefix = false;
    } else {
        radix = 10;
    }
    if (stripPrefix && t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        t.remove_prefix(2);
        radix = 16;
    }
    size_t n = 0;
    while (n < t.size() && digitValue(t[n]) < radix) ++n;
    if (n == 0) return NaN;
    double v;
    if (radix == 10) {
        v = readDecimal(t.substr(0, n));
    } else {
        v = 0;
        for (size_t i = 0; i < n; ++i) v = v * radix + digitValue(t[i]);
    }
    return negative ? -v : v;
}

double stringToNumber(std::string_view text) noexcept {
    std::string_view t = trimSpace(text);
    if (t.empty()) return 0;
    // Tested before the sign is taken off, so "-0x10" does not count as hex and ends as NaN below.
    // A bare "0x" is too short and ends there too.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        double v = 0;
        for (char c : t.substr(2)) {
            int d = digitValue(c);
            if (d >= 16) return NaN;
            v = v * 16 + d;
        }
        return v;
    }
    bool negative = false;
    std::string_view body = t;
    if (body[0] == '+' || body[0] == '-') {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    if (body == "Infinity") return negative ? -Infinity : Infinity;
    size_t len = decimalPrefix(body);
    // The number must fill the whole text: "12px" is NaN here, while parseFloat gives 12.
    if (len == 0 || len != body.size()) return NaN;
    double v = readDecimal(body);
    return negative ? -v : v;
}

std::optional<uint64_t> wholeNumber(std::string_view text) noexcept {
    // from_chars alone would take a leading minus.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An end short of the text means a stray character, as in "12a"; overflow shows up in error.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

uint64_t parseWholeNumber(std::string_view text, uint64_t min, uint64_t max) {
    const std::optional<uint64_t> value = wholeNumber(text);
    if (!value || *value < min || *value > max)
        throw ArgumentError("\"" + std::string(text) + "\" is not a whole number from " + std::to_string(min) + " to " +
                            std::to_string(max));
    return *value;
}

}  // namespace platform
