/*
 * Drives one slot through its key frames: the slot receives each frame reached, and its colour is
 * then set at once or tweened toward the next frame. update chooses between the one-time path for
 * a lone key frame and the walk over several. Colour work runs only while the current frame has a
 * displayIndex of 0 or more, and the difference and easing chosen on reaching a frame serve the
 * updates up to the next one. Handing over a frame can make this state return to the pool, so both
 * paths test _timelineData before they go on.
 */
#include "devodeVuder/fast/animation/FastSlotTimelineState.h"

#include "devodeVuder/animation/TimelineState.h"
#include "devodeVuder/fast/FastArmature.h"
#include "devodeVuder/fast/FastSlot.h"
#include "devodeVuder/fast/animation/FastAnimation.h"
#include "devodeVuder/fast/animation/FastAnimationState.h"
#include "devodeVuder/fast/animation/FastTweening.h"
#include "devodeVuder/utils/ColorTransformUtil.h"

using platform::ColorTransform;
using platform::Ref;

namespace devodeVuder {

namespace {
// A frame without a colour counts as the original colour, which lets a tween run between a
// coloured frame and a plain one.
const ColorTransform& colorOf(const SlotFrame& frame) {
    return frame.color ? *frame.color : ColorTransformUtil::originalColor;
}
}  // namespace

Ref<FastSlotTimelineState> FastSlotTimelineState::borrowObject() {
    return detail::StatePool<FastSlotTimelineState>::borrow();
}

void FastSlotTimelineState::returnObject(FastSlotTimelineState* timeline) {
    // Keeps the state alive until clearState is done, even if the caller's pointer was the last
    // use of it.
    Ref<FastSlotTimelineState> state(timeline);
    detail::StatePool<FastSlotTimelineState>::put(state.get());
    state->clearState();
}

void FastSlotTimelineState::clear() { detail::StatePool<FastSlotTimelineState>::clear(); }

void FastSlotTimelineState::clearState() {
    _slot = nullptr;
    _armature = nullptr;
    _animation = nullptr;
    _animationState = nullptr;
    // The null timeline is also the sign by which an update still running on this state learns
    // that it was returned.
    _timelineData = nullptr;
}

void FastSlotTimelineState::fadeIn(FastSlot* slot, FastAnimationState* animationState, SlotTimeline* timelineData) {
    _slot = Ref<FastSlot>(slot);
    _armature = slot->armature();
    _animation = _armature ? _armature->animation() : nullptr;
    _animationState = animationState;
    _timelineData = Ref<SlotTimeline>(timelineData);
    name = timelineData->name;
    _totalTime = timelineData->duration;
    _blendEnabled = false;
    _isComplete = false;
    _tweenColor = false;
    // No mapped time has been seen yet, so a first update at time 0 is not taken for a repeat.
    _currentTime = -1;
    _frame.index = -1;
    _tweenEasing = platform::NaN;
    _tweenCurve = nullptr;
    const size_t frameCount = timelineData->frameList().size();
    _updateMode = frameCount == 0 ? 0 : frameCount == 1 ? 1 : -1;
}

void FastSlotTimelineState::update(double progress) {
    if (_updateMode == 1) {
        _updateMode = 0;
        updateSingleFrame();
    } else if (_updateMode == -1) {
        updateMultipleFrame(progress);
    }
}

void FastSlotTimelineState::applyFrameColor(const SlotFrame& frame) {
    const bool frameColorChanged = frame.colorChanged();
    // Neither the slot nor the frame has a colour of its own, so there is nothing to set or undo.
    if (!_slot->_isColorChanged && !frameColorChanged) return;
    // A plain frame takes a coloured slot back to the original colour. colorChanged() must imply a
    // non-null colour, because it is dereferenced here.
    const ColorTransform& target = frameColorChanged ? *frame.color : ColorTransformUtil::originalColor;
    if (ColorTransformUtil::isEqual(_slot->_colorTransform, target)) return;
    _slot->updateDisplayColor(target.alphaOffset, target.redOffset, target.greenOffset, target.blueOffset,
                              target.alphaMultiplier, target.redMultiplier, target.greenMultiplier,
                              target.blueMultiplier, frameColorChanged);
}

void FastSlotTimelineState::updateSingleFrame() {
    // These references keep the slot and the timeline alive if arriveAtFrame leads to clearState,
    // which drops the members; frame refers into data.
    Ref<FastSlot> slot = _slot;
    Ref<SlotTimeline> data = _timelineData;
    SlotFrame& frame = data->frameAt(0);
    slot->arriveAtFrame(&frame, _animationState);
    // After a return to the pool the fields below belong to a cleared state and _slot is null.
    if (!_timelineData) return;
    _isComplete = true;
    _tweenEasing = platform::NaN;
    _tweenColor = false;
    // A negative displayIndex shows nothing, so the slot's colour is left as it is.
    _blendEnabled = frame.displayIndex >= 0;
    if (_blendEnabled) applyFrameColor(frame);
}

void FastSlotTimelineState::updateMultipleFrame(double progress) {
    Ref<SlotTimeline> data = _timelineData;
    const timeline::TimeMapping mapped =
        timeline::mapProgress(progress, data->scale, data->offset, _totalTime, _animationState->playTimes());
    _isComplete = mapped.isComplete;
    // At an unchanged time no new key frame can be reached and the tweened colour would be the
    // same.
    if (mapped.time == _currentTime) return;
    _currentTime = mapped.time;

    Ref<FastSlot> slot = _slot;
    // A slot's display change may run a child armature's code: stop if this state was let go.
    Ref<Frame> reached =
        detail::seekKeyFrame(data->frameList(), _frame, mapped.time, nullptr, mapped.isComplete,
                             [&](Frame* frame, bool) {
                                 slot->arriveAtFrame(frame, _animationState);
                                 return bool(_timelineData);
                             });
    // Stopping the walk does not end this method, and the steps below need _slot and
    // _timelineData.
    if (!_timelineData) return;
    if (reached) {
        _blendEnabled = static_cast<SlotFrame&>(*reached).displayIndex >= 0;
        if (_blendEnabled) {
            updateToNextFrame(mapped.playTimes);
        } else {
            // Drops the tween of the frame before, which must not go on while the slot shows
            // nothing.
            _tweenEasing = platform::NaN;
            _tweenColor = false;
        }
    }
    // Runs in the same update that reaches a frame, so the colour fits the mapped time and not
    // just the frame's start.
    if (_blendEnabled) updateTween();
}

void FastSlotTimelineState::updateToNextFrame(int32_t currentPlayTimes) {
    const SlotTimeline& data = *_timelineData;
    const int32_t frameCount = int32_t(data.frameList().size());
    int32_t nextFrameIndex = _frame.index + 1;
    if (nextFrameIndex >= frameCount) nextFrameIndex = 0;
    const SlotFrame& currentFrame = data.frameAt(size_t(_frame.index));
    const SlotFrame& nextFrame = data.frameAt(size_t(nextFrameIndex));

    bool tween;
    // Besides a held last frame, a key frame without a display at either end rules out a tween;
    // the current frame's colour then holds until the next key frame.
    if ((nextFrameIndex == 0 && detail::fastHoldsLastFrame(*_animationState, _frame.position, _frame.duration,
                                                           _totalTime, currentPlayTimes, data.scale, data.offset)) ||
        currentFrame.displayIndex < 0 || nextFrame.displayIndex < 0) {
        tween = false;
        _tweenEasing = platform::NaN;
    } else {
        tween = detail::fastChooseEasing(*_animationState, currentFrame.tweenEasing, currentFrame.curve.get(),
                                         _tweenEasing, _tweenCurve);
    }

    _tweenColor = false;
    // Two plain frames share the original colour, so the difference is worked out only if at least
    // one has its own.
    if (tween && (currentFrame.color || nextFrame.color)) {
        ColorTransformUtil::minus(colorOf(nextFrame), colorOf(currentFrame), _durationColor);
        _tweenColor = detail::moves(_durationColor);
    }
    // The colour of a frame that does not tween is applied once here, as updateTween returns at
    // once for it.
    if (!_tweenColor) applyFrameColor(currentFrame);
}

void FastSlotTimelineState::updateTween() {
    if (!_tweenColor) return;
    const SlotFrame& currentFrame = _timelineData->frameAt(size_t(_frame.index));
    // Time 35 in a frame at 30 lasting 10 gives 0.5 before shaping. If it stays 0.5, a
    // redMultiplier of 1 with a difference of -0.6 becomes 0.7.
    const double progress = detail::curveThenEase((_currentTime - _frame.position) / double(_frame.duration),
                                                      _tweenCurve.get(), _tweenEasing);
    const ColorTransform& c = colorOf(currentFrame);
    const ColorTransform& d = _durationColor;
    // The final argument is true throughout the tween, also where one of the two frames has no
    // colour of its own.
    _slot->updateDisplayColor(c.alphaOffset + d.alphaOffset * progress, c.redOffset + d.redOffset * progress,
                              c.greenOffset + d.greenOffset * progress, c.blueOffset + d.blueOffset * progress,
                              c.alphaMultiplier + d.alphaMultiplier * progress,
                              c.redMultiplier + d.redMultiplier * progress,
                              c.greenMultiplier + d.greenMultiplier * progress,
                              c.blueMultiplier + d.blueMultiplier * progress, true);
}

}  // namespace devodeVuder
