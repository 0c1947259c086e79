#include "platform/runtime/Completions.h"

#include "platform/core/Error.h"
#include "platform/runtime/NativeGuard.h"
#include "platform/core/ScopeExit.h"
#include "platform/runtime/Workers.h"

namespace platform {

CompletionQueue& CompletionQueue::instance() {
    static CompletionQueue queue;
    return queue;
}

void CompletionQueue::post(Lifeline::Watch owner, std::function<void()> completion) {
    std::lock_guard<std::mutex> lock(mMutex);
    mPending.push_back({std::move(owner), std::move(completion), {}});
}

void CompletionQueue::postWork(Lifeline::Watch owner, Work work) {
    auto result = Workers::instance().run(std::move(work));
    std::lock_guard<std::mutex> lock(mMutex);
    mPending.push_back({std::move(owner), nullptr, std::move(result)});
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
    std::vector<Item> unfinished;
    for (Item& item : mRunning) {
        if (item.work.valid() && !mWaitsForWork &&
            item.work.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            unfinished.push_back(std::move(item));
            continue;
        }
        // Owners end on the main thread only, so the owner cannot go between this test and the call.
        if (item.owner.expired()) continue;
        std::function<void()> completion = std::move(item.completion);
        std::future<std::function<void()>> work = std::move(item.work);
        if (work.valid()) {
            completion = [&work] {
                const std::function<void()> deliver = work.get();
                if (deliver) deliver();
            };
        }
        runNativeEvent(completion);
        ++ran;
    }
    if (!unfinished.empty()) {
        // Ahead of what was posted meanwhile, as they were posted before it.
        std::lock_guard<std::mutex> lock(mMutex);
        mPending.insert(mPending.begin(), std::make_move_iterator(unfinished.begin()),
                        std::make_move_iterator(unfinished.end()));
    }
    return ran;
}

bool CompletionQueue::empty() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mPending.empty();
}

void CompletionQueue::clear() {
    std::vector<Item> dropped;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        dropped.swap(mPending);
    }
    // The work is waited for here, outside the lock: nothing of it goes on after the queue is
    // cleared.
    for (Item& item : dropped)
        if (item.work.valid()) item.work.wait();
}

CompletionQueue::~CompletionQueue() { clear(); }

}  // namespace platform
