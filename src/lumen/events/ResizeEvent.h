#pragma once
// The native stage took a new size. The data holds the size as a point: an object with "x" (the
// width) and "y" (the height).

#include <cstdint>
#include <string>

#include "lumen/events/Event.h"
#include "platform/core/Numbers.h"

namespace lumen {

class ResizeEvent : public Event {
public:
    static inline const std::string RESIZE = "resize";

    ResizeEvent(std::string type, int32_t width, int32_t height, bool bubbles = false)
        : Event(std::move(type), bubbles,
                platform::Value::newObject({{"x", static_cast<double>(width)}, {"y", static_cast<double>(height)}})) {}

    virtual int32_t width() const { return platform::toInt32(data().object().get("x").number()); }
    virtual int32_t height() const { return platform::toInt32(data().object().get("y").number()); }

protected:
    ~ResizeEvent() override = default;
};

}  // namespace lumen
