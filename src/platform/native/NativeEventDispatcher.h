#pragma once
// The platform's event dispatcher: listeners by type with a priority (higher first, equal
// priorities in the order they were added), stop-immediate, and connections.
//
// A registration is strong. Where the original runtime let objects listen "weakly", the listener's
// owner keeps a ScopedConnection instead: it disconnects when the owner is destroyed, so no
// listener outlives the object it calls into. A listener disconnected during a dispatch is not
// called by that dispatch any more; one added during a dispatch first runs in the next.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/native/NativeEvent.h"
#include "platform/core/Object.h"

namespace platform {

class NativeEventDispatcher;

namespace detail {
struct NativeListenerEntry : Object {
    NativeListenerEntry(std::string t, Listener l, int32_t p) : type(std::move(t)), listener(std::move(l)), priority(p) {}
    std::string type;
    Listener listener;
    int32_t priority;
    bool removed = false;
};
}  // namespace detail

// Names one registration. Copies name the same one; disconnect() removes it (again: nothing).
class Connection {
public:
    Connection() = default;
    void disconnect();
    bool connected() const noexcept;

private:
    friend class NativeEventDispatcher;
    Connection(NativeEventDispatcher* dispatcher, Ref<detail::NativeListenerEntry> entry);
    WeakRef<NativeEventDispatcher> mDispatcher;
    Ref<detail::NativeListenerEntry> mEntry;
};

// Owns a registration: disconnects when destroyed or given another one.
class ScopedConnection {
public:
    ScopedConnection() = default;
    ScopedConnection(Connection c) : mConnection(std::move(c)) {}
    ScopedConnection(ScopedConnection&& o) noexcept : mConnection(std::exchange(o.mConnection, Connection())) {}
    ScopedConnection& operator=(ScopedConnection&& o) noexcept {
        if (this != &o) {
            mConnection.disconnect();
            mConnection = std::exchange(o.mConnection, Connection());
        }
        return *this;
    }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    ~ScopedConnection() { mConnection.disconnect(); }

    void disconnect() { mConnection.disconnect(); }
    bool connected() const noexcept { return mConnection.connected(); }
    // Gives up ownership: the registration stays.
    Connection release() noexcept { return std::exchange(mConnection, Connection()); }

private:
    Connection mConnection;
};

class NativeEventDispatcher : public Object {
public:
    NativeEventDispatcher() = default;
    NativeEventDispatcher(const NativeEventDispatcher&) = delete;
    NativeEventDispatcher& operator=(const NativeEventDispatcher&) = delete;
    ~NativeEventDispatcher() override;

    // A listener already registered for the type stays as it was (with its first priority); the
    // returned connection then names that registration.
    Connection addEventListener(std::string_view type, const Listener& listener, int32_t priority = 0);
    void removeEventListener(std::string_view type, const Listener& listener);
    bool hasEventListener(std::string_view type) const;
    // Sets the event's target to this dispatcher and runs the type's listeners. False when a
    // listener prevented the default action. What a listener throws ends the dispatch.
    bool dispatchEvent(NativeEvent* event);

private:
    friend class Connection;
    using Entry = detail::NativeListenerEntry;
    struct EntryList : Object {
        std::vector<Ref<Entry>> items;
    };
    struct TypeList {
        std::string type;
        Ref<EntryList> list;
    };
    TypeList* find(std::string_view type) noexcept;
    void remove(Entry* entry);

    std::vector<TypeList> mLists;
};

}  // namespace platform
