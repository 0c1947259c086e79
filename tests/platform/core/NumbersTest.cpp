/*
 * Pins the numeric conversions to exact results: double to 32-bit integers, rounding, number to
 * text, text to number, and shifts. Most checks are table-driven, with the input used as the
 * failure label, because the interesting inputs are the limits, ties and neighbouring doubles.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Numbers.h"

using namespace platform;

TEST(Numbers, ConversionsFollowTheOriginalRuntime) {
    struct Case {
        double in;
        int32_t asInt;
        uint32_t asUint;
        double rounded;
        const char* text;
    };
    // Integer conversion drops the fraction and wraps modulo 2^32: -2147483649 + 4294967296 =
    // 2147483647, and 1e21 leaves 3735027712, which read as signed is 3735027712 - 4294967296 =
    // -559939584. Rounding sends ties upward, so 2.5 gives 3 but -2.5 gives -2. For
    // 0.49999999999999994, adding 0.5 in double arithmetic already yields 1, so a plain floor(x +
    // 0.5) would fail that row.
    const Case cases[] = {
        {NaN, 0, 0u, NaN, "NaN"},
        {Infinity, 0, 0u, Infinity, "Infinity"},
        {-Infinity, 0, 0u, -Infinity, "-Infinity"},
        {2147483648.0, -2147483647 - 1, 2147483648u, 2147483648.0, "2147483648"},
        {-2147483649.0, 2147483647, 2147483647u, -2147483649.0, "-2147483649"},
        {3.9, 3, 3u, 4, "3.9"},
        {-2.5, -2, 4294967294u, -2, "-2.5"},
        {2.5, 2, 2u, 3, "2.5"},
        {1e21, -559939584, 3735027712u, 1e21, "1e+21"},
        {-0.0, 0, 0u, -0.0, "0"},
        {0.1 + 0.2, 0, 0u, 0, "0.30000000000000004"},
        {0.5, 0, 0u, 1, "0.5"},
        {1.5e-7, 0, 0u, 0, "1.5e-7"},
        {0.000001, 0, 0u, 0, "0.000001"},
        {123456789012345680000.0, 792100864, 792100864u, 123456789012345680000.0, "123456789012345680000"},
        {4294967296.0 + 5, 5, 5u, 4294967301.0, "4294967301"},
        {0.49999999999999994, 0, 0u, 0, "0.49999999999999994"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(toInt32(c.in), c.asInt);
        EXPECT_EQ(toUint32(c.in), c.asUint);
        double r = mathRound(c.in);
        // NaN compares unequal even to itself, so it needs its own check.
        if (std::isnan(c.rounded))
            EXPECT_TRUE(std::isnan(r));
        else
            EXPECT_EQ(r, c.rounded);
        EXPECT_EQ(numberToString(c.in), c.text);
    }
}

TEST(Numbers, ToFixedRoundsExactTiesAwayFromZero) {
    struct Case {
        double in;
        int digits;
        const char* out;
    };
    // Only a value stored exactly halfway, such as 1.25, counts as a tie. A result that rounds to
    // zero loses its minus sign, and 1e21 falls back to exponent form.
    const Case cases[] = {
        {1.25, 1, "1.3"},   {-1.25, 1, "-1.3"}, {1.005, 2, "1.00"},  // 1.005 is just below the tie
        {0.5, 0, "1"},      {2.5, 0, "3"},      {1.45, 1, "1.4"},    // 1.45 is just below too
        {0, 2, "0.00"},     {-0.0001, 2, "0.00"}, {99.995, 2, "100.00"},
        {123.456, 4, "123.4560"}, {1e21, 2, "1e+21"}, {NaN, 2, "NaN"},
    };
    for (const auto& c : cases) EXPECT_EQ(toFixed(c.in, c.digits), c.out) << c.in;
}

TEST(Numbers, ParsingTexts) {
    // The parse functions take the longest valid prefix and ignore the rest; an exponent without
    // digits is left out, so "1e" is 1.
    EXPECT_EQ(parseFloat("  3.25abc"), 3.25);
    EXPECT_EQ(parseFloat("-.5"), -0.5);
    EXPECT_EQ(parseFloat("1e3x"), 1000);
    EXPECT_EQ(parseFloat("1e"), 1);
    EXPECT_EQ(parseFloat("-Infinityx"), -Infinity);
    EXPECT_TRUE(std::isnan(parseFloat("abc")));
    EXPECT_TRUE(std::isnan(parseFloat(".")));
    EXPECT_EQ(parseFloat("1e400"), Infinity);

    EXPECT_EQ(parseInt("42px"), 42);
    EXPECT_EQ(parseInt("0x1F"), 31);
    EXPECT_EQ(parseInt("-0x10"), -16);
    EXPECT_EQ(parseInt("ff", 16), 255);
    EXPECT_EQ(parseInt("  -7.9"), -7);
    // In base 2 the digit 2 ends the number, leaving 1.
    EXPECT_EQ(parseInt("12", 2), 1);
    EXPECT_TRUE(std::isnan(parseInt("z")));
    EXPECT_TRUE(std::isnan(parseInt("10", 1)));

    EXPECT_EQ(stringToNumber(""), 0);
    EXPECT_EQ(stringToNumber(" 12 "), 12);
    EXPECT_EQ(stringToNumber("0x10"), 16);
    // Unlike the prefix parsers, this conversion must use the whole text.
    EXPECT_TRUE(std::isnan(stringToNumber("12px")));
}

TEST(Numbers, ShiftsLoseHighBits) {
    // 0x1FF shifted by 24 needs 33 bits, and the top one is lost.
    EXPECT_EQ(shl(0x1FFu, 24), 0xFF000000u);
    EXPECT_EQ(shlInt(1, 31), -2147483647 - 1);
    EXPECT_EQ(shl(1u, 32), 1u);  // shift counts are taken modulo 32 as the original did
}
