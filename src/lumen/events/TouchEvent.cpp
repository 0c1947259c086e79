#include "lumen/events/TouchEvent.h"

#include "lumen/core/Access.h"
#include "lumen/display/DisplayObject.h"
#include "lumen/events/EventDispatcher.h"
#include "platform/runtime/Capabilities.h"
#include "platform/core/Error.h"

namespace lumen {

using platform::Ref;

namespace {

// The hand cursor of display objects: set for every "touch" event the object hears.
void handCursorTouch(DisplayObject& object, Event& event) {
    const auto* touchEvent = dynamic_cast<TouchEvent*>(&event);
    platform::Mouse::setCursor(touchEvent && touchEvent->interactsWith(&object) ? "button" : "auto");
}

// Touch events are what the display tree's hand cursor reacts to, so the hook comes with them.
const bool sHandCursorInstalled = (lumen_internal::DisplayHooks::handCursorTouch = &handCursorTouch, true);

platform::Value checkedList(const Ref<TouchList>& touches) {
    platform::deref(touches, "touches");
    return platform::Value(touches);
}

}  // namespace

TouchEvent::TouchEvent(std::string type, const Ref<TouchList>& touches, bool shiftKey, bool ctrlKey, bool bubbles)
    : Event(std::move(type), bubbles, checkedList(touches)),
      mShiftKey(shiftKey),
      mCtrlKey(ctrlKey) {
    (void)sHandCursorInstalled;
    for (const Ref<Touch>& touch : touches->items)
        if (touch->timestamp() > mTimestamp) mTimestamp = touch->timestamp();
}

TouchEvent::~TouchEvent() = default;

const std::vector<Ref<Touch>>& TouchEvent::list() const {
    return platform::deref(data().refAs<TouchList>(), "touches").items;
}

std::vector<Ref<Touch>> TouchEvent::touches() const { return list(); }

std::vector<Ref<Touch>> TouchEvent::getTouches(const DisplayObject* target, std::string_view phase) const {
    std::vector<Ref<Touch>> result;
    return std::move(getTouches(target, phase, result));
}

std::vector<Ref<Touch>>& TouchEvent::getTouches(const DisplayObject* target, std::string_view phase,
                                                std::vector<Ref<Touch>>& result) const {
    for (const Ref<Touch>& touch : list())
        if (touch->isTouching(target) && (phase.empty() || phase == touch->phase())) result.push_back(touch);
    return result;
}

Touch* TouchEvent::getTouch(const DisplayObject* target, std::string_view phase, int32_t id) const {
    for (const Ref<Touch>& touch : list())
        if (touch->isTouching(target) && (phase.empty() || phase == touch->phase()) && (id < 0 || touch->id() == id))
            return touch.get();
    return nullptr;
}

bool TouchEvent::interactsWith(const DisplayObject* target) const {
    for (const Ref<Touch>& touch : list())
        if (touch->isTouching(target) && touch->phase() != TouchPhase::ENDED) return true;
    return false;
}

bool TouchEvent::visited(const EventDispatcher* object) const noexcept {
    for (const auto& seen : mVisitedObjects)
        if (seen.get() == object) return true;
    return false;
}

void TouchEvent::dispatch(const std::vector<Ref<EventDispatcher>>& chain) {
    if (chain.empty()) return;
    // A listener may drop the last outside Ref to this event.
    platform::KeepAlive holdThis(this);
    const size_t length = bubbles() ? chain.size() : 1;
    EventDispatcher* previousTarget = target();
    setTarget(chain[0].get());
    // The chain may be a touch's own, which a listener could change: index it, and hold each
    // element while its listeners run.
    for (size_t i = 0; i < length && i < chain.size(); ++i) {
        const Ref<EventDispatcher> element = chain[i];
        if (visited(element.get())) continue;
        const bool stop = lumen_internal::Access::invokeEvent(*element, this);
        mVisitedObjects.emplace_back(element.get());
        if (stop) break;
    }
    setTarget(previousTarget);
}

}  // namespace lumen
