/*
 * Turns animation progress into the offset transform of one bone. fadeIn binds a pooled state to
 * its bone and timeline; update then either applies a lone key frame once, or maps progress to a
 * time, walks the cursor to the key frame reached, chooses the tween toward the next one and
 * interpolates. updateTween reads the difference, curve and easing that updateToNextFrame stored,
 * so the cursor must stand on a key frame before either runs. The two functions in detail decide
 * when the last frame holds and which easing applies, and the slot states call them as well.
 */
#include "devodeVuder/fast/animation/FastBoneTimelineState.h"

#include <cmath>

#include "devodeVuder/animation/TimelineState.h"
#include "devodeVuder/fast/FastBone.h"
#include "devodeVuder/fast/animation/FastAnimationState.h"
#include "devodeVuder/fast/animation/FastTweening.h"

using platform::Ref;

namespace devodeVuder {

namespace detail {

bool fastHoldsLastFrame(const FastAnimationState& animationState, int32_t framePosition, int32_t frameDuration,
                        int32_t totalTime, int32_t playCount, double scale, double offset) noexcept {
    // A playTimes() of 0 never holds. With position 20, duration 10, total 30, play count 0,
    // offset 0 and scale 1 the end comes to 1, above the limit, so the frame holds; with scale 0.5
    // it comes to 0.5 and the tween back to the first frame stays. The limit just under 1 leaves
    // room for floating-point rounding.
    return animationState.playTimes() != 0 && animationState.currentPlayTimes() >= animationState.playTimes() &&
           ((framePosition + frameDuration) / double(totalTime) + playCount - offset) * scale > 0.999999;
}

// Both outputs are written on every path. When the result is false the easing is NaN but the curve
// may still be set, so callers must go by the return value.
bool fastChooseEasing(const FastAnimationState& animationState, double frameEasing, CurveData* frameCurve,
                      double& tweenEasing, Ref<CurveData>& tweenCurve) {
    if (animationState.autoTween) {
        tweenEasing = animationState.animationData->tweenEasing;
        if (!std::isnan(tweenEasing)) {
            // The animation's easing replaces the frames' shaping, curves included.
            tweenCurve = nullptr;
            return true;
        }
        tweenEasing = frameEasing;
        tweenCurve = Ref<CurveData>(frameCurve);
        if (std::isnan(tweenEasing)) return false;
        if (tweenEasing == 10) tweenEasing = 0;
        return true;
    }
    tweenEasing = frameEasing;
    tweenCurve = Ref<CurveData>(frameCurve);
    if (std::isnan(tweenEasing) || tweenEasing == 10) {
        tweenEasing = platform::NaN;
        return false;
    }
    return true;
}

}  // namespace detail

Ref<FastBoneTimelineState> FastBoneTimelineState::borrowObject() {
    return detail::StatePool<FastBoneTimelineState>::borrow();
}

void FastBoneTimelineState::returnObject(FastBoneTimelineState* timeline) {
    // Holds a reference for the whole call, so the state outlives put and clearState whoever else
    // lets go of it meanwhile.
    Ref<FastBoneTimelineState> state(timeline);
    detail::StatePool<FastBoneTimelineState>::put(state.get());
    state->clearState();
}

void FastBoneTimelineState::clear() { detail::StatePool<FastBoneTimelineState>::clear(); }

void FastBoneTimelineState::clearState() {
    // A later fadeIn may already have given the bone another state, and that one must stay
    // attached.
    if (_bone && _bone->_timelineState == this) _bone->_timelineState = nullptr;
    _bone = nullptr;
    _animationState = nullptr;
    _timelineData = nullptr;
}

void FastBoneTimelineState::fadeIn(FastBone* bone, FastAnimationState* animationState,
                                   TransformTimeline* timelineData) {
    _bone = Ref<FastBone>(bone);
    _animationState = animationState;
    _timelineData = Ref<TransformTimeline>(timelineData);
    name = timelineData->name;
    _totalTime = timelineData->duration;
    _isComplete = false;
    _tweenTransform = false;
    _frame.index = -1;
    // With -1 here a first update that maps to time 0 still counts as a change and passes the
    // early return in updateMultipleFrame.
    _currentTime = -1;
    _tweenEasing = platform::NaN;
    // A pooled state would otherwise carry the pose and curve of an earlier animation into this one.
    _transform = DVTransform();
    _tweenCurve = nullptr;
    const size_t frameCount = timelineData->frameList().size();
    _updateMode = frameCount == 0 ? 0 : frameCount == 1 ? 1 : -1;

    if (animationState->_fadeTotalTime > 0) {
        // The fade starts from the pose the bone has now: its bind pose once the states of the
        // animation before have gone back to the pool.
        _transformToFadein = bone->_timelineState ? bone->_timelineState->_transform : DVTransform();
        // Without key frames the target is the start pose itself, so the fade leads nowhere else.
        _durationTransform = frameCount > 0 ? timelineData->frameAt(0).transform : _transformToFadein;
        _durationTransform.minus(_transformToFadein);
    }
    // Comes after the fade setup, which reads the bone's previous state to find the starting pose.
    bone->_timelineState = this;
}

void FastBoneTimelineState::updateFade(double progress) {
    const DVTransform& start = _transformToFadein;
    const DVTransform& d = _durationTransform;
    _transform.x = start.x + d.x * progress;
    _transform.y = start.y + d.y * progress;
    // Scale differences are ratios in a fade: a start of 2 with a ratio of 1.5 gives 2 * (0.5 *
    // 0.5 + 1) = 2.5 at progress 0.5 and 3 at progress 1.
    _transform.scaleX = start.scaleX * ((d.scaleX - 1) * progress + 1);
    _transform.scaleY = start.scaleY * ((d.scaleY - 1) * progress + 1);
    // Rotation moves as one angle here, while updateTween moves skewX and skewY separately.
    _transform.setRotation(start.rotation() + d.rotation() * progress);
    _bone->invalidUpdate();
}

void FastBoneTimelineState::update(double progress) {
    if (_updateMode == 1) {
        // Cleared before the frame is applied, so the lone key frame is handed to the bone once
        // per fadeIn.
        _updateMode = 0;
        updateSingleFrame();
    } else if (_updateMode == -1) {
        updateMultipleFrame(progress);
    }
}

void FastBoneTimelineState::updateSingleFrame() {
    // The local reference keeps the bone usable for invalidUpdate even if _bone is cleared while
    // arriveAtFrame runs.
    Ref<FastBone> bone = _bone;
    TransformFrame& frame = _timelineData->frameAt(0);
    bone->arriveAtFrame(&frame, _animationState);
    _isComplete = true;
    _tweenEasing = platform::NaN;
    _tweenTransform = false;
    _transform = frame.transform;
    bone->invalidUpdate();
}

void FastBoneTimelineState::updateMultipleFrame(double progress) {
    Ref<TransformTimeline> data = _timelineData;
    const timeline::TimeMapping mapped =
        timeline::mapProgress(progress, data->scale, data->offset, _totalTime, _animationState->playTimes());
    // Set ahead of the early return, so completion is recorded even when the mapped time has not
    // moved.
    _isComplete = mapped.isComplete;
    if (mapped.time == _currentTime) return;
    _lastTime = _currentTime;
    _currentTime = mapped.time;

    Ref<FastBone> bone = _bone;
    // The callback passes each key frame to the bone and never asks the walk to stop, unlike the
    // one in the slot state.
    Ref<Frame> reached =
        detail::seekKeyFrame(data->frameList(), _frame, mapped.time, &_lastTime, mapped.isComplete,
                             [&](Frame* frame, bool) {
                                 bone->arriveAtFrame(frame, _animationState);
                                 return true;
                             });
    // A tween is chosen only on reaching a key frame; updates between key frames reuse the stored
    // difference and easing.
    if (reached) updateToNextFrame(mapped.playTimes);
    if (_tweenTransform) updateTween();
}

void FastBoneTimelineState::updateToNextFrame(int32_t currentPlayTimes) {
    const TransformTimeline& data = *_timelineData;
    const int32_t frameCount = int32_t(data.frameList().size());
    int32_t nextFrameIndex = _frame.index + 1;
    // The last key frame tweens toward the first: with 3 frames, index 2 gives 3, which wraps to
    // 0.
    if (nextFrameIndex >= frameCount) nextFrameIndex = 0;
    const TransformFrame& currentFrame = data.frameAt(size_t(_frame.index));
    const TransformFrame& nextFrame = data.frameAt(size_t(nextFrameIndex));

    bool tween;
    if (nextFrameIndex == 0 && detail::fastHoldsLastFrame(*_animationState, _frame.position, _frame.duration,
                                                          _totalTime, currentPlayTimes, data.scale, data.offset)) {
        tween = false;
        _tweenEasing = platform::NaN;
    } else {
        tween = detail::fastChooseEasing(*_animationState, currentFrame.tweenEasing, currentFrame.curve.get(),
                                         _tweenEasing, _tweenCurve);
    }

    _tweenTransform = false;
    if (tween) {
        detail::keyFrameDifference(currentFrame, nextFrame, nextFrameIndex == 0, _durationTransform);
        // Two key frames with nothing to move between them count as no tween, which spares the
        // updates in between.
        _tweenTransform = detail::moves(_durationTransform);
    }
    // Without a tween the key frame's pose is written once here and stays until the next key frame
    // is reached.
    if (!_tweenTransform) {
        _transform = currentFrame.transform;
        _bone->invalidUpdate();
    }
}

void FastBoneTimelineState::updateTween() {
    const TransformFrame& currentFrame = _timelineData->frameAt(size_t(_frame.index));
    // The cast keeps the division from truncating: time 15 in a frame at 10 lasting 20 gives 5 /
    // 20 = 0.25, which the curve and easing then shape.
    const double progress = detail::curveThenEase((_currentTime - _frame.position) / double(_frame.duration),
                                                      _tweenCurve.get(), _tweenEasing);
    const DVTransform& f = currentFrame.transform;
    const DVTransform& d = _durationTransform;
    _transform.x = f.x + d.x * progress;
    _transform.y = f.y + d.y * progress;
    _transform.skewX = f.skewX + d.skewX * progress;
    _transform.skewY = f.skewY + d.skewY * progress;
    // Scale differences are added here, not multiplied as in updateFade, so the two kinds of
    // difference in _durationTransform must not be mixed.
    _transform.scaleX = f.scaleX + d.scaleX * progress;
    _transform.scaleY = f.scaleY + d.scaleY * progress;
    _bone->invalidUpdate();
}

}  // namespace devodeVuder
