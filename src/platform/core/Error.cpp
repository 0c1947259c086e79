/*
 * Builds an error's log text from its virtual name and message.
 */
#include "platform/core/Error.h"

namespace platform {

std::string Error::toString() const {
    std::string s = name();
    if (!mMessage.empty()) s += ": " + mMessage;
    return s;
}

}  // namespace platform
