/*
 * Checks text layout and drawing, bitmap filters and vector shapes by rendering into small bitmaps
 * and comparing single pixels with values worked out by hand. The field tests at the top install a
 * FixedTextEngine through TextEngineScope, so glyph sizes are known and the expected numbers need
 * no real font. The last test uses the FreeType engine instead and compares a whole picture with a
 * golden file. The current engine and the default factory are shared by the process, so a test
 * that changes them does so under a scope object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/image/BitmapData.h"
#include "platform/core/Error.h"
#include "platform/native/NativeFilters.h"
#include "platform/native/NativeShape.h"
#include "platform/native/NativeText.h"
#include "platform/core/ScopeExit.h"
#include "platform/native/TextEngine.h"
#include "platform/gpu/GpuTestKit.h"
#include "platform/text/FreeTypeTextEngine.h"
#include "support/ErrorMessage.h"
#include "support/ProcessDefaults.h"

using namespace platform;

namespace {

// Whether each channel of the pixel is within 1 of the expected ARGB value.
::testing::AssertionResult pixelIs(const BitmapData& bitmap, int x, int y, uint32_t expected) {
    const uint32_t actual = bitmap.getPixel32(x, y);
    for (int shift = 0; shift < 32; shift += 8) {
        // The channels are subtracted as signed ints, because an unsigned 0x00 minus 0x01 would
        // wrap round and hide how small the difference is. One unit of slack absorbs rounding:
        // 0x4C passes for 0x4D, 0x4B does not.
        const int d = int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF);
        if (d > 1 || d < -1)
            return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << std::hex << actual
                                                 << ", expected " << expected;
    }
    return ::testing::AssertionSuccess();
}

NativeTextFormat textFormat(const std::string& font, double size, uint32_t color = 0, const std::string& align = "left") {
    NativeTextFormat format;
    format.font = font;
    format.size = size;
    format.color = color;
    format.align = align;
    return format;
}

}  // namespace

TEST(NativeTextField, ReadsTheHtmlSubset) {
    TextEngineScope fixed(makeRef<FixedTextEngine>());
    // A br counts in either case, with or without its slash, and a paragraph's end separates
    // rather than terminates, so two paragraphs give one newline and none trailing. An unknown
    // entity and a bare ampersand stay as written, while a tag that is never closed is dropped
    // from where it starts. Numeric entities come out as UTF-8: 233 gives the same bytes C3 A9 as
    // the literal character before it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<p>a &amp; b</p>", "a & b"},
        {"one<br/>two<BR>three<br />", "one\ntwo\nthree"},
        {"<p>a</p><p>b</p>", "a\nb"},
        {"&lt;&#65;&#x42;&gt; &bogus; & \xC3\xA9&#233;", "<AB> &bogus; & \xC3\xA9\xC3\xA9"},
        {"<font color='#ff0000'><b>red</b></font>", "red"},
        {"cut <b", "cut "},
    };
    for (const auto& [html, text] : cases) {
        SCOPED_TRACE(html);
        NativeTextField field;
        field.setHtmlText(html);
        EXPECT_EQ(field.text(), text);
    }
}

TEST(NativeTextField, LaysOutWithTheFormatsSpacing) {
    TextEngineScope fixed(makeRef<FixedTextEngine>());
    NativeTextField field;
    NativeTextFormat spaced = textFormat("Verdana", 10);
    spaced.leading = 3;
    field.setDefaultTextFormat(spaced);
    field.setText("a\r\nbb\rc");
    // CR LF is one break and a lone CR is another; if the pair were split, an empty line would
    // stand between a and bb.
    EXPECT_EQ(field.lines(), (std::vector<std::string>{"a", "bb", "c"}));
    // The widest line, bb, is two glyphs of advance 6. The height counts the leading of 3 only
    // between the three lines of 12, so it is 36 + 6 = 42 with nothing added after the last line.
    EXPECT_DOUBLE_EQ(field.textWidth(), 12);
    EXPECT_DOUBLE_EQ(field.textHeight(), 3 * 12 + 2 * 3);

    // Embedded fonts only: a family that is not among them shows and measures nothing.
    field.setDefaultTextFormat(textFormat("Pixel", 10));
    field.setEmbedFonts(true);
    EXPECT_TRUE(field.lines().empty());
    EXPECT_EQ(field.textWidth(), 0);
    EXPECT_EQ(field.textHeight(), 0);
    // Registered as PIXEL while the format asks for Pixel: the family is matched without regard to
    // case, and bb measures 2 × 6 again.
    TextEngine::current().registerEmbeddedFont("PIXEL", "pixel.ttf");
    field.setEmbedFonts(true);
    EXPECT_DOUBLE_EQ(field.textWidth(), 12);
}

TEST(NativeTextField, DrawsAlignedTextCutAtItsBox) {
    TextEngineScope fixed(makeRef<FixedTextEngine>());
    // Size 10: each glyph a 5 × 7 box standing on the baseline at 2 + 9, advancing 6.
    NativeTextField field;
    field.setDefaultTextFormat(textFormat("Verdana", 10, 0xFF0000, "right"));
    field.setWidth(40);
    field.setHeight(10);
    field.setText("ab");
    BitmapData bitmap(48, 24, true, 0);
    field.draw(bitmap, Matrix(1, 0, 0, 1, 4, 2));
    // Right-aligned inside the gutter: the boxes at 26 and 32 of the field, 4 and 2 further on.
    struct Case {
        int x, y;
        uint32_t argb;
    };
    // The text is 12 wide, so it starts at 40 - 2 - 12 = 26 in the field and at 30 in the bitmap.
    // The first glyph covers columns 30 to 34, column 35 is the gap, the second covers 36 to 40.
    // Its rows are 4 to 10 in the field and 6 to 12 in the bitmap, but the field ends after row 9,
    // so row 11 is the last one drawn.
    for (const Case& c : std::vector<Case>{{30, 6, 0xFFFF0000},
                                           {34, 11, 0xFFFF0000},
                                           {29, 6, 0},
                                           {35, 6, 0},
                                           {36, 6, 0xFFFF0000},
                                           {40, 6, 0xFFFF0000},
                                           {41, 6, 0},
                                           {30, 12, 0} /* cut at the box's height of 10 */}) {
        EXPECT_TRUE(pixelIs(bitmap, c.x, c.y, c.argb));
    }

    // A background fills the box under the text.
    field.setBackground(true);
    field.setBackgroundColor(0x0000FF);
    BitmapData filled(48, 24, true, 0);
    field.draw(filled, Matrix());
    EXPECT_TRUE(pixelIs(filled, 0, 0, 0xFF0000FF));
    // The box spans columns 0 to 39 and rows 0 to 9. With no offset the first glyph's corner is
    // the field's own (26, 4), and the text lies over the background.
    EXPECT_TRUE(pixelIs(filled, 39, 9, 0xFF0000FF));
    EXPECT_TRUE(pixelIs(filled, 40, 9, 0));
    EXPECT_TRUE(pixelIs(filled, 26, 4, 0xFFFF0000));
}

TEST(NativeBitmapFilter, BlursShadowsAndGlows) {
    // One opaque white pixel in the middle of a transparent 9 × 9 bitmap.
    struct Case {
        const char* name;
        NativeBitmapFilter filter;
        std::vector<std::tuple<int, int, uint32_t>> pixels;
    };
    // The box blur shares an alpha of 255 among nine pixels, 255 / 9 = 28 or 0x1C, and leaves the
    // colour white; (2, 4) is two columns away, beyond its reach of one. Angles run clockwise from
    // the right, so 90 puts the shadow below. The glow multiplies its ninth by a strength of 9 to
    // become opaque again, which needs more precision than whole bytes: 28 × 9 = 252 would miss
    // 255 by more than pixelIs allows.
    const std::vector<Case> cases = {
        {"a 3 × 3 box blur spreads it over its neighbours",
         NativeBitmapFilter::blur(3, 3),
         {{4, 4, 0x1CFFFFFF}, {3, 3, 0x1CFFFFFF}, {5, 5, 0x1CFFFFFF}, {2, 4, 0}}},
        {"a sharp shadow two pixels to the right",
         NativeBitmapFilter::dropShadow(2, 0, 0x000000, 1, 1, 1),
         {{4, 4, 0xFFFFFFFF}, {6, 4, 0xFF000000}, {5, 4, 0}, {4, 6, 0}}},
        {"a soft half-strong shadow below", NativeBitmapFilter::dropShadow(2, 90, 0x0000FF, 0.5, 1, 1),
         {{4, 6, 0x800000FF}, {4, 4, 0xFFFFFFFF}}},
        {"a red glow all around, under the pixel",
         NativeBitmapFilter::glow(0xFF0000, 1, 3, 3, 9),
         {{4, 4, 0xFFFFFFFF}, {3, 4, 0xFFFF0000}, {5, 5, 0xFFFF0000}, {6, 4, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapData bitmap(9, 9, true, 0);
        bitmap.setPixel32(4, 4, 0xFFFFFFFF);
        applyFilters(bitmap, {c.filter});
        for (const auto& [x, y, argb] : c.pixels) EXPECT_TRUE(pixelIs(bitmap, x, y, argb));
    }
    EXPECT_EQ(NativeBitmapFilter::dropShadow(4, 45, 0, 1, 10, 2).reach(), 9);
}

TEST(NativeShape, DrawsAntialiasedCirclesInOrder) {
    // A dark outline of radius 27 under a 40 % white disc of radius 24 with a white edge, as the
    // touch marker draws them at twice the size.
    NativeShape shape;
    NativeGraphics& g = shape.graphics();
    g.lineStyle(3, 0x000000, 0.3);
    g.drawCircle(32, 32, 27);
    g.beginFill(0xFFFFFF, 0.4);
    g.lineStyle(3, 0xFFFFFF, 1);
    g.drawCircle(32, 32, 24);
    g.endFill();
    ASSERT_EQ(g.circles().size(), 2u);
    EXPECT_EQ(g.circles()[0].fillAlpha, 0) << "no fill was in force";
    EXPECT_TRUE(g.filledRects().empty());

    BitmapData bitmap(64, 64, true, 0);
    shape.draw(bitmap, Matrix());
    // Pixel centres on the horizontal through the middle, at 0.5, 24.5, 27.5 and 30.5 from it.
    EXPECT_TRUE(pixelIs(bitmap, 32, 32, 0x66FFFFFF));
    // A line of width 3 is centred on its circle, so the white edge runs from 22.5 to 25.5 and the
    // dark one from 25.5 to 28.5, meeting without overlap. The alphas are 0.4 × 255 = 102, or
    // 0x66, for the disc and 0.3 × 255, rounded to 77 or 0x4D, for the outline.
    EXPECT_TRUE(pixelIs(bitmap, 56, 32, 0xFFFFFFFF));
    EXPECT_TRUE(pixelIs(bitmap, 59, 32, 0x4D000000));
    EXPECT_TRUE(pixelIs(bitmap, 62, 32, 0));
    // The edges shade off: a pixel centre 28.5 from the middle lies half on the outline.
    const uint32_t rim = bitmap.getPixel32(32, 3);
    EXPECT_GT(rim >> 24, 0u);
    EXPECT_LT(rim >> 24, 0x4Du);

    // Through a matrix: moved and doubled.
    NativeShape dot;
    dot.graphics().beginFill(0x00FF00);
    dot.graphics().drawCircle(0, 0, 2);
    BitmapData small(16, 16, true, 0);
    dot.draw(small, Matrix(2, 0, 0, 2, 8, 8));
    EXPECT_TRUE(pixelIs(small, 8, 8, 0xFF00FF00));
    // The radius of 2 becomes 4 about (8, 8). This pixel's centre lies 2.5 to the right, inside
    // only because the matrix scales the circle as well as moving it; the next one tested is 5.5
    // away.
    EXPECT_TRUE(pixelIs(small, 10, 8, 0xFF00FF00));
    EXPECT_TRUE(pixelIs(small, 13, 8, 0));
}

// The platform names no engine of its own but the fixed one: the program installs its default.
TEST(TextEngine, TheDefaultEngineIsTheInstalledOneMadeOnceElseTheFixedOne) {
    // The factory set below captures a local counter and would outlive the test, so the process
    // defaults are installed again on every way out.
    ScopeExit restore([] { testsupport::installProcessDefaults(); });
    TextEngineScope none(nullptr);
    TextEngine::setDefaultFactory({});
    EXPECT_NE(dynamic_cast<FixedTextEngine*>(&TextEngine::current()), nullptr);

    int made = 0;
    TextEngine::setDefaultFactory([&] {
        ++made;
        return Ref<TextEngine>(makeRef<FixedTextEngine>());
    });
    // Drops the fallback engine already in use, so that the next call to current() has to ask the
    // new factory. Two calls must then give the same object from a single run of the factory.
    TextEngine::setCurrent(nullptr);
    TextEngine& first = TextEngine::current();
    EXPECT_EQ(&TextEngine::current(), &first);
    EXPECT_EQ(made, 1);
}

TEST(FreeTypeTextEngine, FindsDeviceFontsAndDrawsWithThem) {
    const std::string dejaVu = FreeTypeTextEngine::findDeviceFont("DejaVu Sans");
    // The path found is registered as an embedded font below, and the golden picture shows this
    // family, so another font's file would fail both for no fault of the engine.
    if (dejaVu.find("DejaVuSans") == std::string::npos) GTEST_SKIP() << "DejaVu Sans is not installed";
    auto engine = makeRef<FreeTypeTextEngine>();
    TextEngineScope scope(engine);

    // A family the system lacks still gets a real face, with real proportions.
    Ref<FontFace> verdana = engine->face("Verdana", 20, false, false, false);
    ASSERT_TRUE(verdana);
    EXPECT_LT(verdana->advance(U'i'), verdana->advance(U'W'));
    EXPECT_GT(verdana->ascent(), 10);
    Ref<FontFace> bold = engine->face("Verdana", 20, true, false, false);
    EXPECT_GT(bold->advance(U'W'), verdana->advance(U'W'));

    // Embedded fonts are only those registered.
    EXPECT_FALSE(engine->face("Gloam Serif", 20, false, false, true));
    EXPECT_EQ(testsupport::messageOf<IOError>([&] { engine->registerEmbeddedFont("Broken", "/nonexistent.ttf"); }),
              "Cannot read font file: /nonexistent.ttf");
    engine->registerEmbeddedFont("Gloam Serif", dejaVu);
    Ref<FontFace> embedded = engine->face("gloam serif", 20, false, true, true);
    ASSERT_TRUE(embedded);
    // Equal advances hold only while the system's substitute for Verdana has the same W as DejaVu
    // Sans.
    EXPECT_DOUBLE_EQ(embedded->advance(U'W'), verdana->advance(U'W'));

    NativeTextField field;
    NativeTextFormat underlined = textFormat("DejaVu Sans", 14, 0xFFFFFF);
    underlined.underline = true;
    field.setDefaultTextFormat(underlined);
    field.setWidth(96);
    field.setHeight(24);
    field.setText("Gloam Ag");
    EXPECT_GT(field.textWidth(), 40);
    // The box of 96 less a gutter of 2 on each side leaves 92, so the text fits on its line.
    EXPECT_LT(field.textWidth(), 92);
    BitmapData bitmap(96, 24, true, 0xFF203040);
    field.draw(bitmap, Matrix());
    gputest::expectGolden(bitmap, "../../golden/dejavu_text", 2);
}
