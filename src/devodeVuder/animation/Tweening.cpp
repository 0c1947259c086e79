/*
 * Measures how far a bone travels between two key frames, and how far along a tween is once its
 * curve and easing have shaped it. The two aggregate tests apply the header's scalar test to each
 * component, so one component that is neither 0 nor NaN is enough.
 */
#include "devodeVuder/animation/Tweening.h"

#include <cmath>

#include "devodeVuder/utils/MathUtil.h"
#include "devodeVuder/utils/TransformUtil.h"

namespace devodeVuder::detail {

bool moves(const DVTransform& d) noexcept {
    return moves(d.x) || moves(d.y) || moves(d.skewX) || moves(d.skewY) || moves(d.scaleX) || moves(d.scaleY);
}

bool moves(const platform::ColorTransform& d) noexcept {
    return moves(d.alphaOffset) || moves(d.redOffset) || moves(d.greenOffset) || moves(d.blueOffset) ||
           moves(d.alphaMultiplier) || moves(d.redMultiplier) || moves(d.greenMultiplier) ||
           moves(d.blueMultiplier);
}

void keyFrameDifference(const TransformFrame& currentFrame, const TransformFrame& nextFrame, bool toFirstFrame,
                        DVTransform& d) noexcept {
    const DVTransform& current = currentFrame.transform;
    const DVTransform& next = nextFrame.transform;
    d.x = next.x - current.x;
    d.y = next.y - current.y;
    d.skewX = next.skewX - current.skewX;
    d.skewY = next.skewY - current.skewY;
    // The target frame's offset is added to the change: scale 1 to 1.5 with an offset of 0.5 gives
    // 1.
    d.scaleX = next.scaleX - current.scaleX + nextFrame.scaleOffset.x;
    d.scaleY = next.scaleY - current.scaleY + nextFrame.scaleOffset.y;
    d.normalizeRotation();
    if (toFirstFrame) {
        d.skewX = TransformUtil::formatRadian(d.skewX);
        d.skewY = TransformUtil::formatRadian(d.skewY);
    }
}

double curveThenEase(double progress, CurveData* tweenCurve, double tweenEasing) {
    if (tweenCurve) progress = tweenCurve->getValueByProgress(progress);
    // The NaN test is needed because NaN != 0 holds; an easing of 0 or NaN leaves the curve's
    // result as it is.
    if (tweenEasing != 0 && !std::isnan(tweenEasing)) progress = MathUtil::getEaseValue(progress, tweenEasing);
    return progress;
}

}  // namespace devodeVuder::detail
