#include "platform/runtime/Workers.h"

namespace platform {

Workers& Workers::instance() {
    static Workers workers;
    return workers;
}

Workers::~Workers() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
    }
    mWake.notify_all();
    // Tasks still queued run before their threads end: their futures are waited for elsewhere.
    for (std::thread& t : mThreads) t.join();
}

void Workers::prestart(size_t count) {
    std::lock_guard<std::mutex> lock(mMutex);
    while (mThreads.size() < count) spawn();
}

void Workers::submit(std::function<void()> job) {
    std::unique_lock<std::mutex> lock(mMutex);
    mJobs.push_back(std::move(job));
    if (mJobs.size() > mIdle) {
        spawn();
        return;
    }
    lock.unlock();
    mWake.notify_one();
}

void Workers::spawn() {
    // Counted idle at once, so that tasks handed over before it runs are not given a thread each.
    ++mIdle;
    mThreads.emplace_back([this] { serve(); });
}

void Workers::serve() {
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mWake.wait(lock, [this] { return mStopping || !mJobs.empty(); });
        if (mJobs.empty()) return;  // stopping
        std::function<void()> job = std::move(mJobs.front());
        mJobs.pop_front();
        --mIdle;
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
        ++mIdle;
    }
}

}  // namespace platform
