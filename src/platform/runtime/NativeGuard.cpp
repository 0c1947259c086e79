#include "platform/runtime/NativeGuard.h"

#include <string>

namespace platform {

void logUncaught(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        trace(e.toString());
    } catch (const std::exception& e) {
        trace(std::string("Error: ") + e.what());
    } catch (...) {
        trace("Error: unknown exception");
    }
}

}  // namespace platform
