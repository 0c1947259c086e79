#pragma once
// Animation package only: the shared part of the tween and delayed-call pools.

#include <cstddef>
#include <vector>

#include "platform/core/Object.h"

namespace lumen::animation_detail {

// Takes the newest spare that only the pool holds. A spare that someone still holds (a caller who
// kept the handle of a finished tween, or a pass that is still inside it) stays where it is: handing
// it out again would let the old holder touch the new use.
template <class T>
platform::Ref<T> takeSpare(std::vector<platform::Ref<T>>& pool) {
    for (size_t i = pool.size(); i-- > 0;) {
        if (pool[i]->refCount() == 1) {
            platform::Ref<T> spare = std::move(pool[i]);
            pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(i));
            return spare;
        }
    }
    return nullptr;
}

}  // namespace lumen::animation_detail
