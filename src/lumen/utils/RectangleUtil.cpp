#include "lumen/utils/RectangleUtil.h"

#include <cmath>

#include "lumen/utils/MatrixUtil.h"
#include "lumen/utils/ScaleMode.h"
#include "platform/core/Error.h"

namespace lumen {

using platform::Matrix;
using platform::Point;
using platform::Rectangle;

platform::Rectangle RectangleUtil::intersect(const Rectangle& rect1, const Rectangle& rect2, Rectangle* resultRect) {
    double left = rect1.x > rect2.x ? rect1.x : rect2.x;
    double top = rect1.y > rect2.y ? rect1.y : rect2.y;
    double right = rect1.right() < rect2.right() ? rect1.right() : rect2.right();
    double bottom = rect1.bottom() < rect2.bottom() ? rect1.bottom() : rect2.bottom();
    Rectangle result;
    if (left > right || top > bottom)
        result.setEmpty();
    else
        result.setTo(left, top, right - left, bottom - top);
    if (resultRect) *resultRect = result;
    return result;
}

platform::Rectangle RectangleUtil::fit(const Rectangle& rectangle, const Rectangle& into, const std::string& scaleMode,
                                       bool pixelPerfect, Rectangle* resultRect) {
    if (!ScaleMode::isValid(scaleMode)) throw platform::ArgumentError("Invalid scaleMode: " + scaleMode);
    double factorX = into.width / rectangle.width;
    double factorY = into.height / rectangle.height;
    double factor = 1.0;
    if (scaleMode == ScaleMode::SHOW_ALL) {
        factor = factorX < factorY ? factorX : factorY;
        if (pixelPerfect) factor = nextSuitableScaleFactor(factor, false);
    } else if (scaleMode == ScaleMode::NO_BORDER) {
        factor = factorX > factorY ? factorX : factorY;
        if (pixelPerfect) factor = nextSuitableScaleFactor(factor, true);
    }
    double width = rectangle.width * factor;
    double height = rectangle.height * factor;
    Rectangle result(into.x + (into.width - width) * 0.5, into.y + (into.height - height) * 0.5, width, height);
    if (resultRect) *resultRect = result;
    return result;
}

double RectangleUtil::nextSuitableScaleFactor(double factor, bool up) {
    // A factor that is zero, negative or not a number has no whole-number neighbour; counting
    // divisors up from 1 would never end, so such a factor is used as it is.
    if (!(factor > 0) || std::isinf(factor)) return factor;
    if (up && factor >= 0.5) return std::ceil(factor);
    if (!up && factor >= 1) return std::floor(factor);
    // The first divisor, counting from 1, that ends the count: 1/(divisor+1) <= factor going up,
    // 1/divisor <= factor going down. The condition only flips once, so start next to 1/factor
    // and step to the exact place; a few steps cover the rounding of the estimate.
    auto done = [&](double divisor) { return up ? !(1.0 / (divisor + 1) > factor) : !(1.0 / divisor > factor); };
    double divisor = std::max(1.0, std::floor(1.0 / factor) - 2.0);
    for (int i = 0; i < 8 && divisor > 1 && done(divisor - 1); ++i) divisor -= 1;
    for (int i = 0; i < 8 && !done(divisor); ++i) divisor += 1;
    return 1.0 / divisor;
}

void RectangleUtil::normalize(Rectangle& rect) {
    if (rect.width < 0) {
        rect.width = -rect.width;
        rect.x -= rect.width;
    }
    if (rect.height < 0) {
        rect.height = -rect.height;
        rect.y -= rect.height;
    }
}

platform::Rectangle RectangleUtil::getBounds(const Rectangle& rectangle, const Matrix& matrix, Rectangle* resultRect) {
    static const Point sPositions[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    double minX = 1.7976931348623157e308, maxX = -1.7976931348623157e308;
    double minY = minX, maxY = maxX;
    Point p;
    for (const Point& pos : sPositions) {
        MatrixUtil::transformCoords(matrix, pos.x * rectangle.width, pos.y * rectangle.height, &p);
        if (minX > p.x) minX = p.x;
        if (maxX < p.x) maxX = p.x;
        if (minY > p.y) minY = p.y;
        if (maxY < p.y) maxY = p.y;
    }
    Rectangle result(minX, minY, maxX - minX, maxY - minY);
    if (resultRect) *resultRect = result;
    return result;
}

}  // namespace lumen
