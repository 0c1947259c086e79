/*
 * Runs a stored callback with at least as many argument pointers as its callable declares, filling
 * gaps with nulls. The span overload builds the pointers and hands them to the pointer overload.
 */
#include "platform/core/Callback.h"

#include <vector>

namespace platform {

namespace {
const Value kNull(nullptr);
}

void Callback::invoke(const Value* const* args, size_t n) const {
    if (!mImpl) return;
    const size_t arity = static_cast<size_t>(mImpl->arity);
    if (n >= arity) {
        mImpl->call(args);
        return;
    }
    // Pad with nulls; small argument lists stay on the stack.
    const Value* local[8];
    std::vector<const Value*> heap;
    const Value** padded = local;
    if (arity > 8) {
        heap.resize(arity);
        padded = heap.data();
    }
    for (size_t i = 0; i < arity; ++i) padded[i] = i < n ? args[i] : &kNull;
    mImpl->call(padded);
}

void Callback::invoke(std::span<const Value> args) const {
    if (!mImpl) return;
    const Value* local[8];
    std::vector<const Value*> heap;
    const Value** ptrs = local;
    // Clipping to the arity first means no pointers are built for dropped arguments; a short list
    // is padded by the other overload.
    size_t n = std::min(args.size(), static_cast<size_t>(mImpl->arity));
    if (n > 8) {
        heap.resize(n);
        ptrs = heap.data();
    }
    for (size_t i = 0; i < n; ++i) ptrs[i] = &args[i];
    invoke(ptrs, n);
}

}  // namespace platform
