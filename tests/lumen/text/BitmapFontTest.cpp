/*
 * Checks how BitmapFont reads its XML, lays out text and repairs bad metrics, and whether the
 * built-in mini font agrees with its sheet. testFontXml, whiteSheet and testFont build a font with
 * simple metrics, while describe lays a text out as a sprite and turns its images into a short
 * string to compare. Each test that builds a BitmapFont first creates a HeadlessLumen, whose trace
 * also collects the warnings some of them check. The last test draws through QuadBatch and
 * compares a rendered frame.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lumen/display/Image.h"
#include "lumen/display/QuadBatch.h"
#include "lumen/display/Sprite.h"
#include "lumen/text/BitmapFont.h"
#include "lumen/text/MiniBitmapFont.h"
#include "platform/image/BitmapData.h"
#include "platform/data/ByteArray.h"
#include "platform/core/Error.h"
#include "platform/data/Xml.h"
#include "platform/gpu/GpuTestKit.h"
#include "support/ErrorMessage.h"
#include "support/LumenFixture.h"

using lumen::BitmapFont;
using lumen::Image;
using lumen::MiniBitmapFont;
using lumen::Sprite;
using lumen::Texture;
using platform::makeRef;
using platform::Ref;

namespace {

// A font of the letters a–z, each 4 × 6 at yoffset 1 with an advance of 5, a space of advance 3,
// line height 8 and size 8, cut from a white sheet.
std::string testFontXml(const std::string& infoAttributes = R"(face="Test" size="8")",
                        const std::string& extra = "", const std::string& extraChars = "") {
    // The metrics are small whole numbers, so positions can be worked out by hand: without spaces
    // or kerning, the glyph at place n of a line starts at 5n, with its top 1 below the top of the
    // line.
    std::ostringstream xml;
    xml << "<font><info " << infoAttributes << R"(/><common lineHeight="8" base="7"/><chars>)";
    xml << R"(<char id="32" x="0" y="0" width="0" height="0" xoffset="0" yoffset="0" xadvance="3"/>)";
    for (int c = 'a'; c <= 'z'; ++c) {
        // Letters are spaced 6 by 8 with ten to a row, so k (i = 10) is at 0, 8 and z (i = 25) at
        // 30, 16. No two share a region, and the last row ends at 22, inside the 32-pixel sheet.
        const int i = c - 'a';
        xml << "<char id=\"" << c << "\" x=\"" << (i % 10) * 6 << "\" y=\"" << (i / 10) * 8
            << R"(" width="4" height="6" xoffset="0" yoffset="1" xadvance="5"/>)";
    }
    // extraChars lands inside the chars element and extra after it, where the kerning test puts
    // its kernings.
    xml << extraChars << "</chars>" << extra << "</font>";
    return xml.str();
}

Ref<Texture> whiteSheet(double scale = 1) {
    return Texture::fromBitmapData(makeRef<platform::BitmapData>(64, 32, true, 0xFFFFFFFF), false, false, scale);
}

Ref<BitmapFont> testFont(const std::string& infoAttributes = R"(face="Test" size="8")",
                         const std::string& extra = "", const std::string& extraChars = "") {
    return makeRef<BitmapFont>(whiteSheet(), platform::Xml::parse(testFontXml(infoAttributes, extra, extraChars)));
}

// Arguments for createSprite with defaults, so that a case names only what it changes.
struct Layout {
    double width = 100, height = 100;
    // A negative size is a multiple of the font's own: -2 draws the size 8 font at scale 2.
    double fontSize = BitmapFont::NATIVE_SIZE;
    std::string hAlign = "left", vAlign = "top";
    bool autoScale = false, kerning = true;
};

// The glyphs a sprite shows, as "char:x,y" in drawing order; the scale is added when it is not 1.
std::string describe(const BitmapFont& font, const std::string& text, const Layout& l = {}) {
    Ref<Sprite> sprite = const_cast<BitmapFont&>(font).createSprite(l.width, l.height, text, l.fontSize, 0xFFFFFF,
                                                                    l.hAlign, l.vAlign, l.autoScale, l.kerning);
    std::ostringstream out;
    for (int32_t i = 0; i < sprite->numChildren(); ++i) {
        auto* image = dynamic_cast<Image*>(sprite->getChildAt(i));
        // Stays "?" when no glyph below code 128 matches, so this helper suits ASCII text only.
        char c = '?';
        // The character is found by comparing texture objects, not pixels, which needs each glyph
        // to have a texture object of its own. The sheet is all white, so pixels could not tell
        // the letters apart.
        for (int code = 0; code < 128; ++code)
            if (font.getChar(code) && font.getChar(code)->texture() == image->texture()) c = char(code);
        out << (i ? " " : "") << c << ":" << image->x() << "," << image->y();
        if (image->scaleX() != 1) out << "*" << image->scaleX();
    }
    return out.str();
}

}  // namespace

TEST(BitmapFont, LaysTextOutInLines) {
    testsupport::HeadlessLumen app;
    Ref<BitmapFont> font = testFont();
    struct Case {
        const char* name;
        std::string text;
        Layout layout;
        std::string glyphs;
    };
    // In "ab cd" at width 20, d would span 18 to 22, so c and d move to x 0 and y 8 + 1 = 9. One
    // line at the bottom gives 100 - 8 + 1 = 93. Three lines need 24, so height 23 shows two.
    // Centring gives (20 - 5) / 2 = 7.5, cut to 7. For shrinking, abcdef needs 5 x 5 + 4 = 29
    // units: size 6 offers 20 / 0.75 = 26.7 and size 5 offers 32, hence the scale 0.625.
    const std::vector<Case> cases = {
        {"one line at the pen positions", "ab c", {}, "a:0,1 b:5,1 c:13,1"},
        {"breaks at the last space and drops it", "ab cd", {.width = 20}, "a:0,1 b:5,1 c:0,9 d:5,9"},
        {"breaks a word that has no space before the overflowing glyph", "abcde", {.width = 20},
         "a:0,1 b:5,1 c:10,1 d:15,1 e:0,9"},
        {"a first glyph wider than the area ends the layout", "ab", {.width = 3}, ""},
        {"a line break starts a line without being drawn", "a\nb", {}, "a:0,1 b:0,9"},
        {"a trailing line break adds no line", "a\n", {.vAlign = "bottom"}, "a:0,93"},
        {"carriage return and newline leave an empty line", "a\r\nb", {}, "a:0,1 b:0,17"},
        {"a line starts only when a whole further line fits below it", "a\nb\nc", {.height = 23}, "a:0,1 b:0,9"},
        {"twice the native size", "ab", {.fontSize = -2}, "a:0,2*2 b:10,2*2"},
        {"centring ends on whole font units", "a", {.width = 20, .height = 20, .hAlign = "center", .vAlign = "center"},
         "a:7,7"},
        {"right and bottom", "ab", {.width = 20, .height = 20, .hAlign = "right", .vAlign = "bottom"},
         "a:10,13 b:15,13"},
        {"shrinking until a word fits", "abcdef", {.width = 20, .autoScale = true},
         "a:0,0.625*0.625 b:3.125,0.625*0.625 c:6.25,0.625*0.625 d:9.375,0.625*0.625 e:12.5,0.625*0.625 "
         "f:15.625,0.625*0.625"},
        {"a word that fits at no size is dropped", "abcdefghijklmnop", {.width = 10, .autoScale = true}, ""},
    };
    for (const Case& c : cases) {
        // Adds the case name to a failure, since all cases share one assertion.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(*font, c.text, c.layout), c.glyphs);
    }
}

TEST(BitmapFont, KerningIsStoredOnTheFollowingGlyph) {
    testsupport::HeadlessLumen app;
    // "!" has no glyph, so the pair that would follow it with "!" is dropped, as is one without a
    // numeric amount.
    Ref<BitmapFont> font = testFont(R"(face="Test" size="8")", R"(<kernings>
        <kerning first="97" second="98" amount="-2"/>
        <kerning first="-1" second="99" amount="1"/>
        <kerning first="97" second="33" amount="4"/>
        <kerning first="98" second="99" amount="oops"/>
      </kernings>)");
    // a advances by 5 and its pair with b takes 2 back, so b is at 3. The pair of b and c was
    // dropped, so c follows at 3 + 5 = 8.
    EXPECT_EQ(describe(*font, "abc"), "a:0,1 b:3,1 c:8,1");
    // A first of -1 stands for no preceding glyph: c opens the line here and moves from 0 to 1. In
    // "abc" it follows b, so that entry does not apply.
    EXPECT_EQ(describe(*font, "cab"), "c:1,1 a:6,1 b:9,1");
    EXPECT_EQ(describe(*font, "abc", {.kerning = false}), "a:0,1 b:5,1 c:10,1");
    // The second glyph is asked, with the first as the argument. A pair without a stored amount
    // gives 0.
    EXPECT_EQ(font->getChar('b')->getKerning('a'), -2);
    EXPECT_EQ(font->getChar('c')->getKerning('b'), 0);
}

TEST(BitmapFont, MissingGlyphsAreReportedAndDoNotCostTheGlyphsBeforeABreak) {
    testsupport::HeadlessLumen app;
    Ref<BitmapFont> font = testFont();
    // The list of trace lines is compared exactly below, so it has to start empty.
    app.trace.clear();
    // "?" has no glyph; "c" overflows the 16-point line and moves to the next one with its word,
    // while "b" stays. The layout reads "?" again for the new line and reports it again.
    EXPECT_EQ(describe(*font, "ab ?c", {.width = 16}), "a:0,1 b:5,1 c:0,9");
    // 63 is the code of "?". The count matters: two reports show that the layout went back to the
    // character after the space and not just to the overflowing c.
    EXPECT_EQ(app.trace.lines(),
              (std::vector<std::string>{"[Lumen] Missing character: 63", "[Lumen] Missing character: 63"}));

    // Tab, carriage return and newline count as present although the font defines no glyph for
    // them, so a text is not turned down for its line breaks.
    EXPECT_TRUE(font->hasChars("ab c\t\r\n"));
    EXPECT_TRUE(font->hasChars(""));
    EXPECT_FALSE(font->hasChars("a?b"));
    // A character beyond U+FFFF is two code units, neither of which has a glyph.
    EXPECT_FALSE(font->hasChars("\xF0\x9F\x98\x80"));
}

TEST(BitmapFont, ReadsItsXmlInTexturePoints) {
    testsupport::HeadlessLumen app;
    // At texture scale 2 every length of the XML is halved.
    auto font = makeRef<BitmapFont>(whiteSheet(2), platform::Xml::parse(testFontXml(R"(face="Half" size="8" smooth="0")")));
    EXPECT_EQ(font->name(), "Half");
    // The size attribute is scaled like the lengths: 8, 8 and 7 become 4, 4 and 3.5.
    EXPECT_EQ(font->size(), 4);
    EXPECT_EQ(font->lineHeight(), 4);
    EXPECT_EQ(font->baseline(), 3.5);
    EXPECT_EQ(font->smoothing(), "none");
    EXPECT_EQ(font->getChar('b')->width(), 2);
    EXPECT_EQ(font->getChar('b')->xAdvance(), 2.5);
    // 26 letters and the space.
    EXPECT_EQ(font->getCharIDs().size(), 27u);
    // Without a smooth attribute the font uses bilinear; only the XML above, with smooth="0",
    // gives none.
    EXPECT_EQ(testFont()->smoothing(), "bilinear");

    // A texture and XML have to come together: either one alone is refused. Passing neither, as
    // the mini font drawing test does, gives the built-in font.
    EXPECT_EQ(testsupport::messageOf<platform::ArgumentError>([&] { BitmapFont f(whiteSheet()); }),
              "fontXml cannot be null!");
    EXPECT_EQ(testsupport::messageOf<platform::ArgumentError>(
                  [&] { BitmapFont f(nullptr, platform::Xml::parse(testFontXml())); }),
              "Texture cannot be null");
}

TEST(BitmapFont, RepairsWhatTheXmlGetsWrong) {
    testsupport::HeadlessLumen app;
    struct Case {
        std::string info;
        double size;
        bool warned;
    };
    // A negative size loses its sign, so -12 gives 12. Zero, text, infinity and sizes that are too
    // large give 16, and -1e9 is still too large without its sign. 4096 passes unchanged and
    // without a warning.
    for (const Case& c : std::vector<Case>{{R"(face="F" size="0")", 16, true},
                                           {R"(face="F" size="-12")", 12, true},
                                           {R"(face="F" size="big")", 16, true},
                                           {R"(face="F" size="Infinity")", 16, true},
                                           {R"(face="F" size="1e9")", 16, true},
                                           {R"(face="F" size="-1e9")", 16, true},
                                           {R"(face="F" size="4096")", 4096, false},
                                           {R"(face="F" size="10")", 10, false}}) {
        SCOPED_TRACE(c.info);
        // Otherwise a warning from an earlier size would still be there when 4096 and 10 expect
        // none.
        app.trace.clear();
        EXPECT_EQ(testFont(c.info)->size(), c.size);
        EXPECT_EQ(app.trace.contains("[Lumen] Warning: invalid font size in 'F' font."), c.warned);
    }

    // A glyph without numeric geometry is left out; the others stay.
    app.trace.clear();
    // Id 49 is the digit 1. Its x attribute is missing, and that alone is enough to drop the
    // glyph.
    Ref<BitmapFont> font = testFont(R"(face="F" size="8")", "",
                                    R"(<char id="49" y="0" width="4" height="6" xoffset="0" yoffset="1" xadvance="5"/>)");
    EXPECT_EQ(font->getChar('1'), nullptr);
    EXPECT_NE(font->getChar('a'), nullptr);
    EXPECT_TRUE(app.trace.contains("[Lumen] Warning: ignoring char 49 of 'F' font: its geometry is not numeric."));

    // A line height that is no sane length takes the size, a baseline that is none the line height.
    struct Metrics {
        const char* value;
        double baseline;
    };
    // The size is 10, so a refused line height becomes 10, and a refused baseline takes that
    // repaired value. -3 is refused as a line height but kept as a baseline.
    for (const Metrics& m : {Metrics{"Infinity", 10}, Metrics{"1e300", 10}, Metrics{"x", 10}, Metrics{"-3", -3}}) {
        SCOPED_TRACE(m.value);
        std::string xml = testFontXml(R"(face="F" size="10")");
        // Has to match what testFontXml writes, character for character: if find fails, replace
        // gets npos as its position and throws std::out_of_range.
        const std::string common = R"(<common lineHeight="8" base="7"/>)";
        xml.replace(xml.find(common), common.size(),
                    std::string(R"(<common lineHeight=")") + m.value + R"(" base=")" + m.value + R"("/>)");
        app.trace.clear();
        auto repaired = makeRef<BitmapFont>(whiteSheet(), platform::Xml::parse(xml));
        EXPECT_EQ(repaired->lineHeight(), 10);
        EXPECT_EQ(repaired->baseline(), m.baseline);
        EXPECT_TRUE(app.trace.contains("[Lumen] Warning: invalid line height in 'F' font."));
    }
}

// Shrinking to fit goes down a point a pass from at most the largest size, so a layout ends
// whatever size it is asked for or the font claims.
TEST(BitmapFont, ShrinkingToFitAlwaysEnds) {
    testsupport::HeadlessLumen app;
    Ref<BitmapFont> font = testFont();
    // Taking 1 from infinity or from 1e300 leaves the same double, so counting down from such a
    // size without an upper bound would not end. The negative one is huge too, as a multiple of
    // the native size.
    for (double size : {1e300, std::numeric_limits<double>::infinity(), -1e300, 1e9}) {
        SCOPED_TRACE(size);
        // Ten letters need 9 x 5 + 4 = 49 units, more than any size tried offers at width 10, so
        // the sprite must come out empty.
        EXPECT_EQ(describe(*font, "abcdefghij", {.width = 10, .height = 8, .fontSize = size, .autoScale = true}), "");
        // Only the x of the first glyph is compared, because what follows depends on the scale and
        // so on the largest size allowed.
        EXPECT_EQ(describe(*font, "ab", {.width = 1e6, .height = 1e6, .fontSize = size}).substr(0, 4), "a:0,");
    }
    // Sets directly a value that is repaired when it comes from the XML. No size makes an infinite
    // line fit, so shrinking has to give up.
    font->setLineHeight(std::numeric_limits<double>::infinity());
    EXPECT_EQ(describe(*font, "ab", {.fontSize = 100, .autoScale = true}), "");
}

// Unpacks the sheet by hand and checks it against the XML: which codes exist, that their
// rectangles lie inside the sheet without overlapping, and that the lit pixels fall inside them.
TEST(MiniBitmapFont, HoldsAWhiteGlyphForEveryCharacterInItsSheet) {
    platform::ByteArray bytes;
    // Words and pixels pass through the same ByteArray, so one byte order serves both. uncompress
    // replaces the contents in place, and the reads below rely on the position being at the start
    // afterwards.
    for (uint32_t word : MiniBitmapFont::BITMAP_DATA) bytes.writeUnsignedInt(word);
    bytes.uncompress();
    // Four bytes for each pixel. A wrong length ends the test here, before the reads could run
    // past the end.
    ASSERT_EQ(bytes.length(), 128u * 64u * 4u);
    std::vector<uint32_t> pixels(128 * 64);
    for (uint32_t& p : pixels) p = bytes.readUnsignedInt();

    Ref<platform::Xml> xml = MiniBitmapFont::xml();
    const platform::XmlElement root = xml->root();
    EXPECT_EQ(root.child("info").attribute("face"), "mini");
    EXPECT_EQ(root.child("info").attribute("size"), "8");
    EXPECT_EQ(root.child("info").attribute("smooth"), "0");
    EXPECT_EQ(root.child("common").attribute("lineHeight"), "8");
    EXPECT_EQ(root.child("common").attribute("base"), "7");

    // 95 codes from 32 to 126, 95 from 161 to 255 and the euro sign 8364 make up the 191 chars
    // counted further down.
    std::set<int> expectedCodes;
    for (int c = 32; c <= 126; ++c) expectedCodes.insert(c);
    for (int c = 161; c <= 255; ++c) expectedCodes.insert(c);
    expectedCodes.insert(8364);

    struct Glyph {
        int x, y, w, h;
    };
    std::set<int> codes;
    std::vector<Glyph> glyphs;
    // One flag per pixel, set for those inside a glyph's rectangle, so the last pixel loop can
    // demand that the rest are 0.
    std::vector<bool> covered(pixels.size());
    for (const platform::XmlElement& c : root.child("chars").children("char")) {
        const auto attr = [&](const char* name) { return std::stoi(std::string(c.attribute(name))); };
        const int id = attr("id");
        codes.insert(id);
        const Glyph g{attr("x"), attr("y"), attr("width"), attr("height")};
        SCOPED_TRACE(id);
        // Has to end the test and not just record a failure, since the loops below index pixels
        // and covered with these numbers.
        ASSERT_TRUE(g.x >= 0 && g.y >= 0 && g.x + g.w <= 128 && g.y + g.h <= 64);
        // Two rectangles overlap when each begins before the other ends on both axes; the strict
        // comparisons let glyphs touch at their edges. Comparing with the earlier glyphs alone
        // covers each pair once.
        for (const Glyph& o : glyphs)
            EXPECT_FALSE(g.x < o.x + o.w && o.x < g.x + g.w && g.y < o.y + o.h && o.y < g.y + g.h);
        glyphs.push_back(g);
        bool lit = false;
        for (int y = g.y; y < g.y + g.h; ++y)
            for (int x = g.x; x < g.x + g.w; ++x) {
                covered[size_t(y * 128 + x)] = true;
                lit = lit || pixels[size_t(y * 128 + x)] != 0;
            }
        // Works both ways: a glyph with a width needs a lit pixel, while one of width 0, like the
        // space, never enters the inner loop and stays unlit.
        EXPECT_EQ(lit, g.w > 0) << "a glyph with room shows something";
    }
    EXPECT_EQ(codes, expectedCodes);
    // The set would hide a code listed twice, but the element count does not.
    EXPECT_EQ(root.child("chars").children("char").size(), 191u);
    for (size_t i = 0; i < pixels.size(); ++i) {
        EXPECT_TRUE(pixels[i] == 0 || pixels[i] == 0xFFFFFFFFu) << i;
        if (!covered[i]) {
            EXPECT_EQ(pixels[i], 0u) << "pixel outside every glyph: " << i;
        }
    }

    // The rows every copy of this font shares.
    const auto row = [&](int id) {
        // Joins seven values in a fixed order with a space after each, the last included, which is
        // why the expected strings end in one.
        for (const platform::XmlElement& c : root.child("chars").children("char"))
            if (c.attribute("id") == std::to_string(id)) {
                std::string out;
                for (const char* name : {"x", "y", "width", "height", "xoffset", "yoffset", "xadvance"})
                    out += std::string(c.attribute(name)) + " ";
                return out;
            }
        return std::string("none");
    };
    EXPECT_EQ(row(32), "6 56 0 0 0 127 3 ");
    // A is 5 by 5 at 72, 27 in the sheet, drawn 2 below the line top with an advance of 6, which
    // gives the "A:0,2 A:9,2" of the drawing test.
    EXPECT_EQ(row(65), "72 27 5 5 0 2 6 ");
    EXPECT_EQ(row(103), "54 19 4 6 0 3 5 ");
    EXPECT_EQ(row(33), "37 45 1 5 1 2 3 ");
}

TEST(MiniBitmapFont, DrawsTintedTextInOneBatch) {
    // Three lines of 8 take the top 24 of the 44, and the line of 16 below them ends at 40.
    testsupport::HeadlessLumen app({.width = 64, .height = 44});
    auto font = makeRef<BitmapFont>();
    EXPECT_EQ(font->name(), "mini");
    EXPECT_EQ(font->smoothing(), "none");
    // A advances the pen by 6 and a space by 3, drawing nothing.
    EXPECT_EQ(describe(*font, "A A", {}), "A:0,2 A:9,2");

    auto batch = makeRef<lumen::QuadBatch>();
    font->fillQuadBatch(*batch, 64, 24, "FPS: 59.9\nMEM: 12.5\nDRW: 7", BitmapFont::NATIVE_SIZE, 0xFFCC00, "left",
                        "top", false);
    auto big = makeRef<lumen::QuadBatch>();
    font->fillQuadBatch(*big, 64, 16, "\xC3\x80g\xE2\x82\xAC!", -2, 0x66CCFF, "center", "top", false);
    big->setY(24);
    // 8 + 8 + 5 quads, one for each visible character; spaces and line breaks add none.
    EXPECT_EQ(batch->numQuads(), 21);
    app.stage().addChild(batch);
    app.stage().addChild(big);
    // Both batches have to be on the stage before this step, which produces the frame compared
    // below.
    app.step();
    gputest::expectGolden(*app.frame(), "../../../lumen/text/golden/mini_text", 2);
}
