/*
 * Finds animation definitions by name, fills in the defaults the caller left open and hands the
 * result to a single reused state, which does the actual timing. A start needs a live armature and
 * definitions set beforehand; otherwise it returns null. Starts are passed on by name to child
 * armatures, and advanceTime forwards scaled time to the state while the animation plays.
 */
#include "devodeVuder/fast/animation/FastAnimation.h"

#include <cmath>

#include "devodeVuder/animation/Animation.h"
#include "devodeVuder/cache/AnimationCacheManager.h"
#include "devodeVuder/fast/FastArmature.h"
#include "platform/core/Error.h"

using platform::makeRef;
using platform::Ref;

namespace devodeVuder {

void detail::gotoAndPlayOn(IArmature& armature, const std::string& animationName) {
    platform::Object* animation = armature.getAnimation();
    // An armature whose animation is of neither kind, or null, is left alone.
    if (auto* fast = dynamic_cast<FastAnimation*>(animation))
        fast->gotoAndPlay(animationName);
    else if (auto* regular = dynamic_cast<Animation*>(animation))
        regular->gotoAndPlay(animationName);
}

FastAnimation::FastAnimation(FastArmature* armature) : _armature(armature) {
    animationState = makeRef<FastAnimationState>();
    animationState->_armature = armature;
}

FastAnimation::~FastAnimation() = default;

void FastAnimation::dispose() {
    // A null armature marks a disposed animation, and gotoAndPlay tests for it too.
    if (!_armature) return;
    // The timeline states go back to their pools instead of staying bound to the bones.
    if (animationState) animationState->dispose();
    _armature = nullptr;
    _animationDataList.clear();
    animationList.clear();
    animationState = nullptr;
}

FastAnimationState* FastAnimation::gotoAndPlay(std::string_view animationName, double fadeInTime, double duration,
                                               double playTimes) {
    if (!_armature || !animationState) return nullptr;
    auto found = _animationDataObj.find(std::string(animationName));
    if (_animationDataList.empty() || found == _animationDataObj.end() || !found->second) return nullptr;
    // Local references hold the definition and the state through the calls below, even if one of
    // them releases the members.
    Ref<AnimationData> data = found->second;
    Ref<FastAnimationState> state = animationState;
    _isPlaying = true;
    if (fadeInTime < 0) {
        fadeInTime = data->fadeTime;
        if (fadeInTime < 0) fadeInTime = 0.3;
    }
    double durationScale;
    if (duration < 0) {
        durationScale = data->scale < 0 ? 1 : data->scale;
    } else {
        // The factor stretches the definition: 1000 ms asked to last 2 s gives 2 * 1000 / 1000 =
        // 2, and the state gets 1 / 2, half speed.
        durationScale = duration * 1000 / data->duration;
    }
    // NaN stands for "not given" because 0 is a real value: it repeats without end.
    if (std::isnan(playTimes)) playTimes = data->playTimes;
    state->fadeIn(data.get(), playTimes, 1 / durationScale, fadeInTime);

    FastArmature* armature = _armature;
    // Assigned after fadeIn, which still looks at the cache of the outgoing animation.
    if (armature->enableCache() && animationCacheManager)
        state->animationCache = Ref<AnimationCache>(animationCacheManager->getAnimationCache(animationName));

    // Child armatures play the animation of the same name, when they have it.
    const std::string name(animationName);
    // This is the armature's live list. A child's start may shorten it, hence the walk from the
    // end and the second bounds check.
    const auto& children = armature->slotHasChildArmatureList;
    for (size_t i = children.size(); i-- > 0;) {
        if (i >= children.size()) continue;
        if (IArmature* child = children[i]->childArmature()) detail::gotoAndPlayOn(*child, name);
    }
    return state.get();
}

FastAnimationState* FastAnimation::gotoAndStop(std::string_view animationName, double time, double normalizedTime,
                                               double fadeInTime, double duration) {
    if (!animationState) return nullptr;
    if (animationState->name != animationName) gotoAndPlay(animationName, fadeInTime, duration);
    Ref<FastAnimationState> state = animationState;
    if (!state) return nullptr;
    // A fraction overrides the time: 0.25 of a 2 s animation is 0.5 s.
    if (normalizedTime >= 0) time = state->totalTime() * normalizedTime;
    state->setCurrentTime(time);
    // Stops the state only. While this object's own flag is set, advanceTime still reaches the
    // state, and its timelines take up the new time.
    state->stop();
    return state.get();
}

void FastAnimation::play() {
    if (_animationDataList.empty() || !animationState) return;
    if (animationState->name.empty()) {
        gotoAndPlay(_animationDataList.front()->name);
    } else if (!_isPlaying) {
        _isPlaying = true;
    } else {
        // Copied because gotoAndPlay takes a view, and the start assigns to the state's name while
        // that view is in use.
        const std::string name = animationState->name;
        gotoAndPlay(name);
    }
}

bool FastAnimation::hasAnimation(std::string_view animationName) const {
    auto found = _animationDataObj.find(std::string(animationName));
    return found != _animationDataObj.end() && found->second;
}

void FastAnimation::setTimeScale(double value) noexcept { _timeScale = std::isnan(value) || value < 0 ? 1 : value; }

void FastAnimation::setAnimationDataList(const std::vector<Ref<AnimationData>>& value) {
    _animationDataList = value;
    animationList.clear();
    for (const Ref<AnimationData>& data : value) {
        animationList.push_back(data->name);
        // With two definitions of one name, the later one is found by name, while animationList
        // holds the name twice.
        _animationDataObj[data->name] = data;
    }
}

void FastAnimation::advanceTime(double passedTime) {
    // This scale multiplies with the state's own: 2 here and 0.5 there give normal speed.
    if (_isPlaying && animationState) animationState->advanceTime(passedTime * _timeScale);
}

}  // namespace devodeVuder
