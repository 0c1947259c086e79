/*
 * Pins down how raw values from skeleton data become texts, numbers, flags and milliseconds. Each
 * test walks a table of inputs and expected results, so a changed rule shows up as a failing row.
 * Absent, null and empty values are separate rows because the conversions treat them differently.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "devodeVuder/objects/ReadingRules.h"
#include "platform/core/Numbers.h"

using namespace devodeVuder::rules;
using platform::NaN;
using platform::Value;

namespace {
const Value kAbsent;  // what a map gives for a key it does not hold

// NaN compares unequal to itself, so a plain == would fail the rows that expect NaN.
bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }
}  // namespace

TEST(ReadingRules, TextValue) {
    struct Case {
        Value v;
        // No text is not the same as empty text: absent and null give nullopt, while "" stays "".
        std::optional<std::string> text;
    } cases[] = {
        {kAbsent, std::nullopt}, {nullptr, std::nullopt}, {"abc", "abc"}, {"", ""},      {1.5, "1.5"},
        {3, "3"},                {true, "true"},          {1e21, "1e+21"}, {-0.0, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(textValue(c.v), c.text) << c.v.toString();
}

TEST(ReadingRules, PlainAndIntegerNumbers) {
    struct Case {
        Value v;
        double plain;
        // Cut toward zero and wrapped to 32 bits: 2.9 gives 2, -2.9 gives -2, and 4294967297,
        // which is 2^32 + 1, gives 1. NaN and infinity give 0.
        int32_t integer;
    } cases[] = {
        {5, 5, 5},           {2.9, 2.9, 2},         {-2.9, -2.9, -2},   {true, 1, 1},
        {false, 0, 0},       {nullptr, 0, 0},       {kAbsent, NaN, 0},  {" 2.5 ", 2.5, 2},
        {"", 0, 0},          {"  ", 0, 0},          {"abc", NaN, 0},    {"1e3", 1000, 1000},
        {"-4", -4, -4},      {platform::Infinity, platform::Infinity, 0}, {4294967297.0, 4294967297.0, 1},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(same(plainNumber(c.v), c.plain)) << c.v.toString();
        EXPECT_EQ(integerValue(c.v), c.integer) << c.v.toString();
    }
}

// The default applies only when the key is not present; present but undefined gives NaN and false
// despite the defaults 5 and true. Number and flag follow separate rules: " " reads as 0 yet sets
// the flag, and "False" sets it because the match is case-sensitive.
TEST(ReadingRules, NumbersAndFlagsWithDefaults) {
    struct Case {
        bool present;
        Value v;
        double number;  // default 5
        bool flag;      // default given below
        bool flagDefault;
    } cases[] = {
        {false, kAbsent, 5, true, true},
        {false, kAbsent, 5, false, false},
        {true, kAbsent, NaN, false, true},  // present but undefined
        {true, nullptr, NaN, false, true},
        {true, "NaN", NaN, false, true},
        {true, "", NaN, false, true},
        {true, "false", NaN, false, true},
        {true, false, NaN, false, true},
        {true, "null", NaN, false, true},
        {true, "undefined", NaN, false, true},
        {true, "0", 0, false, true},
        {true, 0, 0, false, true},
        {true, " ", 0, true, false},
        {true, "1", 1, true, false},
        {true, true, 1, true, false},
        {true, "true", NaN, true, false},
        {true, "yes", NaN, true, false},
        {true, "False", NaN, true, false},
        {true, "3.5", 3.5, true, false},
        {true, 2, 2, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v.toString());
        EXPECT_TRUE(same(numberValue(c.present, c.v, 5), c.number));
        EXPECT_EQ(flagValue(c.present, c.v, c.flagDefault), c.flag);
        // The same texts as attributes of the XML form.
        if (c.present && c.v.isString()) {
            // These overloads take only the text, so no default comes into play.
            EXPECT_TRUE(same(numberValue(c.v.string()), c.number));
            EXPECT_EQ(flagValue(c.v.string()), c.flag);
        }
    }
    EXPECT_EQ(nanToZero(NaN), 0);
    EXPECT_EQ(nanToZero(-3), -3);
}

TEST(ReadingRules, FramesToMilliseconds) {
    struct Case {
        double frames;
        uint32_t rate;
        // frames * 1000 / rate, rounded: 1 at 24 is 41.67 and gives 42, 1 at 16 is 62.5 and gives
        // 63. NaN frames or a rate of 0 give 0.
        int32_t ms;
    } cases[] = {
        {1, 24, 42}, {2, 24, 83}, {3, 24, 125}, {6, 24, 250}, {1, 16, 63},
        {-0.5, 1000, 0},  // a half goes up, not away from zero
        {-1, 24, -42},    {NaN, 24, 0}, {1, 0, 0}, {0, 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(framesToMs(c.frames, c.rate), c.ms) << c.frames << " at " << c.rate;
}

TEST(ReadingRules, GlobalAndRotatedFlags) {
    struct Case {
        Value v;
        // The two lean opposite ways: global holds unless the value is 0, false or exactly "0",
        // while rotated needs exactly the text "true", so even the boolean true leaves it off.
        bool global, rotated;
    } cases[] = {
        {kAbsent, true, false}, {nullptr, true, false}, {"1", true, false},  {true, true, false},
        {"false", true, false}, {"0", false, false},    {0, false, false},   {0.0, false, false},
        {false, false, false},  {" 0", true, false},    {"true", true, true}, {"TRUE", true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(globalFlag(c.v), c.global) << c.v.toString();
        EXPECT_EQ(rotatedFlag(c.v), c.rotated) << c.v.toString();
    }
}
