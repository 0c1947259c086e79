#include "platform/host/StopSignal.h"

#include <csignal>

namespace platform {

namespace {

volatile std::sig_atomic_t gStopSignal = 0;
// Whether the hang-up is ours to handle (it is not where the run was started to ignore it).
volatile std::sig_atomic_t gCatchesHangUp = 0;

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// The next signal of any of these kinds takes its default course and ends the process.
extern "C" void recordStop(int signal) {
    gStopSignal = signal;
    for (const int s : STOP_SIGNALS)
        if (s != SIGHUP || gCatchesHangUp) std::signal(s, SIG_DFL);
}

}  // namespace

void catchStopSignals() {
    gStopSignal = 0;
    struct sigaction action {};
    action.sa_handler = recordStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // A run started to outlive its terminal (nohup) keeps ignoring the hang-up.
    struct sigaction hangUp {};
    gCatchesHangUp = !(sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler == SIG_IGN);
    for (const int s : STOP_SIGNALS)
        if (s != SIGHUP || gCatchesHangUp) sigaction(s, &action, nullptr);
}

int stopSignal() noexcept { return gStopSignal; }

}  // namespace platform
