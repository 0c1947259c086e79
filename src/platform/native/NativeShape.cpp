/*
 * Records rectangles and circles together with the style in force when each was drawn, and later
 * replays them as pixels. The drawing calls append to one list per kind of shape and note the kind
 * in mOrder; draw() walks mOrder with one running index per list, so the three lists must grow and
 * be cleared together. Each shape becomes a box in target pixels plus a coverage function, and one
 * shared painter blends them into the bitmap.
 */
#include "platform/native/NativeShape.h"

#include <algorithm>
#include <cmath>

#include "platform/image/BitmapData.h"
#include "platform/image/PixelBlend.h"

namespace platform {

void NativeGraphics::beginFill(uint32_t color, double alpha) {
    mColor = color & 0xFFFFFF;
    mAlpha = std::clamp(alpha, 0.0, 1.0);
    mFilling = true;
}

void NativeGraphics::lineStyle(double thickness, uint32_t color, double alpha) {
    // NaN fails the comparison too, so a negative thickness and NaN both end up as "no line". 0
    // stays a line, which draw() widens to one pixel.
    mLineThickness = thickness >= 0 ? thickness : NaN;
    mLineColor = color & 0xFFFFFF;
    mLineAlpha = std::clamp(alpha, 0.0, 1.0);
}

void NativeGraphics::drawRect(double x, double y, double width, double height) {
    if (!mFilling) return;
    mRects.push_back({Rectangle(x, y, width, height), mColor, mAlpha});
    mOrder.push_back(Kind::Rect);
}

void NativeGraphics::drawCircle(double x, double y, double radius) {
    // Recorded even without a fill, since the circle may still have an outline; a fill alpha of 0
    // tells draw() to skip the inside.
    mCircles.push_back({x, y, radius, mColor, mFilling ? mAlpha : 0.0, mLineThickness, mLineColor, mLineAlpha});
    mOrder.push_back(Kind::Circle);
}

void NativeGraphics::clear() noexcept {
    mRects.clear();
    mCircles.clear();
    mOrder.clear();
    mFilling = false;
    mLineThickness = NaN;
}

void NativeShape::draw(BitmapData& target, const Matrix& matrix) const {
    uint32_t* pixels = target.pixels();
    const int width = target.width(), height = target.height();
    // The lengths of the transformed unit axes. Scales of 2 and 4 give circles a scale of 3.
    const double scaleX = std::hypot(matrix.a, matrix.b), scaleY = std::hypot(matrix.c, matrix.d);
    const double scale = (scaleX + scaleY) / 2;

    // Every pixel whose centre lies within the box, with its coverage of the shape (0 to 1).
    auto paint = [&](double left, double top, double right, double bottom, uint32_t rgb, double alpha,
                     auto&& coverage) {
        // Rounds the box outwards and clips it to the bitmap, which keeps the pixel index in
        // range: a box from 2.3 to 5.1 visits columns 2 to 5.
        const int x0 = std::max(0, static_cast<int>(std::floor(left)));
        const int y0 = std::max(0, static_cast<int>(std::floor(top)));
        const int x1 = std::min(width, static_cast<int>(std::ceil(right)));
        const int y1 = std::min(height, static_cast<int>(std::ceil(bottom)));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) blendPixel(pixels[y * width + x], rgb, alpha * coverage(x + 0.5, y + 0.5));
    };

    size_t rect = 0, circle = 0;
    for (NativeGraphics::Kind kind : mGraphics.mOrder) {
        if (kind == NativeGraphics::Kind::Rect) {
            const NativeGraphics::FilledRect& r = mGraphics.mRects[rect++];
            const Point a = matrix.transformPoint(r.rect.topLeft());
            const Point b = matrix.transformPoint(r.rect.bottomRight());
            // A negative scale swaps the corners, so they are put in order again.
            const double left = std::min(a.x, b.x), right = std::max(a.x, b.x);
            const double top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
            // Edge pixels are covered in proportion.
            paint(left, top, right, bottom, r.color, r.alpha, [&](double px, double py) {
                // The overlap of the pixel's own span with the box. With a left edge at 2.3, pixel
                // 2 (centre 2.5) gets 3 - 2.3 = 0.7.
                const double cx = std::clamp(std::min(px + 0.5, right) - std::max(px - 0.5, left), 0.0, 1.0);
                const double cy = std::clamp(std::min(py + 0.5, bottom) - std::max(py - 0.5, top), 0.0, 1.0);
                return cx * cy;
            });
            continue;
        }
        const NativeGraphics::Circle& c = mGraphics.mCircles[circle++];
        const Point centre = matrix.transformPoint({c.x, c.y});
        const double radius = c.radius * scale;
        auto distance = [&](double px, double py) { return std::hypot(px - centre.x, py - centre.y); };
        // The box has a pixel to spare for the soft edge: with a radius of 5, coverage is 1 at
        // distance 4.5, 0.5 at 5 and 0 at 5.5.
        if (c.fillAlpha > 0) {
            paint(centre.x - radius - 1, centre.y - radius - 1, centre.x + radius + 1, centre.y + radius + 1,
                  c.fillColor, c.fillAlpha,
                  [&](double px, double py) { return std::clamp(radius - distance(px, py) + 0.5, 0.0, 1.0); });
        }
        // False for NaN, the mark for no line.
        if (c.lineThickness >= 0) {
            // However thin the line or small the scale, it is drawn at least one pixel wide, so
            // that it does not fade away.
            const double half = std::max(c.lineThickness * scale, 1.0) / 2;
            const double reach = radius + half + 1;
            paint(centre.x - reach, centre.y - reach, centre.x + reach, centre.y + reach, c.lineColor, c.lineAlpha,
                  [&](double px, double py) {
                      return std::clamp(half - std::abs(distance(px, py) - radius) + 0.5, 0.0, 1.0);
                  });
        }
    }
}

}  // namespace platform
