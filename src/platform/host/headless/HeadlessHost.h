#pragma once
// A host without a window, for tests, demos and screenshots. Its virtual clock moves by exactly
// one frame (1000 / the stage's frame rate, in milliseconds) per step, so a run is the same every
// time. Input is scripted: each piece is queued for a frame and delivered just before that frame's
// "enterFrame".
//
// One step, frame n (counted from 1): the clock moves to n frames after the start, then the frame
// runs as Host describes (input, timers and completions, "enterFrame", screenshots).
//
// Nothing reaches outside the process: addresses the application asks the browser to open are
// recorded and logged instead, and the network probe stays the offline one unless a test installs
// another.
//
//   HeadlessHost host({.width = 640, .height = 960});
//   host.stage().addChild(mainObject);
//   host.queueInput(10, TouchInput{"touchBegin", 0, 100, 200});
//   host.runFrames(60);

#include <cstdint>
#include <string>
#include <vector>

#include "platform/network/Browser.h"
#include "platform/runtime/Clock.h"
#include "platform/host/Host.h"

namespace platform {

class HeadlessHost : public Host {
public:
    // startMs: where the clock starts, in milliseconds.
    explicit HeadlessHost(const Options& options = {}, double startMs = 0);
    ~HeadlessHost() override;

    // The host's clock; it is the platform clock (getTimer) while the host lives.
    VirtualClock& clock() noexcept { return mClock; }
    // One frame. IllegalOperationError when called from inside a frame.
    void step();
    // n frames, fewer when a stop signal arrives (StopSignal.h).
    void runFrames(int64_t n);

    // The addresses the application asked the browser to open, oldest first.
    const std::vector<std::string>& browserRequests() const noexcept { return mBrowserRequests; }

private:
    VirtualClock mClock;
    ClockScope mClockScope;
    // The clock at the frame where the rate last changed: a new frame rate counts from there.
    double mBaseMs;
    int64_t mBaseFrame = 0;
    double mRate;  // frames per second since then
    bool mStepping = false;
    std::vector<std::string> mBrowserRequests;
    ProgramLauncher mPreviousLauncher;
};

}  // namespace platform
