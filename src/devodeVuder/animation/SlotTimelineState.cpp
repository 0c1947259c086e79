/*
 * Drives one slot through the key frames of its timeline. fadeIn must bind the slot, the animation
 * state and the timeline before update runs. From then on, update turns the animation's progress
 * into a time, walks the key frames up to it and reports them to the slot. Reaching a key frame
 * also fixes the easing and the colour difference towards the next one, which updateTween then
 * scales at each change of time. The slot may hand this state back while it is being told of a
 * frame, so a null _timelineData after such a call means the update has to stop.
 */
#include "devodeVuder/animation/SlotTimelineState.h"

#include "devodeVuder/Armature.h"
#include "devodeVuder/Slot.h"
#include "devodeVuder/animation/AnimationState.h"
#include "devodeVuder/animation/TimelineState.h"
#include "devodeVuder/animation/Tweening.h"
#include "devodeVuder/utils/ColorTransformUtil.h"

using platform::ColorTransform;
using platform::makeRef;
using platform::Ref;

namespace devodeVuder {

Ref<SlotTimelineState> SlotTimelineState::borrowObject() { return detail::StatePool<SlotTimelineState>::borrow(); }

// The local reference keeps the state alive while it moves into the pool. Returning it twice adds
// no second entry, because put checks the state's pool flag; clearState then just runs again on
// null members.
void SlotTimelineState::returnObject(SlotTimelineState* timeline) {
    Ref<SlotTimelineState> state(timeline);
    detail::StatePool<SlotTimelineState>::put(state.get());
    state->clearState();
}

void SlotTimelineState::clear() {
    detail::StatePool<SlotTimelineState>::clear();
}

// Nulling _timelineData also serves as the signal that ends an update still running further up the
// call stack.
void SlotTimelineState::clearState() {
    _slot = nullptr;
    _armature = nullptr;
    _animation = nullptr;
    _animationState = nullptr;
    _timelineData = nullptr;
}

// The slot and timeline are held by reference, while the armature, animation and animation state
// are plain pointers that this state does not keep alive.
void SlotTimelineState::fadeIn(Slot* slot, AnimationState* animationState, SlotTimeline* timelineData) {
    _slot = Ref<Slot>(slot);
    _armature = slot->armature();
    _animation = _armature ? _armature->animation() : nullptr;
    _animationState = animationState;
    _timelineData = Ref<SlotTimeline>(timelineData);
    name = timelineData->name;
    _totalTime = timelineData->duration;
    _blendEnabled = false;
    _isComplete = false;
    _tweenColor = false;
    // No mapped time of a timeline with a positive length is -1, so the first update gets past the
    // equal-time test. The frame index of -1 likewise makes the walk begin at the first key frame.
    _currentTime = -1;
    _frame.index = -1;
    _tweenEasing = platform::NaN;
    _tweenCurve = nullptr;
    const size_t frameCount = timelineData->frameList().size();
    // 0 means there is nothing left to do, 1 a single frame to apply once, and -1 a walk at every
    // update.
    _updateMode = frameCount == 0 ? 0 : frameCount == 1 ? 1 : -1;
}

void SlotTimelineState::update(double progress) {
    if (_updateMode == 1) {
        // Cleared so that later updates do not report the single frame to the slot again.
        _updateMode = 0;
        updateSingleFrame();
    } else if (_updateMode == -1) {
        updateMultipleFrame(progress);
    }
}

// A frame without a colour resets the slot to offsets 0 and multipliers 1, but just when the slot
// is marked as changed, which spares needless updates. Without displayControl the slot's colour is
// left alone.
void SlotTimelineState::applyFrameColor(const SlotFrame& frame) {
    if (!_animationState->displayControl) return;
    if (frame.color) {
        const ColorTransform& c = *frame.color;
        _slot->updateDisplayColor(c.alphaOffset, c.redOffset, c.greenOffset, c.blueOffset, c.alphaMultiplier,
                                  c.redMultiplier, c.greenMultiplier, c.blueMultiplier, true);
    } else if (_slot->_isColorChanged) {
        _slot->updateDisplayColor(0, 0, 0, 0, 1, 1, 1, 1, false);
    }
}

void SlotTimelineState::updateSingleFrame() {
    // These references keep the slot, the timeline and so the frame valid if a listener returns
    // this state and clearState drops the members.
    Ref<Slot> slot = _slot;
    Ref<SlotTimeline> data = _timelineData;
    SlotFrame& frame = data->frameAt(0);
    slot->arriveAtFrame(&frame, this, _animationState, false);
    // After a return _animationState is null too, and applyFrameColor would dereference it.
    if (!_timelineData) return;
    _isComplete = true;
    _tweenEasing = platform::NaN;
    _tweenColor = false;
    // A negative display index means that the frame shows no display, so there is no colour to
    // set.
    _blendEnabled = frame.displayIndex >= 0;
    if (_blendEnabled) applyFrameColor(frame);
}

void SlotTimelineState::updateMultipleFrame(double progress) {
    Ref<SlotTimeline> data = _timelineData;
    const timeline::TimeMapping mapped =
        timeline::mapProgress(progress, data->scale, data->offset, _totalTime, _animationState->playTimes());
    // Set before the walk, which reads it to decide between staying on the last frame and wrapping
    // to the first.
    _isComplete = mapped.isComplete;
    // An unchanged time needs no work; a completed timeline stays at its total time and so ends
    // here at each later update.
    if (mapped.time == _currentTime) return;
    _currentTime = mapped.time;

    Ref<Slot> slot = _slot;
    // Unlike a bone's walk, a slot's does not treat a time gone back within a key frame as wrapped.
    // A listener may hand this state back meanwhile: the walk then stops, and so does the update.
    Ref<Frame> reached = detail::seekKeyFrame(data->frameList(), _frame, _currentTime, nullptr, _isComplete,
                                              [&](Frame* frame, bool isCross) {
                                                  slot->arriveAtFrame(frame, this, _animationState, isCross);
                                                  return bool(_timelineData);
                                              });
    if (!_timelineData) return;
    if (reached) {
        // Blending and easing are settled when a new key frame is reached and stay in force until
        // the next one.
        _blendEnabled = static_cast<SlotFrame&>(*reached).displayIndex >= 0;
        if (_blendEnabled) {
            updateToNextFrame(mapped.playTimes);
        } else {
            _tweenEasing = platform::NaN;
            _tweenColor = false;
        }
    }
    // Runs even when no new key frame was reached, since the time has moved within the current
    // one.
    if (_blendEnabled) updateTween();
}

// Prepares the stretch from the current key frame to the next. After the last frame the next is
// the first: with 3 frames, index 2 leads to 0.
void SlotTimelineState::updateToNextFrame(int32_t currentPlayTimes) {
    const SlotTimeline& data = *_timelineData;
    const int32_t frameCount = int32_t(data.frameList().size());
    int32_t nextFrameIndex = _frame.index + 1;
    if (nextFrameIndex >= frameCount) nextFrameIndex = 0;
    const SlotFrame& currentFrame = data.frameAt(size_t(_frame.index));
    const SlotFrame& nextFrame = data.frameAt(size_t(nextFrameIndex));

    bool tween = true;
    // There is no tween when the last frame is to be held, or when either end of the stretch has
    // no display to colour.
    if ((nextFrameIndex == 0 &&
         timeline::holdsLastFrame(*_animationState, _frame.position, _frame.duration, _totalTime,
                                  currentPlayTimes, data.scale, data.offset)) ||
        currentFrame.displayIndex < 0 || nextFrame.displayIndex < 0) {
        tween = false;
        _tweenEasing = platform::NaN;
    } else {
        tween = timeline::chooseEasing(*_animationState, currentFrame.tweenEasing, currentFrame.curve.get(),
                                       _tweenEasing, _tweenCurve);
    }

    // A frame without a colour counts as offsets 0 and multipliers 1. Going from alpha multiplier
    // 0.5 to no colour gives a difference of 0.5, so halfway the slot shows 0.5 + 0.5 * 0.5 =
    // 0.75. If neither frame has a colour, no tween is started.
    _tweenColor = false;
    if (tween) {
        ColorTransform& d = _durationColor;
        const auto& current = currentFrame.color;
        const auto& next = nextFrame.color;
        if (current && next) {
            ColorTransformUtil::minus(*next, *current, d);
            _tweenColor = detail::moves(d);
        } else if (current) {
            _tweenColor = true;
            d.alphaOffset = -current->alphaOffset;
            d.redOffset = -current->redOffset;
            d.greenOffset = -current->greenOffset;
            d.blueOffset = -current->blueOffset;
            d.alphaMultiplier = 1 - current->alphaMultiplier;
            d.redMultiplier = 1 - current->redMultiplier;
            d.greenMultiplier = 1 - current->greenMultiplier;
            d.blueMultiplier = 1 - current->blueMultiplier;
        } else if (next) {
            _tweenColor = true;
            d.alphaOffset = next->alphaOffset;
            d.redOffset = next->redOffset;
            d.greenOffset = next->greenOffset;
            d.blueOffset = next->blueOffset;
            d.alphaMultiplier = next->alphaMultiplier - 1;
            d.redMultiplier = next->redMultiplier - 1;
            d.greenMultiplier = next->greenMultiplier - 1;
            d.blueMultiplier = next->blueMultiplier - 1;
        }
    }
    // Sets the colour once for the whole stretch, as updateTween returns early while _tweenColor
    // is false.
    if (!_tweenColor) applyFrameColor(currentFrame);
}

void SlotTimelineState::updateTween() {
    if (!_tweenColor || !_animationState->displayControl) return;
    // Progress is the share of the current key frame that has passed: at time 250, a frame at 200
    // lasting 100 gives 0.5.
    const SlotFrame& currentFrame = _timelineData->frameAt(size_t(_frame.index));
    // Unlike a bone's tween, a slot's applies the curve and then the easing.
    const double progress = detail::curveThenEase((_currentTime - _frame.position) / double(_frame.duration),
                                                  _tweenCurve.get(), _tweenEasing);

    const ColorTransform& d = _durationColor;
    if (const auto& c = currentFrame.color) {
        _slot->updateDisplayColor(c->alphaOffset + d.alphaOffset * progress, c->redOffset + d.redOffset * progress,
                                  c->greenOffset + d.greenOffset * progress, c->blueOffset + d.blueOffset * progress,
                                  c->alphaMultiplier + d.alphaMultiplier * progress,
                                  c->redMultiplier + d.redMultiplier * progress,
                                  c->greenMultiplier + d.greenMultiplier * progress,
                                  c->blueMultiplier + d.blueMultiplier * progress, true);
    } else {
        // The current frame has no colour of its own, so the difference is added to offsets 0 and
        // multipliers 1, matching how updateToNextFrame computed it.
        _slot->updateDisplayColor(d.alphaOffset * progress, d.redOffset * progress, d.greenOffset * progress,
                                  d.blueOffset * progress, 1 + d.alphaMultiplier * progress,
                                  1 + d.redMultiplier * progress, 1 + d.greenMultiplier * progress,
                                  1 + d.blueMultiplier * progress, true);
    }
}

}  // namespace devodeVuder
