/*
 * Runs the playhead of one animation and turns it into poses, key frame actions and events. A
 * start (fadeIn) binds a definition and borrows a pooled timeline state for each bone and slot it
 * finds; advanceTime then runs the fade, and after it the playhead, which poses the armature from
 * the cache or the timelines before it walks the main timeline and queues events. _time counts
 * seconds, while _totalTime, _currentTime and _lastTime count milliseconds. An action may restart
 * this same object in the middle of a step, so code that runs after one compares _starts with the
 * value it saw before.
 */
#include "devodeVuder/fast/animation/FastAnimationState.h"

#include <cmath>

#include "devodeVuder/animation/KeyFrameSearch.h"
#include "devodeVuder/cache/AnimationCache.h"
#include "devodeVuder/events/AnimationEvent.h"
#include "devodeVuder/fast/FastArmature.h"
#include "devodeVuder/fast/animation/FastAnimation.h"
#include "devodeVuder/fast/animation/FastBoneTimelineState.h"
#include "devodeVuder/fast/animation/FastSlotTimelineState.h"

using platform::makeRef;
using platform::Ref;
using platform::toInt32;

namespace devodeVuder {

FastAnimationState::FastAnimationState() = default;
FastAnimationState::~FastAnimationState() = default;

void FastAnimationState::dispose() {
    resetTimelineStateList();
    _armature = nullptr;
}

FastAnimationState* FastAnimationState::play() noexcept {
    _isPlaying = true;
    return this;
}

FastAnimationState* FastAnimationState::stop() noexcept {
    _isPlaying = false;
    return this;
}

FastAnimationState* FastAnimationState::setCurrentTime(double value) noexcept {
    if (value < 0 || std::isnan(value)) value = 0;
    // Both clocks move together: 1.25 s gives 1250 ms. A stopped state set to a time within the
    // first pass then finds the same millisecond at its next step, so it poses the timelines but
    // reports no main timeline frames or events.
    _time = value;
    _currentTime = toInt32(value * 1000);
    return this;
}

FastAnimationState* FastAnimationState::setTimeScale(double value) noexcept {
    // Infinity arrives when FastAnimation divides 1 by a duration scale of 0.
    _timeScale = std::isnan(value) || value == platform::Infinity ? 1 : value;
    return this;
}

bool FastAnimationState::isShort() const noexcept {
    const double frameRate = animationData ? animationData->frameRate : 0;
    // At 24 frames a second, 40 ms is 0.96 frames, rounded to 1, so short; 100 ms is 2.4, rounded
    // to 2, so not. Without a definition the rate is 0 and the answer is true.
    return platform::mathRound(_totalTime * 0.001 * frameRate) < 2;
}

FastAnimationState* FastAnimationState::setPlayTimes(int32_t value) noexcept {
    _playTimes = isShort() ? 1 : value;
    return this;
}

bool FastAnimationState::isUseCache() const {
    // A fade is left out because the timeline states work out the easing themselves.
    return _armature && _armature->enableCache() && animationCache && !_fading;
}

void FastAnimationState::returnTimelineStates() {
    for (size_t i = _boneTimelineStateList.size(); i-- > 0;)
        FastBoneTimelineState::returnObject(_boneTimelineStateList[i].get());
    for (size_t i = _slotTimelineStateList.size(); i-- > 0;)
        FastSlotTimelineState::returnObject(_slotTimelineStateList[i].get());
    // Emptied once the states are back in their pools, so that none is used here after another
    // owner borrows it.
    _boneTimelineStateList.clear();
    _slotTimelineStateList.clear();
}

void FastAnimationState::resetTimelineStateList() {
    returnTimelineStates();
    // FastAnimation::play takes an empty name to mean that nothing has been started, and begins
    // with the first animation.
    name.clear();
}

void FastAnimationState::fadeIn(AnimationData* aniData, double playTimes, double timeScale, double fadeTotalTime) {
    // Counted first, so that a main timeline walk that led to this start sees the change as soon
    // as its listener returns.
    ++_starts;
    animationData = Ref<AnimationData>(aniData);
    name = aniData->name;
    _totalTime = aniData->duration;
    autoTween = aniData->autoTween;
    setTimeScale(timeScale);
    // Must follow the new definition and total time, because isShort reads both to force a single
    // play.
    setPlayTimes(toInt32(playTimes));
    _isComplete = false;
    _currentFrameIndex = -1;
    _currentPlayTimes = -1;
    // -1 marks a start that has not stepped yet, which makes the first step queue START. A short
    // animation begins at its end instead and does not count as a first step.
    _currentTime = isShort() ? _totalTime : -1;
    // advanceTime scales the passed time too, so the fade keeps its real length: 0.3 s at scale 2
    // is 0.6 here, and each real 0.1 s adds 0.2.
    _fadeTotalTime = _timeScale * fadeTotalTime;
    _fading = _fadeTotalTime > 0;
    _isPlaying = true;
    // The outgoing bones hold the cached pose they show while the new animation fades in.
    if (_armature && _armature->enableCache() && animationCache && _fading) updateTransformTimeline(_progress);
    _time = 0;
    _progress = 0;
    // Gives back the outgoing timeline states, so it has to come after the step above that still
    // poses through them.
    updateTimelineStateList();
    hideBones();
}

void FastAnimationState::updateTimelineStateList() {
    returnTimelineStates();
    if (!_armature || !animationData) return;
    for (const Ref<TransformTimeline>& timeline : animationData->timelineList()) {
        FastBone* bone = _armature->getBone(timeline->name);
        // A timeline for a bone this armature lacks is skipped, so a definition may name more
        // bones than exist.
        if (!bone) continue;
        Ref<FastBoneTimelineState> state = FastBoneTimelineState::borrowObject();
        state->fadeIn(bone, this, timeline.get());
        _boneTimelineStateList.push_back(std::move(state));
    }
    for (const Ref<SlotTimeline>& timeline : animationData->slotTimelineList()) {
        FastSlot* slot = _armature->getSlot(timeline->name);
        // A slot without entries has nothing to show and gets no timeline state.
        if (!slot || !slot->displayList() || slot->displayList()->length() == 0) continue;
        Ref<FastSlotTimelineState> state = FastSlotTimelineState::borrowObject();
        state->fadeIn(slot, this, timeline.get());
        _slotTimelineStateList.push_back(std::move(state));
    }
}

void FastAnimationState::hideBones() {
    if (!_armature || !animationData) return;
    // The names are looked up as slots, and those without a slot are passed over.
    for (const std::string& boneName : animationData->hideTimelineNameMap)
        if (FastSlot* slot = _armature->getSlot(boneName)) slot->hideSlots();
}

void FastAnimationState::advanceTime(double passedTime) {
    passedTime *= _timeScale;
    if (_fading) {
        _time += passedTime;
        _progress = _time / _fadeTotalTime;
        // When the fade ends, the playhead starts from 0 and the same call goes on to the
        // timelines with the full time of this step.
        if (_progress >= 1) {
            _progress = 0;
            _time = 0;
            _fading = false;
        }
    }
    if (_fading) {
        // The playhead waits while the bones ease from their bind pose into the first key frame.
        for (const Ref<FastBoneTimelineState>& state : _boneTimelineStateList) state->updateFade(_progress);
        for (const Ref<FastSlotTimelineState>& state : _slotTimelineStateList) state->updateFade(_progress);
    } else {
        advanceTimelinesTime(passedTime);
    }
}

void FastAnimationState::advanceTimelinesTime(double passedTime) {
    // A stopped state holds its playhead; its timelines still show where it stands.
    if (_isPlaying) _time += passedTime;
    int32_t time = toInt32(_time * 1000);
    bool isThisComplete;
    int32_t playCount;
    // Play times of 0 never complete. The product is taken in double, so many plays of a long
    // animation do not overflow 32 bits.
    if (_playTimes == 0 || time < double(_playTimes) * _totalTime) {
        isThisComplete = false;
        // With a total of 1000 ms and 2500 ms played, the quotient 2.5 gives pass 3, progress 0.5
        // and time 500. At time 0 the ceiling is 0, so the pass is raised to 1.
        _progress = time / double(_totalTime);
        playCount = toInt32(std::ceil(_progress));
        if (playCount == 0) playCount = 1;
        _progress -= std::floor(_progress);
        // An integer remainder by 0 is undefined, hence the test.
        time = _totalTime == 0 ? 0 : time % _totalTime;
    } else {
        isThisComplete = true;
        time = _totalTime;
        _progress = 1;
        playCount = _playTimes;
    }
    // Provisional: updateTransformTimeline clears it again while a bone or slot timeline is not
    // complete, and COMPLETE waits for that.
    _isComplete = isThisComplete;

    platform::KeepAlive keep(this);
    if (isUseCache()) {
        animationCache->update(_progress);
    } else {
        // The timelines count the passes themselves: at the end of the last one they are given all
        // of them, so that they hold their last key frames and report themselves complete too.
        updateTransformTimeline(isThisComplete ? _playTimes : _progress);
    }

    // The pose is already updated above; frames and events are due only when the playhead has
    // moved by a millisecond or more.
    if (time == _currentTime) return;
    // Passing from pass 1 to 2 counts as a loop. The -1 set by a start does not, so the first step
    // reports none.
    const bool loopCompleted = playCount != _currentPlayTimes && _currentPlayTimes > 0 && playCount > 1;
    _currentPlayTimes = playCount;
    // Read before _currentTime is overwritten, as the negative value is the only sign of a first
    // step.
    const bool firstStep = _currentTime < 0;
    _lastTime = _currentTime;
    _currentTime = time;
    const uint32_t starts = _starts;
    updateMainTimeline(isThisComplete);
    // An action on the main timeline started another animation on this state: its events are its own.
    if (starts != _starts || !_armature) return;
    if (firstStep) queueEvent(AnimationEvent::START);
    if (_isComplete)
        queueEvent(AnimationEvent::COMPLETE);
    else if (loopCompleted)
        queueEvent(AnimationEvent::LOOP_COMPLETE);
}

void FastAnimationState::updateTransformTimeline(double progress) {
    // Walked from the end with a second bounds check, because an update can lead to code that
    // shortens the list.
    for (size_t i = _boneTimelineStateList.size(); i-- > 0;)
        if (i < _boneTimelineStateList.size()) _boneTimelineStateList[i]->update(progress);
    for (size_t i = _slotTimelineStateList.size(); i-- > 0;)
        if (i < _slotTimelineStateList.size()) _slotTimelineStateList[i]->update(progress);
    if (!_isComplete) return;
    for (const Ref<FastBoneTimelineState>& state : _boneTimelineStateList)
        _isComplete = state->_isComplete && _isComplete;
    for (const Ref<FastSlotTimelineState>& state : _slotTimelineStateList)
        _isComplete = state->_isComplete && _isComplete;
}

void FastAnimationState::updateMainTimeline(bool isThisComplete) {
    if (!animationData || animationData->frameList().empty() || !_armature) return;
    Ref<AnimationData> data = animationData;
    FastArmature* armature = _armature;
    platform::KeepAlive keepArmature(armature);
    const uint32_t starts = _starts;
    // The walk moves a local cursor. Its position is copied to the members before each listener
    // call, so the listener sees the current frame, and only while no new start has happened,
    // since that start has set its own position.
    detail::KeyFrameCursor cursor{_currentFrameIndex, _currentFramePosition, _currentFrameDuration};
    // The walk keeps to the time it began with, whatever a listener does to the playhead.
    const int32_t currentTime = _currentTime;
    detail::seekKeyFrame(data->frameList(), cursor, currentTime, &_lastTime, isThisComplete,
                         [&](Frame* frame, bool) {
                             if (starts != _starts) return false;
                             _currentFrameIndex = cursor.index;
                             _currentFramePosition = cursor.position;
                             _currentFrameDuration = cursor.duration;
                             armature->arriveAtFrame(frame, this);
                             return starts == _starts;
                         });
    if (starts == _starts) {
        _currentFrameIndex = cursor.index;
        _currentFramePosition = cursor.position;
        _currentFrameDuration = cursor.duration;
    }
}

void FastAnimationState::queueEvent(const std::string& type) {
    // Without a listener no event object is made. The armature must not be null here, which
    // advanceTimelinesTime checks before it queues.
    if (!_armature->hasEventListener(type)) return;
    Ref<AnimationEvent> event = makeRef<AnimationEvent>(type);
    event->animationState = Ref<FastAnimationState>(this);
    _armature->addEvent(event);
}

}  // namespace devodeVuder
