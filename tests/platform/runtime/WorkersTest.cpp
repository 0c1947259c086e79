#include "platform/runtime/Workers.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <vector>

namespace platform {
namespace {

// A task never waits behind another: tasks that wait for one another all finish, however many
// threads were idle when they were handed over.
TEST(Workers, TasksThatWaitForOneAnotherAllFinish) {
    Workers& workers = Workers::instance();
    workers.prestart(2);
    constexpr int COUNT = 24;
    std::promise<void> go;
    std::shared_future<void> started = go.get_future().share();
    std::atomic<int> ran{0};
    std::vector<std::future<int>> results;
    for (int i = 0; i < COUNT; ++i)
        results.push_back(workers.run([i, started, &ran] {
            started.wait();
            ++ran;
            return i * i;
        }));
    // The last task releases the others only once it runs itself.
    std::future<void> releaser = workers.run([&go] { go.set_value(); });
    ASSERT_EQ(releaser.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    for (int i = 0; i < COUNT; ++i) {
        ASSERT_EQ(results[size_t(i)].wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(results[size_t(i)].get(), i * i);
    }
    EXPECT_EQ(ran.load(), COUNT);
}

TEST(Workers, WhatATaskThrowsComesOutOfItsFuture) {
    std::future<int> failed = Workers::instance().run([]() -> int { throw std::runtime_error("damaged file"); });
    try {
        failed.get();
        FAIL() << "the task's exception was lost";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "damaged file");
    }
    // The thread that ran it takes the next task.
    EXPECT_EQ(Workers::instance().run([] { return 7; }).get(), 7);
}

// A forked child has only the thread that forked: the pool must make threads of its own there, or
// the child's first task would wait for ever on a thread that is not there.
TEST(Workers, AForkedChildRunsItsTasksOnThreadsOfItsOwn) {
#if defined(__SANITIZE_ADDRESS__)
    // The C library's allocator is ready for a fork while other threads allocate; the sanitizer's
    // runtime is not: a lock of its own that a worker holds as the process forks (the worker
    // letting go of its finished task) stays held in the child, whose first allocation then waits
    // for good.
    GTEST_SKIP() << "the address sanitizer's runtime can hang a child forked while a worker allocates";
#endif
    Workers& workers = Workers::instance();
    workers.prestart(2);
    ASSERT_EQ(workers.run([] { return 1; }).get(), 1);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::future<int> task = workers.run([] { return 7; });
        const bool ran = task.wait_for(std::chrono::seconds(20)) == std::future_status::ready && task.get() == 7;
        ::_exit(ran ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's task never ran";
    EXPECT_EQ(workers.run([] { return 2; }).get(), 2) << "the parent's pool goes on";
}

}  // namespace
}  // namespace platform
