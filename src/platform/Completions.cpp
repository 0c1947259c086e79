#include "platform/Completions.h"

#include "platform/Error.h"
#include "platform/NativeGuard.h"
#include "platform/ScopeExit.h"

namespace platform {

CompletionQueue& CompletionQueue::instance() {
    static CompletionQueue queue;
    return queue;
}

void CompletionQueue::post(Lifeline::Watch owner, std::function<void()> completion) {
    std::lock_guard<std::mutex> lock(mMutex);
    mPending.push_back({std::move(owner), std::move(completion)});
}

size_t CompletionQueue::runPending() {
    if (mInRun) throw IllegalOperationError("Completions are already running");
    mInRun = true;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mRunning.swap(mPending);
    }
    // mRunning keeps its storage from one run to the next.
    ScopeExit done([&] {
        mRunning.clear();
        mInRun = false;
    });
    size_t ran = 0;
    for (Item& item : mRunning) {
        // Owners end on the main thread only, so the owner cannot go between this test and the call.
        if (item.owner.expired()) continue;
        std::function<void()> completion = std::move(item.completion);
        runNativeEvent(completion);
        ++ran;
    }
    return ran;
}

bool CompletionQueue::empty() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mPending.empty();
}

void CompletionQueue::clear() {
    std::lock_guard<std::mutex> lock(mMutex);
    mPending.clear();
}

}  // namespace platform
