#pragma once
// Threads for work the main thread hands over (decoding, unpacking), kept between tasks.
//
// Making a thread maps its stack, and a mapping waits for the process's memory map: behind any
// thread that is filling fresh memory at that moment, as the decoders do by the megabyte. Made
// anew for every task, threads made the frame that starts the loads wait tens of milliseconds.
// So a task runs on a thread that is idle, and a thread is made only when none is; a window
// host makes a few before its first frame. A forked child starts with no threads and makes its
// own as its tasks come.
//
//   std::future<Image> image = Workers::instance().run([path] { return decode(path); });

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace platform {

class Workers {
public:
    static Workers& instance();
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // Any thread. Starts the task at once, on an idle thread or a new one (never behind another
    // task, so tasks may wait for one another); what it throws comes out of the future.
    template <class Task>
    auto run(Task task) -> std::future<std::invoke_result_t<Task&>> {
        using Result = std::invoke_result_t<Task&>;
        auto packaged = std::make_shared<std::packaged_task<Result()>>(std::move(task));
        std::future<Result> result = packaged->get_future();
        submit([packaged] { (*packaged)(); });
        return result;
    }

    // Makes threads until there are at least count.
    void prestart(size_t count);

private:
    Workers() = default;
    void submit(std::function<void()> job);
    void spawn();  // mMutex held
    void restartAfterFork();
    void serve();

    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<std::function<void()>> mJobs;
    std::vector<std::thread> mThreads;
    size_t mIdle = 0;
    bool mStopping = false;
};

}  // namespace platform
