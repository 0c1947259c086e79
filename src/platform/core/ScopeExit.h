#pragma once
// Runs a function when the scope ends, also when it ends by an exception: pools and scratch lists
// are given back even when a listener throws.

#include <utility>

namespace platform {

template <class F>
class ScopeExit {
public:
    explicit ScopeExit(F f) noexcept(noexcept(F(std::move(f)))) : mFn(std::move(f)) {}
    ~ScopeExit() {
        if (mActive) mFn();
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

    void release() noexcept { mActive = false; }

private:
    F mFn;
    bool mActive = true;
};

}  // namespace platform
