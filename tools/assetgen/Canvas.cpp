/*
 * Draws shapes, images and text into a row-by-row array of ARGB pixels. The filled and stroked
 * shapes and the glow end in blend, which mixes with what is there, while line, copyFrom and the
 * flips use put, which overwrites. Both ignore positions off the canvas, so callers need not clip.
 * Text takes a detour: drawText renders its glyphs into a temporary mask, and stampOutlined
 * transfers that mask with its outline. drawTextInBox uses wrap and textWidth to settle on a scale
 * before it draws anything.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

namespace {

// The shift picks the channel: 24 for alpha, 16 for red, 8 for green, 0 for blue.
uint32_t channel(Color c, int shift) { return (c >> shift) & 0xFFu; }

}  // namespace

// Up to 1, f multiplies each channel; above 1, it covers the fraction f - 1 of the way to 255. A
// channel of 100 becomes 50 at 0.5 and 178 at 1.5. The clamp catches factors outside 0 to 2.
Color shade(Color c, double f) {
    auto one = [&](int shift) {
        double v = channel(c, shift);
        v = f <= 1 ? v * f : v + (255 - v) * (f - 1);
        return static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L));
    };
    return (c & 0xFF000000u) | (one(16) << 16) | (one(8) << 8) | one(0);
}

// Both sides are widened before the multiplication, so the pixel count is not computed in int.
Canvas::Canvas(int width, int height, Color fill)
    : mWidth(width), mHeight(height), mPixels(static_cast<size_t>(width) * static_cast<size_t>(height), fill) {}

// Reading outside gives 0, fully transparent. stampOutlined depends on this when it looks past the
// edges of its mask.
Color Canvas::at(int x, int y) const noexcept {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return 0;
    return mPixels[static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)];
}

void Canvas::put(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
    mPixels[static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)] = c;
}

void Canvas::blend(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
    uint32_t sa = channel(c, 24);
    if (sa == 0) return;
    Color& d = mPixels[static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)];
    // An opaque source hides what was there, so it can be stored without any mixing.
    if (sa == 255) {
        d = c;
        return;
    }
    // Integer source-over on straight alpha, rounded the same way everywhere.
    uint32_t da = channel(d, 24);
    // Keeping the factor 255 delays rounding to the final division. Alpha 128 over an opaque pixel
    // gives 128 * 255 + 255 * 127 = 65025, which comes back as 255.
    uint32_t outA255 = sa * 255 + da * (255 - sa);  // alpha times 255
    if (outA255 == 0) {
        d = 0;
        return;
    }
    // Each colour is weighted by its own alpha and divided by the combined alpha, rounding to
    // nearest. White at alpha 128 over opaque black gives 8323200 / 65025 = 128. The sum stays
    // below 2^24, so 32 bits are enough.
    auto mix = [&](int shift) {
        uint32_t s = channel(c, shift), dc = channel(d, shift);
        uint32_t num = s * sa * 255 + dc * da * (255 - sa);
        return (num + outA255 / 2) / outA255;
    };
    uint32_t a = (outA255 + 127) / 255;
    // The three mix calls read the old pixel through d, so it may be assigned only once, after all
    // of them have run.
    d = (a << 24) | (mix(16) << 16) | (mix(8) << 8) | mix(0);
}

// The loop bounds are clipped first, so parts off the canvas cost nothing. A zero or negative
// width or height paints nothing.
void Canvas::fillRect(int x, int y, int w, int h, Color c) {
    for (int j = std::max(0, y); j < std::min(mHeight, y + h); ++j)
        for (int i = std::max(0, x); i < std::min(mWidth, x + w); ++i) blend(i, j, c);
}

// The side bars leave out the rows of the top and bottom bars, so a translucent colour is not
// blended twice at the corners. A box 8 high with t = 1 gets sides 6 high. This holds while w and
// h are at least 2 * t.
void Canvas::strokeRect(int x, int y, int w, int h, Color c, int t) {
    fillRect(x, y, w, t, c);
    fillRect(x, y + h - t, w, t, c);
    fillRect(x, y + t, t, h - 2 * t, c);
    fillRect(x + w - t, y + t, t, h - 2 * t, c);
}

void Canvas::fillRoundRect(int x, int y, int w, int h, int r, Color c) {
    // Half the shorter side is the limit, so the corner zones cannot overlap. A radius of 0 leaves
    // a plain rectangle.
    r = std::min({r, w / 2, h / 2});
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            // Distance test against the corner circle's centre, at pixel centres.
            double cx = i < r ? r - 0.5 : (i >= w - r ? w - r - 0.5 : i + 0.5);
            double cy = j < r ? r - 0.5 : (j >= h - r ? h - r - 0.5 : j + 0.5);
            // Along the straight edges and in the middle at least one offset is 0 and the test
            // passes; only corner pixels can fail. With r = 4 the outermost pixel has offsets -3
            // and -3, and 18 > 16 leaves it out, while its neighbour with 4 + 9 = 13 is painted.
            double dx = i + 0.5 - cx, dy = j + 0.5 - cy;
            if (dx * dx + dy * dy <= double(r) * r) blend(x + i, y + j, c);
        }
    }
}

void Canvas::fillEllipse(int x, int y, int w, int h, Color c) {
    double rx = w / 2.0, ry = h / 2.0;
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            // Dividing by the radii turns the ellipse into a unit circle. In a 4 x 4 box the
            // corner pixel gives 0.5625 + 0.5625 and is left out; the one beside it gives 0.625
            // and is painted. An empty box never gets here, so the radii are not zero.
            double dx = (i + 0.5 - rx) / rx, dy = (j + 0.5 - ry) / ry;
            if (dx * dx + dy * dy <= 1.0) blend(x + i, y + j, c);
        }
    }
}

void Canvas::strokeEllipse(int x, int y, int w, int h, Color c, int t) {
    double rx = w / 2.0, ry = h / 2.0, irx = rx - t, iry = ry - t;
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            double px = i + 0.5 - rx, py = j + 0.5 - ry;
            double outer = (px / rx) * (px / rx) + (py / ry) * (py / ry);
            // When t uses up a radius no hole remains; the value 2 then passes the inner test
            // everywhere and the ellipse is filled solid.
            double inner = irx > 0 && iry > 0 ? (px / irx) * (px / irx) + (py / iry) * (py / iry) : 2;
            if (outer <= 1.0 && inner > 1.0) blend(x + i, y + j, c);
        }
    }
}

void Canvas::fillPolygon(const std::vector<std::pair<double, double>>& pts, Color c) {
    if (pts.size() < 3) return;
    double minY = pts[0].second, maxY = pts[0].second;
    for (const auto& p : pts) minY = std::min(minY, p.second), maxY = std::max(maxY, p.second);
    // Only rows that are both on the canvas and within the polygon's height are scanned; columns
    // are clipped later by blend.
    for (int j = std::max(0, int(std::floor(minY))); j <= std::min(mHeight - 1, int(std::ceil(maxY))); ++j) {
        double sy = j + 0.5;
        std::vector<double> xs;
        for (size_t k = 0; k < pts.size(); ++k) {
            auto [x0, y0] = pts[k];
            auto [x1, y1] = pts[(k + 1) % pts.size()];
            // The half-open comparison counts a vertex lying exactly on the sample row once where
            // the outline passes through it, which keeps the crossings paired. Horizontal edges
            // never match, so y1 - y0 is not zero in the division.
            if ((y0 <= sy && y1 > sy) || (y1 <= sy && y0 > sy)) xs.push_back(x0 + (sy - y0) * (x1 - x0) / (y1 - y0));
        }
        std::sort(xs.begin(), xs.end());
        // Sorted crossings pair up as entry and exit, and a pixel is painted when its centre lies
        // between them. A span from 1.5 to 4.2 covers pixels 1 to 3.
        for (size_t k = 0; k + 1 < xs.size(); k += 2)
            for (int i = int(std::ceil(xs[k] - 0.5)); i <= int(std::floor(xs[k + 1] - 0.5)); ++i) blend(i, j, c);
    }
}

// Bresenham's algorithm for all directions, with a t x t square stamped at each step. The stamps
// overlap, so they use put: blending would build up a translucent colour along the line. The
// colour therefore replaces what is below, alpha included.
void Canvas::line(int x0, int y0, int x1, int y1, Color c, int t) {
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    // Division truncates towards zero, so t = 3 gives -1 to 1 and t = 2 gives 0 to 1; an even
    // thickness leans right and down.
    int lo = -(t - 1) / 2, hi = t / 2;
    for (;;) {
        for (int j = lo; j <= hi; ++j)
            for (int i = lo; i <= hi; ++i) put(x0 + i, y0 + j, c);
        // Tested after stamping, so the end point is drawn and a line of zero length still leaves
        // one stamp.
        if (x0 == x1 && y0 == y1) break;
        // Taken before either step, so both tests see the same error and a diagonal move can
        // change x and y together.
        int e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
}

void Canvas::radialGlow(double cx, double cy, double radius, Color c) {
    uint32_t a0 = channel(c, 24);
    for (int j = 0; j < mHeight; ++j) {
        for (int i = 0; i < mWidth; ++i) {
            double d = std::hypot(i + 0.5 - cx, j + 0.5 - cy) / radius;
            if (d >= 1) continue;
            // A soft fall-off, quantised to 16 steps so the sheet stays small.
            double f = (1 - d) * (1 - d);
            // Halfway out, f is 0.25, or 4 of 16 steps, and alpha 255 becomes 64. Beyond three
            // quarters of the radius f falls below one step and the alpha is 0, so the visible
            // glow ends there.
            uint32_t a = static_cast<uint32_t>(std::lround(std::floor(f * 16) / 16 * a0));
            blend(i, j, (a << 24) | (c & 0xFFFFFFu));
        }
    }
}

// Transparent source pixels are copied too and erase what was below them.
void Canvas::copyFrom(const Canvas& src, int x, int y) {
    for (int j = 0; j < src.height(); ++j)
        for (int i = 0; i < src.width(); ++i) put(x + i, y + j, src.at(i, j));
}

Canvas Canvas::flippedX() const {
    Canvas out(mWidth, mHeight);
    for (int j = 0; j < mHeight; ++j)
        for (int i = 0; i < mWidth; ++i) out.put(mWidth - 1 - i, j, at(i, j));
    return out;
}

Canvas Canvas::flippedY() const {
    Canvas out(mWidth, mHeight);
    for (int j = 0; j < mHeight; ++j)
        for (int i = 0; i < mWidth; ++i) out.put(i, mHeight - 1 - j, at(i, j));
    return out;
}

// Any non-zero mask pixel counts as set; its colour is ignored. The loops run one pixel past each
// side of the mask because the outline of a pixel at the edge falls there. Each target pixel gets
// either fill or outline, and only once, so translucent colours stay even.
void stampOutlined(Canvas& dst, const Canvas& mask, int x, int y, Color fill, Color outline) {
    for (int j = -1; j <= mask.height(); ++j) {
        for (int i = -1; i <= mask.width(); ++i) {
            if (mask.at(i, j)) {
                dst.blend(x + i, y + j, fill);
                continue;
            }
            if (!(outline >> 24)) continue;
            bool near = false;
            for (int dj = -1; dj <= 1 && !near; ++dj)
                for (int di = -1; di <= 1 && !near; ++di) near = mask.at(i + di, j + dj) != 0;
            if (near) dst.blend(x + i, y + j, outline);
        }
    }
}

namespace font {

namespace {

// Rows of each glyph from top to bottom; bit 4 is the leftmost column. Characters 32 to 126.
constexpr uint8_t GLYPHS[95][7] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // space
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04},  // !
    {0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00},  // "
    {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A},  // #
    {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04},  // $
    {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03},  // %
    {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D},  // &
    {0x04, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00},  // '
    {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02},  // (
    {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08},  // )
    {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00},  // *
    {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00},  // +
    {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08},  // ,
    {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00},  // -
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C},  // .
    {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00},  // /
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},  // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // 9
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00},  // :
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x04, 0x08},  // ;
    {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02},  // <
    {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00},  // =
    {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08},  // >
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04},  // ?
    {0x0E, 0x11, 0x01, 0x0D, 0x15, 0x15, 0x0E},  // @
    {0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11},  // A
    {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E},  // B
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E},  // C
    {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C},  // D
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F},  // E
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10},  // F
    {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F},  // G
    {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},  // H
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E},  // I
    {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C},  // J
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11},  // K
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F},  // L
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11},  // M
    {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11},  // N
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // O
    {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10},  // P
    {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D},  // Q
    {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11},  // R
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E},  // S
    {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},  // T
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // U
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04},  // V
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A},  // W
    {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11},  // X
    {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04},  // Y
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F},  // Z
    {0x0E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0E},  // [
    {0x00, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00},  // backslash
    {0x0E, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0E},  // ]
    {0x04, 0x0A, 0x11, 0x00, 0x00, 0x00, 0x00},  // ^
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F},  // _
    {0x08, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00},  // `
    {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F},  // a
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1E},  // b
    {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E},  // c
    {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F},  // d
    {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E},  // e
    {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08},  // f
    {0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x0E},  // g
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11},  // h
    {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E},  // i
    {0x02, 0x00, 0x06, 0x02, 0x02, 0x12, 0x0C},  // j
    {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12},  // k
    {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E},  // l
    {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11},  // m
    {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11},  // n
    {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E},  // o
    {0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10},  // p
    {0x00, 0x00, 0x0D, 0x13, 0x0F, 0x01, 0x01},  // q
    {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10},  // r
    {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E},  // s
    {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06},  // t
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D},  // u
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x0A, 0x04},  // v
    {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A},  // w
    {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11},  // x
    {0x00, 0x00, 0x11, 0x11, 0x0F, 0x01, 0x0E},  // y
    {0x00, 0x00, 0x1F, 0x02, 0x04, 0x08, 0x1F},  // z
    {0x02, 0x04, 0x04, 0x08, 0x04, 0x04, 0x02},  // {
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},  // |
    {0x08, 0x04, 0x04, 0x02, 0x04, 0x04, 0x08},  // }
    {0x00, 0x00, 0x08, 0x15, 0x02, 0x00, 0x00},  // ~
};

}  // namespace

bool pixel(char ch, int x, int y) {
    if (x < 0 || y < 0 || x >= GLYPH_W || y >= GLYPH_H) return false;
    unsigned char u = static_cast<unsigned char>(ch);
    // Anything outside the table is replaced before indexing. Text is read byte by byte, so a
    // UTF-8 character of three bytes shows as three question marks.
    if (u < 32 || u > 126) u = '?';
    return (GLYPHS[u - 32][y] >> (GLYPH_W - 1 - x)) & 1;
}

void drawGlyph(Canvas& canvas, int x, int y, char ch, int sx, int sy, Color c) {
    for (int j = 0; j < GLYPH_H; ++j)
        for (int i = 0; i < GLYPH_W; ++i)
            if (pixel(ch, i, j)) canvas.fillRect(x + i * sx, y + j * sy, sx, sy, c);
}

// The last glyph needs no spacing column: two characters are 2 * 6 - 1 = 11 wide, or 22 at scale
// 2. Bytes are counted, matching how drawText steps through the text.
int textWidth(std::string_view text, int scale) {
    if (text.empty()) return 0;
    return (int(text.size()) * ADVANCE - 1) * scale;
}

void drawText(Canvas& canvas, int x, int y, std::string_view text, int scale, Color c, Color outline) {
    Canvas mask(textWidth(text, scale), GLYPH_H * scale);
    // Glyphs go into the mask with full alpha, so a set pixel is non-zero whatever c is. The real
    // alpha of c is applied when the mask is stamped.
    for (size_t k = 0; k < text.size(); ++k) drawGlyph(mask, int(k) * ADVANCE * scale, 0, text[k], scale, scale, c | 0xFF000000u);
    stampOutlined(canvas, mask, x, y, c, outline);
}

std::vector<std::string> wrap(std::string_view text, int scale, int maxWidth) {
    // The + 1 allows for the missing spacing after the last glyph: 60 pixels at scale 2 give (30 +
    // 1) / 6 = 5 characters, 58 pixels wide. At least one is allowed even in a narrower space,
    // since with 0 the cutting loop below would never shorten the word.
    size_t perLine = std::max(1, (maxWidth / scale + 1) / ADVANCE);
    std::vector<std::string> lines;
    std::string current;
    auto flush = [&] {
        lines.push_back(current);
        current.clear();
    };
    size_t i = 0;
    while (i <= text.size()) {
        if (i == text.size()) {
            // Empty text still yields one empty line, but a single trailing line break adds none.
            if (!current.empty() || lines.empty()) flush();
            break;
        }
        if (text[i] == '\n') {
            flush();
            ++i;
            continue;
        }
        // Spaces only separate words, so runs of them shrink to the one space put back when words
        // are joined.
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        size_t end = text.find_first_of(" \n", i);
        if (end == std::string_view::npos) end = text.size();
        std::string_view word = text.substr(i, end - i);
        i = end;
        // The word joins the line if it fits; otherwise the line is ended and the word tried again
        // on an empty one. Only there is it cut: with 5 per line, "abcdefgh" gives "abcde", and
        // "fgh" stays open for the next word.
        while (!word.empty()) {
            size_t need = current.empty() ? word.size() : current.size() + 1 + word.size();
            if (need <= perLine) {
                if (!current.empty()) current += ' ';
                current += word;
                word = {};
            } else if (current.empty()) {
                current = std::string(word.substr(0, perLine));
                word.remove_prefix(perLine);
                flush();
            } else {
                flush();
            }
        }
    }
    return lines;
}

int drawTextInBox(Canvas& canvas, int x, int y, int w, int h, std::string_view text, Color c, Color outline,
                  int maxScale) {
    // The outline is one pixel wide at every scale, so the margin does not grow with the scale.
    int margin = outline >> 24 ? 1 : 0;
    for (int scale = maxScale; scale >= 1; --scale) {
        std::vector<std::string> lines = wrap(text, scale, w - 2 * margin);
        // A smaller scale is better than a word cut in two.
        size_t perLine = std::max(1, ((w - 2 * margin) / scale + 1) / ADVANCE), longest = 0, start = 0;
        // Finds the longest word, with the end of the text closing the last one. perLine repeats
        // the formula in wrap, and the two must change together.
        for (size_t k = 0; k <= text.size(); ++k) {
            if (k == text.size() || text[k] == ' ' || text[k] == '\n') {
                longest = std::max(longest, k - start);
                start = k + 1;
            }
        }
        if (scale > 1 && longest > perLine) continue;
        // The last line needs no spacing rows below it: two lines at scale 1 take 2 * 9 - 2 = 16.
        int blockH = int(lines.size()) * LINE_HEIGHT * scale - 2 * scale;
        int widest = 0;
        for (const auto& l : lines) widest = std::max(widest, textWidth(l, scale));
        // Scale 1 is accepted even if it does not fit, so the text is still drawn and may stick
        // out of the box.
        if (scale > 1 && (blockH > h - 2 * margin || widest > w - 2 * margin)) continue;
        int top = y + (h - blockH) / 2;
        for (size_t k = 0; k < lines.size(); ++k) {
            int lw = textWidth(lines[k], scale);
            drawText(canvas, x + (w - lw) / 2, top + int(k) * LINE_HEIGHT * scale, lines[k], scale, c, outline);
        }
        return scale;
    }
    return 1;
}

}  // namespace font
}  // namespace assetgen
