#include <gtest/gtest.h>

#include <cmath>

#include "devodeVuder/fast/animation/FastAnimationState.h"
#include "devodeVuder/fast/animation/FastTweening.h"
#include "platform/core/Numbers.h"

using namespace devodeVuder;
using platform::makeRef;
using platform::NaN;
using platform::Ref;

// Which easing shapes a fast tween: the animation's overrides the frame's under autoTween, 10 is
// linear there and no tween otherwise, and a curve never makes a tween on its own (unlike the
// regular family).
TEST(FastTweening, ChoosesTheEasingOfATween) {
    struct Case {
        bool autoTween;
        double animationEasing, frameEasing;
        bool curve;
        bool tweens;
        double easing;
        bool keepsCurve;
    } cases[] = {
        {true, 0.5, -1, true, true, 0.5, false},
        {true, NaN, -1, true, true, -1, true},
        {true, NaN, 10, false, true, 0, false},
        {true, NaN, NaN, true, false, NaN, true},
        {false, 0.5, 10, true, false, NaN, true},
        {false, 0.5, NaN, true, false, NaN, true},
        {false, NaN, 0.3, false, true, 0.3, false},
    };
    auto animation = makeRef<AnimationData>();
    auto state = makeRef<FastAnimationState>();
    state->animationData = animation;
    auto curve = makeRef<CurveData>();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.autoTween << " " << c.animationEasing << " " << c.frameEasing << " "
                                        << c.curve);
        state->autoTween = c.autoTween;
        animation->tweenEasing = c.animationEasing;
        double easing = 99;
        Ref<CurveData> chosen;
        EXPECT_EQ(detail::fastChooseEasing(*state, c.frameEasing, c.curve ? curve.get() : nullptr, easing, chosen),
                  c.tweens);
        EXPECT_TRUE(easing == c.easing || (std::isnan(easing) && std::isnan(c.easing))) << easing;
        EXPECT_EQ(bool(chosen), c.keepsCurve);
    }
}
