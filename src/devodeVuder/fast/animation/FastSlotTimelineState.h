#pragma once
// Plays one slot timeline of the fast animation state on one fast slot: hands it every key frame
// it reaches and tweens its colour between key frames, setting a colour only when it changes.
// Pooled.

#include <string>

#include "devodeVuder/animation/KeyFrameSearch.h"
#include "devodeVuder/animation/StatePool.h"
#include "devodeVuder/fast/FastInternal.h"
#include "devodeVuder/objects/CurveData.h"
#include "devodeVuder/objects/SlotTimeline.h"
#include "platform/core/Numbers.h"
#include "platform/core/Object.h"
#include "platform/geom/ColorTransform.h"

namespace devodeVuder {

class FastSlotTimelineState : public platform::Object {
public:
    std::string qualifiedClassName() const override { return "devodeVuder.fast.animation::FastSlotTimelineState"; }

    static platform::Ref<FastSlotTimelineState> borrowObject();
    // Clears the state and puts it back unless it is there already.
    static void returnObject(FastSlotTimelineState* timeline);
    static void clear();

    std::string name;

protected:
    DEVODEVUDER_FAST_FRIENDS_OF(FastSlotTimelineState)

    void fadeIn(FastSlot* slot, FastAnimationState* animationState, SlotTimeline* timelineData);
    // Slots take no part in a fade-in.
    void updateFade(double) noexcept {}
    void update(double progress);

    void clearState();
    void updateSingleFrame();
    void updateMultipleFrame(double progress);
    void updateToNextFrame(int32_t currentPlayTimes);
    void updateTween();
    // Gives the slot the key frame's colour (or none) when that differs from the slot's.
    void applyFrameColor(const SlotFrame& frame);

    // The current key frame shows a display; it gates the colour work.
    bool _blendEnabled = false;
    bool _isComplete = false;
    FastAnimationState* _animationState = nullptr;
    int32_t _totalTime = 0;
    int32_t _currentTime = -1;
    detail::KeyFrameCursor _frame;
    double _tweenEasing = platform::NaN;
    platform::Ref<CurveData> _tweenCurve;
    bool _tweenColor = false;
    // 0 nothing to do, 1 a single key frame still to apply, -1 several key frames.
    int32_t _updateMode = 0;
    FastArmature* _armature = nullptr;
    FastAnimation* _animation = nullptr;
    platform::Ref<FastSlot> _slot;
    platform::Ref<SlotTimeline> _timelineData;
    platform::ColorTransform _durationColor;

private:
    template <class>
    friend struct detail::StatePool;
    bool _inPool = false;
};

}  // namespace devodeVuder
