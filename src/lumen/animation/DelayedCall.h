#pragma once
// Calls a function after a delay: once, a given number of times, or endlessly.
//
// When its last run is due it dispatches "removeFromJuggler" (so that a juggler lets go of it) and
// then calls the function. Time beyond the end of a cycle counts toward the next one, so a single
// large step may fire a repeating call several times.

#include <cstdint>
#include <vector>

#include "lumen/animation/IAnimatable.h"
#include "lumen/core/Internal.h"
#include "lumen/events/EventDispatcher.h"
#include "platform/core/Callback.h"
#include "platform/core/Value.h"

namespace lumen {

class DelayedCall : public EventDispatcher, public IAnimatable {
public:
    DelayedCall(platform::Callback call, double delay, std::vector<platform::Value> args = {});

    // Starts over: nothing elapsed, the delay at least 0.0001 s, one run. Listeners stay.
    virtual DelayedCall* reset(platform::Callback call, double delay, std::vector<platform::Value> args = {});
    void advanceTime(double time) override;
    // Runs the call now, as if the rest of the delay had passed; nothing when it is finished.
    virtual void complete();

    // The last run is done.
    bool isComplete() const noexcept { return mRepeatCount == 1 && mCurrentTime >= mTotalTime; }
    double totalTime() const noexcept { return mTotalTime; }
    double currentTime() const noexcept { return mCurrentTime; }
    // 1 runs once, n > 1 n more times, 0 endlessly.
    int32_t repeatCount() const noexcept { return mRepeatCount; }
    void setRepeatCount(int32_t value) noexcept { mRepeatCount = value; }

private:
    friend struct lumen_internal::Access;

    // Animation package only. A spare delayed call that nothing else holds, reset to these values.
    static platform::Ref<DelayedCall> fromPool(platform::Callback call, double delay,
                                               std::vector<platform::Value> args = {});
    // Forgets the call, its arguments and all listeners and keeps the object for reuse.
    static void toPool(DelayedCall* delayedCall);

    double mCurrentTime = 0;
    double mTotalTime = 0;
    platform::Callback mCall;
    std::vector<platform::Value> mArgs;
    int32_t mRepeatCount = 1;

    static std::vector<platform::Ref<DelayedCall>> sPool;
};

}  // namespace lumen
