#pragma once
// Completions of asynchronous work (loads, decodes, context creation, service replies) reach the
// main thread through one queue and run there between frames.
//
// Each completion is bound to its owner's Lifeline: when the owner is gone by the time the
// completion would run, the completion is dropped. So a completion may capture a raw pointer to
// its owner. Posting is safe from any thread; running happens on the main thread only.
//
// Slow work (decoding an image) can run on a thread of its own and hand back the completion that
// delivers its result: postWork. Where results must arrive at the same point of every run (tests,
// the headless host) the queue waits for such work when its turn comes; a window host lets frames
// go on meanwhile and takes the result in the first run after the work is done.
//
//   queue.postWork(owner.watch(), [path] {
//       Ref<BitmapData> image = decode(path);               // another thread
//       return std::function<void()>([image] { use(image); });  // back on the main thread
//   });

#include <functional>
#include <future>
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
    ~CompletionQueue();

    // Any thread.
    void post(Lifeline::Watch owner, std::function<void()> completion);
    void post(const Lifeline& owner, std::function<void()> completion) { post(owner.watch(), std::move(completion)); }
    // Main thread: starts work on a worker thread at once (Workers); the completion it returns is
    // posted as if at this call (its place in the order is kept). What work throws is thrown
    // where the completion would run, and logged there.
    using Work = std::function<std::function<void()>()>;
    void postWork(Lifeline::Watch owner, Work work);

    // Whether runPending waits for unfinished work (true, the default) or leaves it, and only it,
    // pending for a later run.
    void setWaitsForWork(bool wait) noexcept { mWaitsForWork = wait; }
    bool waitsForWork() const noexcept { return mWaitsForWork; }

    // Main thread: runs what was posted before this call, in posting order, each one as a native
    // event of its own (what it throws is logged). Completions of owners that are gone are
    // dropped; those posted meanwhile wait for the next call. Returns how many ran.
    size_t runPending();
    bool empty() const;
    // Forgets everything pending (after waiting for work still under way).
    void clear();

private:
    struct Item {
        Lifeline::Watch owner;
        std::function<void()> completion;
        std::future<std::function<void()>> work;  // valid: the completion is the work's result
    };
    mutable std::mutex mMutex;
    std::vector<Item> mPending;
    std::vector<Item> mRunning;
    bool mInRun = false;
    bool mWaitsForWork = true;
};

inline void postCompletion(const Lifeline& owner, std::function<void()> completion) {
    CompletionQueue::instance().post(owner, std::move(completion));
}

}  // namespace platform
