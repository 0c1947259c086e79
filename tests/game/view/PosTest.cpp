/*
 * Pins how a Pos, either a plain number or a word with an optional number joined to it, becomes a
 * pixel coordinate. Each table pairs values with the results expected at scale 1, and the lines
 * after it repeat a few forms at 1.2 to show what grows with the scale. The sizes handed to x and
 * y are already scaled, while the number inside the Pos is not.
 */
#include <gtest/gtest.h>

#include "game/view/Pos.h"
#include "platform/core/Trace.h"

using game::Pos;

namespace {

struct Case {
    Pos value;
    double expected;
};

}  // namespace

// An element 100 × 40 pixels on a 640 × 960 screen at scale 1, and 120 × 48 on 768 × 1152 at 1.2.
TEST(Pos, XFormsAndTheirOrder) {
    // A margin counts inward from the right edge: "right100" is 640 - 100 - 100 = 440. x takes
    // "center" only as a bare word, so "center-50" falls to 0 like the words of the other axis.
    const Case at1[] = {{10, 10},           {"center", 270}, {"left", 0},       {"right", 540},
                        {"right5", 535},    {"right-5", 545}, {"right100", 440}, {"center-50", 0},
                        {"top", 0},         {"bottom5", 0},  {"", 0}};
    for (const Case& c : at1) EXPECT_DOUBLE_EQ(c.value.x(100, 640, 1), c.expected) << c.value.toString();
    EXPECT_DOUBLE_EQ(Pos(10).x(120, 768, 1.2), 12);
    // The margin is scaled, 5 * 1.2 = 6, but the width of 120 is used as it is.
    EXPECT_DOUBLE_EQ(Pos("right5").x(120, 768, 1.2), 768 - 120 - 6);
    EXPECT_DOUBLE_EQ(Pos("center").x(120, 768, 1.2), 324);
}

TEST(Pos, YFormsAndTheirOrder) {
    // Here "center" does take an offset: "center80" is (960 - 40) * 0.5 + 80 = 540. Words that y
    // does not know give 0.
    const Case at1[] = {{7, 7},          {"center", 460},  {"center-250", 210}, {"center80", 540},
                        {"top", 0},      {"bottom", 920},  {"bottom5", 915},    {"bottom621.5", 298.5},
                        {"right5", 0},   {"left", 0},      {"middle", 0}};
    for (const Case& c : at1) EXPECT_DOUBLE_EQ(c.value.y(40, 960, 1), c.expected) << c.value.toString();
    EXPECT_DOUBLE_EQ(Pos("center-250").y(48, 1152, 1.2), (1152 - 48) * 0.5 - 300);
    EXPECT_DOUBLE_EQ(Pos("bottom10").y(48, 1152, 1.2), 1152 - 48 - 12);
}

// Counters count as 23 units high whatever their digits, and test "bottom" before "center".
TEST(Pos, CounterY) {
    const Case at1[] = {{20, 20},         {"center", (960 - 23) * 0.5}, {"center140", (960 - 23) * 0.5 + 140},
                        {"top", 0},       {"bottom", 937},              {"bottom10", 927},
                        {"right5", 0}};
    for (const Case& c : at1) EXPECT_DOUBLE_EQ(c.value.counterY(960, 1), c.expected) << c.value.toString();
    // counterY is given no height, so it scales the 23 itself: (1152 - 27.6) * 0.5 = 562.2.
    EXPECT_DOUBLE_EQ(Pos("center").counterY(1152, 1.2), (1152 - 23 * 1.2) * 0.5);
    EXPECT_DOUBLE_EQ(Pos("bottom469").counterY(1152, 1.2), 1152 - 23 * 1.2 - 469 * 1.2);
}

TEST(Pos, WordsJoinedWithComputedNumbersInShortestForm) {
    EXPECT_EQ(Pos::word("bottom", 621.5 - 115 * 0).text(), "bottom621.5");
    EXPECT_EQ(Pos::word("bottom", 621.5 - 115 * 1).text(), "bottom506.5");
    // A negative number brings its own minus sign, and a whole one gets no decimal point.
    EXPECT_EQ(Pos::word("center", 128 * 0 - 50).text(), "center-50");
    EXPECT_EQ(Pos::word("center", 128 * 1 - 50).text(), "center78");
    EXPECT_EQ(Pos(78).toString(), "78");
    EXPECT_TRUE(Pos("center").isCenter());
    EXPECT_FALSE(Pos("center5").isCenter());
}

TEST(Pos, ARemainderThatIsNoNumberCountsAsNoMarginAndIsLogged) {
    platform::TraceCapture trace;
    EXPECT_DOUBLE_EQ(Pos("rightish").x(100, 640, 1), 540);
    EXPECT_DOUBLE_EQ(Pos("bottomx").y(40, 960, 1), 920);
    // Must stop the test on failure, since the next line reads the first entry.
    ASSERT_EQ(trace.lines().size(), 2u);
    EXPECT_NE(trace.lines()[0].find("\"rightish\""), std::string::npos);
}
