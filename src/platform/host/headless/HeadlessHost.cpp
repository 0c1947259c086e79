/*
 * Runs frames on a virtual clock that each step sets before the frame runs, with no waiting for
 * real time. While the host lives it also stands in for the browser launcher, noting requests
 * instead of starting a program.
 */
#include "platform/host/headless/HeadlessHost.h"

#include "platform/core/Error.h"
#include "platform/core/ScopeExit.h"
#include "platform/core/Trace.h"
#include "platform/host/StopSignal.h"

namespace platform {

HeadlessHost::HeadlessHost(const Options& options, double startMs)
    : Host(options), mClock(startMs), mClockScope(mClock), mBaseMs(startMs), mRate(frameRate()) {
    mPreviousLauncher = setBrowserLauncher([this](const std::vector<std::string>& argv) {
        mBrowserRequests.push_back(argv.back());
        trace("Not opening", argv.back(), "in a browser: the run has no window");
        return true;
    });
}

// The installed launcher captures this, so it must not outlive the host.
HeadlessHost::~HeadlessHost() { setBrowserLauncher(std::move(mPreviousLauncher)); }

void HeadlessHost::step() {
    if (mStepping) throw IllegalOperationError("A frame cannot be run from inside a frame");
    mStepping = true;
    ScopeExit done([&] { mStepping = false; });

    // Time is frames × duration from the last change of rate, not a running sum, so that 60
    // frames at 60 per second are exactly 1000 ms.
    if (frameRate() != mRate) {
        // If 60 frames at 60 per second are followed by a rate of 30, the base becomes 1000 ms at
        // frame 60, and frame 61 runs at about 1033.3 ms.
        mBaseMs = mClock.nowMs();
        mBaseFrame = frame();
        mRate = frameRate();
    }
    mClock.set(mBaseMs + static_cast<double>(frame() + 1 - mBaseFrame) * 1000.0 / mRate);
    runFrame();
}

void HeadlessHost::runFrames(int64_t n) {
    for (int64_t i = 0; i < n && !stopSignal(); ++i) step();
}

}  // namespace platform
