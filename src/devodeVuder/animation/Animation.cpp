/*
 * Starts, mixes and retires the animations of one armature. gotoAndPlay picks a definition by
 * name, fades out the states that the fade-out mode selects, then borrows a pooled state, fades it
 * in and puts it at the front of the state list. Each advanceTime call scales the passed time,
 * steps the states from oldest to newest and gives back those whose fade-out has ended. The list
 * holds the playing states, while a separate reference to the state started last serves play and
 * isComplete.
 */
#include "devodeVuder/animation/Animation.h"

#include <algorithm>
#include <cmath>

#include "devodeVuder/Armature.h"
#include "devodeVuder/Slot.h"
#include "devodeVuder/animation/AnimationState.h"

using platform::KeepAlive;
using platform::Ref;

namespace devodeVuder {

Animation::Animation(Armature* armature) : _armature(armature) {}

void Animation::dispose() {
    if (!_armature) return;
    // States are being walked: giving them back now would pull them from under the walk.
    if (_armature->_lockDispose > 0) {
        // The flag only records the wish; the states and the armature pointer stay as they are
        // until dispose is called again without the lock.
        _disposeRequested = true;
        return;
    }
    _disposeRequested = false;
    KeepAlive keep(this);
    resetAnimationStateList();
    _animationList.clear();
    _armature = nullptr;
    _animationDataList.clear();
    _animationStateList.clear();
}

// Playing states hold their own reference to their definition, so replacing the list does not
// disturb them. Entries must not be null, since each name is read here.
void Animation::setAnimationDataList(const std::vector<Ref<AnimationData>>& value) {
    _animationDataList = value;
    _animationList.clear();
    for (const Ref<AnimationData>& data : _animationDataList) _animationList.push_back(data->name);
}

AnimationState* Animation::gotoAndPlay(std::string_view animationName, double fadeInTime, double duration,
                                       double playTimes, int32_t layer, std::string_view group,
                                       std::string_view fadeOutMode, bool pauseFadeOut, bool pauseFadeIn) {
    if (!_armature) return nullptr;
    AnimationData* animationData = nullptr;
    // Searching from the back makes the last definition win when two share a name.
    for (size_t i = _animationDataList.size(); i-- > 0;)
        if (_animationDataList[i]->name == animationName) {
            animationData = _animationDataList[i].get();
            break;
        }
    if (!animationData) return nullptr;
    // The definition list may change under listeners; the definition itself stays.
    Ref<AnimationData> keepData(animationData);
    const std::string name(animationName);

    _isPlaying = true;
    _isFading = true;
    if (fadeInTime < 0) {
        fadeInTime = animationData->fadeTime;
        if (fadeInTime < 0) fadeInTime = 0.3;
    }
    // Stretch factor for the definition's length: 2 seconds asked of a 1000 ms definition gives 2
    // * 1000 / 1000 = 2, and the state then runs at time scale 1 / 2 = 0.5.
    double durationScale;
    if (duration < 0)
        durationScale = animationData->scale < 0 ? 1 : animationData->scale;
    else
        durationScale = duration * 1000 / animationData->duration;
    if (std::isnan(playTimes)) playTimes = animationData->playTimes;

    // Old states fade out before the new one joins the list, so the new one cannot be selected by
    // its own call. An unknown mode acts like SAME_LAYER_AND_GROUP.
    for (size_t i = _animationStateList.size(); i-- > 0;) {
        if (i >= _animationStateList.size()) continue;
        AnimationState* state = _animationStateList[i].get();
        bool fade;
        if (fadeOutMode == NONE)
            fade = false;
        else if (fadeOutMode == SAME_LAYER)
            fade = state->_layer == layer;
        else if (fadeOutMode == SAME_GROUP)
            fade = state->_group == group;
        else if (fadeOutMode == ALL)
            fade = true;
        else
            fade = state->_layer == layer && state->_group == group;
        if (fade) state->fadeOut(fadeInTime, pauseFadeOut);
    }

    Ref<AnimationState> state = AnimationState::borrowObject();
    state->_layer = layer;
    state->_group = std::string(group);
    state->fadeIn(_armature, animationData, fadeInTime, 1 / durationScale, playTimes, pauseFadeIn);
    _lastAnimationState = state;
    addState(state.get());

    const std::vector<Ref<Slot>>& slots = _armature->slots();
    // Child armatures start the animation of the same name with the resolved fade-in time and
    // defaults for the rest. A child that has no such definition goes on as before.
    for (size_t i = slots.size(); i-- > 0;) {
        if (i >= slots.size()) continue;
        if (Armature* child = slots[i]->childArmature())
            if (child->animation()) child->animation()->gotoAndPlay(name, fadeInTime);
    }
    return state.get();
}

// A state of that name already on the layer is reused, so the fade, duration, group and fade-out
// mode count only when one has to be started.
AnimationState* Animation::gotoAndStop(std::string_view animationName, double time, double normalizedTime,
                                       double fadeInTime, double duration, int32_t layer, std::string_view group,
                                       std::string_view fadeOutMode) {
    AnimationState* state = getState(animationName, layer);
    if (!state)
        state = gotoAndPlay(animationName, fadeInTime, duration, platform::NaN, layer, group, fadeOutMode);
    if (!state) return nullptr;
    if (normalizedTime >= 0)
        state->setCurrentTime(state->totalTime() * normalizedTime);
    else
        state->setCurrentTime(time);
    // This holds the state's playhead alone; its fade goes on with each step.
    state->stop();
    return state;
}

// With no last state the first definition starts, a stopped controller resumes where it was, and a
// running one starts its last animation again as a new state.
void Animation::play() {
    if (_animationDataList.empty()) return;
    if (!_lastAnimationState)
        gotoAndPlay(std::string(_animationDataList.front()->name));
    else if (!_isPlaying)
        _isPlaying = true;
    else
        gotoAndPlay(std::string(_lastAnimationState->name()));
}

AnimationState* Animation::getState(std::string_view name, int32_t layer) const {
    // New states enter at the front, so this walk from the back meets the oldest match first.
    for (size_t i = _animationStateList.size(); i-- > 0;) {
        AnimationState* state = _animationStateList[i].get();
        if (state->name() == name && state->layer() == layer) return state;
    }
    return nullptr;
}

bool Animation::hasAnimation(std::string_view animationName) const {
    for (const Ref<AnimationData>& data : _animationDataList)
        if (data->name == animationName) return true;
    return false;
}

void Animation::addState(AnimationState* animationState) {
    if (std::find(_animationStateList.begin(), _animationStateList.end(), animationState) != _animationStateList.end())
        return;
    _animationStateList.insert(_animationStateList.begin(), Ref<AnimationState>(animationState));
    _animationStateCount = int32_t(_animationStateList.size());
}

void Animation::removeState(AnimationState* animationState) {
    auto it = std::find(_animationStateList.begin(), _animationStateList.end(), animationState);
    if (it == _animationStateList.end()) return;
    // This reference keeps the state alive after the erase, while it is cleared and compared with
    // the last one.
    Ref<AnimationState> state = *it;
    _animationStateList.erase(it);
    AnimationState::returnObject(state.get());
    if (_lastAnimationState == state)
        _lastAnimationState = _animationStateList.empty() ? nullptr : _animationStateList.front();
    _animationStateCount = int32_t(_animationStateList.size());
}

std::string Animation::lastAnimationName() const { return _lastAnimationState ? _lastAnimationState->name() : ""; }

bool Animation::isComplete() const {
    if (!_lastAnimationState) return true;
    if (!_lastAnimationState->isComplete()) return false;
    for (const Ref<AnimationState>& state : _animationStateList)
        if (!state->isComplete()) return false;
    return true;
}

void Animation::setTimeScale(double value) { _timeScale = std::isnan(value) || value < 0 ? 1 : value; }

void Animation::resetAnimationStateList() {
    for (size_t i = _animationStateList.size(); i-- > 0;) {
        if (i >= _animationStateList.size()) continue;
        Ref<AnimationState> state = _animationStateList[i];
        state->resetTimelineStateList();
        AnimationState::returnObject(state.get());
    }
    _animationStateList.clear();
    _animationStateCount = 0;
}

void Animation::advanceTime(double passedTime) {
    // While the controller is stopped, fades stand still too, because they are driven from here.
    if (!_isPlaying) return;
    bool isFading = false;
    passedTime *= _timeScale;
    // A frame action may put a new state at the front while the walk runs.
    for (size_t i = _animationStateList.size(); i-- > 0;) {
        if (i >= _animationStateList.size()) continue;
        Ref<AnimationState> state = _animationStateList[i];
        if (state->advanceTime(passedTime))
            removeState(state.get());
        else if (state->fadeState() != 1)
            isFading = true;
    }
    _isFading = isFading;
}

// Matches each state's timelines again to the bones and slots the armature has now.
void Animation::updateAnimationStates() {
    for (size_t i = _animationStateList.size(); i-- > 0;)
        if (i < _animationStateList.size()) _animationStateList[i]->updateTimelineStates();
}

}  // namespace devodeVuder
