/*
 * Implements the event's state and a shared pool that spares allocations for short-lived events.
 * fromPool hands out a recycled event after reset, and toPool takes it back once its dispatch is
 * over.
 */
#include "lumen/events/Event.h"

#include "lumen/utils/Functions.h"

namespace lumen {

std::vector<platform::Ref<Event>> Event::sEventPool;

Event::Event(std::string type, bool bubbles, platform::Value data)
    : mType(std::move(type)), mBubbles(bubbles), mData(std::move(data)) {}

Event::~Event() = default;

void Event::stopPropagation() { mStopsPropagation = true; }

void Event::stopImmediatePropagation() {
    mStopsPropagation = true;
    // Both flags are set because invokeEvent tests this one after each listener, while the other
    // answers for the rest of the chain.
    mStopsImmediatePropagation = true;
}

std::string Event::toString() const {
    return formatString("[{0} type=\"{1}\" bubbles={2}]", className(), mType, mBubbles);
}

Event* Event::reset(std::string_view type, bool bubbles, const platform::Value& data) {
    // assign keeps the storage of the previous type, so a pooled event takes no allocation.
    mType.assign(type);
    mBubbles = bubbles;
    mData = data;
    mTarget = mCurrentTarget = nullptr;
    mStopsPropagation = mStopsImmediatePropagation = false;
    return this;
}

// An empty pool yields a new event, so nested dispatches each get their own.
platform::Ref<Event> Event::fromPool(std::string_view type, bool bubbles, const platform::Value& data) {
    if (sEventPool.empty()) return platform::makeRef<Event>(std::string(type), bubbles, data);
    platform::Ref<Event> event = std::move(sEventPool.back());
    sEventPool.pop_back();
    event->reset(type, bubbles, data);
    return event;
}

void Event::toPool(platform::Ref<Event> event) {
    event->mCurrentTarget = event->mTarget = nullptr;
    // Dropping the payload keeps an idle pooled event from holding on to it; type and flags may
    // stay, as reset overwrites them.
    event->mData = platform::Value(nullptr);
    sEventPool.push_back(std::move(event));
}

}  // namespace lumen
