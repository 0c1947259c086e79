#pragma once
// The per-frame event; its data is the time step in seconds.

#include "lumen/events/Event.h"

namespace lumen {

class EnterFrameEvent : public Event {
public:
    EnterFrameEvent(std::string type, double passedTime, bool bubbles = false)
        : Event(std::move(type), bubbles, platform::Value(passedTime)) {}

    virtual double passedTime() const { return data().toNumber(); }

protected:
    ~EnterFrameEvent() override = default;
};

}  // namespace lumen
