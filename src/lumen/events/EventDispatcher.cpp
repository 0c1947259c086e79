#include "lumen/events/EventDispatcher.h"

#include "platform/core/Error.h"
#include "platform/core/ScopeExit.h"

namespace lumen {

using platform::Listener;
using platform::Ref;
using platform::Value;

std::vector<std::vector<EventDispatcher::Link>> EventDispatcher::sBubbleChains;

using platform::KeepAlive;

EventDispatcher::EventDispatcher() = default;
EventDispatcher::~EventDispatcher() = default;

EventDispatcher::Entry* EventDispatcher::findEntry(std::string_view type) noexcept {
    for (Entry& e : mEventListeners)
        if (e.type == type) return &e;
    return nullptr;
}

const EventDispatcher::Entry* EventDispatcher::findEntry(std::string_view type) const noexcept {
    for (const Entry& e : mEventListeners)
        if (e.type == type) return &e;
    return nullptr;
}

void EventDispatcher::addEventListener(std::string_view type, const Listener& listener) {
    Entry* entry = findEntry(type);
    if (!entry) {
        mEventListeners.push_back({std::string(type), platform::makeRef<ListenerList>()});
        entry = &mEventListeners.back();
    }
    auto& items = entry->list->items;
    for (const Listener& l : items)
        if (l == listener) return;
    items.push_back(listener);
}

void EventDispatcher::removeEventListener(std::string_view type, const Listener& listener) {
    Entry* entry = findEntry(type);
    if (!entry || entry->list->items.empty()) return;
    auto& old = entry->list->items;
    if (entry->list->refCount() == 1) {
        // No dispatch is walking this list, so nobody can tell it was changed in place.
        for (size_t i = 0; i < old.size(); ++i) {
            if (old[i] == listener) {
                old.erase(old.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
        return;
    }
    auto fresh = platform::makeRef<ListenerList>();
    fresh->items.reserve(old.size());
    for (const Listener& l : old)
        if (!(l == listener)) fresh->items.push_back(l);
    entry->list = std::move(fresh);
}

void EventDispatcher::removeEventListeners(std::string_view type) {
    if (!type.empty()) {
        for (size_t i = 0; i < mEventListeners.size(); ++i) {
            if (mEventListeners[i].type == type) {
                mEventListeners.erase(mEventListeners.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        }
        return;
    }
    std::vector<Entry>().swap(mEventListeners);
}

bool EventDispatcher::hasEventListener(std::string_view type) const {
    const Entry* entry = findEntry(type);
    return entry && !entry->list->items.empty();
}

void EventDispatcher::dispatchEvent(Event* event) {
    platform::deref(event, "event");
    if (!event->bubbles() && !findEntry(event->type())) return;

    // The caller's Ref keeps the event; these keep both alive should a listener drop the last one.
    Ref<Event> holdEvent(event);
    KeepAlive holdThis(this);

    EventDispatcher* previousTarget = event->target();
    event->setTarget(this);
    if (event->bubbles() && bubbleParent())
        bubbleEvent(event);
    else
        invokeEvent(event);
    if (previousTarget) event->setTarget(previousTarget);
}

void EventDispatcher::dispatchEventWith(std::string_view type, bool bubbles, const Value& data) {
    if (!bubbles && !hasEventListener(type)) return;
    Ref<Event> event = Event::fromPool(type, bubbles, data);
    // Given back also when a listener throws; the pool would otherwise just make new events.
    platform::ScopeExit giveBack([&] { Event::toPool(std::move(event)); });
    dispatchEvent(event.get());
}

bool EventDispatcher::invokeEvent(Event* event) {
    const Entry* entry = findEntry(event->type());
    if (!entry || entry->list->items.empty()) return false;

    // Hold the list that is current now: removals install new lists and leave this one as it is.
    Ref<ListenerList> list = entry->list;
    event->setCurrentTarget(this);

    const Value eventValue(event);
    const Value* args[2] = {&eventValue, &event->mData};
    const size_t numListeners = list->items.size();
    for (size_t i = 0; i < numListeners; ++i) {
        // A copy: an add during the call may move the list's storage.
        const Listener listener = list->items[i];
        listener.invoke(args, 2);
        if (event->stopsImmediatePropagation()) return true;
    }
    return event->stopsPropagation();
}

void EventDispatcher::bubbleEvent(Event* event) {
    std::vector<Link> chain;
    if (!sBubbleChains.empty()) {
        chain = std::move(sBubbleChains.back());
        sBubbleChains.pop_back();
    }
    platform::ScopeExit giveBack([&] {
        for (const Link& link : chain)
            if (link.retained) link.dispatcher->release();
        chain.clear();
        sBubbleChains.push_back(std::move(chain));
    });

    for (EventDispatcher* d = this; d; d = d->bubbleParent()) {
        const bool owned = d->refCount() > 0;
        chain.push_back({d, owned});
        if (owned) d->retain();
    }

    // Indexing, not iterators: nested dispatches use other chains, but stay on the safe side.
    const size_t length = chain.size();
    for (size_t i = 0; i < length; ++i)
        if (chain[i].dispatcher->invokeEvent(event)) break;
}

}  // namespace lumen
