#pragma once
// One native event — a frame, an input event, a timer, a completion — runs as a unit: whatever it
// throws is logged like an uncaught error and the loop goes on with the next one.

#include <exception>
#include <string>
#include <utility>

#include "platform/core/Error.h"
#include "platform/core/Trace.h"

namespace platform {

// The exception as the log shows it: its class and message ("TypeError: no layer …").
std::string describe(std::exception_ptr error);
// Logs an exception that ended a native event.
void logUncaught(std::exception_ptr error);

// Runs f; false when it threw (the error is logged).
template <class F>
bool runNativeEvent(F&& f) noexcept {
    try {
        std::forward<F>(f)();
        return true;
    } catch (...) {
        logUncaught(std::current_exception());
        return false;
    }
}

}  // namespace platform
