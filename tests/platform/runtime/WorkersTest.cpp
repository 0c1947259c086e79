#include "platform/runtime/Workers.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace platform
