#include "platform/native/SystemMessage.h"

#include <utility>

#include "platform/core/Trace.h"

namespace platform {

namespace {
SystemMessageHandler& handler() {
    static SystemMessageHandler h;
    return h;
}
}  // namespace

void showSystemMessage(const Words& title, const Words& text) {
    trace(title.english + ":", text.english);
    // A copy: the handler may install another while it runs.
    const SystemMessageHandler h = handler();
    if (h) h(title, text);
}

SystemMessageHandler setSystemMessageHandler(SystemMessageHandler h) { return std::exchange(handler(), std::move(h)); }

}  // namespace platform
