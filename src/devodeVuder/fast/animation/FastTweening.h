#pragma once
// What the fast bone and slot timeline states share besides what every timeline shares (the
// key-frame walk and the tweening helpers): when a last key frame holds, and which easing shapes
// the tween toward the next key frame.
//
// Internal to the fast animation classes.

#include <cstdint>

#include "devodeVuder/animation/Tweening.h"
#include "devodeVuder/objects/CurveData.h"
#include "platform/core/Object.h"

namespace devodeVuder {
class FastAnimationState;
}

namespace devodeVuder::detail {

// At the end of the last play the last key frame does not tween back to the first.
bool fastHoldsLastFrame(const FastAnimationState& animationState, int32_t framePosition, int32_t frameDuration,
                        int32_t totalTime, int32_t playCount, double scale, double offset) noexcept;
// The easing toward the next key frame from one whose own easing and curve are given; false when
// nothing tweens. Under autoTween the animation's easing overrides the frame's and 10 is linear;
// otherwise 10, like NaN, means no tween. A curve alone never makes a tween.
bool fastChooseEasing(const FastAnimationState& animationState, double frameEasing, CurveData* frameCurve,
                      double& tweenEasing, platform::Ref<CurveData>& tweenCurve);

}  // namespace devodeVuder::detail
