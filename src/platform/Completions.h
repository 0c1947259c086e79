#pragma once
// Completions of asynchronous work (loads, decodes, context creation, service replies) reach the
// main thread through one queue and run there between frames.
//
// Each completion is bound to its owner's Lifeline: when the owner is gone by the time the
// completion would run, the completion is dropped. So a completion may capture a raw pointer to
// its owner. Posting is safe from any thread; running happens on the main thread only.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// A member of every object that receives completions; its end drops them.
class Lifeline {
public:
    using Watch = std::weak_ptr<const void>;

    Lifeline() : mToken(std::make_shared<char>()) {}
    // A copy is a new owner with a life of its own.
    Lifeline(const Lifeline&) : Lifeline() {}
    Lifeline& operator=(const Lifeline&) noexcept { return *this; }

    // Something another thread may hold to post for this owner.
    Watch watch() const noexcept { return mToken; }

private:
    std::shared_ptr<const void> mToken;
};

class CompletionQueue {
public:
    // The process's queue.
    static CompletionQueue& instance();

    // Any thread.
    void post(Lifeline::Watch owner, std::function<void()> completion);
    void post(const Lifeline& owner, std::function<void()> completion) { post(owner.watch(), std::move(completion)); }

    // Main thread: runs what was posted before this call, in posting order, each one as a native
    // event of its own (what it throws is logged). Completions of owners that are gone are
    // dropped; those posted meanwhile wait for the next call. Returns how many ran.
    size_t runPending();
    bool empty() const;
    // Forgets everything pending.
    void clear();

private:
    struct Item {
        Lifeline::Watch owner;
        std::function<void()> completion;
    };
    mutable std::mutex mMutex;
    std::vector<Item> mPending;
    std::vector<Item> mRunning;
    bool mInRun = false;
};

inline void postCompletion(const Lifeline& owner, std::function<void()> completion) {
    CompletionQueue::instance().post(owner, std::move(completion));
}

}  // namespace platform
