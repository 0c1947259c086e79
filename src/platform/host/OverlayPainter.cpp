#include "platform/host/OverlayPainter.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "platform/NativeShape.h"
#include "platform/NativeText.h"
#include "platform/Trace.h"

namespace platform {

namespace {

struct Place {
    double x = 0, y = 0, scaleX = 1, scaleY = 1;
};

// Source over destination with the given coverage (0 … 1), on opaque pixels.
inline uint32_t blend(uint32_t dst, uint32_t rgb, double coverage) {
    if (coverage >= 1) return 0xFF000000u | rgb;
    auto mix = [coverage](uint32_t d, uint32_t s) {
        return static_cast<uint32_t>(std::lround(static_cast<double>(s) * coverage + static_cast<double>(d) * (1 - coverage)));
    };
    return 0xFF000000u | mix((dst >> 16) & 0xFF, (rgb >> 16) & 0xFF) << 16 | mix((dst >> 8) & 0xFF, (rgb >> 8) & 0xFF) << 8 |
           mix(dst & 0xFF, rgb & 0xFF);
}

struct Canvas {
    uint32_t* pixels;
    int width, height;

    // The rectangle (any corner order) with pixel edges rounded, cut to the canvas and to clip.
    void fill(double x0, double y0, double x1, double y1, uint32_t rgb, double alpha) {
        if (!(alpha > 0)) return;
        alpha = std::min(alpha, 1.0);
        const long left = std::lround(std::clamp(std::min(x0, x1), 0.0, double(width)));
        const long right = std::lround(std::clamp(std::max(x0, x1), 0.0, double(width)));
        const long top = std::lround(std::clamp(std::min(y0, y1), 0.0, double(height)));
        const long bottom = std::lround(std::clamp(std::max(y0, y1), 0.0, double(height)));
        for (long y = top; y < bottom; ++y)
            for (long x = left; x < right; ++x) {
                uint32_t& p = pixels[y * width + x];
                p = blend(p, rgb & 0xFFFFFF, alpha);
            }
    }
};

// The next code point of UTF-8 text; a malformed byte reads as U+FFFD.
char32_t nextCodePoint(const std::string& s, size_t& i) {
    const auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0) return U'\uFFFD';
    char32_t cp = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return U'\uFFFD';
        cp = cp << 6 | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

}  // namespace

struct OverlayPainter::Fonts {
    FT_Library library = nullptr;
    // A configuration of our own, released with the painter (the process-wide one never is).
    FcConfig* config = nullptr;
    bool failed = false;
    // Faces by font name, bold and italic; null where none was found.
    std::map<std::tuple<std::string, bool, bool>, FT_Face> faces;

    ~Fonts() {
        for (auto& [key, face] : faces)
            if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
        if (config) FcConfigDestroy(config);
    }

    FT_Face face(const std::string& family, bool bold, bool italic) {
        const auto key = std::make_tuple(family, bold, italic);
        if (auto it = faces.find(key); it != faces.end()) return it->second;
        FT_Face& result = faces[key];
        if (!library && !failed) {
            config = FcInitLoadConfigAndFonts();
            if (!config || FT_Init_FreeType(&library) != 0) {
                failed = true;
                library = nullptr;
            }
        }
        if (!library) return nullptr;

        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        // Whatever the name, a sans face is a fair stand-in for a missing font.
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult outcome = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &outcome);
        FcPatternDestroy(pattern);
        FcChar8* file = nullptr;
        int index = 0;
        if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            if (FT_New_Face(library, reinterpret_cast<const char*>(file), index, &result) != 0) result = nullptr;
        }
        if (match) FcPatternDestroy(match);
        if (!result) trace("Overlay: no font found for", family);
        return result;
    }
};

OverlayPainter::OverlayPainter() : mFonts(std::make_unique<Fonts>()) {}
OverlayPainter::~OverlayPainter() = default;

bool OverlayPainter::hasFont() { return mFonts->face("sans-serif", false, false) != nullptr; }

namespace {

bool anyContent(const NativeDisplayObject& object) {
    if (!object.visible()) return false;
    if (auto* shape = dynamic_cast<const NativeShape*>(&object)) {
        for (const auto& r : shape->graphics().filledRects())
            if (r.alpha > 0 && r.rect.width != 0 && r.rect.height != 0) return true;
    }
    if (auto* field = dynamic_cast<const NativeTextField*>(&object))
        if (field->background() || !field->text().empty()) return true;
    if (auto* container = dynamic_cast<const NativeDisplayObjectContainer*>(&object))
        for (int32_t i = 0; i < container->numChildren(); ++i)
            if (anyContent(*container->getChildAt(i))) return true;
    return false;
}

}  // namespace

bool OverlayPainter::hasContent(const NativeStage& stage) { return anyContent(stage); }

namespace {

struct Painter {
    Canvas canvas;
    OverlayPainter::Fonts* fonts;

    void walk(const NativeDisplayObject& object, const Place& parent, bool root) {
        if (!object.visible()) return;
        Place p = parent;
        if (!root) {
            p.x = parent.x + parent.scaleX * object.x();
            p.y = parent.y + parent.scaleY * object.y();
            p.scaleX = parent.scaleX * object.scaleX();
            p.scaleY = parent.scaleY * object.scaleY();
        }
        if (auto* shape = dynamic_cast<const NativeShape*>(&object)) {
            for (const auto& r : shape->graphics().filledRects())
                canvas.fill(p.x + p.scaleX * r.rect.x, p.y + p.scaleY * r.rect.y,
                            p.x + p.scaleX * (r.rect.x + r.rect.width), p.y + p.scaleY * (r.rect.y + r.rect.height),
                            r.color, r.alpha);
        }
        if (auto* field = dynamic_cast<const NativeTextField*>(&object)) text(*field, p);
        if (auto* container = dynamic_cast<const NativeDisplayObjectContainer*>(&object))
            for (int32_t i = 0; i < container->numChildren(); ++i) walk(*container->getChildAt(i), p, false);
    }

    void text(const NativeTextField& field, const Place& p) {
        const double left = p.x, top = p.y;
        const double right = p.x + field.width() * p.scaleX, bottom = p.y + field.height() * p.scaleY;
        if (field.background()) canvas.fill(left, top, right, bottom, field.backgroundColor(), 1);

        const NativeTextFormat& format = field.defaultTextFormat();
        const double pixelSize = format.size * std::abs(p.scaleY);
        if (field.lines().empty() || !(pixelSize >= 1) || pixelSize > 1000) return;
        FT_Face face = fonts->face(format.font, format.bold, format.italic);
        if (!face || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::lround(pixelSize))) != 0) return;

        // Text is cut to the field's box.
        const long clipLeft = std::max(0L, std::lround(std::min(left, right)));
        const long clipRight = std::min<long>(canvas.width, std::lround(std::max(left, right)));
        const long clipTop = std::max(0L, std::lround(std::min(top, bottom)));
        const long clipBottom = std::min<long>(canvas.height, std::lround(std::max(top, bottom)));

        const double ascender = static_cast<double>(face->size->metrics.ascender) / 64.0;
        const double lineHeight = 1.2 * pixelSize;
        const double gutterX = NativeTextField::GUTTER * p.scaleX, gutterY = NativeTextField::GUTTER * p.scaleY;
        const double innerWidth = right - left - 2 * gutterX;
        for (size_t i = 0; i < field.lines().size(); ++i) {
            const std::string& line = field.lines()[i];
            const double width = measure(face, line);
            double x = left + gutterX;
            if (format.align == "center") x += (innerWidth - width) / 2;
            else if (format.align == "right") x += innerWidth - width;
            const double baseline = top + gutterY + static_cast<double>(i) * lineHeight + ascender;
            const long baselineRow = std::lround(baseline);

            for (size_t k = 0; k < line.size();) {
                if (FT_Load_Char(face, nextCodePoint(line, k), FT_LOAD_RENDER) != 0) continue;
                const FT_GlyphSlot g = face->glyph;
                const long gx = std::lround(x) + g->bitmap_left;
                const long gy = baselineRow - g->bitmap_top;
                for (unsigned row = 0; row < g->bitmap.rows; ++row) {
                    const long y = gy + row;
                    if (y < clipTop || y >= clipBottom) continue;
                    const unsigned char* src = g->bitmap.buffer + static_cast<long>(row) * g->bitmap.pitch;
                    for (unsigned col = 0; col < g->bitmap.width; ++col) {
                        const long px = gx + col;
                        if (px < clipLeft || px >= clipRight || src[col] == 0) continue;
                        uint32_t& dst = canvas.pixels[y * canvas.width + px];
                        dst = blend(dst, format.color & 0xFFFFFF, src[col] / 255.0);
                    }
                }
                x += static_cast<double>(g->advance.x) / 64.0;
            }
            if (format.underline && baselineRow + 1 >= clipTop && baselineRow + 1 < clipBottom)
                canvas.fill(std::max<double>(x - width, clipLeft), baselineRow + 1, std::min<double>(x, clipRight),
                            baselineRow + 2, format.color, 1);
        }
    }

    static double measure(FT_Face face, const std::string& line) {
        double width = 0;
        for (size_t k = 0; k < line.size();)
            if (FT_Load_Char(face, nextCodePoint(line, k), FT_LOAD_DEFAULT) == 0)
                width += static_cast<double>(face->glyph->advance.x) / 64.0;
        return width;
    }
};

}  // namespace

void OverlayPainter::paint(const NativeStage& stage, uint32_t* pixels, int width, int height) {
    if (width <= 0 || height <= 0) return;
    Painter painter{{pixels, width, height}, mFonts.get()};
    painter.walk(stage, {}, true);
}

}  // namespace platform
