#pragma once
// A status report as an event ("status"): a code and a level. The URL availability monitor and
// native extensions report this way.

#include <string>

#include "platform/native/NativeEvent.h"

namespace platform {

class NativeStatusEvent : public NativeEvent {
public:
    static inline const std::string STATUS = "status";

    NativeStatusEvent(std::string type, std::string code, std::string level = "status")
        : NativeEvent(std::move(type)), mCode(std::move(code)), mLevel(std::move(level)) {}
    const std::string& code() const noexcept { return mCode; }
    const std::string& level() const noexcept { return mLevel; }
    Ref<NativeEvent> clone() const override { return makeRef<NativeStatusEvent>(type(), mCode, mLevel); }

protected:
    ~NativeStatusEvent() override = default;

private:
    std::string mCode, mLevel;
};

}  // namespace platform
