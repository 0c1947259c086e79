#pragma once
// The one playing animation of a fast armature, reused by every start: its playhead, play count,
// time scale and fade-in, one fast bone timeline state per animated bone and one fast slot
// timeline state per animated slot. It reports the frames of the animation's own timeline to the
// armature, queues "start", "complete" and "loopComplete", and while the armature plays from a
// cache it hands its progress to the cache instead of to the timelines.

#include <string>
#include <vector>

#include "devodeVuder/core/IAnimationState.h"
#include "devodeVuder/fast/FastInternal.h"
#include "devodeVuder/objects/AnimationData.h"
#include "platform/core/Numbers.h"
#include "platform/core/Object.h"

namespace devodeVuder {

class AnimationCache;

class FastAnimationState : public platform::Object, public IAnimationState {
public:
    FastAnimationState();
    ~FastAnimationState() override;
    std::string qualifiedClassName() const override { return "devodeVuder.fast.animation::FastAnimationState"; }

    // Gives the timeline states back and lets go of the armature.
    void dispose();
    FastAnimationState* play() noexcept;
    // Holds the playhead where it is.
    FastAnimationState* stop() noexcept;
    // Seconds; negative or NaN gives 0.
    FastAnimationState* setCurrentTime(double value) noexcept;
    // NaN or +Infinity gives 1.
    FastAnimationState* setTimeScale(double value) noexcept;
    // An animation of under two frames plays once whatever is asked.
    FastAnimationState* setPlayTimes(int32_t value) noexcept;

    // The fraction of the current pass (of the fade while fading).
    double progress() const override { return _progress; }
    int32_t playTimes() const noexcept { return _playTimes; }
    int32_t currentPlayTimes() const noexcept { return _currentPlayTimes < 0 ? 0 : _currentPlayTimes; }
    bool isComplete() const noexcept { return _isComplete; }
    bool isPlaying() const noexcept { return _isPlaying && !_isComplete; }
    // Seconds.
    double totalTime() const noexcept { return _totalTime * 0.001; }
    double currentTime() const noexcept { return _currentTime < 0 ? 0 : _currentTime * 0.001; }
    double timeScale() const noexcept { return _timeScale; }
    // The armature plays from the cache: it has one, it is switched on and no fade runs.
    bool isUseCache() const;

    // The recorded cache of the current animation, or null.
    platform::Ref<AnimationCache> animationCache;
    // Copied from the definition at each start.
    bool autoTween = false;
    platform::Ref<AnimationData> animationData;
    // Empty before the first start and after a reset.
    std::string name;

protected:
    DEVODEVUDER_FAST_FRIENDS_OF(FastAnimationState)

    void resetTimelineStateList();
    void fadeIn(AnimationData* aniData, double playTimes, double timeScale, double fadeTotalTime);
    void updateTimelineStateList();
    void advanceTime(double passedTime);

    FastArmature* _armature = nullptr;
    std::vector<platform::Ref<FastBoneTimelineState>> _boneTimelineStateList;
    std::vector<platform::Ref<FastSlotTimelineState>> _slotTimelineStateList;
    double _progress = platform::NaN;
    // Seconds played (or into the fade), already scaled.
    double _time = platform::NaN;
    int32_t _currentFrameIndex = 0;
    int32_t _currentFramePosition = 0;
    int32_t _currentFrameDuration = 0;
    int32_t _currentPlayTimes = 0;
    int32_t _totalTime = 0;
    int32_t _currentTime = 0;
    int32_t _lastTime = 0;
    bool _isComplete = false;
    bool _isPlaying = false;
    double _timeScale = platform::NaN;
    int32_t _playTimes = 0;
    bool _fading = false;
    // Scaled seconds.
    double _fadeTotalTime = platform::NaN;

private:
    void returnTimelineStates();
    void advanceTimelinesTime(double passedTime);
    void updateTransformTimeline(double progress);
    void updateMainTimeline(bool isThisComplete);
    void hideBones();
    // Queues an animation event of that type when the armature listens for it.
    void queueEvent(const std::string& type);
    // Fewer than two frames long.
    bool isShort() const noexcept;

    // Counts the starts, so that a walk of the main timeline notices that an action started
    // another animation on this state.
    uint32_t _starts = 0;
};

}  // namespace devodeVuder
