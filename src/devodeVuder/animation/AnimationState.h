#pragma once
// One playing animation of an armature: its playhead, play count, time scale and fade, one bone
// timeline state per animated bone and one slot timeline state per animated slot. It reports the
// frames of the animation's own timeline to the armature and queues the animation events.
//
// States are pooled for the whole process: borrowObject takes one, returnObject clears it and
// puts it back, and the class clear() empties the pools.

#include <string>
#include <string_view>
#include <vector>

#include "devodeVuder/animation/KeyFrameSearch.h"
#include "devodeVuder/animation/StatePool.h"
#include "devodeVuder/core/Internal.h"
#include "devodeVuder/animation/SlotTimelineState.h"
#include "devodeVuder/animation/TimelineState.h"
#include "devodeVuder/objects/AnimationData.h"
#include "platform/core/Object.h"

namespace devodeVuder {

class AnimationState : public platform::Object {
public:
    std::string qualifiedClassName() const override { return "devodeVuder.animation::AnimationState"; }

    static platform::Ref<AnimationState> borrowObject();
    static void returnObject(AnimationState* animationState);
    // Clears and drops every idle state, and the bone and slot timeline state pools too.
    static void clear();

    // True when the mask list is empty or holds the name.
    bool containsBoneMask(std::string_view boneName) const;
    AnimationState* addBoneMask(const std::string& boneName, bool ifInvolveChildBones = true);
    AnimationState* removeBoneMask(const std::string& boneName, bool ifInvolveChildBones = true);
    AnimationState* removeAllMixingTransform();

    AnimationState* play() noexcept;
    AnimationState* stop() noexcept;
    // Null when the state was cleared. A running fade-out is never made longer.
    AnimationState* fadeOut(double fadeTotalTime, bool pausePlayhead);

    AnimationState* setAdditiveBlending(bool value) noexcept;
    AnimationState* setAutoFadeOut(bool value, double fadeOutTime = -1) noexcept;
    AnimationState* setWeight(double value) noexcept;
    AnimationState* setFrameTween(bool autoTween, bool lastFrameAutoTween) noexcept;
    // Seconds; negative or NaN gives 0.
    AnimationState* setCurrentTime(double value) noexcept;
    AnimationState* setTimeScale(double value) noexcept;
    AnimationState* setPlayTimes(int32_t value) noexcept;

    const std::string& name() const noexcept { return _name; }
    int32_t layer() const noexcept { return _layer; }
    const std::string& group() const noexcept { return _group; }
    AnimationData* clip() const noexcept { return _clip.get(); }
    bool isComplete() const noexcept { return _isComplete; }
    bool isPlaying() const noexcept { return _isPlaying && !_isComplete; }
    int32_t currentPlayTimes() const noexcept { return _currentPlayTimes < 0 ? 0 : _currentPlayTimes; }
    // Seconds.
    double totalTime() const noexcept { return _totalTime * 0.001; }
    double currentTime() const noexcept { return _currentTime < 0 ? 0 : _currentTime * 0.001; }
    double fadeWeight() const noexcept { return _fadeWeight; }
    int32_t fadeState() const noexcept { return _fadeState; }
    double fadeTotalTime() const noexcept { return _fadeTotalTime; }
    double timeScale() const noexcept { return _timeScale; }
    int32_t playTimes() const noexcept { return _playTimes; }

    // The state's frames may drive actions, frame events and slot displays.
    bool displayControl = false;
    bool additiveBlending = false;
    bool autoFadeOut = false;
    // Seconds.
    double fadeOutTime = 0;
    double weight = 1;
    bool autoTween = false;
    bool lastFrameAutoTween = false;

protected:
    DEVODEVUDER_INTERNAL_FRIENDS_OF(AnimationState);

    void clearState();
    void resetTimelineStateList();
    void addBoneToBoneMask(const std::string& boneName);
    void removeBoneFromBoneMask(const std::string& boneName);
    void updateTimelineStates();
    void addTimelineState(const std::string& timelineName);
    void removeTimelineState(TimelineState* timelineState);
    void addSlotTimelineState(const std::string& timelineName);
    void removeSlotTimelineState(SlotTimelineState* timelineState);
    AnimationState* fadeIn(Armature* armature, AnimationData* clip, double fadeTotalTime, double timeScale,
                           double playTimes, bool pausePlayhead);
    // True once the state has faded out and is to be removed.
    bool advanceTime(double passedTime);
    void advanceFadeTime(double passedTime);
    void advanceTimelinesTime(double passedTime);
    void updateMainTimeline(bool isThisComplete);
    void hideBones();
    // Queues an animation event of that type when the armature listens for it.
    void queueEvent(const std::string& type);
    bool isShort() const;

    int32_t _layer = 0;
    std::string _group;
    Armature* _armature = nullptr;
    std::vector<platform::Ref<TimelineState>> _timelineStateList;
    std::vector<platform::Ref<SlotTimelineState>> _slotTimelineStateList;
    std::vector<std::string> _boneMasks;
    bool _isPlaying = false;
    // Seconds, already scaled.
    double _time = 0;
    // The current frame of the main timeline.
    detail::KeyFrameCursor _frame;
    bool _pausePlayheadInFade = false;
    bool _isFadeOut = false;
    double _fadeTotalWeight = 1;
    double _fadeWeight = 0;
    double _fadeCurrentTime = 0;
    double _fadeBeginTime = 0;
    std::string _name;
    platform::Ref<AnimationData> _clip;
    bool _isComplete = false;
    int32_t _currentPlayTimes = -1;
    int32_t _totalTime = 0;
    int32_t _currentTime = -1;
    int32_t _lastTime = 0;
    int32_t _fadeState = -1;
    double _fadeTotalTime = 0;
    double _timeScale = 1;
    int32_t _playTimes = 0;

private:
    template <class>
    friend struct detail::StatePool;
    bool _inPool = false;
};

}  // namespace devodeVuder
