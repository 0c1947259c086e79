/*
 * Records rectangles in drawing order, each with its own copy of the fill in force, so a later
 * beginFill or endFill leaves earlier ones unchanged.
 */
#include "platform/NativeShape.h"

#include <algorithm>

namespace platform {

void NativeGraphics::beginFill(uint32_t color, double alpha) {
    mColor = color & 0xFFFFFF;
    mAlpha = std::clamp(alpha, 0.0, 1.0);
    mFilling = true;
}

void NativeGraphics::drawRect(double x, double y, double width, double height) {
    if (mFilling) mRects.push_back({Rectangle(x, y, width, height), mColor, mAlpha});
}

void NativeGraphics::clear() noexcept {
    mRects.clear();
    mFilling = false;
}

}  // namespace platform
