#include "lumen/animation/DelayedCall.h"

#include "lumen/animation/Pool.h"
#include "platform/core/Error.h"

namespace lumen {

using platform::Callback;
using platform::Ref;
using platform::Value;

std::vector<Ref<DelayedCall>> DelayedCall::sPool;

DelayedCall::DelayedCall(Callback call, double delay, std::vector<Value> args) {
    reset(std::move(call), delay, std::move(args));
}

DelayedCall* DelayedCall::reset(Callback call, double delay, std::vector<Value> args) {
    mCurrentTime = 0;
    mTotalTime = delay > 0.0001 ? delay : 0.0001;
    mCall = std::move(call);
    mArgs = std::move(args);
    mRepeatCount = 1;
    return this;
}

void DelayedCall::advanceTime(double time) {
    // A loop rather than a call per cycle: tiny intervals and a large step would otherwise nest
    // one call per cycle.
    for (;;) {
        const double previousTime = mCurrentTime;
        mCurrentTime += time;
        if (mCurrentTime > mTotalTime) mCurrentTime = mTotalTime;
        if (!(previousTime < mTotalTime && mCurrentTime >= mTotalTime)) return;

        if (mRepeatCount == 0 || mRepeatCount > 1) {
            platform::deref(mCall.impl(), "delayed call");
            mCall.invoke(mArgs);
            if (mRepeatCount > 0) mRepeatCount -= 1;
            mCurrentTime = 0;
            time = (previousTime + time) - mTotalTime;
        } else {
            // What runs is what was set before the event, whatever its listeners clear (the pool's
            // listener clears both).
            const Callback call = mCall;
            const std::vector<Value> args = mArgs;
            dispatchEventWith(Event::REMOVE_FROM_JUGGLER);
            platform::deref(call.impl(), "delayed call");
            call.invoke(args);
            return;
        }
    }
}

void DelayedCall::complete() {
    const double restTime = mTotalTime - mCurrentTime;
    if (restTime > 0) advanceTime(restTime);
}

Ref<DelayedCall> DelayedCall::fromPool(Callback call, double delay, std::vector<Value> args) {
    if (Ref<DelayedCall> spare = animation_detail::takeSpare(sPool)) {
        spare->reset(std::move(call), delay, std::move(args));
        return spare;
    }
    return platform::makeRef<DelayedCall>(std::move(call), delay, std::move(args));
}

void DelayedCall::toPool(DelayedCall* delayedCall) {
    // The call and its arguments go now: they may hold objects the caller has let go of.
    delayedCall->mCall = nullptr;
    delayedCall->mArgs.clear();
    delayedCall->removeEventListeners();
    sPool.push_back(Ref<DelayedCall>(delayedCall));
}

}  // namespace lumen
