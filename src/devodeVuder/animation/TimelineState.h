#pragma once
// Plays one bone timeline of one playing animation on one bone: maps the animation's progress to
// a time on the timeline, finds the key frame it falls in, reports the key frames it reaches to
// the bone, and works out the bone's pose for this animation, held at a key frame or tweened
// toward the next. Pooled like the animation states.

#include <string>

#include "devodeVuder/animation/KeyFrameSearch.h"
#include "devodeVuder/animation/StatePool.h"
#include "devodeVuder/core/Internal.h"
#include "devodeVuder/Bone.h"
#include "devodeVuder/objects/DVTransform.h"
#include "devodeVuder/objects/TransformTimeline.h"
#include "platform/core/Numbers.h"
#include "platform/core/Object.h"
#include "platform/geom/Point.h"

namespace devodeVuder {

// What the bone and slot timeline states share: the mapping of an animation's progress to a time
// on a timeline, and the choice of the easing toward the next key frame.
namespace timeline {
struct TimeMapping {
    int32_t time;
    int32_t playTimes;
    bool isComplete;
};
// A time in ms on a timeline of totalTime ms, played playTimes times (0: without end), brought
// into one pass, with the passes begun and whether the last one has ended.
TimeMapping mapTime(int32_t time, int32_t totalTime, int32_t playTimes) noexcept;
// progress: passes of the animation (1.0 = one), mapped through a timeline's scale and offset.
TimeMapping mapProgress(double progress, double scale, double offset, int32_t totalTime, int32_t playTimes) noexcept;
// The easing toward the next key frame from one whose own easing and curve are given: the
// animation's easing overrides the frame's under autoTween. False when nothing tweens.
bool chooseEasing(const AnimationState& animationState, double frameEasing, CurveData* frameCurve,
                  double& tweenEasing, platform::Ref<CurveData>& tweenCurve);
// Whether the last key frame of the last play must not tween back to the first.
bool holdsLastFrame(const AnimationState& animationState, int32_t framePosition, int32_t frameDuration,
                    int32_t totalTime, int32_t currentPlayTimes, double scale, double offset) noexcept;
}  // namespace timeline

class TimelineState : public platform::Object {
public:
    std::string qualifiedClassName() const override { return "devodeVuder.animation::TimelineState"; }

    static platform::Ref<TimelineState> borrowObject();
    // Clears the state and puts it back unless it is there already.
    static void returnObject(TimelineState* timeline);
    static void clear();

    std::string name;

protected:
    DEVODEVUDER_INTERNAL_FRIENDS_OF(TimelineState);

    void fadeIn(Bone* bone, AnimationState* animationState, TransformTimeline* timelineData);
    // Takes the angles back into one turn as the animation starts fading out.
    void fadeOut();
    void update(double progress);

    void clearState();
    void updateMultipleFrame(double progress);
    void updateToNextFrame(int32_t currentPlayTimes);
    void updateTween();
    void updateSingleFrame();
    // Sets the pose of a key frame: as it stands when additive, else on top of the timeline's origin.
    void applyStaticPose(const TransformFrame& frame);

    double _weight = 1;
    DVTransform _transform;
    platform::Point _pivot;
    bool _blendEnabled = false;
    bool _isComplete = false;
    AnimationState* _animationState = nullptr;
    int32_t _totalTime = 0;
    int32_t _currentTime = -1;
    int32_t _lastTime = 0;
    detail::KeyFrameCursor _frame;
    double _tweenEasing = platform::NaN;
    platform::Ref<CurveData> _tweenCurve;
    bool _tweenTransform = false;
    bool _tweenScale = false;
    // 0 nothing to do, 1 a single key frame still to apply, -1 several key frames.
    int32_t _updateMode = 0;
    Armature* _armature = nullptr;
    Animation* _animation = nullptr;
    platform::Ref<Bone> _bone;
    platform::Ref<TransformTimeline> _timelineData;
    const DVTransform* _originTransform = nullptr;
    const platform::Point* _originPivot = nullptr;
    DVTransform _durationTransform;
    platform::Point _durationPivot;

private:
    template <class>
    friend struct detail::StatePool;
    bool _inPool = false;
};

}  // namespace devodeVuder
