#pragma once
// The millisecond clock behind getTimer. The desktop host uses the real monotonic clock; the
// headless host and tests install a virtual one that only moves when told.

#include <cstdint>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since the program started, as a double.
    virtual double nowMs() const = 0;
};

class RealClock final : public Clock {
public:
    RealClock();
    double nowMs() const override;

private:
    double mStart;
};

class VirtualClock final : public Clock {
public:
    explicit VirtualClock(double startMs = 0) : mNow(startMs) {}
    double nowMs() const override { return mNow; }
    void set(double ms) { mNow = ms; }
    void advance(double ms) { mNow += ms; }

private:
    double mNow;
};

// The process clock (a RealClock unless one was installed). Not owned: the installer keeps it alive
// and restores the previous one (ClockScope does both).
Clock& clock();
Clock* setClock(Clock* c);

class ClockScope {
public:
    explicit ClockScope(Clock& c) : mPrevious(setClock(&c)) {}
    ~ClockScope() { setClock(mPrevious); }
    ClockScope(const ClockScope&) = delete;
    ClockScope& operator=(const ClockScope&) = delete;

private:
    Clock* mPrevious;
};

// Milliseconds since start as an int that wraps, as the original's getTimer.
int32_t getTimer();

}  // namespace platform
