/*
 * Plays one transform timeline on one bone, and holds the time and easing rules that slot
 * timelines use as well. fadeIn binds the state and registers it with the bone; each update then
 * maps the animation's progress to a time, walks to the key frame holding it and works out a
 * transform and pivot. A pose without movement is written once on reaching its key frame, while a
 * moving one is recomputed whenever the time changes. The bone is told through invalidUpdate after
 * the pose is written. Listeners may return the state during the walk, which shows as a null
 * _timelineData and ends the update.
 */
#include "devodeVuder/animation/TimelineState.h"

#include <cmath>

#include "devodeVuder/Armature.h"
#include "devodeVuder/Bone.h"
#include "devodeVuder/animation/Animation.h"
#include "devodeVuder/animation/AnimationState.h"
#include "devodeVuder/animation/Tweening.h"
#include "devodeVuder/utils/MathUtil.h"
#include "devodeVuder/utils/TransformUtil.h"

using platform::makeRef;
using platform::Ref;
using platform::toInt32;

namespace devodeVuder {

namespace timeline {

namespace {
// Multiplies in 64 bits, because overflow of a signed 32-bit product is undefined, and leaves the
// narrowing to toInt32.
int32_t intProduct(int32_t a, int32_t b) noexcept { return toInt32(double(int64_t(a) * int64_t(b))); }
// The passes begun by a time, at least 1 (a zero length gives 1 too).
int32_t passesOf(double time, int32_t totalTime) noexcept {
    // Rounding up counts a pass as begun just after the previous one ends: with a length of 1000,
    // time 1000 gives 1 and 1001 gives 2.
    const int32_t passes = toInt32(std::ceil(time / totalTime));
    return passes == 0 ? 1 : passes;
}
}  // namespace

// Progress is counted in plays, so 1 is one full length. A scale above 1 slows the timeline:
// progress 1.5 with scale 2, offset 0 and length 1000 gives time 750.
TimeMapping mapProgress(double progress, double scale, double offset, int32_t totalTime, int32_t playTimes) noexcept {
    return mapTime(toInt32((progress / scale + offset) * totalTime), totalTime, playTimes);
}

// Folds a running time into one pass and reports the pass number and whether all plays are done. A
// playTimes of 0 loops without end and so is not reported complete.
TimeMapping mapTime(int32_t time, int32_t totalTime, int32_t playTimes) noexcept {
    if (playTimes == 0) {
        // Passes are counted before the time is folded, which would lose them. With length 1000,
        // time 2300 becomes 300 in pass 3, and -300 becomes 700 in pass 1.
        const int32_t passes = passesOf(std::fabs(double(time)), totalTime);
        time -= intProduct(toInt32(time / double(totalTime)), totalTime);
        if (time < 0) time += totalTime;
        return {time, passes, false};
    }
    // With a finite count the time is clamped to the length of all plays, in either direction. For
    // 2 plays of 1000, time 2500 is clamped to 2000 and complete.
    const int32_t allPlays = intProduct(playTimes, totalTime);
    bool isComplete = false;
    if (time >= allPlays) {
        time = allPlays;
        isComplete = true;
    } else if (time <= -allPlays) {
        time = -allPlays;
        isComplete = true;
    }
    // A negative time counts back from the end of all plays: for 2 plays of 1000, -300 becomes
    // 1700, which is time 700 in pass 2.
    if (time < 0) time += allPlays;
    const int32_t passes = passesOf(time, totalTime);
    // A finished timeline rests at its full length; the remainder would give 0 and send it back to
    // the start.
    if (isComplete)
        time = totalTime;
    else
        time -= intProduct(toInt32(time / double(totalTime)), totalTime);
    return {time, passes, isComplete};
}

// Tells whether the last key frame keeps its pose instead of tweening towards the first. Without
// lastFrameAutoTween it does so in every pass.
bool holdsLastFrame(const AnimationState& animationState, int32_t framePosition, int32_t frameDuration,
                    int32_t totalTime, int32_t playCount, double scale, double offset) noexcept {
    if (!animationState.lastFrameAutoTween) return true;
    // Otherwise it holds just for a finite animation that has reached its play count, so endless
    // loops tween across the seam. The limit slightly below 1 leaves room for rounding.
    return animationState.playTimes() != 0 && animationState.currentPlayTimes() >= animationState.playTimes() &&
           ((framePosition + frameDuration) / double(totalTime) + playCount - offset) * scale > 0.999999;
}

// Writes the easing and curve to use into the last two parameters and returns false when the
// stretch must not tween. NaN stands for no easing.
bool chooseEasing(const AnimationState& animationState, double frameEasing, CurveData* frameCurve,
                  double& tweenEasing, Ref<CurveData>& tweenCurve) {
    if (animationState.autoTween) {
        tweenEasing = animationState.clip()->tweenEasing;
        if (!std::isnan(tweenEasing)) {
            // The animation's easing replaces the frames' shaping, curves included.
            tweenCurve = nullptr;
            return true;
        }
        // The animation sets no easing, so the frame's own easing or curve decides.
        tweenEasing = frameEasing;
        tweenCurve = Ref<CurveData>(frameCurve);
        if (std::isnan(tweenEasing) && !tweenCurve) return false;
        // 10 is the default easing, linear under autoTween.
        if (tweenEasing == 10) tweenEasing = 0;
        return true;
    }
    tweenEasing = frameEasing;
    tweenCurve = Ref<CurveData>(frameCurve);
    // Here an easing of 10 without a curve means no tween, whereas under autoTween the same frame
    // tweens linearly. A curve alone is enough to tween.
    if ((std::isnan(tweenEasing) || tweenEasing == 10) && !tweenCurve) {
        tweenEasing = platform::NaN;
        return false;
    }
    return true;
}

}  // namespace timeline

Ref<TimelineState> TimelineState::borrowObject() { return detail::StatePool<TimelineState>::borrow(); }

// The local reference holds the state until clearState is done. On a second return the pool adds
// nothing, and the bone is not asked again to remove the state because _bone is already null.
void TimelineState::returnObject(TimelineState* timeline) {
    Ref<TimelineState> state(timeline);
    detail::StatePool<TimelineState>::put(state.get());
    state->clearState();
}

void TimelineState::clear() {
    detail::StatePool<TimelineState>::clear();
}

void TimelineState::clearState() {
    // Undoes the addState call of fadeIn, and must come before the bone reference is dropped.
    if (_bone) _bone->removeState(this);
    _bone = nullptr;
    _armature = nullptr;
    _animation = nullptr;
    _animationState = nullptr;
    _timelineData = nullptr;
    _originTransform = nullptr;
    _originPivot = nullptr;
}

void TimelineState::fadeIn(Bone* bone, AnimationState* animationState, TransformTimeline* timelineData) {
    _bone = Ref<Bone>(bone);
    _armature = bone->armature();
    _animation = _armature ? _armature->animation() : nullptr;
    _animationState = animationState;
    _timelineData = Ref<TransformTimeline>(timelineData);
    // Both origin pointers point into the timeline data, so they are valid for as long as
    // _timelineData holds it; clearState resets them together.
    _originTransform = &timelineData->originTransform;
    _originPivot = &timelineData->originPivot;
    name = timelineData->name;
    _totalTime = timelineData->duration;

    _isComplete = false;
    _blendEnabled = false;
    _tweenTransform = false;
    _tweenScale = false;
    _frame.index = -1;
    _currentTime = -1;
    _tweenEasing = platform::NaN;
    // A pooled state could otherwise carry the curve of an earlier animation into this one.
    _tweenCurve = nullptr;
    _weight = 1;
    _transform = DVTransform();
    _durationTransform = DVTransform();
    _pivot = {0, 0};
    _durationPivot = {0, 0};

    const size_t frameCount = timelineData->frameList().size();
    // 0 means nothing to do, 1 a single frame to apply once, and -1 a walk at every update.
    _updateMode = frameCount == 0 ? 0 : frameCount == 1 ? 1 : -1;
    // Registered last, so that the bone receives a state whose fields are already reset.
    bone->addState(this);
}

// Just the skews are rewritten; position, scale and pivot keep their last values.
void TimelineState::fadeOut() {
    _transform.skewX = TransformUtil::formatRadian(_transform.skewX);
    _transform.skewY = TransformUtil::formatRadian(_transform.skewY);
}

void TimelineState::update(double progress) {
    if (_updateMode == 1) {
        // Cleared so that the single frame is applied and reported once per fadeIn.
        _updateMode = 0;
        updateSingleFrame();
    } else if (_updateMode == -1) {
        updateMultipleFrame(progress);
    }
}

// Additive states take the frame's values alone. Others combine them with the timeline's origin,
// adding positions, skews and pivots but multiplying scales: origin x 10 and frame x 5 give 15,
// origin scale 2 and frame scale 0.5 give 1.
void TimelineState::applyStaticPose(const TransformFrame& frame) {
    const DVTransform& f = frame.transform;
    if (_animationState->additiveBlending) {
        _transform = f;
        _pivot = frame.pivot;
        return;
    }
    const DVTransform& origin = *_originTransform;
    _transform.x = origin.x + f.x;
    _transform.y = origin.y + f.y;
    _transform.skewX = origin.skewX + f.skewX;
    _transform.skewY = origin.skewY + f.skewY;
    _transform.scaleX = origin.scaleX * f.scaleX;
    _transform.scaleY = origin.scaleY * f.scaleY;
    _pivot.x = _originPivot->x + frame.pivot.x;
    _pivot.y = _originPivot->y + frame.pivot.y;
}

void TimelineState::updateSingleFrame() {
    // Local references keep the bone, timeline and frame valid if a listener returns this state
    // during the call.
    Ref<Bone> bone = _bone;
    Ref<TransformTimeline> data = _timelineData;
    TransformFrame& frame = data->frameAt(0);
    Ref<Frame> keepFrame(&frame);
    bone->arriveAtFrame(&frame, this, _animationState, false);
    // A listener may have handed this state back meanwhile.
    if (!_timelineData) return;
    _isComplete = true;
    _tweenEasing = platform::NaN;
    _tweenTransform = false;
    _tweenScale = false;
    // A lone frame blends whatever its easing, unlike the frames of a longer timeline.
    _blendEnabled = true;
    applyStaticPose(frame);
    bone->invalidUpdate();
}

void TimelineState::updateMultipleFrame(double progress) {
    Ref<TransformTimeline> data = _timelineData;
    const timeline::TimeMapping mapped =
        timeline::mapProgress(progress, data->scale, data->offset, _totalTime, _animationState->playTimes());
    // Set ahead of the walk, which stays on the last frame when complete and wraps otherwise.
    _isComplete = mapped.isComplete;
    if (mapped.time == _currentTime) return;
    // Lets the walk notice a wrap that lands in the same key frame. With two frames of 100 each,
    // going from time 90 to 20 stays inside the first, yet because 20 is less than 90 the walk
    // goes round and reports both frames again.
    _lastTime = _currentTime;
    _currentTime = mapped.time;

    Ref<Bone> bone = _bone;
    // A listener may hand this state back meanwhile: the walk then stops, and so does the update.
    Ref<Frame> reached = detail::seekKeyFrame(data->frameList(), _frame, _currentTime, &_lastTime, _isComplete,
                                              [&](Frame* frame, bool isCross) {
                                                  bone->arriveAtFrame(frame, this, _animationState, isCross);
                                                  return bool(_timelineData);
                                              });
    if (!_timelineData) return;
    if (reached) {
        // A NaN easing on the frame switches blending off, so _transform and _pivot are left as
        // they were until a later frame blends.
        _blendEnabled = !std::isnan(static_cast<TransformFrame&>(*reached).tweenEasing);
        if (_blendEnabled) {
            updateToNextFrame(mapped.playTimes);
        } else {
            _tweenEasing = platform::NaN;
            _tweenTransform = false;
            _tweenScale = false;
        }
    }
    if (_blendEnabled) updateTween();
}

// Prepares the stretch that starts at the current key frame: its easing, the transform and pivot
// differences to the next frame, and whether scale takes part.
void TimelineState::updateToNextFrame(int32_t currentPlayTimes) {
    const TransformTimeline& data = *_timelineData;
    const int32_t frameCount = int32_t(data.frameList().size());
    int32_t nextFrameIndex = _frame.index + 1;
    if (nextFrameIndex >= frameCount) nextFrameIndex = 0;
    const TransformFrame& currentFrame = data.frameAt(size_t(_frame.index));
    const TransformFrame& nextFrame = data.frameAt(size_t(nextFrameIndex));

    bool tween = true;
    if (nextFrameIndex == 0 &&
        timeline::holdsLastFrame(*_animationState, _frame.position, _frame.duration, _totalTime,
                                 currentPlayTimes, data.scale, data.offset)) {
        tween = false;
        _tweenEasing = platform::NaN;
    } else {
        tween = timeline::chooseEasing(*_animationState, currentFrame.tweenEasing, currentFrame.curve.get(),
                                       _tweenEasing, _tweenCurve);
    }

    if (tween) {
        // The third argument marks the step from the last frame back to the first.
        detail::keyFrameDifference(currentFrame, nextFrame, nextFrameIndex == 0, _durationTransform);
        _durationPivot.x = nextFrame.pivot.x - currentFrame.pivot.x;
        _durationPivot.y = nextFrame.pivot.y - currentFrame.pivot.y;
        // Two equal poses need no tween, so the static pose below covers the whole stretch.
        if (detail::moves(_durationTransform) || detail::moves(_durationPivot.x) || detail::moves(_durationPivot.y)) {
            _tweenTransform = true;
            _tweenScale = currentFrame.tweenScale;
        } else {
            _tweenTransform = false;
            _tweenScale = false;
        }
    } else {
        _tweenTransform = false;
        _tweenScale = false;
    }

    // updateTween returns early without a transform tween, so the pose is written and the bone
    // told here.
    if (!_tweenTransform) {
        applyStaticPose(currentFrame);
        _bone->invalidUpdate();
    } else if (!_tweenScale) {
        // updateTween leaves the scale alone when _tweenScale is false, so the current frame's
        // scale is set here for the whole stretch.
        if (_animationState->additiveBlending) {
            _transform.scaleX = currentFrame.transform.scaleX;
            _transform.scaleY = currentFrame.transform.scaleY;
        } else {
            _transform.scaleX = _originTransform->scaleX * currentFrame.transform.scaleX;
            _transform.scaleY = _originTransform->scaleY * currentFrame.transform.scaleY;
        }
    }
}

void TimelineState::updateTween() {
    if (!_tweenTransform) return;
    const TransformFrame& currentFrame = _timelineData->frameAt(size_t(_frame.index));
    // The share of the current key frame that has passed: at time 250, a frame at 200 lasting 100
    // gives 0.5.
    double progress = (_currentTime - _frame.position) / double(_frame.duration);
    // A curve takes the place of the easing; with neither, or with easing 0, progress stays
    // linear.
    if (_tweenCurve)
        progress = _tweenCurve->getValueByProgress(progress);
    else if (_tweenEasing != 0 && !std::isnan(_tweenEasing))
        progress = MathUtil::getEaseValue(progress, _tweenEasing);

    const DVTransform& f = currentFrame.transform;
    const DVTransform& d = _durationTransform;
    // As in applyStaticPose, additive states leave the origin out, so a tween starts from the same
    // pose that a static frame would show.
    if (_animationState->additiveBlending) {
        _transform.x = f.x + progress * d.x;
        _transform.y = f.y + progress * d.y;
        _transform.skewX = f.skewX + progress * d.skewX;
        _transform.skewY = f.skewY + progress * d.skewY;
        if (_tweenScale) {
            _transform.scaleX = f.scaleX + progress * d.scaleX;
            _transform.scaleY = f.scaleY + progress * d.scaleY;
        }
        _pivot.x = currentFrame.pivot.x + progress * _durationPivot.x;
        _pivot.y = currentFrame.pivot.y + progress * _durationPivot.y;
    } else {
        const DVTransform& origin = *_originTransform;
        _transform.x = origin.x + f.x + progress * d.x;
        _transform.y = origin.y + f.y + progress * d.y;
        _transform.skewX = origin.skewX + f.skewX + progress * d.skewX;
        _transform.skewY = origin.skewY + f.skewY + progress * d.skewY;
        if (_tweenScale) {
            _transform.scaleX = origin.scaleX * f.scaleX + progress * d.scaleX;
            _transform.scaleY = origin.scaleY * f.scaleY + progress * d.scaleY;
        }
        _pivot.x = _originPivot->x + currentFrame.pivot.x + progress * _durationPivot.x;
        _pivot.y = _originPivot->y + currentFrame.pivot.y + progress * _durationPivot.y;
    }
    _bone->invalidUpdate();
}

}  // namespace devodeVuder
