/*
 * Plays one animation definition on an armature as a pooled object: fadeIn binds it to both,
 * advanceTime moves its fade and then its playhead, and returnObject unbinds it. The definition's
 * bone and slot timelines run as pooled states of their own, which updateTimelineStates keeps in
 * line with the armature and the bone mask. A state with zero fade weight does not advance its
 * timelines. Events are queued on the armature, and a true result from advanceTime tells the owner
 * to remove the state. The playhead's _time is in seconds, while _totalTime, _currentTime and
 * _lastTime are in milliseconds.
 */
#include "devodeVuder/animation/AnimationState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "devodeVuder/Armature.h"
#include "devodeVuder/Bone.h"
#include "devodeVuder/Slot.h"
#include "devodeVuder/animation/SlotTimelineState.h"
#include "devodeVuder/animation/TimelineState.h"
#include "devodeVuder/events/AnimationEvent.h"
#include "platform/core/Error.h"
#include "platform/core/Numbers.h"

using platform::makeRef;
using platform::Ref;
using platform::toInt32;

namespace devodeVuder {

Ref<AnimationState> AnimationState::borrowObject() { return detail::StatePool<AnimationState>::borrow(); }

void AnimationState::returnObject(AnimationState* animationState) {
    Ref<AnimationState> state(animationState);
    state->clearState();
    detail::StatePool<AnimationState>::put(state.get());
}

void AnimationState::clear() {
    detail::StatePool<AnimationState>::clear();
    TimelineState::clear();
    SlotTimelineState::clear();
}

void AnimationState::clearState() {
    resetTimelineStateList();
    _boneMasks.clear();
    _armature = nullptr;
    _clip = nullptr;
}

void AnimationState::resetTimelineStateList() {
    for (size_t i = _timelineStateList.size(); i-- > 0;)
        if (i < _timelineStateList.size()) TimelineState::returnObject(_timelineStateList[i].get());
    _timelineStateList.clear();
    for (size_t i = _slotTimelineStateList.size(); i-- > 0;)
        if (i < _slotTimelineStateList.size()) SlotTimelineState::returnObject(_slotTimelineStateList[i].get());
    _slotTimelineStateList.clear();
}

// An empty mask lets every bone through, so taking the last name out of a mask brings all of the
// definition's bone timelines back at the next update.
bool AnimationState::containsBoneMask(std::string_view boneName) const {
    return _boneMasks.empty() || std::find(_boneMasks.begin(), _boneMasks.end(), boneName) != _boneMasks.end();
}

void AnimationState::addBoneToBoneMask(const std::string& boneName) {
    if (_clip && _clip->getTimeline(boneName) &&
        std::find(_boneMasks.begin(), _boneMasks.end(), boneName) == _boneMasks.end())
        _boneMasks.push_back(boneName);
}

void AnimationState::removeBoneFromBoneMask(const std::string& boneName) {
    auto it = std::find(_boneMasks.begin(), _boneMasks.end(), boneName);
    if (it != _boneMasks.end()) _boneMasks.erase(it);
}

AnimationState* AnimationState::addBoneMask(const std::string& boneName, bool ifInvolveChildBones) {
    addBoneToBoneMask(boneName);
    if (ifInvolveChildBones && _armature)
        if (Bone* currentBone = _armature->getBone(boneName)) {
            const std::vector<Ref<Bone>>& bones = _armature->bones();
            for (size_t i = bones.size(); i-- > 0;)
                if (currentBone->contains(bones[i].get())) addBoneToBoneMask(bones[i]->name);
        }
    updateTimelineStates();
    return this;
}

AnimationState* AnimationState::removeBoneMask(const std::string& boneName, bool ifInvolveChildBones) {
    removeBoneFromBoneMask(boneName);
    if (ifInvolveChildBones && _armature)
        if (Bone* currentBone = _armature->getBone(boneName)) {
            const std::vector<Ref<Bone>>& bones = _armature->bones();
            for (size_t i = bones.size(); i-- > 0;)
                if (currentBone->contains(bones[i].get())) removeBoneFromBoneMask(bones[i]->name);
        }
    updateTimelineStates();
    return this;
}

AnimationState* AnimationState::removeAllMixingTransform() {
    _boneMasks.clear();
    updateTimelineStates();
    return this;
}

// States go first if their bone or slot has left the armature or their bone is masked out, then
// the missing ones are added. States already running are left alone and keep their progress.
void AnimationState::updateTimelineStates() {
    if (!_armature || !_clip) return;
    for (size_t i = _timelineStateList.size(); i-- > 0;)
        if (i < _timelineStateList.size() && !_armature->getBone(_timelineStateList[i]->name))
            removeTimelineState(_timelineStateList[i].get());
    for (size_t i = _slotTimelineStateList.size(); i-- > 0;)
        if (i < _slotTimelineStateList.size() && !_armature->getSlot(_slotTimelineStateList[i]->name))
            removeSlotTimelineState(_slotTimelineStateList[i].get());

    if (!_boneMasks.empty()) {
        for (size_t i = _timelineStateList.size(); i-- > 0;)
            if (i < _timelineStateList.size() && !containsBoneMask(_timelineStateList[i]->name))
                removeTimelineState(_timelineStateList[i].get());
        for (const std::string& timelineName : _boneMasks) addTimelineState(timelineName);
    } else {
        for (const Ref<TransformTimeline>& timeline : _clip->timelineList()) addTimelineState(timeline->name);
    }
    // The bone mask does not apply to slot timelines.
    for (const Ref<SlotTimeline>& timeline : _clip->slotTimelineList()) addSlotTimelineState(timeline->name);
}

void AnimationState::addTimelineState(const std::string& timelineName) {
    Bone* bone = _armature->getBone(timelineName);
    if (!bone) return;
    for (const Ref<TimelineState>& state : _timelineStateList)
        if (state->name == timelineName) return;
    TransformTimeline* timeline = _clip->getTimeline(timelineName);
    if (!timeline) return;
    Ref<TimelineState> state = TimelineState::borrowObject();
    state->fadeIn(bone, this, timeline);
    _timelineStateList.push_back(state);
}

void AnimationState::removeTimelineState(TimelineState* timelineState) {
    auto it = std::find(_timelineStateList.begin(), _timelineStateList.end(), timelineState);
    if (it == _timelineStateList.end()) return;
    Ref<TimelineState> state = *it;
    _timelineStateList.erase(it);
    TimelineState::returnObject(state.get());
}

void AnimationState::addSlotTimelineState(const std::string& timelineName) {
    Slot* slot = _armature->getSlot(timelineName);
    // A slot without displays gets no state; once it has some, updateTimelineStates must run again
    // to add one.
    if (!slot || slot->displayList().empty()) return;
    for (const Ref<SlotTimelineState>& state : _slotTimelineStateList)
        if (state->name == timelineName) return;
    SlotTimeline* timeline = _clip->getSlotTimeline(timelineName);
    if (!timeline) return;
    Ref<SlotTimelineState> state = SlotTimelineState::borrowObject();
    state->fadeIn(slot, this, timeline);
    _slotTimelineStateList.push_back(state);
}

void AnimationState::removeSlotTimelineState(SlotTimelineState* timelineState) {
    auto it = std::find(_slotTimelineStateList.begin(), _slotTimelineStateList.end(), timelineState);
    if (it == _slotTimelineStateList.end()) return;
    Ref<SlotTimelineState> state = *it;
    _slotTimelineStateList.erase(it);
    SlotTimelineState::returnObject(state.get());
}

AnimationState* AnimationState::play() noexcept {
    _isPlaying = true;
    return this;
}

AnimationState* AnimationState::stop() noexcept {
    _isPlaying = false;
    return this;
}

// Counts the definition's frames: 40 ms at 24 frames per second is 0.96, which rounds to 1 and is
// short, while 100 ms gives 2.4, which rounds to 2 and is not.
bool AnimationState::isShort() const {
    return _clip && platform::mathRound(_totalTime * double(_clip->frameRate) * 0.001) < 2;
}

AnimationState* AnimationState::fadeIn(Armature* armature, AnimationData* clip, double fadeTotalTime,
                                       double timeScale, double playTimes, bool pausePlayhead) {
    _armature = armature;
    _clip = Ref<AnimationData>(clip);
    _pausePlayheadInFade = pausePlayhead;
    _name = clip->name;
    _totalTime = clip->duration;
    autoTween = clip->autoTween;
    // The order matters: setPlayTimes asks isShort, which needs the definition and length set
    // above, and the fade length below needs the time scale.
    setTimeScale(timeScale);
    setPlayTimes(toInt32(playTimes));

    _isComplete = false;
    _frame.index = -1;
    _currentPlayTimes = -1;
    // A value of -1 stands for a playhead that has not started and later triggers START. The test
    // uses the argument, because setTimeScale has already turned infinity into 1.
    _currentTime = isShort() || timeScale == platform::Infinity ? _totalTime : -1;
    _time = 0;
    _boneMasks.clear();

    _isFadeOut = false;
    _fadeWeight = 0;
    _fadeTotalWeight = 1;
    _fadeState = -1;
    _fadeCurrentTime = 0;
    _fadeBeginTime = 0;
    // advanceTime scales the passed time, so the fade length is scaled too and lasts as long as
    // asked: 0.3 s at time scale 0.5 is stored as 0.15 and used up at half speed.
    _fadeTotalTime = fadeTotalTime * _timeScale;

    _isPlaying = true;
    displayControl = true;
    lastFrameAutoTween = true;
    additiveBlending = false;
    weight = 1;
    fadeOutTime = fadeTotalTime;

    updateTimelineStates();
    return this;
}

AnimationState* AnimationState::fadeOut(double fadeTotalTime, bool pausePlayhead) {
    if (!_armature) return nullptr;
    if (std::isnan(fadeTotalTime) || fadeTotalTime < 0) fadeTotalTime = 0;
    _pausePlayheadInFade = pausePlayhead;
    if (_isFadeOut) {
        // The running fade-out stays if it would end sooner. At time scale 1, with 0.3 s in total
        // and 0.2 s gone, a request for 0.5 s is ignored and one for 0.05 s takes over.
        if (fadeTotalTime > _fadeTotalTime / _timeScale - (_fadeCurrentTime - _fadeBeginTime)) return this;
    } else {
        for (size_t i = 0; i < _timelineStateList.size(); ++i) _timelineStateList[i]->fadeOut();
    }
    _isFadeOut = true;
    // The ramp starts from the present weight, so a state that has only faded in to 0.4 goes from
    // 0.4 to 0 without a jump.
    _fadeTotalWeight = _fadeWeight;
    _fadeState = -1;
    _fadeBeginTime = _fadeCurrentTime;
    _fadeTotalTime = _fadeTotalWeight >= 0 ? fadeTotalTime * _timeScale : 0;
    displayControl = false;
    return this;
}

bool AnimationState::advanceTime(double passedTime) {
    passedTime *= _timeScale;
    advanceFadeTime(passedTime);
    if (_fadeWeight != 0) advanceTimelinesTime(passedTime);
    return _isFadeOut && _fadeState == 1;
}

void AnimationState::advanceFadeTime(double passedTime) {
    if (_fadeBeginTime < 0) return;
    int32_t fadeState = _fadeState;
    _fadeCurrentTime += std::fabs(passedTime);
    if (_fadeCurrentTime >= _fadeBeginTime + _fadeTotalTime) {
        // A fade that ends at another weight is done in the following step.
        if (_fadeWeight == 1 || _fadeWeight == 0) {
            fadeState = 1;
            if (_pausePlayheadInFade) {
                _pausePlayheadInFade = false;
                _currentTime = -1;
            }
        }
        _fadeWeight = _isFadeOut ? 0 : 1;
    } else if (_fadeCurrentTime >= _fadeBeginTime) {
        fadeState = 0;
        // The fade length is above zero in this branch, so the division holds. Fading out from
        // weight 0.8, a quarter of the way gives 0.2 here, and the next line turns it into 0.8 -
        // 0.2 = 0.6.
        _fadeWeight = (_fadeCurrentTime - _fadeBeginTime) / _fadeTotalTime * _fadeTotalWeight;
        if (_isFadeOut) _fadeWeight = _fadeTotalWeight - _fadeWeight;
    } else {
        fadeState = -1;
        _fadeWeight = _isFadeOut ? 1 : 0;
    }

    if (_fadeState == fadeState) return;
    const int32_t oldState = _fadeState;
    _fadeState = fadeState;
    // A zero-length fade from weight 0 or 1 goes from -1 straight to 1, so its begin and complete
    // events are both queued in one step.
    if (oldState == -1) {
        if (_isFadeOut) {
            queueEvent(AnimationEvent::FADE_OUT);
        } else {
            hideBones();
            queueEvent(AnimationEvent::FADE_IN);
        }
    }
    if (fadeState == 1) queueEvent(_isFadeOut ? AnimationEvent::FADE_OUT_COMPLETE : AnimationEvent::FADE_IN_COMPLETE);
}

void AnimationState::advanceTimelinesTime(double passedTime) {
    if (_isPlaying && !_pausePlayheadInFade) _time += passedTime;

    const timeline::TimeMapping mapped = timeline::mapTime(toInt32(_time * 1000), _totalTime, _playTimes);
    const int32_t current = mapped.time;
    const int32_t plays = mapped.playTimes;
    const bool complete = mapped.isComplete;
    const double totalTime = _totalTime;

    _isComplete = complete;
    // Counts passes through the definition: 1.5 s on a 1000 ms definition gives 1.5, halfway
    // through the second pass.
    const double progress = _time * 1000 / totalTime;
    // Sounds reach their listeners during these walks, and a listener may change the lists.
    for (size_t i = 0; i < _timelineStateList.size(); ++i) {
        Ref<TimelineState> state = _timelineStateList[i];
        state->update(progress);
        _isComplete = state->_isComplete && _isComplete;
    }
    for (size_t i = 0; i < _slotTimelineStateList.size(); ++i) {
        Ref<SlotTimelineState> state = _slotTimelineStateList[i];
        state->update(progress);
        _isComplete = state->_isComplete && _isComplete;
    }

    // Nothing below runs while the mapped time stays the same, so a held playhead does not queue
    // its events at every step.
    if (current == _currentTime) return;
    bool loopComplete = false;
    if (plays != _currentPlayTimes) {
        // Going from -1 to 1 is the start and no loop; going from 1 to 2 is one completed pass.
        loopComplete = _currentPlayTimes > 0 && plays > 1;
        _currentPlayTimes = plays;
    }
    const bool start = _currentTime < 0;
    const bool completed = _isComplete;
    _lastTime = _currentTime;
    _currentTime = current;
    updateMainTimeline(complete);

    if (start) queueEvent(AnimationEvent::START);
    if (completed) {
        queueEvent(AnimationEvent::COMPLETE);
        if (autoFadeOut) fadeOut(fadeOutTime, true);
    } else if (loopComplete) {
        queueEvent(AnimationEvent::LOOP_COMPLETE);
    }
}

void AnimationState::updateMainTimeline(bool isThisComplete) {
    if (!_clip || !_armature) return;
    // A frame arrival may lead to this state being cleared, so the definition is held here and
    // _armature is tested again for each frame.
    Ref<AnimationData> clip = _clip;
    detail::seekKeyFrame(clip->frameList(), _frame, _currentTime, &_lastTime, isThisComplete,
                         [&](Frame* frame, bool isCross) {
                             if (_armature) _armature->arriveAtFrame(frame, nullptr, this, isCross);
                             return true;
                         });
}

void AnimationState::hideBones() {
    if (!_clip || !_armature) return;
    for (const std::string& timelineName : _clip->hideTimelineNameMap)
        if (Bone* bone = _armature->getBone(timelineName)) bone->hideSlots();
}

// No event is built when nobody listens. The event waits in the armature's list instead of being
// dispatched here, and its reference keeps the state object alive even when the state is removed
// in the same step, as after FADE_OUT_COMPLETE.
void AnimationState::queueEvent(const std::string& type) {
    if (!_armature || !_armature->hasEventListener(type)) return;
    Ref<AnimationEvent> event = makeRef<AnimationEvent>(type);
    event->animationState = Ref<AnimationState>(this);
    _armature->_eventList.push_back(event);
}

AnimationState* AnimationState::setAdditiveBlending(bool value) noexcept {
    additiveBlending = value;
    return this;
}

AnimationState* AnimationState::setAutoFadeOut(bool value, double time) noexcept {
    autoFadeOut = value;
    if (time >= 0) fadeOutTime = time * _timeScale;
    return this;
}

AnimationState* AnimationState::setWeight(double value) noexcept {
    weight = std::isnan(value) || value < 0 ? 1 : value;
    return this;
}

AnimationState* AnimationState::setFrameTween(bool autoTweenValue, bool lastFrameAutoTweenValue) noexcept {
    autoTween = autoTweenValue;
    lastFrameAutoTween = lastFrameAutoTweenValue;
    return this;
}

// Both clocks move to the same point, so 0.5 gives 0.5 s and 500 ms. The playhead then no longer
// counts as unstarted.
AnimationState* AnimationState::setCurrentTime(double value) noexcept {
    if (std::isnan(value) || value < 0) value = 0;
    _time = value;
    _currentTime = toInt32(_time * 1000);
    return this;
}

// Infinity arrives from gotoAndPlay when a definition's scale is 0, by way of 1 / 0. A negative
// scale is kept.
AnimationState* AnimationState::setTimeScale(double value) noexcept {
    _timeScale = std::isnan(value) || value == platform::Infinity ? 1 : value;
    return this;
}

// The sign asks for a fade-out at the end: -3 gives a play count of 3 with autoFadeOut on.
// INT32_MIN has no positive counterpart, so it becomes INT32_MAX instead of overflowing in abs.
AnimationState* AnimationState::setPlayTimes(int32_t value) noexcept {
    if (isShort())
        _playTimes = value < 0 ? -1 : 1;
    else
        _playTimes = value == INT32_MIN ? INT32_MAX : std::abs(value);
    autoFadeOut = value < 0;
    return this;
}

}  // namespace devodeVuder
