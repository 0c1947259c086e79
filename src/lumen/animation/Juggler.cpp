#include "lumen/animation/Juggler.h"

#include "lumen/animation/NumericProperties.h"
#include "lumen/core/Access.h"
#include "lumen/events/Event.h"
#include "platform/core/Error.h"

namespace lumen {

using platform::Callback;
using platform::Object;
using platform::Ref;
using platform::Value;
using Access = lumen_internal::Access;

namespace {

// A Ref for objects that a Ref already owns; null for those living inside another or on the stack,
// which a Ref would delete on release.
Ref<Object> keepAlive(Object* object) noexcept {
    return object && object->refCount() > 0 ? Ref<Object>(object) : Ref<Object>();
}

[[noreturn]] void coercionFailed(std::string_view key, const char* wanted) {
    throw platform::TypeError("Type Coercion failed: cannot convert the value of " + std::string(key) + " to " +
                                  wanted,
                              1034);
}

Callback callbackOf(std::string_view key, const TweenValue& value) {
    if (const Callback* callback = value.callback()) return *callback;
    if (const Value* v = value.value(); v && v->isNullish()) return nullptr;
    coercionFailed(key, "a callback");
}

std::vector<Value> argsOf(std::string_view key, const TweenValue& value) {
    if (const std::vector<Value>* args = value.args()) return *args;
    if (const Value* v = value.value()) {
        if (v->isNullish()) return {};
        if (v->isArray()) return v->array().items;
    }
    coercionFailed(key, "an argument list");
}

bool toBoolean(const TweenValue& value) {
    const Value* v = value.value();
    return v ? v->toBoolean() : true;  // callbacks and lists are objects, and objects are true
}

// Assigns one of the tween's own settings; false when the tween has no setting of that name.
bool setTweenProperty(Tween& tween, std::string_view key, const TweenValue& value) {
    if (key == "delay") {
        tween.setDelay(value.toNumber());
    } else if (key == "repeatCount") {
        tween.setRepeatCount(platform::toInt32(value.toNumber()));
    } else if (key == "repeatDelay") {
        tween.setRepeatDelay(value.toNumber());
    } else if (key == "reverse") {
        tween.setReverse(toBoolean(value));
    } else if (key == "roundToInt") {
        tween.setRoundToInt(toBoolean(value));
    } else if (key == "transition") {
        if (const Transitions::Function* func = value.function())
            tween.setTransitionFunc(*func);
        else if (const Value* v = value.value())
            tween.setTransition(v->toString());
        else
            throw platform::ArgumentError("Transition must be either a string or a function");
    } else if (key == "transitionFunc") {
        if (const Transitions::Function* func = value.function())
            tween.setTransitionFunc(*func);
        else if (const Value* v = value.value(); v && v->isNullish())
            tween.setTransitionFunc(nullptr);
        else
            coercionFailed(key, "an easing function");
    } else if (key == "onStart") {
        tween.setOnStart(callbackOf(key, value));
    } else if (key == "onUpdate") {
        tween.setOnUpdate(callbackOf(key, value));
    } else if (key == "onRepeat") {
        tween.setOnRepeat(callbackOf(key, value));
    } else if (key == "onComplete") {
        tween.setOnComplete(callbackOf(key, value));
    } else if (key == "onStartArgs") {
        tween.setOnStartArgs(argsOf(key, value));
    } else if (key == "onUpdateArgs") {
        tween.setOnUpdateArgs(argsOf(key, value));
    } else if (key == "onRepeatArgs") {
        tween.setOnRepeatArgs(argsOf(key, value));
    } else if (key == "onCompleteArgs") {
        tween.setOnCompleteArgs(argsOf(key, value));
    } else if (key == "nextTween") {
        const Value* v = value.value();
        if (!v) coercionFailed(key, "a tween");
        tween.setNextTween(platform::ValueCast<Ref<Tween>>::from(*v));
    } else if (key == "target" || key == "totalTime" || key == "currentTime" || key == "progress" ||
               key == "isComplete") {
        throw platform::ReferenceError(
            "Illegal write to read-only property " + std::string(key) + " on " + tween.qualifiedClassName() + ".",
            1074);
    } else {
        return false;
    }
    return true;
}

}  // namespace

double TweenValue::toNumber() const noexcept {
    const Value* v = value();
    return v ? v->toNumber() : platform::NaN;
}

Juggler::Juggler() : mOnRemove(this, &Juggler::onRemove) {}

Juggler::~Juggler() {
    // Objects that outlive the juggler must not call back into it.
    for (const Slot& slot : mObjects)
        if (slot.object) forget(slot.object);
}

const Callback& Juggler::pooledTweenListener() {
    static const Callback listener(&Juggler::onPooledTweenComplete);
    return listener;
}

const Callback& Juggler::pooledDelayedCallListener() {
    static const Callback listener(&Juggler::onPooledDelayedCallComplete);
    return listener;
}

void Juggler::forget(IAnimatable* object) {
    if (auto* dispatcher = dynamic_cast<EventDispatcher*>(object))
        dispatcher->removeEventListener(Event::REMOVE_FROM_JUGGLER, mOnRemove);
}

void Juggler::add(IAnimatable* object) {
    if (!object || contains(object)) return;
    mObjects.push_back({object, keepAlive(dynamic_cast<Object*>(object))});
    if (auto* dispatcher = dynamic_cast<EventDispatcher*>(object))
        dispatcher->addEventListener(Event::REMOVE_FROM_JUGGLER, mOnRemove);
}

bool Juggler::contains(const IAnimatable* object) const {
    if (!object) return false;
    for (const Slot& slot : mObjects)
        if (slot.object == object) return true;
    return false;
}

void Juggler::remove(IAnimatable* object) {
    if (!object) return;
    forget(object);
    // The list keeps its length: a pass that is under way walks it by index.
    for (Slot& slot : mObjects) {
        if (slot.object == object) {
            // Cleared before the hold goes: the object's destructor may reach this juggler.
            Ref<Object> keep = std::move(slot.keep);
            slot.object = nullptr;
            return;
        }
    }
}

void Juggler::removeTweens(const Object* target) {
    if (!target) return;
    for (size_t i = mObjects.size(); i-- > 0;) {
        auto* tween = dynamic_cast<Tween*>(mObjects[i].object);
        if (tween && tween->target() == target) {
            forget(tween);
            Ref<Object> keep = std::move(mObjects[i].keep);
            mObjects[i].object = nullptr;
        }
    }
}

bool Juggler::containsTweens(const Object* target) const {
    if (!target) return false;
    for (size_t i = mObjects.size(); i-- > 0;) {
        auto* tween = dynamic_cast<const Tween*>(mObjects[i].object);
        if (tween && tween->target() == target) return true;
    }
    return false;
}

void Juggler::purge() {
    // Everything is let go together, after the list is cleared: a destructor may reach the juggler.
    std::vector<Ref<Object>> released;
    released.reserve(mObjects.size());
    for (size_t i = mObjects.size(); i-- > 0;) {
        if (IAnimatable* object = mObjects[i].object) {
            forget(object);
            mObjects[i].object = nullptr;
            released.push_back(std::move(mObjects[i].keep));
        }
    }
}

Ref<DelayedCall> Juggler::addPooledDelayedCall(Callback call, double delay, int32_t repeatCount,
                                               std::vector<Value> args) {
    if (!call) return nullptr;
    Ref<DelayedCall> delayedCall = Access::fromPool<DelayedCall>(std::move(call), delay, std::move(args));
    delayedCall->setRepeatCount(repeatCount);
    delayedCall->addEventListener(Event::REMOVE_FROM_JUGGLER, pooledDelayedCallListener());
    add(delayedCall);
    return delayedCall;
}

Ref<Tween> Juggler::tween(Ref<Object> target, double time, std::initializer_list<TweenSetting> properties) {
    return tween(std::move(target), time, std::span<const TweenSetting>(properties.begin(), properties.size()));
}

Ref<Tween> Juggler::tween(Ref<Object> target, double time, std::span<const TweenSetting> properties) {
    if (!target) throw platform::ArgumentError("target must not be null");
    Ref<Tween> tween = Access::fromPool<Tween>(target, time, Transitions::LINEAR);
    for (const TweenSetting& property : properties) {
        if (setTweenProperty(*tween, property.name, property.value)) continue;
        if (NumericProperties::has(*target, Tween::getPropertyName(property.name)))
            tween->animate(property.name, property.value.toNumber());
        else
            throw platform::ArgumentError("Invalid property: " + property.name);
    }
    // Added first, so that a finished tween is back in the pool before onRemove takes it off the list.
    tween->addEventListener(Event::REMOVE_FROM_JUGGLER, pooledTweenListener());
    add(tween);
    return tween;
}

void Juggler::advanceTime(double time) {
    const size_t numObjects = mObjects.size();
    mElapsedTime += time;
    if (numObjects == 0) return;

    // Held for the pass: an object may let go of the last other hold on this juggler.
    const Ref<Object> self = keepAlive(this);

    // Shift every object down into the holes before it, then advance it; each survivor moves at
    // most once. The held Ref keeps an object alive should it be removed while it runs.
    size_t currentIndex = 0;
    for (size_t i = 0; i < numObjects; ++i) {
        IAnimatable* object = mObjects[i].object;
        if (!object) continue;
        if (currentIndex != i) {
            mObjects[currentIndex] = std::move(mObjects[i]);
            mObjects[i] = Slot();
        }
        const Ref<Object> hold = mObjects[currentIndex].keep;
        object->advanceTime(time);
        ++currentIndex;
    }

    if (currentIndex != numObjects) {
        // Objects added during the pass stand behind the first numObjects slots.
        const size_t length = mObjects.size();
        for (size_t i = numObjects; i < length; ++i) mObjects[currentIndex++] = std::move(mObjects[i]);
        mObjects.resize(currentIndex);
    }
}

void Juggler::onRemove(Event* event) {
    EventDispatcher* target = event->target();
    remove(dynamic_cast<IAnimatable*>(target));
    if (auto* tween = dynamic_cast<Tween*>(target); tween && tween->isComplete()) add(tween->nextTween());
}

void Juggler::onPooledTweenComplete(Event* event) {
    if (auto* tween = dynamic_cast<Tween*>(event->target())) Access::toPool<Tween>(tween);
}

void Juggler::onPooledDelayedCallComplete(Event* event) {
    if (auto* delayedCall = dynamic_cast<DelayedCall*>(event->target())) Access::toPool<DelayedCall>(delayedCall);
}

}  // namespace lumen
