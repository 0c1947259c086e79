/*
 * Keeps listeners per event type in priority order and calls them in that order. Adding or
 * removing a listener replaces the type's list instead of editing it, so a running dispatch can
 * keep walking the old one. The removed flag on the shared entry tells that walk, and every
 * Connection, that the registration is gone. A Connection holds its entry strongly but its
 * dispatcher weakly, so it may outlive the dispatcher.
 */
#include "platform/native/NativeEventDispatcher.h"

#include "platform/core/Error.h"

namespace platform {

Connection::Connection(NativeEventDispatcher* dispatcher, Ref<detail::NativeListenerEntry> entry)
    : mDispatcher(dispatcher), mEntry(std::move(entry)) {}

void Connection::disconnect() {
    if (!mEntry) return;
    // Nothing needs removing when the dispatcher is gone or the entry was already removed; both
    // handles are dropped either way.
    if (NativeEventDispatcher* d = mDispatcher.get(); d && !mEntry->removed) d->remove(mEntry.get());
    mEntry = nullptr;
    mDispatcher = nullptr;
}

bool Connection::connected() const noexcept { return mEntry && !mEntry->removed && !mDispatcher.expired(); }

NativeEventDispatcher::~NativeEventDispatcher() {
    // Connections that outlive the dispatcher must see their registrations as gone.
    for (TypeList& t : mLists)
        for (const Ref<Entry>& e : t.list->items) e->removed = true;
}

NativeEventDispatcher::TypeList* NativeEventDispatcher::find(std::string_view type) noexcept {
    for (TypeList& t : mLists)
        if (t.type == type) return &t;
    return nullptr;
}

Connection NativeEventDispatcher::addEventListener(std::string_view type, const Listener& listener,
                                                   int32_t priority) {
    if (!listener) throw NullReferenceError("listener");
    TypeList* t = find(type);
    if (!t) {
        mLists.push_back({std::string(type), makeRef<EntryList>()});
        t = &mLists.back();
    }
    for (const Ref<Entry>& e : t->list->items)
        if (e->listener == listener) return Connection(this, e);

    auto entry = makeRef<Entry>(std::string(type), listener, priority);
    // Copy on change: a dispatch in progress keeps walking the list it started with.
    auto fresh = makeRef<EntryList>();
    const auto& old = t->list->items;
    fresh->items.reserve(old.size() + 1);
    // Entries of equal priority stay ahead of the new one. With priorities 5, 0, 0, a new 3 lands
    // after the 5 and a new 0 lands last.
    size_t i = 0;
    while (i < old.size() && old[i]->priority >= priority) fresh->items.push_back(old[i++]);
    fresh->items.push_back(entry);
    while (i < old.size()) fresh->items.push_back(old[i++]);
    t->list = std::move(fresh);
    return Connection(this, std::move(entry));
}

void NativeEventDispatcher::remove(Entry* entry) {
    // The flag makes a dispatch that still walks the old list skip this entry.
    entry->removed = true;
    TypeList* t = find(entry->type);
    if (!t) return;
    auto fresh = makeRef<EntryList>();
    for (const Ref<Entry>& e : t->list->items)
        if (e.get() != entry) fresh->items.push_back(e);
    t->list = std::move(fresh);
}

void NativeEventDispatcher::removeEventListener(std::string_view type, const Listener& listener) {
    TypeList* t = find(type);
    if (!t) return;
    for (const Ref<Entry>& e : t->list->items) {
        if (e->listener == listener) {
            // This replaces the list being walked, so the loop must not continue afterwards.
            remove(e.get());
            return;
        }
    }
}

bool NativeEventDispatcher::hasEventListener(std::string_view type) const {
    // A type keeps its TypeList after its last listener is removed, so an empty list counts as no
    // listener.
    for (const TypeList& t : mLists)
        if (t.type == type) return !t.list->items.empty();
    return false;
}

bool NativeEventDispatcher::dispatchEvent(NativeEvent* event) {
    deref(event, "event");
    Ref<NativeEvent> holdEvent(event);
    event->mTarget = event->mCurrentTarget = this;
    // Stop flags start afresh with each dispatch, but a default prevented earlier stays prevented.
    event->mStopsPropagation = event->mStopsImmediatePropagation = false;
    TypeList* t = find(event->type());
    if (!t || t->list->items.empty()) return !event->mDefaultPrevented;

    // Keep this dispatcher and the walked list alive should a listener let go of them.
    const bool owned = refCount() > 0;
    // Stays null when no Ref owns the dispatcher; its owner must then keep it alive throughout the
    // dispatch.
    Ref<NativeEventDispatcher> holdThis(owned ? this : nullptr);
    // The loop uses this Ref and not t, because a listener that registers a new type can make
    // mLists reallocate.
    Ref<EntryList> list = t->list;
    const Value eventValue(event);
    const Value* args[1] = {&eventValue};
    for (const Ref<Entry>& entry : list->items) {
        if (entry->removed) continue;
        const Listener listener = entry->listener;
        listener.invoke(args, 1);
        if (event->mStopsImmediatePropagation) break;
    }
    return !event->mDefaultPrevented;
}

}  // namespace platform
