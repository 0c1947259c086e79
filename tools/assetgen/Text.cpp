/*
 * Fits a caption into a box on a canvas and paints it, with an optional outline. Fontconfig finds
 * the faces and FreeType renders the glyphs. The UTF-8 text is decoded and cut into unbreakable
 * pieces, which are wrapped at falling sizes until the best layout is known; its glyphs then go
 * into a coverage map that is finally blended in colour. The font list and the opened faces are
 * created on first use and shared afterwards. Because a pixel size is set on the shared face
 * itself, work with one size must finish before another is set up for that face.
 */
#include "Text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

namespace assetgen::text {

namespace {

// --- fonts -------------------------------------------------------------------------------------

struct FontFile {
    // A font file may be a collection holding several faces; index picks one of them.
    std::string path;
    int index = 0;
    bool bold = false;  // the face itself is bold; otherwise bold is made up from its outlines
};

// What fontconfig offered. The file path stays empty when there was no match at all.
struct Match {
    FontFile file;
    std::string family;
    bool chinese = false;
};

// Fontconfig answers with the nearest font it has, which may be of another family, so the caller
// has to check the family or the language of the result.
Match matchFont(const char* family, bool bold) {
    if (FcInit() != FcTrue) throw std::runtime_error("fontconfig cannot start");
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions have to run before the match: they apply the user's configuration and
    // fill in the properties left unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    Match out;
    if (!match) return out;
    FcChar8* text = nullptr;
    // The returned strings belong to the match pattern, so they are copied before it is destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &text) == FcResultMatch && text) out.file.path = reinterpret_cast<const char*>(text);
    if (FcPatternGetString(match, FC_FAMILY, 0, &text) == FcResultMatch && text) out.family = reinterpret_cast<const char*>(text);
    int index = 0, weight = FC_WEIGHT_REGULAR;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out.file.index = index;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    // A request for bold may still be answered with a regular face. The weight actually found
    // decides whether boldness must be synthesised.
    out.file.bold = weight >= FC_WEIGHT_DEMIBOLD;
    FcLangSet* langs = nullptr;
    // FcLangEqual asks for Simplified Chinese itself; a font that covers Chinese just for another
    // territory gives a different result and is refused.
    out.chinese = FcPatternGetLangSet(match, FC_LANG, 0, &langs) == FcResultMatch && langs &&
                  FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("zh-cn")) == FcLangEqual;
    FcPatternDestroy(match);
    return out;
}

// The four faces, found once: English in DejaVu Sans (fonts-dejavu-core), Chinese in any font
// fontconfig offers for Simplified Chinese, Noto Sans CJK SC first.
struct Faces {
    FontFile latin, latinBold, chinese, chineseBold;
    FontFiles names;

    Faces() {
        Match l = matchFont("DejaVu Sans", false), lb = matchFont("DejaVu Sans", true);
        // The family name is compared because a missing font would otherwise be replaced silently.
        // The Chinese check below looks at language coverage, so there a substitute is accepted.
        if (l.family != "DejaVu Sans" || lb.family != "DejaVu Sans")
            throw std::runtime_error("the English captions need the font DejaVu Sans: install it, for example "
                                     "`apt-get install fonts-dejavu-core` (scripts/setup installs it)");
        Match c = matchFont("Noto Sans CJK SC", false), cb = matchFont("Noto Sans CJK SC", true);
        if (!c.chinese || !cb.chinese)
            throw std::runtime_error("no Simplified Chinese font found through fontconfig: the Chinese edition's "
                                     "captions need one; install it, for example `apt-get install fonts-noto-cjk` "
                                     "(scripts/setup installs it)");
        latin = l.file;
        latinBold = lb.file;
        chinese = c.file;
        chineseBold = cb.file;
        // A face other than the first in its file is told apart by a suffix, as in "path#2".
        auto name = [](const FontFile& f) { return f.path + (f.index ? "#" + std::to_string(f.index) : ""); };
        names = {name(latin), name(latinBold), name(chinese), name(chineseBold)};
    }
};

// The search runs on the first call. If it throws, nothing is kept and the next call searches
// again.
const Faces& faces() {
    static const Faces f;
    return f;
}

// FreeType and the faces it has opened, for the life of the program.
class Library {
public:
    Library() {
        if (FT_Init_FreeType(&mLibrary) != 0) throw std::runtime_error("FreeType cannot start");
    }
    // The faces belong to the library object, so they have to be released before it.
    ~Library() {
        for (auto& [key, face] : mFaces) FT_Done_Face(face);
        FT_Done_FreeType(mLibrary);
    }
    // Opens a face once per path and index and keeps ownership; callers must not free the pointer.
    // Everyone who asks for the same file gets the same face, including its current size and glyph
    // slot.
    FT_Face face(const FontFile& file) {
        auto key = std::make_pair(file.path, file.index);
        auto it = mFaces.find(key);
        if (it != mFaces.end()) return it->second;
        FT_Face face = nullptr;
        if (FT_New_Face(mLibrary, file.path.c_str(), file.index, &face) != 0)
            throw std::runtime_error("cannot open the font " + file.path);
        mFaces.emplace(key, face);
        return face;
    }

private:
    FT_Library mLibrary = nullptr;
    std::map<std::pair<std::string, int>, FT_Face> mFaces;
};

Library& library() {
    static Library l;
    return l;
}

// One face at one size, with what it takes to measure and draw a codepoint.
class Sized {
public:
    // The caption name is kept as a view for error messages, so its text must outlive this object.
    Sized(Edition edition, bool bold, int size, std::string_view what) : mWhat(what) {
        const Faces& f = faces();
        const FontFile& file = edition == Edition::CN ? (bold ? f.chineseBold : f.chinese) : (bold ? f.latinBold : f.latin);
        // Boldness is made up when it was asked for and the face found is not bold already.
        mSynthBold = bold && !file.bold;
        mFace = library().face(file);
        mPath = file.path;
        // A width of 0 means the same as the height. This changes the shared face, so an earlier
        // Sized on it would from now on measure at the new size.
        if (FT_Set_Pixel_Sizes(mFace, 0, static_cast<FT_UInt>(size)) != 0)
            throw std::runtime_error("cannot size the font " + mPath);
    }

    // Glyph 0 stands for a missing character. Throwing here stops a caption from being drawn with
    // placeholder boxes.
    FT_UInt index(char32_t cp) const {
        FT_UInt i = FT_Get_Char_Index(mFace, cp);
        if (i == 0) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
            throw std::runtime_error("the font " + mPath + " has no glyph for " + hex + " (in " + std::string(mWhat) + ")");
        }
        return i;
    }
    // Loads the glyph into the face's slot, rendered when asked; its advance in pixels.
    int load(FT_UInt glyph, bool render) const {
        if (FT_Load_Glyph(mFace, glyph, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0)
            throw std::runtime_error("cannot load a glyph of " + mPath);
        // Emboldening alters the outline and widens the advance, so it comes before both the
        // rendering and the reading of the advance. Measuring and drawing thus see the same
        // widths.
        if (mSynthBold) FT_GlyphSlot_Embolden(mFace->glyph);
        if (render && FT_Render_Glyph(mFace->glyph, FT_RENDER_MODE_NORMAL) != 0)
            throw std::runtime_error("cannot render a glyph of " + mPath);
        // Advances are in 64ths of a pixel, and adding 32 rounds to the nearest: 672, or 10.5
        // pixels, becomes 11.
        return static_cast<int>((mFace->glyph->advance.x + 32) / 64);
    }
    int kerning(FT_UInt left, FT_UInt right) const {
        // A left glyph of 0 marks the start of a line, where there is no pair to kern.
        if (!left || !FT_HAS_KERNING(mFace)) return 0;
        FT_Vector delta{};
        FT_Get_Kerning(mFace, left, right, FT_KERNING_DEFAULT, &delta);
        return static_cast<int>(delta.x / 64);
    }
    // The slot holds one glyph at a time; the next load on this face overwrites it.
    FT_GlyphSlot slot() const { return mFace->glyph; }

private:
    FT_Face mFace = nullptr;
    std::string mPath;
    std::string_view mWhat;
    bool mSynthBold = false;
};

// --- breaking into lines ---------------------------------------------------------------------

std::u32string decode(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The high bits of the lead byte give the sequence length; 0 marks a byte that cannot
        // start a character.
        int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + static_cast<size_t>(n) > s.size()) throw std::runtime_error("a caption is not UTF-8");
        // The mask strips the length bits from the lead byte, and each following byte adds six
        // more. E4 B8 AD starts as 4, becomes 138 and ends as 4E2D, all in hexadecimal.
        char32_t cp = n == 1 ? b : b & (0x7F >> n);
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
        out.push_back(cp);
        i += static_cast<size_t>(n);
    }
    return out;
}

// Ideographs and the full-width punctuation set with them: a line may break before or after each.
bool wide(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x3000 && c <= 0x303F);
}
// Marks that must not start a line.
bool closing(char32_t c) { return std::u32string_view(U"，。、：；！？）」』》…,.:;!?)%").find(c) != std::u32string_view::npos; }
// Marks that must not end a line.
bool opening(char32_t c) { return std::u32string_view(U"（「『《(").find(c) != std::u32string_view::npos; }

// A piece of text no line breaks inside: a word, or one wide character.
struct Unit {
    // Never empty in the result of units(), which lets callers use front() and back() freely.
    std::u32string text;
    bool spaceBefore = false;
    bool newLineBefore = false;
    bool breakBefore = false;
};

// Splits text into pieces and records what stood before each. "Hi 中文。" gives "Hi", "中", "文" and
// "。"; a line may break before the two ideographs but not before the closing mark.
std::vector<Unit> units(const std::u32string& text) {
    std::vector<Unit> out;
    bool space = false, newline = false;
    for (size_t i = 0; i < text.size();) {
        const char32_t c = text[i];
        if (c == U' ') {
            // Spaces leave just a flag, so a run of them counts as one and trailing ones vanish.
            // Newlines work the same way, so blank lines collapse.
            space = true, ++i;
            continue;
        }
        if (c == U'\n') {
            newline = true, ++i;
            continue;
        }
        Unit u;
        if (wide(c)) {
            u.text = c, ++i;
        } else {
            while (i < text.size() && text[i] != U' ' && text[i] != U'\n' && !wide(text[i])) u.text += text[i++];
        }
        u.spaceBefore = space;
        u.newLineBefore = newline;
        if (!out.empty()) {
            const char32_t last = out.back().text.back();
            const bool cjkEdge = wide(u.text.front()) || wide(last);
            // A newline by itself does not set this; wrap() tests newLineBefore separately.
            u.breakBefore = (space || cjkEdge) && !closing(u.text.front()) && !opening(last);
        }
        space = newline = false;
        out.push_back(std::move(u));
    }
    return out;
}

struct Line {
    std::u32string text;
    int width = 0;
};

// Adds kerning and advances exactly as draw() moves its pen, so the widths used for wrapping and
// alignment match what is painted.
int measure(const Sized& font, const std::u32string& s) {
    int width = 0;
    FT_UInt previous = 0;
    for (char32_t c : s) {
        const FT_UInt g = font.index(c);
        width += font.kerning(previous, g) + font.load(g, false);
        previous = g;
    }
    return width;
}

// Greedy lines no wider than maxWidth; false when some unbreakable piece is wider.
bool wrap(const Sized& font, const std::vector<Unit>& pieces, int maxWidth, std::vector<Line>& lines) {
    lines.clear();
    std::u32string current;
    auto flush = [&] {
        lines.push_back({current, measure(font, current)});
        current.clear();
    };
    size_t k = 0;
    while (k < pieces.size()) {
        // A run that must stay on one line: the unit and those that cannot break before them.
        std::u32string run = pieces[k].text;
        // Gathers the pieces glued to this one, such as an ideograph and the full stop after it,
        // so that they move to the next line together.
        size_t end = k + 1;
        while (end < pieces.size() && !pieces[end].breakBefore && !pieces[end].newLineBefore)
            run += (pieces[end].spaceBefore ? U" " : U"") + pieces[end].text, ++end;
        if (pieces[k].newLineBefore && !current.empty()) flush();
        // The space is added just when something precedes it, so a wrapped line does not begin
        // with one.
        const std::u32string joined = current.empty() ? run : current + (pieces[k].spaceBefore ? U" " : U"") + run;
        // The joined text is measured as a whole, because kerning where the parts meet can change
        // the sum.
        if (measure(font, joined) <= maxWidth) {
            current = joined;
        } else {
            if (!current.empty()) flush();
            // The lines gathered so far are incomplete at this point; the caller must discard
            // them.
            if (measure(font, run) > maxWidth) return false;
            current = run;
        }
        k = end;
    }
    // Text without any pieces still yields one empty line, so a successful result has at least one
    // entry.
    if (!current.empty() || lines.empty()) flush();
    return true;
}

struct Layout {
    std::vector<Line> lines;
    // All in pixels. A size of 0 means no layout has been found; step is the distance between
    // baselines, and ascender runs from the top of a line's ink to its baseline.
    int size = 0, lineBox = 0, step = 0, ascender = 0;
};

// How far the ink of the text reaches above and below the baseline. Line boxes are made of these
// rather than of the font's own ascender and descender, which for the Chinese faces leave much
// room that no glyph uses: the words can be larger, and a descender still never gets cut.
struct Ink {
    int above = 0, below = 0;
};

Ink inkOf(const Sized& font, const std::u32string& text) {
    Ink ink;
    for (char32_t c : text) {
        if (c == U' ' || c == U'\n') continue;
        // Rendering is needed even though nothing is drawn yet, since the bitmap's height and top
        // are read from the slot.
        font.load(font.index(c), true);
        const int top = font.slot()->bitmap_top, rows = static_cast<int>(font.slot()->bitmap.rows);
        if (rows == 0) continue;
        ink.above = std::max(ink.above, top);
        // The part of the bitmap not above the baseline lies below it: 12 rows with a top of 8
        // reach 4 pixels down.
        ink.below = std::max(ink.below, rows - top);
    }
    return ink;
}

}  // namespace

const FontFiles& fonts() { return faces().names; }

// Measures the text as a single line, without wrapping. The text itself serves as the name in
// error messages.
int lineWidth(std::string_view utf8, int size, bool bold, Edition edition) {
    Sized font(edition, bold, size, utf8);
    return measure(font, decode(utf8));
}

// Returns the pixel size chosen. It throws if no permitted size fits or if ink would leave the
// box; blending comes last, so in these cases the canvas is untouched.
int draw(Canvas& canvas, Box box, std::string_view utf8, const Style& style, Edition edition, std::string_view what) {
    const std::u32string text = decode(utf8);
    const std::vector<Unit> pieces = units(text);
    // A glyph's ink may stand out of its advance by a pixel or two: the margins keep it in the box.
    const int ow = style.outline >> 24 ? style.outlineWidth : 0;
    // An outline of 2 takes 4 pixels at the left and right and 3 at the top and bottom. A fully
    // transparent outline colour counts as no outline.
    const int padX = ow + 2, padY = ow + 1;
    const int availW = box.w - 2 * padX, availH = box.h - 2 * padY;

    // The largest size for each count of lines; a line more must buy more than 15 % of size, so
    // that short captions stay on one line.
    Layout layout;
    double best = 0;
    std::set<size_t> counts;
    // Sizes fall, so the first fit for a given number of lines is its largest. Later sizes with
    // the same number are skipped.
    for (int size = style.maxSize; size >= style.minSize; --size) {
        Sized font(edition, style.bold, size, what);
        std::vector<Line> lines;
        if (!wrap(font, pieces, availW, lines) || counts.count(lines.size())) continue;
        const Ink ink = inkOf(font, text);
        const int lineBox = ink.above + ink.below;
        const int step = std::max(lineBox, size) + static_cast<int>(std::lround(style.leading * size));
        // The last line adds its ink height and not a full step. With a step of 22 and a line box
        // of 18, two lines need 40 pixels.
        const int blockH = static_cast<int>(lines.size() - 1) * step + lineBox;
        if (blockH > availH) continue;
        counts.insert(lines.size());
        // Two lines at 24 score 20.4: they beat one line at 20 but lose to one at 21.
        const double score = size * std::pow(0.85, static_cast<double>(lines.size()) - 1);
        if (score > best) {
            best = score;
            layout = {std::move(lines), size, lineBox, step, ink.above};
        }
        // Once a single line fits, smaller sizes can only score lower, whatever their number of
        // lines.
        if (counts.count(1)) break;
    }
    if (layout.size == 0)
        throw std::runtime_error("the caption \"" + std::string(utf8) + "\" of " + std::string(what) + " does not fit " +
                                 std::to_string(box.w) + " x " + std::to_string(box.h) + " pixels at " +
                                 std::to_string(style.minSize) + " pixels or more: shorten it or enlarge the frame");

    // Coverage of the glyphs, then of their outline, over the box.
    std::vector<uint8_t> cover(static_cast<size_t>(box.w) * static_cast<size_t>(box.h), 0);
    // The search may have left the shared face at a smaller size, so the chosen one has to be set
    // again.
    const Sized font(edition, style.bold, layout.size, what);
    const int blockH = static_cast<int>(layout.lines.size() - 1) * layout.step + layout.lineBox;
    const int top = padY + (availH - blockH) / 2;
    for (size_t k = 0; k < layout.lines.size(); ++k) {
        const Line& line = layout.lines[k];
        int pen = padX + (style.align == Align::Left     ? 0
                        : style.align == Align::Right ? availW - line.width
                                                      : (availW - line.width) / 2);
        // Lines share one ascender, which keeps their baselines evenly spaced whatever letters
        // each contains.
        const int baseline = top + static_cast<int>(k) * layout.step + layout.ascender;
        FT_UInt previous = 0;
        for (char32_t c : line.text) {
            const FT_UInt g = font.index(c);
            pen += font.kerning(previous, g);
            const int advance = font.load(g, true);
            const FT_Bitmap& bm = font.slot()->bitmap;
            const int left = pen + font.slot()->bitmap_left, glyphTop = baseline - font.slot()->bitmap_top;
            for (unsigned r = 0; r < bm.rows; ++r) {
                for (unsigned col = 0; col < bm.width; ++col) {
                    const uint8_t v = bm.buffer[static_cast<long>(r) * bm.pitch + col];
                    if (!v) continue;
                    const int x = left + static_cast<int>(col), y = glyphTop + static_cast<int>(r);
                    // Ink outside the box is reported instead of being clipped, so a cut letter
                    // cannot go unnoticed.
                    if (x < 0 || y < 0 || x >= box.w || y >= box.h)
                        throw std::runtime_error("the caption \"" + std::string(utf8) + "\" of " + std::string(what) +
                                                 " reaches outside its box at (" + std::to_string(x) + ", " +
                                                 std::to_string(y) + ")");
                    uint8_t& d = cover[static_cast<size_t>(y) * static_cast<size_t>(box.w) + static_cast<size_t>(x)];
                    // Where neighbouring glyphs overlap, the stronger coverage wins, so a faint
                    // edge cannot erase a solid stroke.
                    d = std::max(d, v);
                }
            }
            pen += advance;
            previous = g;
        }
    }
    std::vector<uint8_t> ring;
    if (ow > 0) {
        ring.assign(cover.size(), 0);
        for (int y = 0; y < box.h; ++y)
            for (int x = 0; x < box.w; ++x) {
                // Takes the strongest coverage within the outline's reach, which spreads the glyph
                // shapes outwards and keeps their soft edges.
                uint8_t m = 0;
                for (int dy = -ow; dy <= ow; ++dy)
                    for (int dx = -ow; dx <= ow; ++dx) {
                        // The added ow rounds the disc out. For 1 the limit is 2, which admits
                        // diagonals; for 2 it is 6, which admits (2, 1) but not (2, 2).
                        if (dx * dx + dy * dy > ow * ow + ow) continue;
                        const int sx = x + dx, sy = y + dy;
                        if (sx < 0 || sy < 0 || sx >= box.w || sy >= box.h) continue;
                        m = std::max(m, cover[static_cast<size_t>(sy) * static_cast<size_t>(box.w) + static_cast<size_t>(sx)]);
                    }
                ring[static_cast<size_t>(y) * static_cast<size_t>(box.w) + static_cast<size_t>(x)] = m;
            }
    }
    auto scaled = [](Color c, uint8_t coverage) {
        // Scales the colour's alpha by the coverage and rounds: alpha 200 at coverage 100 gives
        // 78. The other colour bits pass unchanged.
        const uint32_t a = ((c >> 24) * coverage + 127) / 255;
        return (a << 24) | (c & 0xFFFFFFu);
    };
    for (int y = 0; y < box.h; ++y)
        for (int x = 0; x < box.w; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(box.w) + static_cast<size_t>(x);
            // The outline goes down first and also lies beneath the glyph, so the soft edge of the
            // fill mixes with the outline colour and not with the background.
            if (ow > 0 && ring[i]) canvas.blend(box.x + x, box.y + y, scaled(style.outline, ring[i]));
            if (cover[i]) canvas.blend(box.x + x, box.y + y, scaled(style.fill, cover[i]));
        }
    return layout.size;
}

}  // namespace assetgen::text
