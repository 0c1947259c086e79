#pragma once
// Listeners per event type, and dispatch with bubbling along a chain of parents.
//
// Lists are copy-on-remove: removing a listener installs a new list, adding appends to the current
// one, and a dispatch walks the list that was current when it began (its length read once). So a
// listener removed during a dispatch still runs in it when it stands after the running one, and a
// listener added during a dispatch first runs in the next.
//
// Bubbling: a dispatcher reports where an event goes next through bubbleParent(). The base class
// has no parent, so a bubbling event dispatched on it reaches only its own listeners; display
// objects answer with their parent container.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumen/core/Internal.h"
#include "lumen/events/Event.h"
#include "platform/core/Callback.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace lumen {

class EventDispatcher : public platform::Object {
public:
    EventDispatcher();
    ~EventDispatcher() override;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Appends the listener to the type's list unless it is already there.
    virtual void addEventListener(std::string_view type, const platform::Listener& listener);
    virtual void removeEventListener(std::string_view type, const platform::Listener& listener);
    // An empty type forgets every listener of every type.
    virtual void removeEventListeners(std::string_view type = {});
    virtual void dispatchEvent(Event* event);
    // Takes a pooled event only when someone may receive it (it bubbles, or a listener exists).
    virtual void dispatchEventWith(std::string_view type, bool bubbles = false,
                                   const platform::Value& data = platform::Value(nullptr));
    virtual bool hasEventListener(std::string_view type) const;

protected:
    // Event package only. Runs this object's listeners of the event's type; true when propagation
    // must stop.
    virtual bool invokeEvent(Event* event);
    // Runs the listeners along the chain of this object and its bubble parents, fixed beforehand.
    virtual void bubbleEvent(Event* event);

    // The next dispatcher on a bubbling event's way up; null ends the chain.
    virtual EventDispatcher* bubbleParent() const { return nullptr; }

private:
    friend struct lumen_internal::Access;

    struct ListenerList : platform::Object {
        std::vector<platform::Listener> items;
    };
    struct Entry {
        std::string type;
        platform::Ref<ListenerList> list;
    };

    Entry* findEntry(std::string_view type) noexcept;
    const Entry* findEntry(std::string_view type) const noexcept;

    // Empty until the first addEventListener; an entry stays (possibly with an empty list) after
    // its last listener is removed.
    std::vector<Entry> mEventListeners;

    // One link of a bubble chain. Links that have an owner are retained while the chain is in use,
    // so a listener that lets go of an ancestor cannot leave the chain dangling.
    struct Link {
        EventDispatcher* dispatcher;
        bool retained;
    };
    static std::vector<std::vector<Link>> sBubbleChains;
};

}  // namespace lumen
