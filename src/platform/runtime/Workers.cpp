#include "platform/runtime/Workers.h"

#include <pthread.h>

#include <new>

namespace platform {

Workers& Workers::instance() {
    static Workers workers;
    static const int forkHandled = pthread_atfork(nullptr, nullptr, [] { workers.restartAfterFork(); });
    (void)forkHandled;
    return workers;
}

void Workers::restartAfterFork() {
    // A forked child has only the thread that forked: the pool's threads are not there. Their
    // handles are let go of unjoined (there is nothing to join, and destroying a joinable handle
    // ends the program), the lock and the wake-up are made anew (a worker may have held the lock
    // as the process forked), and the tasks still waiting get threads of the child's own. A task
    // that was running as the process forked does not run on in the child.
    new (&mMutex) std::mutex;
    new (&mWake) std::condition_variable;
    static_cast<void>(new std::vector<std::thread>(std::move(mThreads)));
    mThreads.clear();
    mIdle = 0;
    for (size_t i = 0; i < mJobs.size(); ++i) spawn();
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
