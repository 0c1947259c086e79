#pragma once
// Plays one slot timeline of one playing animation on one slot: hands every key frame it reaches
// to the slot (display index, visibility, z order, action) and tweens the slot's colour between
// key frames. Colours are not blended between animations: each one is set outright. Pooled.

#include <string>

#include "devodeVuder/animation/KeyFrameSearch.h"
#include "devodeVuder/animation/StatePool.h"
#include "devodeVuder/core/Internal.h"
#include "devodeVuder/Slot.h"
#include "devodeVuder/objects/SlotTimeline.h"
#include "platform/core/Numbers.h"
#include "platform/core/Object.h"
#include "platform/geom/ColorTransform.h"

namespace devodeVuder {

class SlotTimelineState : public platform::Object {
public:
    std::string qualifiedClassName() const override { return "devodeVuder.animation::SlotTimelineState"; }

    static platform::Ref<SlotTimelineState> borrowObject();
    static void returnObject(SlotTimelineState* timeline);
    static void clear();

    std::string name;

protected:
    DEVODEVUDER_INTERNAL_FRIENDS_OF(SlotTimelineState);

    void fadeIn(Slot* slot, AnimationState* animationState, SlotTimeline* timelineData);
    void update(double progress);

    void clearState();
    void updateMultipleFrame(double progress);
    void updateToNextFrame(int32_t currentPlayTimes);
    void updateTween();
    void updateSingleFrame();
    // The key frame's colour, or back to none when the slot still shows another.
    void applyFrameColor(const SlotFrame& frame);

    bool _blendEnabled = false;
    bool _isComplete = false;
    AnimationState* _animationState = nullptr;
    int32_t _totalTime = 0;
    int32_t _currentTime = -1;
    detail::KeyFrameCursor _frame;
    double _tweenEasing = platform::NaN;
    platform::Ref<CurveData> _tweenCurve;
    bool _tweenColor = false;
    int32_t _updateMode = 0;
    Armature* _armature = nullptr;
    Animation* _animation = nullptr;
    platform::Ref<Slot> _slot;
    platform::Ref<SlotTimeline> _timelineData;
    platform::ColorTransform _durationColor;

private:
    template <class>
    friend struct detail::StatePool;
    bool _inPool = false;
};

}  // namespace devodeVuder
