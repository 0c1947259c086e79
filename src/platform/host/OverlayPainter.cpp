/*
 * Draws a stage's display tree straight into the caller's pixel array, on the CPU. Painting starts
 * at the stage and goes down the tree, each object getting its position and scale from its
 * parent's resolved ones; rectangles, backgrounds and glyphs all end in the same per-pixel blend.
 * The content check goes down the same tree without drawing, so a caller can leave a frame alone
 * when there is nothing to add. No state is kept between calls, and text takes its faces from the
 * engine current at that moment.
 */
#include "platform/host/OverlayPainter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/native/NativeShape.h"
#include "platform/native/NativeText.h"
#include "platform/native/TextEngine.h"
#include "platform/core/Unicode.h"

namespace platform {

namespace {

// Maps an object's own coordinates to canvas pixels: pixel = x + scaleX * local, and likewise for
// y.
struct Place {
    double x = 0, y = 0, scaleX = 1, scaleY = 1;
};

// Source over destination with the given coverage (0 … 1), on opaque pixels.
inline uint32_t blend(uint32_t dst, uint32_t rgb, double coverage) {
    if (coverage >= 1) return 0xFF000000u | rgb;
    auto mix = [coverage](uint32_t d, uint32_t s) {
        return static_cast<uint32_t>(std::lround(static_cast<double>(s) * coverage + static_cast<double>(d) * (1 - coverage)));
    };
    // The two weights add up to 1, so a channel stays within 255 and cannot carry into its
    // neighbour. Half coverage of 255 over 0 gives 128.
    return 0xFF000000u | mix((dst >> 16) & 0xFF, (rgb >> 16) & 0xFF) << 16 | mix((dst >> 8) & 0xFF, (rgb >> 8) & 0xFF) << 8 |
           mix(dst & 0xFF, rgb & 0xFF);
}

// A view of the caller's pixels, not their owner. Rows are packed, so width is also the step from
// one row to the next.
struct Canvas {
    uint32_t* pixels;
    int width, height;

    // The rectangle (any corner order) with pixel edges rounded, cut to the canvas and to clip.
    void fill(double x0, double y0, double x1, double y1, uint32_t rgb, double alpha) {
        // Written as a negation so that a NaN alpha returns here too.
        if (!(alpha > 0)) return;
        alpha = std::min(alpha, 1.0);
        // Clamped before rounding, so far-off coordinates stay in range for the loops. Right and
        // bottom are exclusive: 10.4 to 12.6 fills columns 10, 11 and 12, while 10.1 to 10.4
        // rounds to nothing.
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

}  // namespace

bool OverlayPainter::hasFont() {
    return TextEngine::current().face("sans-serif", 12, false, false, false) != nullptr;
}

namespace {

// Stops at the first thing found. It looks at neither position nor fonts, so text counts even
// where it would fall outside the canvas.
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

    // The stage is the root: its own position and scale are left out, so its origin is pixel 0, 0.
    void walk(const NativeDisplayObject& object, const Place& parent, bool root) {
        if (!object.visible()) return;
        Place p = parent;
        if (!root) {
            // With the parent at 10 and scale 2, a child at x 5 lands at 20.
            p.x = parent.x + parent.scaleX * object.x();
            p.y = parent.y + parent.scaleY * object.y();
            p.scaleX = parent.scaleX * object.scaleX();
            p.scaleY = parent.scaleY * object.scaleY();
        }
        // Separate tests, not a chain: an object's own drawing comes first and its children go on
        // top of it.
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
        // A negative scale puts right before left or bottom before top; the fill and the clip
        // limits below put them in order.
        const double left = p.x, top = p.y;
        const double right = p.x + field.width() * p.scaleX, bottom = p.y + field.height() * p.scaleY;
        if (field.background()) canvas.fill(left, top, right, bottom, field.backgroundColor(), 1);

        const NativeTextFormat& format = field.defaultTextFormat();
        // The glyphs' size follows the vertical scale alone, without its sign, so text is never
        // mirrored. The horizontal scale affects only the box and the gutter.
        const double scale = std::abs(p.scaleY);
        const double pixelSize = format.size * scale;
        // The background is already painted by now. Size 12 at scale 0.05 is 0.6 pixels and draws
        // no text; the negated test also stops NaN.
        if (field.lines().empty() || !(pixelSize >= 1) || pixelSize > 1000) return;
        // The face the field measured its lines with, and the same face at the size it shows at,
        // unrounded: a rounded size takes more or less room than was measured, which cuts lines
        // at the field's edges or pushes the last one out of it.
        TextEngine& engine = TextEngine::current();
        const Ref<FontFace> measured =
            engine.face(format.font, format.size, format.bold, format.italic, field.embedFonts());
        const Ref<FontFace> face =
            scale == 1 ? measured : engine.face(format.font, pixelSize, format.bold, format.italic, field.embedFonts());
        if (!measured || !face) return;

        // Text is cut to the field's box.
        const long clipLeft = std::max(0L, std::lround(std::min(left, right)));
        const long clipRight = std::min<long>(canvas.width, std::lround(std::max(left, right)));
        const long clipTop = std::max(0L, std::lround(std::min(top, bottom)));
        const long clipBottom = std::min<long>(canvas.height, std::lround(std::max(top, bottom)));

        // Each line where the field laid it out: the measured face's metrics, scaled (a face's
        // ascent and descent are whole pixels, so those of the shown size need not add up to the
        // same).
        const double lineStep = (measured->ascent() + measured->descent() + format.leading) * scale;
        const double gutterX = NativeTextField::GUTTER * p.scaleX, gutterY = NativeTextField::GUTTER * p.scaleY;
        const double innerWidth = right - left - 2 * gutterX;
        for (size_t i = 0; i < field.lines().size(); ++i) {
            const std::u32string line = utf8ToUtf32(field.lines()[i]);
            // The pen's step from each character to the next, kerned as the field measured it.
            auto step = [&](size_t k) {
                // The last character has no successor to kern with.
                const double kern = format.kerning && k + 1 < line.size() ? face->kerning(line[k], line[k + 1]) : 0;
                return face->advance(line[k]) + kern;
            };
            // Summed before drawing, because alignment and the underline need the whole line's
            // width. With 100 of inner width and a line of 60, centring moves the pen by 20 and
            // right alignment by 40.
            double width = 0;
            for (size_t k = 0; k < line.size(); ++k) width += step(k);
            double x = left + gutterX;
            if (format.align == "center") x += (innerWidth - width) / 2;
            else if (format.align == "right") x += innerWidth - width;
            // The first baseline lies one scaled ascent below the top gutter. With ascent 11,
            // descent 3, leading 2 and scale 1.5, each further line is 24 pixels lower.
            const double baseline = top + gutterY + measured->ascent() * scale + static_cast<double>(i) * lineStep;
            const long baselineRow = std::lround(baseline);

            for (size_t k = 0; k < line.size(); ++k) {
                const FontFace::Glyph g = face->glyph(line[k], 0);
                // Only the drawn column is rounded; the pen keeps its fraction so that errors do
                // not pile up. Steps of 7.4 from 0 draw at 0, 7 and 15.
                const long gx = std::lround(x) + g.left;
                const long gy = baselineRow + g.top;
                for (int row = 0; row < g.rows; ++row) {
                    const long y = gy + row;
                    if (y < clipTop || y >= clipBottom) continue;
                    // Coverage rows are pitch bytes apart, which need not equal the glyph's width.
                    const uint8_t* src = g.coverage + static_cast<long>(row) * g.pitch;
                    for (int col = 0; col < g.width; ++col) {
                        const long px = gx + col;
                        // The clip limits already lie within the canvas, so this test also keeps
                        // the pixel index below in bounds.
                        if (px < clipLeft || px >= clipRight || src[col] == 0) continue;
                        uint32_t& dst = canvas.pixels[y * canvas.width + px];
                        dst = blend(dst, format.color & 0xFFFFFF, src[col] / 255.0);
                    }
                }
                x += step(k);
            }
            // One row just under the baseline. The pen now stands at the line's end, so x - width
            // is where it began.
            if (format.underline && baselineRow + 1 >= clipTop && baselineRow + 1 < clipBottom)
                canvas.fill(std::max<double>(x - width, clipLeft), baselineRow + 1, std::min<double>(x, clipRight),
                            baselineRow + 2, format.color, 1);
        }
    }
};

}  // namespace

void OverlayPainter::paint(const NativeStage& stage, uint32_t* pixels, int width, int height) {
    if (width <= 0 || height <= 0) return;
    // The empty Place is the identity: origin 0, 0 and scale 1.
    Painter painter{{pixels, width, height}};
    painter.walk(stage, {}, true);
}

}  // namespace platform
