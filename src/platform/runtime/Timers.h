#pragma once
// One-shot timers on the platform clock, run by the host's loop between frames.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/runtime/Completions.h"

namespace platform {

// Calls the callback once, on the main thread, when delayMs milliseconds of the platform clock
// have passed (at the first run of the timers after that). Returns the timer's id (from 1 on).
uint32_t setTimeout(const Callback& callback, double delayMs);
// The same, dropped when the owner is gone by then.
uint32_t setTimeout(const Lifeline& owner, const Callback& callback, double delayMs);
// Nothing for an unknown or finished timer.
void clearTimeout(uint32_t id);

class TimerQueue {
public:
    static TimerQueue& instance();

    uint32_t add(const Callback& callback, double delayMs, Lifeline::Watch owner = {}, bool owned = false);
    void cancel(uint32_t id);
    // Runs the timers due at nowMs that were set before this call, earliest first (in the order
    // they were set among equal times), each as a native event of its own. Returns how many ran.
    size_t runDue(double nowMs);
    // When the earliest pending timer is due; nothing when none is pending.
    std::optional<double> nextDueMs() const;
    size_t pending() const noexcept { return mTimers.size(); }
    void clear() noexcept { mTimers.clear(); }

private:
    struct Timer {
        uint32_t id;
        uint64_t seq;
        double dueMs;
        Callback callback;
        Lifeline::Watch owner;
        bool owned;
    };
    std::vector<Timer> mTimers;
    uint32_t mNextId = 1;
    uint64_t mNextSeq = 0;
};

}  // namespace platform
