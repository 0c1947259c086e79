/*
 * Keeps pending timers in the order they were added, each with a due time fixed from the clock at
 * that moment. runDue takes a time on that same clock and searches the list afresh after every
 * callback, so callbacks may add or cancel timers.
 */
#include "platform/runtime/Timers.h"

#include <cmath>

#include "platform/runtime/Clock.h"
#include "platform/runtime/NativeGuard.h"

namespace platform {

TimerQueue& TimerQueue::instance() {
    static TimerQueue queue;
    return queue;
}

uint32_t setTimeout(const Callback& callback, double delayMs) { return TimerQueue::instance().add(callback, delayMs); }

uint32_t setTimeout(const Lifeline& owner, const Callback& callback, double delayMs) {
    return TimerQueue::instance().add(callback, delayMs, owner.watch(), true);
}

void clearTimeout(uint32_t id) { TimerQueue::instance().cancel(id); }

uint32_t TimerQueue::add(const Callback& callback, double delayMs, Lifeline::Watch owner, bool owned) {
    if (!(delayMs > 0)) delayMs = 0;  // NaN and negative delays mean "as soon as possible"
    const uint32_t id = mNextId++;
    // After the id wraps, 0 is skipped, so it never names a timer.
    if (mNextId == 0) mNextId = 1;
    mTimers.push_back({id, mNextSeq++, clock().nowMs() + delayMs, callback, std::move(owner), owned});
    return id;
}

void TimerQueue::cancel(uint32_t id) {
    for (size_t i = 0; i < mTimers.size(); ++i) {
        if (mTimers[i].id == id) {
            mTimers.erase(mTimers.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

size_t TimerQueue::runDue(double nowMs) {
    // Timers set by the timers of this run wait for the next run, so a timer that sets itself
    // again with no delay cannot keep the loop here.
    const uint64_t firstNew = mNextSeq;
    size_t ran = 0;
    for (;;) {
        size_t best = mTimers.size();
        for (size_t i = 0; i < mTimers.size(); ++i) {
            const Timer& t = mTimers[i];
            if (t.dueMs > nowMs || t.seq >= firstNew) continue;
            // Strictly less: among equal times the first in the list, which was set first, stays
            // chosen.
            if (best == mTimers.size() || t.dueMs < mTimers[best].dueMs) best = i;
        }
        if (best == mTimers.size()) break;
        // Taken out before the call, as the callback may grow the list and move its elements;
        // cancelling its own id then finds nothing.
        Timer timer = std::move(mTimers[best]);
        mTimers.erase(mTimers.begin() + static_cast<std::ptrdiff_t>(best));
        // An empty watch also counts as expired, so owned tells a timer without an owner from one
        // whose owner is gone.
        if (timer.owned && timer.owner.expired()) continue;
        runNativeEvent([&] { timer.callback(); });
        ++ran;
    }
    return ran;
}

std::optional<double> TimerQueue::nextDueMs() const {
    std::optional<double> next;
    for (const Timer& t : mTimers)
        if (!next || t.dueMs < *next) next = t.dueMs;
    return next;
}

}  // namespace platform
