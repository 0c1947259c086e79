#pragma once
// Number rules of the original runtime, in one place. Every conversion of a double to an integer
// goes through here: a raw cast of an out-of-range double is undefined behaviour in C++, while the
// original wrapped it, and texts of numbers must read exactly as the original printed them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

inline constexpr double NaN = __builtin_nan("");
inline constexpr double Infinity = __builtin_inf();

// int(x): NaN and ±Infinity give 0; otherwise truncate toward zero and wrap modulo 2^32.
int32_t toInt32(double x) noexcept;
// uint(x): as toInt32, read as unsigned.
uint32_t toUint32(double x) noexcept;
// Math.round: the nearest integer, halves toward +Infinity (-2.5 gives -2). NaN stays NaN.
double mathRound(double x) noexcept;
// True when x holds an int value: a whole number in the signed 32-bit range (−0 counts).
bool isInt32Value(double x) noexcept;

// The shortest text that reads back as the same number: "0.5", "3", "1e+21", "1.5e-7", "NaN",
// "Infinity", "-Infinity"; −0 gives "0".
std::string numberToString(double x);
// x.toFixed(digits), digits 0..20. An exact decimal tie rounds away from zero (1.25 → "1.3");
// anything else rounds to the nearest. |x| ≥ 1e21 gives numberToString(x).
std::string toFixed(double x, int digits);
// parseFloat: leading white space skipped, the longest prefix that is a decimal number (or
// "Infinity" with a sign) is read; NaN when there is none.
double parseFloat(std::string_view text) noexcept;
// parseInt: leading white space, a sign, "0x" for radix 16 or 0, then digits of the radix
// (2..36, 0 meaning 10 or 16). NaN when no digit is read or the radix is invalid.
double parseInt(std::string_view text, int radix = 0) noexcept;
// Number(text): the whole text (white space trimmed) as a number; "" gives 0; hex "0x.."
// allowed; anything else NaN.
double stringToNumber(std::string_view text) noexcept;

// A whole number a person gives the program (an option, an environment variable), by the one rule
// for them all: decimal digits alone, no sign, point, exponent or space. nullopt for any other
// text, and for digits past uint64_t (out of range, never wrapped).
std::optional<uint64_t> wholeNumber(std::string_view text) noexcept;
// The same, from min to max; otherwise ArgumentError: "\"X\" is not a whole number from MIN to MAX".
uint64_t parseWholeNumber(std::string_view text, uint64_t min, uint64_t max);

// Shifts and masks on unsigned values so that bits past bit 31 are simply lost.
constexpr uint32_t shl(uint32_t v, uint32_t n) noexcept { return v << (n & 31u); }
constexpr int32_t shlInt(int32_t v, uint32_t n) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(v) << (n & 31u));
}

}  // namespace platform
