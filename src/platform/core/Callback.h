#pragma once
// Stored callbacks and event listeners.
//
// A Callback is a shared handle to a callable that is called "with as many arguments as it
// declares": a lambda taking (), (Event*) or (Event*, const Value& data) gets just that, and missing
// arguments are null while extra ones are dropped. Each declared parameter is converted from a Value
// (objects by dynamic_cast, numbers and texts by the original's coercions).
//
// Identity decides "not added twice" and removal: a handle made from a lambda equals its copies
// only; a bound member, Callback(obj, &Class::method), equals every other binding of the same
// object and method. Callback::withSelf gives a lambda its own handle as a last argument, so that
// it can remove itself without storing the handle anywhere.

#include <cstddef>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/core/Error.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace platform {

namespace detail {

template <class F>
struct FnTraits : FnTraits<decltype(&std::remove_cvref_t<F>::operator())> {};
template <class R, class... A>
struct FnTraits<R (*)(A...)> {
    using Args = std::tuple<A...>;
    using Class = void;
};
template <class R, class... A>
struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)> {};
template <class R, class... A>
struct FnTraits<R(A...)> : FnTraits<R (*)(A...)> {};
#define PLATFORM_MEMBER_TRAITS(QUAL)                    \
    template <class R, class C, class... A>             \
    struct FnTraits<R (C::*)(A...) QUAL> {              \
        using Args = std::tuple<A...>;                  \
        using Class = C;                                \
    };
PLATFORM_MEMBER_TRAITS()
PLATFORM_MEMBER_TRAITS(const)
PLATFORM_MEMBER_TRAITS(noexcept)
PLATFORM_MEMBER_TRAITS(const noexcept)
PLATFORM_MEMBER_TRAITS(&)
PLATFORM_MEMBER_TRAITS(const&)
#undef PLATFORM_MEMBER_TRAITS

// Converts one Value to a declared parameter of type P.
template <class P>
struct ParamConv {
    using D = std::remove_cvref_t<P>;
    static decltype(auto) from(const Value& v) {
        if constexpr (std::is_same_v<D, Value>) {
            static_assert(!std::is_lvalue_reference_v<P> || std::is_const_v<std::remove_reference_t<P>>,
                          "a Value parameter must be taken by value or const reference");
            return (v);
        } else if constexpr (std::is_class_v<D> && std::is_base_of_v<Object, D>) {
            static_assert(std::is_lvalue_reference_v<P>, "take objects by pointer, reference or Ref");
            return static_cast<P>(deref(ValueCast<D*>::from(v), "callback argument"));
        } else if constexpr (std::is_arithmetic_v<D> && !std::is_same_v<D, bool> && !std::is_same_v<D, int32_t> &&
                             !std::is_same_v<D, uint32_t> && !std::is_same_v<D, double>) {
            return static_cast<D>(v.toNumber());
        } else {
            return ValueCast<D>::from(v);
        }
    }
};

}  // namespace detail

class Callback {
public:
    struct Impl : Object {
        explicit Impl(int n) : arity(n) {}
        const int arity;
        // args has exactly `arity` entries.
        virtual void call(const Value* const* args) const = 0;
        virtual bool sameAs(const Impl& o) const noexcept { return this == &o; }
    };

    Callback() noexcept = default;
    Callback(std::nullptr_t) noexcept {}

    // From a lambda, a function object or a function pointer.
    template <class F, std::enable_if_t<!std::is_same_v<std::remove_cvref_t<F>, Callback> &&
                                            !std::is_member_function_pointer_v<std::remove_cvref_t<F>> &&
                                            !std::is_same_v<std::remove_cvref_t<F>, std::nullptr_t>,
                                        int> = 0>
    Callback(F&& f) : mImpl(makeRef<FnImpl<std::decay_t<F>>>(std::forward<F>(f))) {}

    // A method bound to an object; equal to every other binding of the same object and method.
    template <class C, class M, std::enable_if_t<std::is_member_function_pointer_v<M>, int> = 0>
    Callback(C* object, M method) {
        using Cls = typename detail::FnTraits<M>::Class;
        static_assert(std::is_convertible_v<C*, Cls*>, "the object must have that method");
        mImpl = makeRef<MemberImpl<M>>(static_cast<Cls*>(object), method);
    }

    // A lambda whose last parameter is `const Callback&`: it receives its own handle.
    template <class F>
    static Callback withSelf(F&& f) {
        Callback c;
        c.mImpl = makeRef<SelfImpl<std::decay_t<F>>>(std::forward<F>(f));
        return c;
    }

    explicit operator bool() const noexcept { return static_cast<bool>(mImpl); }
    // Number of parameters the callable declares.
    int arity() const noexcept { return mImpl ? mImpl->arity : 0; }

    // Calls with pointers to the arguments: the first `arity` are passed, missing ones are null.
    void invoke(const Value* const* args, size_t n) const;
    void invoke(std::span<const Value> args) const;
    template <class... A>
    void operator()(A&&... args) const {
        if constexpr (sizeof...(A) == 0) {
            invoke(nullptr, 0);
        } else {
            const Value values[] = {Value(std::forward<A>(args))...};
            const Value* ptrs[sizeof...(A)];
            for (size_t i = 0; i < sizeof...(A); ++i) ptrs[i] = &values[i];
            invoke(ptrs, sizeof...(A));
        }
    }

    bool operator==(const Callback& o) const noexcept {
        if (mImpl.get() == o.mImpl.get()) return true;
        return mImpl && o.mImpl && mImpl->sameAs(*o.mImpl);
    }
    bool operator==(std::nullptr_t) const noexcept { return !mImpl; }

    const Impl* impl() const noexcept { return mImpl.get(); }

private:
    template <class Tuple, class G, size_t... I>
    static void apply(G&& g, const Value* const* args, std::index_sequence<I...>) {
        g(detail::ParamConv<std::tuple_element_t<I, Tuple>>::from(*args[I])...);
    }

    template <class F>
    struct FnImpl : Impl {
        using Args = typename detail::FnTraits<F>::Args;
        explicit FnImpl(F f) : Impl(static_cast<int>(std::tuple_size_v<Args>)), fn(std::move(f)) {}
        void call(const Value* const* args) const override {
            apply<Args>(fn, args, std::make_index_sequence<std::tuple_size_v<Args>>());
        }
        mutable F fn;
    };

    template <class M>
    struct MemberImpl : Impl {
        using Args = typename detail::FnTraits<M>::Args;
        using Cls = typename detail::FnTraits<M>::Class;
        MemberImpl(Cls* o, M m) : Impl(static_cast<int>(std::tuple_size_v<Args>)), object(o), method(m) {}
        void call(const Value* const* args) const override {
            apply<Args>([this](auto&&... a) { (object->*method)(std::forward<decltype(a)>(a)...); }, args,
                        std::make_index_sequence<std::tuple_size_v<Args>>());
        }
        bool sameAs(const Impl& o) const noexcept override {
            auto* other = dynamic_cast<const MemberImpl*>(&o);
            return other && other->object == object && other->method == method;
        }
        Cls* object;
        M method;
    };

    template <class F>
    struct SelfImpl : Impl {
        using All = typename detail::FnTraits<F>::Args;
        static constexpr size_t N = std::tuple_size_v<All> - 1;
        static_assert(std::tuple_size_v<All> >= 1 &&
                          std::is_same_v<std::remove_cvref_t<std::tuple_element_t<N, All>>, Callback>,
                      "withSelf wants a callable whose last parameter is const Callback&");
        explicit SelfImpl(F f) : Impl(static_cast<int>(N)), fn(std::move(f)) {}
        void call(const Value* const* args) const override {
            Callback self;
            self.mImpl = Ref<Impl>(const_cast<SelfImpl*>(this));
            callWith(args, self, std::make_index_sequence<N>());
        }
        template <size_t... I>
        void callWith(const Value* const* args, const Callback& self, std::index_sequence<I...>) const {
            fn(detail::ParamConv<std::tuple_element_t<I, All>>::from(*args[I])..., self);
        }
        mutable F fn;
    };

    Ref<Impl> mImpl;
};

using Listener = Callback;

// Calls a stored callback with an argument list: nothing when the callback is null; missing
// arguments are null, extra ones dropped; any result is discarded.
template <class... A>
void execute(const Callback& callback, A&&... args) {
    if (callback) callback(std::forward<A>(args)...);
}
inline void execute(const Callback& callback, std::span<const Value> args) {
    if (callback) callback.invoke(args);
}

}  // namespace platform
