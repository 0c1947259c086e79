#pragma once
// Numeric properties of objects by name: what tweens animate.
//
// A class makes a property tweenable by registering a getter and a setter under its name:
//
//     NumericProperties::add<DisplayObject>("x", &DisplayObject::x, &DisplayObject::setX);
//
// The getter may be a const member function, a data member or a callable taking `const T&`; the
// setter a member function or a callable taking `(T&, value)`. Getters may return and setters take
// any arithmetic type; a double is converted to the setter's type by the original runtime's rules
// (int and uint wrap, NaN gives 0). A name registered for a class applies to its subclasses too;
// when several registrations fit an object, the latest wins, so a subclass that registers after its
// base (for example from a function-local static in its constructor) overrides the base's entry.
//
// Open objects (platform::ValueObject) need no registration: any key is a property of theirs, read
// as 0 when absent or not a number and created when written.
//
// A tween resolves each property once, when it is animated, and then calls the accessor directly:
// no name is looked up while the animation runs (an open object finds its key on every access).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/core/Callback.h"
#include "platform/core/Numbers.h"
#include "platform/core/Object.h"

namespace lumen {

// Reads and writes one numeric property of the targets it was resolved for.
class NumericProperty {
public:
    virtual ~NumericProperty() = default;
    // `name` is the property's name; registered accessors know their property and ignore it.
    virtual double get(platform::Object& target, const std::string& name) const = 0;
    virtual void set(platform::Object& target, const std::string& name, double value) const = 0;
};

class NumericProperties {
public:
    NumericProperties() = delete;

    template <class T, class Getter, class Setter>
    static void add(std::string_view name, Getter getter, Setter setter) {
        static_assert(std::is_base_of_v<platform::Object, T>, "only Objects can be tween targets");
        addEntry(name, &isInstance<T>,
                 std::make_unique<Accessor<T, Getter, Setter>>(std::move(getter), std::move(setter)));
    }

    // The accessor for target.name, or null when the target has no such property. For an open
    // object every name resolves.
    static const NumericProperty* find(const platform::Object& target, std::string_view name);
    // Whether target.name exists now: a registered property, or a key an open object holds.
    static bool has(const platform::Object& target, std::string_view name);

private:
    template <class T>
    static bool isInstance(const platform::Object& o) {
        return dynamic_cast<const T*>(&o) != nullptr;
    }
    static void addEntry(std::string_view name, bool (*isInstance)(const platform::Object&), std::unique_ptr<NumericProperty> accessor);

    template <class T>
    static T& cast(platform::Object& o) {
        if constexpr (requires(platform::Object* p) { static_cast<T*>(p); })
            return static_cast<T&>(o);
        else
            return dynamic_cast<T&>(o);
    }

    // The value type a setter takes: its last parameter.
    template <class Setter>
    using SetterParam = std::remove_cvref_t<
        std::tuple_element_t<std::tuple_size_v<typename platform::detail::FnTraits<Setter>::Args> - 1,
                             typename platform::detail::FnTraits<Setter>::Args>>;

    template <class P>
    static P fromNumber(double v) {
        if constexpr (std::is_same_v<P, bool>)
            return v != 0 && v == v;
        else if constexpr (std::is_floating_point_v<P>)
            return static_cast<P>(v);
        else if constexpr (std::is_unsigned_v<P>)
            return static_cast<P>(platform::toUint32(v));
        else
            return static_cast<P>(platform::toInt32(v));
    }

    template <class T, class Getter, class Setter>
    struct Accessor final : NumericProperty {
        Accessor(Getter g, Setter s) : getter(std::move(g)), setter(std::move(s)) {}
        double get(platform::Object& target, const std::string&) const override {
            return static_cast<double>(std::invoke(getter, std::as_const(cast<T>(target))));
        }
        void set(platform::Object& target, const std::string&, double value) const override {
            std::invoke(setter, cast<T>(target), fromNumber<SetterParam<Setter>>(value));
        }
        Getter getter;
        Setter setter;
    };
};

}  // namespace lumen
