#pragma once
// Plays one bone timeline of the fast animation state on one fast bone. The bone adds the state's
// transform to its bind pose; during the animation's fade-in the state eases that transform from
// the bone's pose at the start into the first key frame. Pooled.

#include <string>

#include "devodeVuder/animation/KeyFrameSearch.h"
#include "devodeVuder/animation/StatePool.h"
#include "devodeVuder/fast/FastInternal.h"
#include "devodeVuder/objects/CurveData.h"
#include "devodeVuder/objects/DVTransform.h"
#include "devodeVuder/objects/TransformTimeline.h"
#include "platform/core/Numbers.h"
#include "platform/core/Object.h"

namespace devodeVuder {

class FastBoneTimelineState : public platform::Object {
public:
    std::string qualifiedClassName() const override { return "devodeVuder.fast.animation::FastBoneTimelineState"; }

    static platform::Ref<FastBoneTimelineState> borrowObject();
    // Clears the state and puts it back unless it is there already.
    static void returnObject(FastBoneTimelineState* timeline);
    static void clear();

    std::string name;

protected:
    DEVODEVUDER_FAST_FRIENDS_OF(FastBoneTimelineState)

    void fadeIn(FastBone* bone, FastAnimationState* animationState, TransformTimeline* timelineData);
    // One step of the fade-in; progress runs from 0 to 1 over the fade.
    void updateFade(double progress);
    void update(double progress);

    void clearState();
    void updateSingleFrame();
    void updateMultipleFrame(double progress);
    void updateToNextFrame(int32_t currentPlayTimes);
    void updateTween();

    int32_t _totalTime = 0;
    int32_t _currentTime = -1;
    int32_t _lastTime = 0;
    detail::KeyFrameCursor _frame;
    platform::Ref<FastBone> _bone;
    platform::Ref<TransformTimeline> _timelineData;
    DVTransform _durationTransform;
    bool _tweenTransform = false;
    double _tweenEasing = platform::NaN;
    platform::Ref<CurveData> _tweenCurve;
    // 0 nothing to do, 1 a single key frame still to apply, -1 several key frames.
    int32_t _updateMode = 0;
    DVTransform _transformToFadein;
    FastAnimationState* _animationState = nullptr;
    bool _isComplete = false;
    // What the bone adds to its bind pose.
    DVTransform _transform;

private:
    template <class>
    friend struct detail::StatePool;
    bool _inPool = false;
};

}  // namespace devodeVuder
