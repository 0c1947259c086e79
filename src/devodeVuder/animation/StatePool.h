#pragma once
// The idle objects of one pooled class (animation states and timeline states), kept for the whole
// process. Each pooled object knows whether it is in its pool, so that giving one back twice costs
// no search; clear() runs the object's clearState() on everything idle and drops it.

#include <vector>

#include "platform/core/Object.h"

namespace devodeVuder::detail {

template <class T>
struct StatePool {
    // Never destroyed: armatures still held by other statics (the shared world clock) give their
    // states back while the program ends.
    static std::vector<platform::Ref<T>>& items() {
        static auto* pool = new std::vector<platform::Ref<T>>();
        return *pool;
    }
    static platform::Ref<T> borrow() {
        std::vector<platform::Ref<T>>& pool = items();
        if (pool.empty()) return platform::makeRef<T>();
        platform::Ref<T> state = std::move(pool.back());
        pool.pop_back();
        state->_inPool = false;
        return state;
    }
    static void put(T* state) {
        if (state->_inPool) return;
        state->_inPool = true;
        items().emplace_back(state);
    }
    static void clear() {
        std::vector<platform::Ref<T>> pool;
        pool.swap(items());
        for (size_t i = pool.size(); i-- > 0;) pool[i]->clearState();
    }
};

}  // namespace devodeVuder::detail
