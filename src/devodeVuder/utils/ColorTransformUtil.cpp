/*
 * Computes the difference between two colour transforms into an object the caller provides.
 */
#include "devodeVuder/utils/ColorTransformUtil.h"

namespace devodeVuder {

void ColorTransformUtil::minus(const platform::ColorTransform& c1, const platform::ColorTransform& c2,
                               platform::ColorTransform& out) noexcept {
    // Each component is read before its counterpart is written, so out may be the same object as
    // c1 or c2. The result is a signed difference: multipliers 0.5 and 1 give -0.5.
    out.alphaMultiplier = c1.alphaMultiplier - c2.alphaMultiplier;
    out.redMultiplier = c1.redMultiplier - c2.redMultiplier;
    out.greenMultiplier = c1.greenMultiplier - c2.greenMultiplier;
    out.blueMultiplier = c1.blueMultiplier - c2.blueMultiplier;
    out.alphaOffset = c1.alphaOffset - c2.alphaOffset;
    out.redOffset = c1.redOffset - c2.redOffset;
    out.greenOffset = c1.greenOffset - c2.greenOffset;
    out.blueOffset = c1.blueOffset - c2.blueOffset;
}

}  // namespace devodeVuder
