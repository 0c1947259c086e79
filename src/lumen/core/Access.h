#pragma once
// The one door to lumen_internal members: classes declare such members private or protected and
// befriend lumen_internal::Access (lumen/core/Internal.h); framework code calls them through the
// forwarders below. The forwarders are templates, so this header needs no class definitions and a
// class opts in just by befriending Access. Only framework sources include this header.

#include <cstddef>
#include <utility>

#include "lumen/core/Internal.h"

namespace lumen::lumen_internal {

struct Access {
    // Pools (events, tweens, delayed calls).
    template <class T, class... A>
    static decltype(auto) fromPool(A&&... args) {
        return T::fromPool(std::forward<A>(args)...);
    }
    template <class T, class P>
    static void toPool(P&& object) {
        T::toPool(std::forward<P>(object));
    }
    template <class T, class... A>
    static decltype(auto) reset(T& object, A&&... args) {
        return object.reset(std::forward<A>(args)...);
    }

    // Events: what the event package uses for its own dispatch (touch events).
    template <class E, class D>
    static void setTarget(E& event, D* target) {
        event.setTarget(target);
    }
    template <class E, class D>
    static void setCurrentTarget(E& event, D* target) {
        event.setCurrentTarget(target);
    }
    template <class E, class V>
    static void setData(E& event, V&& data) {
        event.setData(std::forward<V>(data));
    }
    template <class E>
    static bool stopsPropagation(const E& event) {
        return event.stopsPropagation();
    }
    template <class E>
    static bool stopsImmediatePropagation(const E& event) {
        return event.stopsImmediatePropagation();
    }
    template <class D, class E>
    static bool invokeEvent(D& dispatcher, E* event) {
        return dispatcher.invokeEvent(event);
    }
    template <class D, class E>
    static void bubbleEvent(D& dispatcher, E* event) {
        dispatcher.bubbleEvent(event);
    }

    // Touches: an event's dispatch along a chain, and a touch's own chain.
    template <class E, class C>
    static void dispatch(E& event, const C& chain) {
        event.dispatch(chain);
    }
    template <class T, class E>
    static void dispatchTouchEvent(T& touch, E& event) {
        touch.dispatchEvent(event);
    }
    template <class T>
    static auto bubbleChain(const T& touch) {
        return touch.bubbleChain();
    }

    // Display objects: the flag of objects inside a 3D sprite.
    template <class D>
    static void setIs3D(D& object, bool value) {
        object.setIs3D(value);
    }

    // Filters: the output as a batch for flattening, and the cache a filter keeps for itself.
    template <class F, class D>
    static auto compileFilter(F& filter, D* object) {
        return filter.compile(object);
    }
    template <class F>
    static auto cachedBatch(const F& filter) {
        return filter.cachedBatch();
    }

    // Rendering: the size of a render support's batch pool, and the program name of a batch state.
    template <class S>
    static size_t numQuadBatches(const S& support) {
        return support.mQuadBatches.size();
    }
    template <class B, class... A>
    static decltype(auto) getImageProgramName(A&&... args) {
        return B::getImageProgramName(std::forward<A>(args)...);
    }
};

}  // namespace lumen::lumen_internal
