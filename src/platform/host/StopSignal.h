#pragma once
// SIGINT, SIGTERM and SIGHUP (the terminal that started the run went away) end a run the way
// closing the window does: the handler only records the signal, the hosts' loops see it between
// frames and return, and the program then saves and exits as usual. A second signal of any of
// them ends the process at once, for a run that no longer reaches its loop.
//
//   platform::catchStopSignals();
//   host.run();
//   if (const int signal = platform::stopSignal()) return 128 + signal;

namespace platform {

// Installs the handlers (again, after a stop has been handled: the flag goes back to 0).
void catchStopSignals();
// The signal that asked the program to stop, or 0.
int stopSignal() noexcept;

}  // namespace platform
