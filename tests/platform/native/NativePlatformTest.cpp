/*
 * Tests the platform services around the native objects: capabilities, input settings, the
 * application, the display tree, timers and completions. Several of them keep state for the whole
 * process, so tests use scopes that put values back, reset settings by hand, or clear a queue
 * before using it. Timers and completions follow one pattern: callbacks are queued, a run call
 * executes those that are ready, and work queued during a run waits for the next. A Lifeline ties
 * a queued callback to its owner, and one whose owner is gone is skipped.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/Capabilities.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Completions.h"
#include "platform/native/NativeApplication.h"
#include "platform/native/NativeDisplay.h"
#include "platform/runtime/Timers.h"
#include "platform/core/Trace.h"

using namespace platform;

TEST(Capabilities, DefaultsOverridesAndLanguage) {
    EXPECT_EQ(Capabilities::version(), "LNX 15,0,0,0");
    EXPECT_EQ(Capabilities::playerType(), "Desktop");
    EXPECT_FALSE(Capabilities::isDebugger());
    {
        Capabilities::Values v;
        v.version = "AND 14,0";
        v.isDebugger = true;
        v.language = "zh-TW";
        // Replaces the values until the block ends; the check after it proves that the defaults
        // are back.
        CapabilitiesScope scope(v);
        EXPECT_EQ(Capabilities::version(), "AND 14,0");
        EXPECT_TRUE(Capabilities::isDebugger());
        EXPECT_EQ(Capabilities::language(), "zh-TW");
    }
    EXPECT_EQ(Capabilities::version(), "LNX 15,0,0,0");

    struct Case {
        const char* locale;
        const char* language;
    };
    // The encoding and the modifier after the language and region are ignored. Hong Kong counts as
    // traditional Chinese, Chinese without a region as simplified, and C and POSIX give English.
    for (const Case& c : {Case{"zh_CN.UTF-8", "zh-CN"}, Case{"zh_TW", "zh-TW"}, Case{"zh_HK.UTF-8", "zh-TW"},
                          Case{"zh", "zh-CN"}, Case{"en_US.UTF-8", "en"}, Case{"de_DE@euro", "de"}, Case{"C", "en"},
                          Case{"POSIX", "en"}, Case{"", "en"}})
        EXPECT_EQ(Capabilities::languageFromLocale(c.locale), c.language) << c.locale;
}

TEST(InputDevices, ModesAndCursorsAreChecked) {
    EXPECT_THROW(Multitouch::setInputMode("gesture"), ArgumentError);
    Multitouch::setInputMode(Multitouch::TOUCH_POINT);
    EXPECT_EQ(Multitouch::inputMode(), "touchPoint");
    // The mode and the cursor are static settings, so they are put back for later tests.
    Multitouch::setInputMode(Multitouch::NONE);
    Mouse::setCursor("button");
    EXPECT_EQ(Mouse::cursor(), "button");
    EXPECT_THROW(Mouse::setCursor("pointer"), ArgumentError);
    Mouse::setCursor("auto");
    EXPECT_GT(System::totalMemory(), 1024.0 * 1024);
}

TEST(NativeApplication, DescriptorTextAndIdleMode) {
    auto app = makeRef<NativeApplication>();
    // Without a descriptor of its own the application answers from defaults.
    EXPECT_EQ(app->descriptorText("initialWindow/depthAndStencil"), "true");
    EXPECT_EQ(app->descriptorText("initialWindow/missing"), "");
    app->setApplicationDescriptor(
        "<a:application xmlns:a='urn:x'><a:initialWindow><a:depthAndStencil>TRUE</a:depthAndStencil>"
        "</a:initialWindow><initialWindow><depthAndStencil>no</depthAndStencil></initialWindow></a:application>");
    EXPECT_EQ(app->descriptorText("initialWindow/depthAndStencil"), "TRUE");  // the descriptor's own namespace
    // Elements left open make the text invalid. The lookup then gives neither the default nor the
    // value of the descriptor before.
    app->setApplicationDescriptor("<application><initialWindow>");
    EXPECT_EQ(app->descriptorText("initialWindow/depthAndStencil"), "");

    app->setSystemIdleMode("keepAwake");
    EXPECT_EQ(app->systemIdleMode(), "keepAwake");
    EXPECT_THROW(app->setSystemIdleMode("sleepy"), ArgumentError);

    std::vector<std::string> log;
    app->addEventListener("activate", Callback([&](NativeEvent* e) { log.push_back(e->type()); }));
    app->addEventListener("deactivate", Callback([&](NativeEvent* e) { log.push_back(e->type()); }));
    // The result tells whether the state changed. No change means no event, so the log has no
    // entry for this call.
    EXPECT_FALSE(app->setActive(true));  // already active
    EXPECT_TRUE(app->setActive(false));
    EXPECT_TRUE(app->setActive(true));
    EXPECT_EQ(log, (std::vector<std::string>{"deactivate", "activate"}));
}

TEST(NativeDisplay, ChildrenParentsAndStage) {
    auto stage = makeRef<NativeStage>(320, 480, 30, 0x12345678);
    EXPECT_EQ(stage->color(), 0x345678u);
    auto a = makeRef<NativeSprite>(), b = makeRef<NativeSprite>();
    stage->addChild(a);
    a->addChild(b);
    EXPECT_EQ(b->stage(), stage.get());
    // b is already inside a, so adding a to b would close a loop in the tree; adding b to itself
    // would do the same.
    EXPECT_THROW(b->addChild(a), ArgumentError);
    EXPECT_THROW(b->addChild(b), ArgumentError);
    // b is a grandchild of the stage, and removeChild takes direct children only.
    EXPECT_THROW(stage->removeChild(b.get()), ArgumentError);
    EXPECT_THROW(stage->getChildAt(1), RangeError);

    stage->addChild(b);  // taken from its former parent
    EXPECT_EQ(a->numChildren(), 0);
    EXPECT_EQ(stage->getChildAt(1), b.get());
    stage->removeChild(a.get());
    EXPECT_EQ(a->stage(), nullptr);
    EXPECT_EQ(a->parent(), nullptr);

    stage->setStageSize(100, 50);
    EXPECT_EQ(stage->fullScreenWidth(), 320);  // the screen does not follow the stage
    // A stage is never larger than the largest back buffer, nor empty.
    stage->setStageSize(5000, 0);
    EXPECT_EQ(stage->stageWidth(), 2048);
    EXPECT_EQ(stage->stageHeight(), 1);
    EXPECT_FALSE(stage->contentsScaleFactor().has_value());
    EXPECT_TRUE(stage->gpuStages().empty());
}

TEST(Timers, RunOnThePlatformClockInDueOrder) {
    VirtualClock clock(1000);
    ClockScope scope(clock);
    auto& timers = TimerQueue::instance();
    // The queue is shared by the whole process, so timers left by other tests must go first.
    timers.clear();
    std::vector<std::string> log;
    auto lifeline = std::make_unique<Lifeline>();
    setTimeout(Callback([&] { log.push_back("b50"); }), 50);
    const uint32_t cancelled = setTimeout(Callback([&] { log.push_back("cancelled"); }), 10);
    setTimeout(Callback([&] { log.push_back("a1"); }), 1);
    setTimeout(*lifeline, Callback([&] { log.push_back("owner gone"); }), 1);
    setTimeout(Callback([&] {
                   log.push_back("c1 throws");
                   setTimeout(Callback([&] { log.push_back("again"); }), 0);  // waits for the next run
                   throw Error("boom");
               }),
               1);
    // Cancelled before it is due at 1010, so it neither runs nor counts.
    clearTimeout(cancelled);
    // Its timer is still due at 1001, but without its owner it must not run.
    lifeline.reset();
    EXPECT_EQ(timers.nextDueMs(), 1001);

    TraceCapture traces;
    EXPECT_EQ(timers.runDue(1000.5), 0u);
    // The clock moves before the run because setTimeout takes its due time from it: "again", set
    // inside the run with 0 ms, is due at 1020.
    clock.set(1020);
    // Counts "a1" and the callback that throws. The exception is traced, and the timer set before
    // the throw stays in the queue.
    EXPECT_EQ(timers.runDue(1020), 2u);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "c1 throws"}));
    EXPECT_EQ(traces.lines(), (std::vector<std::string>{"Error: boom"}));
    timers.runDue(1100);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "c1 throws", "again", "b50"}));  // due at 1020 and 1050
    EXPECT_EQ(timers.pending(), 0u);
}

TEST(Completions, RunOnTheMainThreadOnlyForLivingOwners) {
    auto& queue = CompletionQueue::instance();
    queue.clear();
    std::vector<int> ran;
    Lifeline alive;
    auto gone = std::make_unique<Lifeline>();
    // The watches are taken on the main thread and copied into the worker, which therefore never
    // touches the Lifelines.
    std::thread worker([&, watch = alive.watch(), goneWatch = gone->watch()] {
        queue.post(watch, [&] { ran.push_back(1); });
        queue.post(goneWatch, [&] { ran.push_back(2); });
    });
    // Joining first puts entries 1 and 2 in the queue ahead of 3, which makes the order certain.
    worker.join();
    postCompletion(alive, [&] {
        ran.push_back(3);
        postCompletion(alive, [&] { ran.push_back(4); });  // waits for the next run
    });
    // Its completion is already queued, yet the run skips it and counts only 1 and 3.
    gone.reset();
    EXPECT_EQ(queue.runPending(), 2u);
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
    EXPECT_FALSE(queue.empty());
    queue.runPending();
    EXPECT_EQ(ran, (std::vector<int>{1, 3, 4}));
}

TEST(Completions, WorkRunsOnAnotherThreadAndDeliversInItsTurn) {
    auto& queue = CompletionQueue::instance();
    queue.clear();
    std::vector<std::string> ran;
    Lifeline alive;
    // Holds the work back until the test lets it go, so it is certain to be unfinished in the
    // first run.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    const auto mainThread = std::this_thread::get_id();
    // The work runs on another thread and returns the function to be run as its completion. The
    // thread is compared inside the work, and only the answer is carried over to the main thread.
    queue.postWork(alive.watch(), [&, released] {
        released.wait();
        const bool elsewhere = std::this_thread::get_id() != mainThread;
        return std::function<void()>([&, elsewhere] { ran.push_back(elsewhere ? "work elsewhere" : "work here"); });
    });
    postCompletion(alive, [&] { ran.push_back("after"); });

    // A window host's frames go on: unfinished work waits for a later run, the rest goes ahead.
    queue.setWaitsForWork(false);
    EXPECT_EQ(queue.runPending(), 1u);
    EXPECT_EQ(ran, (std::vector<std::string>{"after"}));
    EXPECT_FALSE(queue.empty());
    // Otherwise the run waits for it, so it arrives at the same point every time.
    queue.setWaitsForWork(true);
    // Has to come before runPending, which now waits for the work and would otherwise never
    // return.
    release.set_value();
    EXPECT_EQ(queue.runPending(), 1u);
    EXPECT_EQ(ran, (std::vector<std::string>{"after", "work elsewhere"}));

    // What the work throws comes out where its completion would run: logged, and the run goes on.
    TraceCapture traces;
    queue.postWork(alive.watch(), []() -> std::function<void()> { throw Error("no such file"); });
    postCompletion(alive, [&] { ran.push_back("next"); });
    queue.runPending();
    EXPECT_EQ(ran.back(), "next");
    EXPECT_EQ(traces.lines(), (std::vector<std::string>{"Error: no such file"}));
}
