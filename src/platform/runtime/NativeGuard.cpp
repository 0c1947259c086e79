/*
 * Turns a caught exception into log text by rethrowing it and letting the catch clauses sort it by
 * type; the pointer must not be null.
 */
#include "platform/runtime/NativeGuard.h"

#include <string>

namespace platform {

std::string describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return e.toString();
    } catch (const std::exception& e) {
        return std::string("Error: ") + e.what();
    } catch (...) {
        return "Error: unknown exception";
    }
}

void logUncaught(std::exception_ptr error) { trace(describe(error)); }

}  // namespace platform
