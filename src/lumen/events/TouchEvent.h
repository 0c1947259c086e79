#pragma once
// The bubbling "touch" event. It carries every current touch; listeners ask it for the touches
// that concern them (getTouch, getTouches, interactsWith).
//
// The touch processor makes one per batch and sends it along the chain of every touch that
// changed. The event remembers each object it reached, so an object on several of those chains
// hears it once. Its touch list is the processor's live list, which later batches change: a
// listener that keeps the event sees the touches of later frames.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lumen/core/Internal.h"
#include "lumen/events/Event.h"
#include "lumen/events/Touch.h"
#include "platform/core/Object.h"

namespace lumen {

class DisplayObject;
class EventDispatcher;

// A list of touches shared by reference: the event's data.
class TouchList : public platform::Object {
public:
    TouchList() = default;
    explicit TouchList(std::vector<platform::Ref<Touch>> touches) : items(std::move(touches)) {}
    std::vector<platform::Ref<Touch>> items;
};

class TouchEvent : public Event {
public:
    static inline const std::string TOUCH = "touch";

    // The list is shared, not copied; NullReferenceError for null. The timestamp is the largest
    // of the touches', −1 when there is none.
    TouchEvent(std::string type, const platform::Ref<TouchList>& touches, bool shiftKey = false,
               bool ctrlKey = false, bool bubbles = true);

    // The touches on target (or on an object inside it) in the event's order, of the given phase
    // (empty: any). The overload appends them to result, behind what it already holds.
    std::vector<platform::Ref<Touch>> getTouches(const DisplayObject* target, std::string_view phase = {}) const;
    std::vector<platform::Ref<Touch>>& getTouches(const DisplayObject* target, std::string_view phase,
                                                  std::vector<platform::Ref<Touch>>& result) const;
    // The first touch on target of that phase (empty: any) and id (negative: any), or null.
    Touch* getTouch(const DisplayObject* target, std::string_view phase = {}, int32_t id = -1) const;
    // Whether a touch on target has not ended; a mouse hovering over it counts.
    bool interactsWith(const DisplayObject* target) const;

    double timestamp() const noexcept { return mTimestamp; }
    // A copy of the carried list.
    std::vector<platform::Ref<Touch>> touches() const;
    bool shiftKey() const noexcept { return mShiftKey; }
    bool ctrlKey() const noexcept { return mCtrlKey; }

protected:
    ~TouchEvent() override;

private:
    friend class Touch;
    friend class TouchProcessor;
    friend struct lumen_internal::Access;

    // Event package only. Runs the listeners of the chain's objects this event has not reached yet
    // (only chain[0] when it does not bubble), until one stops propagation. The stop flags stay
    // set for later calls.
    void dispatch(const std::vector<platform::Ref<EventDispatcher>>& chain);
    // The carried list; NullReferenceError when the data holds none.
    const std::vector<platform::Ref<Touch>>& list() const;
    bool visited(const EventDispatcher* object) const noexcept;

    bool mShiftKey;
    bool mCtrlKey;
    double mTimestamp = -1.0;
    // Weak: a listener that keeps the event must not keep every object it reached.
    std::vector<platform::WeakRef<EventDispatcher>> mVisitedObjects;
};

}  // namespace lumen
