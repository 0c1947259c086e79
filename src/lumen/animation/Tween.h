#pragma once
// Moves numeric properties of a target from their values at the start of the animation to given end
// values over a given time, eased by a transition.
//
// A tween can wait before it starts, repeat (endlessly with a repeat count of 0) with a pause before
// each repeated cycle, run every second cycle backwards, round its values, call back at its start,
// on every update, on every repeat and at its end, and name a tween to run after it. A property
// name may carry a hint after "#": "rad" or "deg" turn an angle the shorter way round, and any name
// containing "color" or "Color" is blended channel by channel.
//
// Properties are found through NumericProperties once, when they are animated. A tween keeps its
// target alive; a target that stores its own tween in a Ref must let go of it when done, or the two
// keep each other; so do tweens whose next tweens lead back to themselves.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumen/animation/IAnimatable.h"
#include "lumen/animation/NumericProperties.h"
#include "lumen/animation/Transitions.h"
#include "lumen/core/Internal.h"
#include "lumen/events/EventDispatcher.h"
#include "platform/core/Callback.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace lumen {

class Juggler;

class Tween : public EventDispatcher, public IAnimatable {
public:
    using TransitionFunc = Transitions::Function;

    // Throws ArgumentError "Invalid transiton: " + name for a name Transitions does not know, and
    // "Transition must be either a string or a function" for an empty function.
    Tween(platform::Ref<platform::Object> target, double time, std::string_view transition = Transitions::LINEAR);
    Tween(platform::Ref<platform::Object> target, double time, TransitionFunc transition);

    // Starts over with a new target, time and transition and nothing animated. Listeners stay.
    virtual Tween* reset(platform::Ref<platform::Object> target, double time,
                         std::string_view transition = Transitions::LINEAR);
    virtual Tween* reset(platform::Ref<platform::Object> target, double time, TransitionFunc transition);

    // Animates target.property (a name, possibly with a hint) to endValue. The start value is read
    // at the first update. Nothing happens when there is no target.
    virtual void animate(std::string_view property, double endValue);
    virtual void scaleTo(double factor);
    virtual void moveTo(double x, double y);
    virtual void fadeTo(double alpha);
    // Animates "rotation"; type "rad" or "deg" turns the shorter way round.
    virtual void rotateTo(double angle, std::string_view type = "rad");

    void advanceTime(double time) override;

    // The end value of the first entry named `property` (without hint); ArgumentError when none.
    virtual double getEndValue(std::string_view property) const;

    bool isComplete() const noexcept { return mCurrentTime >= mTotalTime && mRepeatCount == 1; }
    platform::Object* target() const noexcept { return mTarget.get(); }
    const std::string& transition() const noexcept { return mTransitionName; }
    // Looks the name up first: an unknown name throws and leaves the transition as it was.
    void setTransition(std::string_view value);
    const TransitionFunc& transitionFunc() const noexcept { return mTransitionFunc; }
    // Names the transition "custom".
    void setTransitionFunc(TransitionFunc value);
    double totalTime() const noexcept { return mTotalTime; }
    // Negative while the start delay or a repeat delay runs.
    double currentTime() const noexcept { return mCurrentTime; }
    // The eased progress of the latest update.
    double progress() const noexcept { return mProgress; }
    double delay() const noexcept { return mDelay; }
    void setDelay(double value) noexcept;
    int32_t repeatCount() const noexcept { return mRepeatCount; }
    void setRepeatCount(int32_t value) noexcept { mRepeatCount = value; }
    double repeatDelay() const noexcept { return mRepeatDelay; }
    void setRepeatDelay(double value) noexcept { mRepeatDelay = value; }
    bool reverse() const noexcept { return mReverse; }
    void setReverse(bool value) noexcept { mReverse = value; }
    // Values written are rounded to whole numbers, halves up.
    bool roundToInt() const noexcept { return mRoundToInt; }
    void setRoundToInt(bool value) noexcept { mRoundToInt = value; }

    // Callbacks get the elements of their argument list as arguments.
    const platform::Callback& onStart() const noexcept { return mOnStart; }
    void setOnStart(platform::Callback value) { mOnStart = std::move(value); }
    const platform::Callback& onUpdate() const noexcept { return mOnUpdate; }
    void setOnUpdate(platform::Callback value) { mOnUpdate = std::move(value); }
    const platform::Callback& onRepeat() const noexcept { return mOnRepeat; }
    void setOnRepeat(platform::Callback value) { mOnRepeat = std::move(value); }
    const platform::Callback& onComplete() const noexcept { return mOnComplete; }
    void setOnComplete(platform::Callback value) { mOnComplete = std::move(value); }
    const std::vector<platform::Value>& onStartArgs() const noexcept { return mOnStartArgs; }
    void setOnStartArgs(std::vector<platform::Value> value) { mOnStartArgs = std::move(value); }
    const std::vector<platform::Value>& onUpdateArgs() const noexcept { return mOnUpdateArgs; }
    void setOnUpdateArgs(std::vector<platform::Value> value) { mOnUpdateArgs = std::move(value); }
    const std::vector<platform::Value>& onRepeatArgs() const noexcept { return mOnRepeatArgs; }
    void setOnRepeatArgs(std::vector<platform::Value> value) { mOnRepeatArgs = std::move(value); }
    const std::vector<platform::Value>& onCompleteArgs() const noexcept { return mOnCompleteArgs; }
    void setOnCompleteArgs(std::vector<platform::Value> value) { mOnCompleteArgs = std::move(value); }
    // Started by the juggler that held this tween when this tween completes.
    const platform::Ref<Tween>& nextTween() const noexcept { return mNextTween; }
    void setNextTween(platform::Ref<Tween> value) noexcept { mNextTween = std::move(value); }

private:
    friend struct lumen_internal::Access;
    friend class Juggler;

    using UpdateFunc = void (Tween::*)(size_t index, double startValue, double endValue);

    // Animation package only.
    // The part of `property` before its first "#".
    static std::string_view getPropertyName(std::string_view property);
    // "rgb" for a name containing "color" or "Color"; else the text after the first "#" (possibly
    // empty); nothing when there is no "#".
    static std::optional<std::string_view> getPropertyHint(std::string_view property);
    // A spare tween that nothing else holds, reset to these values.
    static platform::Ref<Tween> fromPool(platform::Ref<platform::Object> target, double time,
                                         std::string_view transition = Transitions::LINEAR);
    // Forgets target, callbacks, argument lists, transition function and all listeners, and keeps
    // the tween for reuse.
    static void toPool(Tween* tween);

    UpdateFunc getUpdateFuncFromProperty(std::string_view property);
    void updateStandard(size_t index, double startValue, double endValue);
    void updateRgb(size_t index, double startValue, double endValue);
    void updateRad(size_t index, double startValue, double endValue);
    void updateDeg(size_t index, double startValue, double endValue);
    void updateAngle(double pi, size_t index, double startValue, double endValue);

    void resetFields(platform::Ref<platform::Object> target, double time);
    void clearProperties();
    const NumericProperty& accessor(size_t index) const;

    platform::Ref<platform::Object> mTarget;
    TransitionFunc mTransitionFunc;
    std::string mTransitionName;

    // Parallel, one entry per animate call.
    std::vector<std::string> mProperties;
    std::vector<double> mStartValues;  // NaN until read from the target
    std::vector<double> mEndValues;
    std::vector<UpdateFunc> mUpdateFuncs;
    std::vector<const NumericProperty*> mAccessors;  // null when the target lacks the property

    platform::Callback mOnStart;
    platform::Callback mOnUpdate;
    platform::Callback mOnRepeat;
    platform::Callback mOnComplete;
    std::vector<platform::Value> mOnStartArgs;
    std::vector<platform::Value> mOnUpdateArgs;
    std::vector<platform::Value> mOnRepeatArgs;
    std::vector<platform::Value> mOnCompleteArgs;

    double mTotalTime = 0;
    double mCurrentTime = 0;
    double mProgress = 0;
    double mDelay = 0;
    bool mRoundToInt = false;
    platform::Ref<Tween> mNextTween;
    int32_t mRepeatCount = 1;
    double mRepeatDelay = 0;
    bool mReverse = false;
    int32_t mCurrentCycle = -1;

    static inline const std::string HINT_MARKER = "#";
    static std::vector<platform::Ref<Tween>> sTweenPool;
};

}  // namespace lumen
