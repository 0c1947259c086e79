#include "platform/host/StopSignal.h"

#include <csignal>

namespace platform {

namespace {

volatile std::sig_atomic_t gStopSignal = 0;

// The next signal of either kind takes its default course and ends the process.
extern "C" void recordStop(int signal) {
    gStopSignal = signal;
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

}  // namespace

void catchStopSignals() {
    gStopSignal = 0;
    struct sigaction action {};
    action.sa_handler = recordStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int stopSignal() noexcept { return gStopSignal; }

}  // namespace platform
