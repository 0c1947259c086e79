#pragma once
// Keeps a list of animated objects and advances them all when it is advanced itself. A juggler is
// animated too, so jugglers nest.
//
// Removing leaves a null slot that the next pass closes, so objects may add, remove or purge
// objects of the same juggler from inside their own advanceTime: an object added during a pass is
// first advanced by the next one, an object removed during a pass is not advanced again in it. The
// juggler keeps its objects alive while they are in its list and while it advances them.
//
// The helpers delayCall, repeatCall and tween hand out pooled objects that go back to their pool
// when they finish. Do not use such an object after it has finished: it may have been handed out
// again (never while you still hold its Ref, though, so a stale handle cannot reach a new use).
//
//     juggler.tween(panel, 0.5, {{"y", 120}, {"alpha", 1}, {"transition", Transitions::EASE_OUT_BACK},
//                                {"onComplete", [this] { onPanelShown(); }}});

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "lumen/animation/DelayedCall.h"
#include "lumen/animation/IAnimatable.h"
#include "lumen/animation/Transitions.h"
#include "lumen/animation/Tween.h"
#include "platform/core/Callback.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace lumen {

class Event;

// A value in the property list of Juggler::tween: a number, boolean, text, null or tween (as a
// platform::Value), an argument list, a callback, or an easing function. A lambda that maps a number
// to a number is taken as an easing function, any other callable as a callback.
class TweenValue {
    template <class T>
    static constexpr bool isCallable = [] {
        using D = std::remove_cvref_t<T>;
        if constexpr (std::is_same_v<D, platform::Callback> || std::is_function_v<std::remove_pointer_t<D>>)
            return true;
        else if constexpr (std::is_class_v<D>)
            return requires { &D::operator(); };
        else
            return false;
    }();

public:
    // Checked for callables first: a lambda without captures would otherwise pass for a boolean.
    template <class T, std::enable_if_t<!isCallable<T> && std::is_constructible_v<platform::Value, T&&>, int> = 0>
    TweenValue(T&& value) : mData(platform::Value(std::forward<T>(value))) {}
    TweenValue(std::vector<platform::Value> args) : mData(std::move(args)) {}
    template <class F, std::enable_if_t<isCallable<F>, int> = 0>
    TweenValue(F&& f) : mData(callable(std::forward<F>(f))) {}

    const platform::Value* value() const noexcept { return std::get_if<platform::Value>(&mData); }
    const std::vector<platform::Value>* args() const noexcept { return std::get_if<std::vector<platform::Value>>(&mData); }
    const platform::Callback* callback() const noexcept { return std::get_if<platform::Callback>(&mData); }
    const Transitions::Function* function() const noexcept { return std::get_if<Transitions::Function>(&mData); }
    // The value as a number: NaN for anything but a platform::Value.
    double toNumber() const noexcept;

private:
    using Data = std::variant<platform::Value, std::vector<platform::Value>, platform::Callback, Transitions::Function>;

    template <class F>
    static Data callable(F&& f) {
        using D = std::remove_cvref_t<F>;
        if constexpr (std::is_same_v<D, platform::Callback> || std::is_same_v<D, Transitions::Function>) {
            return Data(std::forward<F>(f));
        } else if constexpr (std::is_invocable_v<D&, double>) {
            if constexpr (std::is_convertible_v<std::invoke_result_t<D&, double>, double>)
                return Data(Transitions::Function(std::forward<F>(f)));
            else
                return Data(platform::Callback(std::forward<F>(f)));
        } else {
            return Data(platform::Callback(std::forward<F>(f)));
        }
    }

    Data mData;
};

// One entry of Juggler::tween's property list: a tween setting ("delay", "repeatCount",
// "repeatDelay", "reverse", "roundToInt", "transition", "transitionFunc", "onStart", "onUpdate",
// "onRepeat", "onComplete", the four "...Args", "nextTween") or a property of the target to animate
// (a name with an optional hint, and its end value).
struct TweenSetting {
    std::string name;
    TweenValue value;
};

class Juggler : public platform::Object, public IAnimatable {
public:
    struct Slot {
        IAnimatable* object = nullptr;
        // Holds the object when it is a shared Object (not one living inside another or on the stack).
        platform::Ref<platform::Object> keep;
    };

    Juggler();
    ~Juggler() override;
    Juggler(const Juggler&) = delete;
    Juggler& operator=(const Juggler&) = delete;

    // Appends the object unless it is null or already in the list. Tweens and delayed calls leave
    // the list again when they finish.
    virtual void add(IAnimatable* object);
    virtual bool contains(const IAnimatable* object) const;
    virtual void remove(IAnimatable* object);
    // Removes every tween of that target (and nothing else).
    virtual void removeTweens(const platform::Object* target);
    virtual bool containsTweens(const platform::Object* target) const;
    // Removes everything.
    virtual void purge();

    template <class T, std::enable_if_t<std::is_convertible_v<T*, IAnimatable*>, int> = 0>
    void add(const platform::Ref<T>& object) {
        add(static_cast<IAnimatable*>(object.get()));
    }
    template <class T, std::enable_if_t<std::is_convertible_v<T*, IAnimatable*>, int> = 0>
    bool contains(const platform::Ref<T>& object) const {
        return contains(static_cast<const IAnimatable*>(object.get()));
    }
    template <class T, std::enable_if_t<std::is_convertible_v<T*, IAnimatable*>, int> = 0>
    void remove(const platform::Ref<T>& object) {
        remove(static_cast<IAnimatable*>(object.get()));
    }
    template <class T>
    void removeTweens(const platform::Ref<T>& target) {
        removeTweens(static_cast<const platform::Object*>(target.get()));
    }
    template <class T>
    bool containsTweens(const platform::Ref<T>& target) const {
        return containsTweens(static_cast<const platform::Object*>(target.get()));
    }

    // Calls `call` with `args` after `delay` seconds; null when there is no call.
    template <class... A>
    platform::Ref<DelayedCall> delayCall(platform::Callback call, double delay, A&&... args) {
        return addPooledDelayedCall(std::move(call), delay, 1, {platform::Value(std::forward<A>(args))...});
    }
    // Calls `call` with `args` every `interval` seconds, `repeatCount` times (0: endlessly).
    template <class... A>
    platform::Ref<DelayedCall> repeatCall(platform::Callback call, double interval, int32_t repeatCount = 0,
                                          A&&... args) {
        return addPooledDelayedCall(std::move(call), interval, repeatCount,
                                    {platform::Value(std::forward<A>(args))...});
    }

    // A pooled tween of `target` over `time` seconds, set up from `properties` in their order and
    // added. Throws ArgumentError "target must not be null" or "Invalid property: " + name.
    platform::Ref<Tween> tween(platform::Ref<platform::Object> target, double time,
                               std::initializer_list<TweenSetting> properties);
    virtual platform::Ref<Tween> tween(platform::Ref<platform::Object> target, double time,
                                       std::span<const TweenSetting> properties);

    void advanceTime(double time) override;
    double elapsedTime() const noexcept { return mElapsedTime; }

protected:
    // The list itself: may hold null slots until the next pass.
    const std::vector<Slot>& objects() const noexcept { return mObjects; }

private:
    platform::Ref<DelayedCall> addPooledDelayedCall(platform::Callback call, double delay, int32_t repeatCount,
                                                    std::vector<platform::Value> args);
    void onRemove(Event* event);
    static void onPooledTweenComplete(Event* event);
    static void onPooledDelayedCallComplete(Event* event);
    // The pools are shared by all jugglers, so their listeners are too.
    static const platform::Callback& pooledTweenListener();
    static const platform::Callback& pooledDelayedCallListener();
    // Drops the listener onRemove from the object when it dispatches events.
    void forget(IAnimatable* object);

    std::vector<Slot> mObjects;
    double mElapsedTime = 0;
    platform::Callback mOnRemove;
};

}  // namespace lumen
