#include "platform/SystemMessage.h"

#include <utility>

#include "platform/Trace.h"

namespace platform {

namespace {
SystemMessageHandler& handler() {
    static SystemMessageHandler h;
    return h;
}
}  // namespace

void showSystemMessage(const std::string& title, const std::string& text) {
    // A copy: the handler may install another while it runs.
    const SystemMessageHandler h = handler();
    if (h) h(title, text);
    else trace(title + ":", text);
}

SystemMessageHandler setSystemMessageHandler(SystemMessageHandler h) { return std::exchange(handler(), std::move(h)); }

}  // namespace platform
