/*
 * Tests the marks left by drawing on a NativeShape and the line breaking and sizing of a
 * NativeTextField. The shape test reads back the recorded rectangles. The text test sets up a new
 * field for each case under a fixed-metrics engine, so the expected sizes can be worked out by
 * hand and do not depend on installed fonts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/native/NativeShape.h"
#include "platform/native/NativeText.h"
#include "platform/native/TextEngine.h"
#include "support/ErrorMessage.h"

using namespace platform;
using Strings = std::vector<std::string>;

TEST(NativeShape, OnlyRectanglesDrawnWithAFillLeaveAMark) {
    NativeShape shape;
    NativeGraphics& g = shape.graphics();
    g.drawRect(0, 0, 5, 5);
    // The colour keeps its low 24 bits, so 0x12345678 becomes 0x345678, and an alpha above 1 is
    // cut to 1.
    g.beginFill(0x12345678, 1.5);
    g.drawRect(1, 2, 3, 4);
    g.endFill();
    g.drawRect(9, 9, 9, 9);
    ASSERT_EQ(g.filledRects().size(), 1u);
    EXPECT_EQ(g.filledRects()[0].rect, Rectangle(1, 2, 3, 4));
    EXPECT_EQ(g.filledRects()[0].color, 0x345678u);
    EXPECT_EQ(g.filledRects()[0].alpha, 1.0);
    g.clear();
    EXPECT_TRUE(g.filledRects().empty());
}

TEST(NativeTextField, LaysOutLinesAndSizesItselfToTheText) {
    // Size 10 with fixed metrics: 6 pixels a character, 12 a line; a width of 64 leaves room for
    // 10 characters.
    TextEngineScope fixedMetrics(makeRef<FixedTextEngine>());
    NativeTextFormat format;
    format.size = 10;
    struct Case {
        const char* name;
        bool wordWrap;
        std::string autoSize;
        std::string text;
        Strings lines;
        double width, height, x;
    };
    // The sizes include 4 pixels beyond the text: two lines give 2 * 12 + 4 = 28, six characters 6
    // * 6 + 4 = 40. Shrinking from 64 to 40 frees 24 pixels, so a centred field moves from 50 to
    // 62 and a right-anchored one to 74. "three four" has exactly 10 characters and still fits.
    const std::vector<Case> cases = {
        {"wraps at spaces and keeps the width", true, "center", "one two three four", {"one two", "three four"}, 64,
         28, 50},
        {"cuts a word longer than a line", true, "center", "abcdefghijklmn", {"abcdefghij", "klmn"}, 64, 28, 50},
        {"keeps line breaks", true, "left", "a\nb", {"a", "b"}, 64, 28, 50},
        {"without wrap the width follows, centred", false, "center", "abcdef", {"abcdef"}, 40, 16, 62},
        {"without wrap, anchored right", false, "right", "abcdef", {"abcdef"}, 40, 16, 74},
        {"without autoSize nothing moves", true, "none", "abc", {"abc"}, 64, 100, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NativeTextField field;
        field.setX(50);
        field.setDefaultTextFormat(format);
        field.setWordWrap(c.wordWrap);
        // The width comes before autoSize and the text, because wrapping and anchoring start from
        // it. No height is set, so the 100 in the "none" case is the field's default.
        field.setWidth(64);
        field.setAutoSize(c.autoSize);
        field.setText(c.text);
        EXPECT_EQ(field.lines(), c.lines);
        EXPECT_DOUBLE_EQ(field.width(), c.width);
        EXPECT_DOUBLE_EQ(field.height(), c.height);
        EXPECT_DOUBLE_EQ(field.x(), c.x);
    }
    NativeTextField field;
    EXPECT_EQ(testsupport::messageOf<ArgumentError>([&] { field.setAutoSize("middle"); }), "Invalid autoSize: middle");
}
