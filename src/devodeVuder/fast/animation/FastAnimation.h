#pragma once
// Plays the animations of one fast armature, one at a time, through its one reusable
// FastAnimationState: a new animation replaces the old one at once, easing the bones from their
// bind pose into its first key frame during its fade-in time.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "devodeVuder/IArmature.h"
#include "devodeVuder/fast/FastInternal.h"
#include "devodeVuder/fast/animation/FastAnimationState.h"
#include "devodeVuder/objects/AnimationData.h"
#include "platform/core/Numbers.h"
#include "platform/core/Object.h"

namespace devodeVuder {

class AnimationCacheManager;

class FastAnimation : public platform::Object {
public:
    explicit FastAnimation(FastArmature* armature);
    ~FastAnimation() override;
    std::string qualifiedClassName() const override { return "devodeVuder.fast.animation::FastAnimation"; }

    // Gives the timeline states back and lets go of the armature. A second call does nothing.
    void dispose();

    // Starts the named animation (fade-in and duration in seconds; a negative fade-in takes the
    // definition's, or 0.3 s; a negative duration the definition's scale; NaN play times the
    // definition's). Null, changing nothing, when no definition has that name.
    FastAnimationState* gotoAndPlay(std::string_view animationName, double fadeInTime = -1, double duration = -1,
                                    double playTimes = platform::NaN);
    // Puts the named animation at a time (or a fraction of its length when normalizedTime ≥ 0) and
    // holds it there.
    FastAnimationState* gotoAndStop(std::string_view animationName, double time, double normalizedTime = -1,
                                    double fadeInTime = 0, double duration = -1);
    // Starts the first animation, resumes after stop(), or restarts the one playing.
    void play();
    void stop() noexcept { _isPlaying = false; }
    bool hasAnimation(std::string_view animationName) const;

    double timeScale() const noexcept { return _timeScale; }
    // NaN or a negative value gives 1.
    void setTimeScale(double value) noexcept;
    const std::vector<platform::Ref<AnimationData>>& animationDataList() const noexcept { return _animationDataList; }
    void setAnimationDataList(const std::vector<platform::Ref<AnimationData>>& value);
    const std::vector<std::string>& movementList() const noexcept { return animationList; }
    // Empty before the first start.
    std::string movementID() const { return lastAnimationName(); }
    std::string lastAnimationName() const { return animationState ? animationState->name : std::string(); }
    FastAnimationState* lastAnimationState() const noexcept { return animationState.get(); }
    bool isPlaying() const { return _isPlaying && !isComplete(); }
    bool isComplete() const { return animationState && animationState->isComplete(); }

    // Names of the animations, in data order.
    std::vector<std::string> animationList;
    // The one state, reused by every start.
    platform::Ref<FastAnimationState> animationState;
    // Set when the armature is bound to an animation cache.
    platform::Ref<AnimationCacheManager> animationCacheManager;

protected:
    DEVODEVUDER_FAST_FRIENDS_OF(FastAnimation)

    void advanceTime(double passedTime);

    FastArmature* _armature;
    std::vector<platform::Ref<AnimationData>> _animationDataList;
    std::unordered_map<std::string, platform::Ref<AnimationData>> _animationDataObj;
    bool _isPlaying = false;
    double _timeScale = 1;
};

namespace detail {
// The animation of an armature of either kind starts the named animation with its defaults.
void gotoAndPlayOn(IArmature& armature, const std::string& animationName);
}  // namespace detail

}  // namespace devodeVuder
