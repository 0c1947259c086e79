#pragma once
// The playback controller of one armature: its animation definitions and the animations now
// playing, each an AnimationState. gotoAndPlay starts one as a new state that fades in while the
// states it replaces fade out; states on several layers and groups are mixed by weight.

#include <string>
#include <string_view>
#include <vector>

#include "devodeVuder/core/Internal.h"
#include "devodeVuder/animation/AnimationState.h"
#include "devodeVuder/objects/AnimationData.h"
#include "platform/core/Numbers.h"
#include "platform/core/Object.h"

namespace devodeVuder {

class Animation : public platform::Object {
public:
    static inline const std::string NONE = "none";
    static inline const std::string SAME_LAYER = "sameLayer";
    static inline const std::string SAME_GROUP = "sameGroup";
    static inline const std::string SAME_LAYER_AND_GROUP = "sameLayerAndGroup";
    static inline const std::string ALL = "all";

    explicit Animation(Armature* armature);
    std::string qualifiedClassName() const override { return "devodeVuder.animation::Animation"; }

    // Gives the playing states back; asked for during the armature's step, it waits for the
    // step's end. A second call does nothing.
    void dispose();

    // Starts the named animation (fade-in and duration in seconds; a negative fade-in takes the
    // definition's, or 0.3 s; a negative duration the definition's scale; NaN play times the
    // definition's). Null, changing nothing, when no definition has that name. The state stays
    // owned by the animation.
    AnimationState* gotoAndPlay(std::string_view animationName, double fadeInTime = -1, double duration = -1,
                                double playTimes = platform::NaN, int32_t layer = 0, std::string_view group = {},
                                std::string_view fadeOutMode = SAME_LAYER_AND_GROUP, bool pauseFadeOut = true,
                                bool pauseFadeIn = true);
    // Puts the named animation at a time (or a fraction of its length when normalizedTime ≥ 0)
    // and stops it there.
    AnimationState* gotoAndStop(std::string_view animationName, double time, double normalizedTime = -1,
                                double fadeInTime = 0, double duration = -1, int32_t layer = 0,
                                std::string_view group = {}, std::string_view fadeOutMode = ALL);
    void play();
    void stop() noexcept { _isPlaying = false; }
    // The state of that name on that layer, newest last found first; null when none.
    AnimationState* getState(std::string_view name, int32_t layer = 0) const;
    bool hasAnimation(std::string_view animationName) const;
    void addState(AnimationState* animationState);
    void removeState(AnimationState* animationState);

    const std::vector<std::string>& animationList() const noexcept { return _animationList; }
    const std::vector<std::string>& movementList() const noexcept { return _animationList; }
    const std::vector<platform::Ref<AnimationData>>& animationDataList() const noexcept { return _animationDataList; }
    void setAnimationDataList(const std::vector<platform::Ref<AnimationData>>& value);
    AnimationState* lastAnimationState() const noexcept { return _lastAnimationState.get(); }
    // Empty without a last state.
    std::string lastAnimationName() const;
    std::string movementID() const { return lastAnimationName(); }
    // The playing states, newest first.
    const std::vector<platform::Ref<AnimationState>>& animationStateList() const noexcept {
        return _animationStateList;
    }
    bool isPlaying() const { return _isPlaying && !isComplete(); }
    bool isComplete() const;
    double timeScale() const noexcept { return _timeScale; }
    // NaN or a negative value gives 1.
    void setTimeScale(double value);

    bool tweenEnabled = true;

protected:
    DEVODEVUDER_INTERNAL_FRIENDS_OF(Animation);

    void resetAnimationStateList();
    void advanceTime(double passedTime);
    void updateAnimationStates();

    Armature* _armature;
    std::vector<platform::Ref<AnimationState>> _animationStateList;
    std::vector<platform::Ref<AnimationData>> _animationDataList;
    std::vector<std::string> _animationList;
    bool _isPlaying = false;
    double _timeScale = 1;
    platform::Ref<AnimationState> _lastAnimationState;
    bool _isFading = false;
    int32_t _animationStateCount = 0;
    // A dispose asked for during the armature's step.
    bool _disposeRequested = false;
};

}  // namespace devodeVuder
