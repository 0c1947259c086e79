/*
 * Reads time from the installed clock, or from a steady one that starts counting when first
 * needed.
 */
#include "platform/runtime/Clock.h"

#include <chrono>
#include <cmath>

#include "platform/core/Numbers.h"

namespace platform {

namespace {
double steadyMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}
Clock* gClock = nullptr;
}  // namespace

RealClock::RealClock() : mStart(steadyMs()) {}
double RealClock::nowMs() const { return steadyMs() - mStart; }

Clock& clock() {
    if (!gClock) {
        static RealClock real;
        gClock = &real;
    }
    return *gClock;
}

Clock* setClock(Clock* c) {
    // Going through clock() creates the real clock if none is set, so the pointer returned is
    // never null.
    Clock* previous = &clock();
    gClock = c;
    return previous;
}

int32_t getTimer() { return toInt32(std::floor(clock().nowMs())); }

}  // namespace platform
