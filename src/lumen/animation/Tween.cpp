/*
 * Plays property animations on a target object. For a tween that has a target, animate adds one
 * entry to each of five parallel lists; advanceTime then moves the clock, turns it into an eased
 * progress and lets each entry's update function write its value through the entry's accessor.
 * Delays are negative time on the same clock, for the start as well as for repeats. Reset empties
 * the lists, so it has to come before animate, and a tween given back to the pool needs a reset
 * before it can run again.
 */
#include "lumen/animation/Tween.h"

#include <cmath>

#include "lumen/animation/Pool.h"
#include "platform/core/Error.h"
#include "platform/core/Numbers.h"
#include "platform/core/Trace.h"

namespace lumen {

using platform::Callback;
using platform::Object;
using platform::Ref;
using platform::Value;

std::vector<Ref<Tween>> Tween::sTweenPool;

// Inside a constructor the virtual call stops at Tween, so an override of reset in a subclass does
// not run here.
Tween::Tween(Ref<Object> target, double time, std::string_view transition) {
    reset(std::move(target), time, transition);
}

Tween::Tween(Ref<Object> target, double time, TransitionFunc transition) {
    reset(std::move(target), time, std::move(transition));
}

void Tween::resetFields(Ref<Object> target, double time) {
    mTarget = std::move(target);
    mCurrentTime = 0;
    // The floor keeps the division by mTotalTime in advanceTime defined. A time of 0, a negative
    // one and NaN, which fails the comparison, all become 0.0001.
    mTotalTime = time > 0.0001 ? time : 0.0001;
    mProgress = 0;
    mDelay = mRepeatDelay = 0;
    mOnStart = mOnUpdate = mOnRepeat = mOnComplete = nullptr;
    mOnStartArgs.clear();
    mOnUpdateArgs.clear();
    mOnRepeatArgs.clear();
    mOnCompleteArgs.clear();
    mRoundToInt = mReverse = false;
    mRepeatCount = 1;
    // -1 stands for "not started". advanceTime raises it to 0 when the clock first passes zero and
    // calls onStart at that moment.
    mCurrentCycle = -1;
    mNextTween = nullptr;
}

// The lists share one index per entry, so they have to be emptied together.
void Tween::clearProperties() {
    // Emptied, not freed: a pooled tween reuses the storage.
    mProperties.clear();
    mStartValues.clear();
    mEndValues.clear();
    mUpdateFuncs.clear();
    mAccessors.clear();
}

Tween* Tween::reset(Ref<Object> target, double time, std::string_view transition) {
    resetFields(std::move(target), time);
    setTransition(transition);
    clearProperties();
    return this;
}

Tween* Tween::reset(Ref<Object> target, double time, TransitionFunc transition) {
    resetFields(std::move(target), time);
    // Tested before setTransitionFunc stores anything, so an empty function leaves the earlier
    // transition in place.
    if (!transition) throw platform::ArgumentError("Transition must be either a string or a function");
    setTransitionFunc(std::move(transition));
    clearProperties();
    return this;
}

// Entries are appended without a search for duplicates. Animating one name twice writes both
// values at each update, the later entry last, while getEndValue reports the first.
void Tween::animate(std::string_view property, double endValue) {
    if (!mTarget) return;  // a tween of nothing runs and completes without effect
    const UpdateFunc updateFunc = getUpdateFuncFromProperty(property);
    const std::string_view name = getPropertyName(property);
    mProperties.emplace_back(name);
    // NaN marks a start value not read yet. It is read at the first update after the delay, so
    // changes the target goes through during the delay still count.
    mStartValues.push_back(platform::NaN);
    mEndValues.push_back(endValue);
    mUpdateFuncs.push_back(updateFunc);
    // A property the target lacks is stored as null and raises its error at the first update, in
    // accessor.
    mAccessors.push_back(NumericProperties::find(*mTarget, name));
}

void Tween::scaleTo(double factor) {
    animate("scaleX", factor);
    animate("scaleY", factor);
}

void Tween::moveTo(double x, double y) {
    animate("x", x);
    animate("y", y);
}

void Tween::fadeTo(double alpha) { animate("alpha", alpha); }

void Tween::rotateTo(double angle, std::string_view type) {
    // The default type gives "rotation#rad"; the part after the marker later selects updateRad.
    std::string property = "rotation" + HINT_MARKER;
    property += type;
    animate(property, angle);
}

void Tween::advanceTime(double time) {
    // Leftover time flows into the next cycle by another round of this loop, not by a nested call:
    // tiny cycles and a large step would otherwise nest one call per cycle.
    for (;;) {
        // The exact comparison works because the clamp below assigns mTotalTime itself to
        // mCurrentTime.
        if (time == 0 || (mRepeatCount == 1 && mCurrentTime == mTotalTime)) return;

        const double previousTime = mCurrentTime;
        const double restTime = mTotalTime - mCurrentTime;
        // With a total of 1, a current time of 0.75 and a step of 0.5, the rest is 0.25 and 0.25
        // carries over. During a delay the rest includes the delay, as mCurrentTime is negative.
        const double carryOverTime = time > restTime ? time - restTime : 0.0;

        mCurrentTime += time;
        // No time is lost by returning here: a step that ends at or below zero is shorter than
        // restTime, so nothing was carried over.
        if (mCurrentTime <= 0) return;  // the delay is still running
        if (mCurrentTime > mTotalTime) mCurrentTime = mTotalTime;

        // Repeated cycles also begin at or below zero; the test of mCurrentCycle keeps them from
        // calling onStart again.
        if (mCurrentCycle < 0 && previousTime <= 0 && mCurrentTime > 0) {
            mCurrentCycle = 0;
            mOnStart.invoke(mOnStartArgs);
        }

        const double ratio = mCurrentTime / mTotalTime;
        // Cycles 1, 3 and so on run backwards. They feed 1 - ratio to the transition, so the same
        // curve is retraced: at ratio 0.25 the value is that of 0.75.
        const bool reversed = mReverse && (mCurrentCycle % 2 == 1);
        if (!mTransitionFunc) throw platform::NullReferenceError("transition function");
        mProgress = reversed ? mTransitionFunc(1.0 - ratio) : mTransitionFunc(ratio);

        const size_t numProperties = mStartValues.size();
        for (size_t i = 0; i < numProperties; ++i) {
            // Read once and kept, so repeated cycles start from the same value and not from where
            // the last one ended.
            if (std::isnan(mStartValues[i])) mStartValues[i] = accessor(i).get(*mTarget, mProperties[i]);
            (this->*mUpdateFuncs[i])(i, mStartValues[i], mEndValues[i]);
        }

        mOnUpdate.invoke(mOnUpdateArgs);

        if (previousTime < mTotalTime && mCurrentTime >= mTotalTime) {
            if (mRepeatCount == 0 || mRepeatCount > 1) {
                // The next cycle is set up before onRepeat runs, so the callback sees the new
                // state. A count of 3 goes to 2 and then 1, three cycles in all; 0 is left alone
                // and repeats endlessly.
                mCurrentTime = -mRepeatDelay;
                mCurrentCycle += 1;
                if (mRepeatCount > 1) mRepeatCount -= 1;
                mOnRepeat.invoke(mOnRepeatArgs);
            } else {
                // What runs is what was set before the event, whatever its listeners clear (the
                // pool's listener clears both).
                const Callback onComplete = mOnComplete;
                std::vector<Value> args;
                if (onComplete) args = mOnCompleteArgs;
                // Listeners hear of the end before onComplete runs.
                dispatchEventWith(Event::REMOVE_FROM_JUGGLER);
                onComplete.invoke(args);
            }
        }

        // After the last cycle the leftover goes back to the first test of the loop and is dropped
        // there. toPool leaves time and repeat count as they are, so a tween pooled during the
        // event also stops there, before its cleared transition function is needed.
        if (carryOverTime == 0) return;
        time = carryOverTime;
    }
}

const NumericProperty& Tween::accessor(size_t index) const {
    Object& target = platform::deref(mTarget.get(), "tween target");
    if (!mAccessors[index])
        throw platform::ReferenceError("Property " + mProperties[index] + " not found on " +
                                           target.qualifiedClassName() + " and there is no default value.",
                                       1069);
    return *mAccessors[index];
}

Tween::UpdateFunc Tween::getUpdateFuncFromProperty(std::string_view property) {
    const std::optional<std::string_view> hint = getPropertyHint(property);
    if (!hint) return &Tween::updateStandard;
    if (*hint == "rgb") return &Tween::updateRgb;
    if (*hint == "rad") return &Tween::updateRad;
    if (*hint == "deg") return &Tween::updateDeg;
    platform::trace("[Lumen] Ignoring unknown property hint:", *hint);
    return &Tween::updateStandard;
}

void Tween::updateStandard(size_t index, double startValue, double endValue) {
    // Progress outside 0 to 1 overshoots: from 10 to 20 at 1.1 gives 21.
    double newValue = startValue + mProgress * (endValue - startValue);
    if (mRoundToInt) newValue = platform::mathRound(newValue);
    accessor(index).set(*mTarget, mProperties[index], newValue);
}

void Tween::updateRgb(size_t index, double startValue, double endValue) {
    const uint32_t startColor = platform::toUint32(startValue);
    const uint32_t endColor = platform::toUint32(endValue);
    // Channels blend as numbers and are neither clamped nor masked: an overshooting transition lets
    // a channel spill into its neighbours, as it always has.
    auto channel = [this](uint32_t color, int shift, uint32_t endColorValue) {
        const double start = static_cast<double>((color >> shift) & 0xff);
        const double end = static_cast<double>((endColorValue >> shift) & 0xff);
        // From 0x20 to 0x60 at progress 0.5 a channel becomes 0x40.
        return platform::toUint32(start + (end - start) * mProgress);
    };
    const uint32_t a = channel(startColor, 24, endColor);
    const uint32_t r = channel(startColor, 16, endColor);
    const uint32_t g = channel(startColor, 8, endColor);
    const uint32_t b = channel(startColor, 0, endColor);
    const uint32_t color = (a << 24) | (r << 16) | (g << 8) | b;
    // The colour is written as a signed 32-bit number: 0xff000000 reaches the target as -16777216.
    accessor(index).set(*mTarget, mProperties[index], static_cast<double>(static_cast<int32_t>(color)));
}

void Tween::updateRad(size_t index, double startValue, double endValue) {
    updateAngle(3.141592653589793, index, startValue, endValue);
}

void Tween::updateDeg(size_t index, double startValue, double endValue) {
    updateAngle(180.0, index, startValue, endValue);
}

// Shifts the end value by whole turns until it lies within half a turn of the start. In degrees,
// 350 to 10 is a distance of -340, so the end becomes 370 and the angle moves on by 20. The
// written value may therefore leave the range the caller used. A distance of exactly half a turn
// keeps its direction.
void Tween::updateAngle(double pi, size_t index, double startValue, double endValue) {
    const double turn = 2.0 * pi;
    const double distance = endValue - startValue;
    // Non-finite values can never be brought closer, and values many turns apart would take as many
    // rounds: those are left as they are, or reduced in one step.
    if (std::isfinite(distance)) {
        if (std::abs(distance) > 64.0 * turn) endValue = startValue + std::remainder(distance, turn);
        while (std::abs(endValue - startValue) > pi) {
            const double next = startValue < endValue ? endValue - turn : endValue + turn;
            if (next == endValue) break;  // too large to move by a turn
            endValue = next;
        }
    }
    updateStandard(index, startValue, endValue);
}

double Tween::getEndValue(std::string_view property) const {
    for (size_t i = 0; i < mProperties.size(); ++i)
        if (mProperties[i] == property) return mEndValues[i];
    throw platform::ArgumentError("The property '" + std::string(property) + "' is not animated");
}

void Tween::setTransition(std::string_view value) {
    TransitionFunc func = Transitions::getTransition(value);
    // Checked before anything is stored: a tween that failed here keeps a transition it can run.
    if (!func) throw platform::ArgumentError("Invalid transiton: " + std::string(value));
    mTransitionName = value;
    mTransitionFunc = std::move(func);
}

void Tween::setTransitionFunc(TransitionFunc value) {
    mTransitionName = "custom";
    mTransitionFunc = std::move(value);
}

// Shifts the clock by the difference, so time already waited still counts. One second into a delay
// of 2 the clock is at -1; a new delay of 0.5 moves it to 0.5, past the start.
void Tween::setDelay(double value) noexcept {
    mCurrentTime = mCurrentTime + mDelay - value;
    mDelay = value;
}

std::string_view Tween::getPropertyName(std::string_view property) {
    const size_t hintMarkerIndex = property.find(HINT_MARKER);
    return hintMarkerIndex == std::string_view::npos ? property : property.substr(0, hintMarkerIndex);
}

std::optional<std::string_view> Tween::getPropertyHint(std::string_view property) {
    // Tested before the marker, so a colour name is blended by channel whatever hint follows it.
    if (property.find("color") != std::string_view::npos || property.find("Color") != std::string_view::npos)
        return std::string_view("rgb");
    const size_t hintMarkerIndex = property.find(HINT_MARKER);
    if (hintMarkerIndex == std::string_view::npos) return std::nullopt;
    return property.substr(hintMarkerIndex + 1);
}

Ref<Tween> Tween::fromPool(Ref<Object> target, double time, std::string_view transition) {
    if (Ref<Tween> spare = animation_detail::takeSpare(sTweenPool)) {
        spare->reset(std::move(target), time, transition);
        return spare;
    }
    // Reached when takeSpare has no tween to give; the constructor performs the same reset.
    return platform::makeRef<Tween>(std::move(target), time, transition);
}

void Tween::toPool(Tween* tween) {
    // The target and the callbacks go now: they may hold objects the caller has let go of.
    tween->mOnStart = tween->mOnUpdate = tween->mOnRepeat = tween->mOnComplete = nullptr;
    tween->mOnStartArgs.clear();
    tween->mOnUpdateArgs.clear();
    tween->mOnRepeatArgs.clear();
    tween->mOnCompleteArgs.clear();
    tween->mTarget = nullptr;
    tween->mTransitionFunc = nullptr;
    // reset keeps listeners, so without this the next user's tween would still report to those of
    // the previous one.
    tween->removeEventListeners();
    sTweenPool.push_back(Ref<Tween>(tween));
}

}  // namespace lumen
