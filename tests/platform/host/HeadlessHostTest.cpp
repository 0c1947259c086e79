#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/Browser.h"
#include "platform/Capabilities.h"
#include "platform/Clock.h"
#include "platform/Completions.h"
#include "platform/NativeText.h"
#include "platform/Notice.h"
#include "platform/TextEngine.h"
#include "platform/Timers.h"
#include "platform/Trace.h"
#include "platform/host/headless/HeadlessHost.h"

using namespace platform;

// A host stands for the whole process while it lives (the application object, the clock, the
// notice board are its), and puts back what it replaced when it goes: one of it, never a copy.
static_assert(!std::is_copy_constructible_v<HeadlessHost> && !std::is_move_constructible_v<HeadlessHost>);
// Process-wide stand-ins are installed for a scope and put back once.
static_assert(!std::is_copy_constructible_v<ClockScope> && !std::is_copy_constructible_v<TextEngineScope>);

namespace {
// Records the native events it listens for, tagged with the frame they arrive in.
struct Recorder {
    explicit Recorder(HeadlessHost& h) : host(h) {}
    HeadlessHost& host;
    std::vector<std::string> log;
    std::vector<ScopedConnection> connections;

    void on(NativeEventDispatcher& d, const std::string& type, const std::string& tag = "") {
        connections.push_back(d.addEventListener(type, Callback([this, tag](NativeEvent* e) { record(tag, e); })));
    }
    void record(const std::string& tag, NativeEvent* e) {
        std::string line = std::to_string(host.frame()) + " " + tag + e->type();
        if (auto* m = dynamic_cast<NativeMouseEvent*>(e))
            line += " " + std::to_string(int(m->stageX())) + "," + std::to_string(int(m->stageY()));
        if (auto* t = dynamic_cast<NativeTouchEvent*>(e))
            line += " #" + std::to_string(t->touchPointID()) + (t->isPrimaryTouchPoint() ? "p" : "");
        if (auto* k = dynamic_cast<NativeKeyboardEvent*>(e))
            line += " " + std::to_string(k->keyCode()) + (k->shiftKey() ? "+shift" : "");
        log.push_back(line);
    }
};
}  // namespace

TEST(HeadlessHost, OneEnterFramePerStepOnAClockOfExactFrames) {
    HeadlessHost host({.width = 320, .height = 480, .frameRate = 60}, 500);
    EXPECT_EQ(getTimer(), 500);
    auto main = makeRef<NativeSprite>();
    host.stage().addChild(main);
    std::vector<std::string> order;
    std::vector<int32_t> times;
    ScopedConnection a = host.stage().addEventListener("enterFrame", Callback([&] {
        order.push_back("stage");
        times.push_back(getTimer());
    }));
    ScopedConnection b = main->addEventListener("enterFrame", Callback([&] { order.push_back("main"); }));

    host.runFrames(60);
    EXPECT_EQ(host.frame(), 60);
    ASSERT_EQ(times.size(), 60u);
    EXPECT_EQ(times[0], 516);
    EXPECT_EQ(times[2], 550);
    EXPECT_EQ(times[59], 1500);
    EXPECT_EQ(host.clock().nowMs(), 1500);
    EXPECT_EQ(order.size(), 120u);
    EXPECT_EQ(order[0], "stage");
    EXPECT_EQ(order[1], "main");

    // A new frame rate counts from the frame it was set; a rate that is not positive means 60.
    struct Case {
        double rate;
        double stepMs;
    };
    for (const Case& c : {Case{30, 1000.0 / 30}, Case{0, 1000.0 / 60}, Case{-5, 1000.0 / 60}, Case{24, 1000.0 / 24}}) {
        host.stage().setFrameRate(c.rate);
        const double before = host.clock().nowMs();
        host.runFrames(3);
        EXPECT_DOUBLE_EQ(host.clock().nowMs() - before, 3 * c.stepMs) << c.rate;
    }
}

TEST(HeadlessHost, TimersAndCompletionsRunBetweenFrames) {
    HeadlessHost host;
    Recorder rec(host);
    rec.on(host.stage(), "enterFrame");
    setTimeout(Callback([&] { rec.log.push_back(std::to_string(host.frame()) + " timer1"); }), 1);
    setTimeout(Callback([&] { rec.log.push_back(std::to_string(host.frame()) + " timer100"); }), 100);

    struct Loader {
        Lifeline lifeline;
    };
    auto alive = std::make_unique<Loader>();
    auto gone = std::make_unique<Loader>();
    postCompletion(alive->lifeline, [&] { rec.log.push_back(std::to_string(host.frame()) + " completion"); });
    postCompletion(gone->lifeline, [&] { rec.log.push_back("completion of a destroyed owner"); });
    gone.reset();

    host.runFrames(6);
    EXPECT_EQ(rec.log, (std::vector<std::string>{"1 timer1", "1 completion", "1 enterFrame", "2 enterFrame",
                                                 "3 enterFrame", "4 enterFrame", "5 enterFrame", "6 timer100",
                                                 "6 enterFrame"}));
}

TEST(HeadlessHost, ScriptedInputArrivesOnItsFrame) {
    HeadlessHost host({.width = 640, .height = 960});
    Recorder rec(host);
    for (const char* type : {"enterFrame", "mouseDown", "mouseUp", "mouseLeave", "keyDown", "resize"})
        rec.on(host.stage(), type);
    host.queueInput(2, MouseInput{"mouseDown", 10, 20});
    host.queueInput(2, MouseInput{"mouseUp", 11, 21});
    host.queueInput(3, KeyInput{"keyDown", 65, 97, 0, false, false, true});
    host.queueInput(3, MouseInput{"mouseLeave"});
    host.queueInput(3, ResizeInput{800, 600});
    host.runFrames(3);
    EXPECT_EQ(rec.log, (std::vector<std::string>{"1 enterFrame", "2 mouseDown 10,20", "2 mouseUp 11,21", "2 enterFrame",
                                                 "3 keyDown 65+shift", "3 mouseLeave", "3 resize", "3 enterFrame"}));
    EXPECT_EQ(host.stage().stageWidth(), 800);
    EXPECT_EQ(host.stage().stageHeight(), 600);

    // Input for a frame already run comes with the next one.
    rec.log.clear();
    host.queueInput(1, MouseInput{"mouseDown", 1, 2});
    host.step();
    EXPECT_EQ(rec.log, (std::vector<std::string>{"4 mouseDown 1,2", "4 enterFrame"}));
    EXPECT_EQ(host.queuedInputs(), 0u);
}

TEST(HeadlessHost, TouchesFollowTheInputMode) {
    struct Case {
        const std::string& mode;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {Multitouch::TOUCH_POINT,
         {"1 touchBegin #1p", "1 mouseDown 5,6", "1 touchBegin #2", "1 touchMove #2", "1 touchEnd #1p", "1 mouseUp 5,6",
          "1 touchEnd #2", "1 touchBegin #2p", "1 mouseDown 7,8"}},
        // Without touch points only the primary finger shows, as the mouse.
        {Multitouch::NONE, {"1 mouseDown 5,6", "1 mouseUp 5,6", "1 mouseDown 7,8"}},
    };
    for (const Case& c : cases) {
        HeadlessHost host;
        Multitouch::setInputMode(c.mode);
        Recorder rec(host);
        for (const char* type : {"touchBegin", "touchMove", "touchEnd", "mouseDown", "mouseMove", "mouseUp"})
            rec.on(host.stage(), type);
        for (const TouchInput& t : {TouchInput{"touchBegin", 1, 5, 6}, TouchInput{"touchBegin", 2, 7, 8},
                                    TouchInput{"touchMove", 2, 7, 9}, TouchInput{"touchEnd", 1, 5, 6},
                                    TouchInput{"touchEnd", 2, 7, 9}, TouchInput{"touchBegin", 2, 7, 8}})
            host.queueInput(1, t);
        host.step();
        EXPECT_EQ(rec.log, c.expected) << c.mode;
    }
}

TEST(HeadlessHost, FocusChangesActivateAndDeactivate) {
    HeadlessHost host;
    auto main = makeRef<NativeSprite>();
    host.stage().addChild(main);
    Recorder rec(host);
    rec.on(NativeApplication::nativeApplication(), "activate", "app ");
    rec.on(host.application(), "deactivate", "app ");
    rec.on(host.stage(), "activate", "stage ");
    rec.on(host.stage(), "deactivate", "stage ");
    rec.on(*main, "deactivate", "main ");
    host.queueInput(1, FocusInput{false});
    host.queueInput(1, FocusInput{false});  // no change, no event
    host.queueInput(2, FocusInput{true});
    host.runFrames(2);
    EXPECT_TRUE(host.application().isActive());
    EXPECT_EQ(rec.log, (std::vector<std::string>{"1 app deactivate", "1 stage deactivate", "1 main deactivate",
                                                 "2 app activate", "2 stage activate"}));
}

TEST(HeadlessHost, AThrowingListenerEndsOnlyItsNativeEvent) {
    HeadlessHost host;
    auto main = makeRef<NativeSprite>();
    host.stage().addChild(main);
    std::vector<std::string> log;
    ScopedConnection c1 = host.stage().addEventListener("enterFrame", Callback([&] {
        log.push_back(std::to_string(host.frame()) + " first");
        if (host.frame() == 2) throw RangeError("Invalid child index");
    }));
    ScopedConnection c2 = host.stage().addEventListener("enterFrame", Callback([&] {
        log.push_back(std::to_string(host.frame()) + " second");
    }));
    ScopedConnection c3 = main->addEventListener("enterFrame", Callback([&] {
        log.push_back(std::to_string(host.frame()) + " main");
    }));
    ScopedConnection c4 = host.stage().addEventListener("mouseDown", Callback([] { throw Error("bad touch"); }));
    host.queueInput(3, MouseInput{"mouseDown", 0, 0});
    host.queueInput(3, KeyInput{"keyDown", 13});

    TraceCapture traces;
    host.runFrames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"1 first", "1 second", "1 main", "2 first", "2 main", "3 first",
                                             "3 second", "3 main"}));
    EXPECT_EQ(traces.lines(), (std::vector<std::string>{"RangeError: Invalid child index", "Error: bad touch"}));

    // A frame cannot run inside a frame: the nested step is refused like any other error.
    ScopedConnection nested = host.stage().addEventListener("enterFrame", Callback([&] { host.step(); }));
    host.step();
    EXPECT_EQ(host.frame(), 4);
    EXPECT_TRUE(traces.contains("IllegalOperationError: A frame cannot be run from inside a frame"));
}

TEST(HeadlessHost, APassingNoticeTakesThePressThatClosesItAndGoesInTime) {
    HeadlessHost host({.width = 320, .height = 480});
    clearNoticesShown();
    Recorder rec(host);
    rec.on(host.stage(), "mouseDown");
    rec.on(host.stage(), "mouseUp");

    showNotice("The save could not be written.", 1);
    EXPECT_EQ(host.noticesOnStage(), std::vector<std::string>{"The save could not be written."});
    ASSERT_EQ(noticesShown().size(), 1u);
    EXPECT_EQ(noticesShown()[0].text, "The save could not be written.");

    // The press that closes it, and its release, never reach the game; the next press does.
    host.queueInput(2, MouseInput{"mouseDown", 10, 10});
    host.queueInput(3, MouseInput{"mouseUp", 10, 10});
    host.queueInput(4, MouseInput{"mouseDown", 10, 10});
    host.runFrames(4);
    EXPECT_TRUE(host.noticesOnStage().empty());
    EXPECT_EQ(rec.log, std::vector<std::string>{"4 mouseDown 10,10"});

    showNotice("Gone by itself.", 1);
    host.runFrames(59);
    EXPECT_EQ(host.noticesOnStage().size(), 1u);
    host.runFrames(2);
    EXPECT_TRUE(host.noticesOnStage().empty());
}

TEST(HeadlessHost, NoticesAreLaidOutAgainWhenTheStageChangesSize) {
    HeadlessHost host({.width = 320, .height = 480});
    showNotice("res/map.png is missing.", Notice::LASTING);
    auto noticeWidth = [&] {
        auto* layer = dynamic_cast<NativeDisplayObjectContainer*>(host.stage().getChildAt(host.stage().numChildren() - 1));
        for (int32_t i = 0; layer && i < layer->numChildren(); ++i)
            if (auto* field = dynamic_cast<NativeTextField*>(layer->getChildAt(i))) return field->width();
        return 0.0;
    };
    EXPECT_DOUBLE_EQ(noticeWidth(), 320 * 0.85);
    host.queueInput(1, ResizeInput{800, 400});
    host.step();
    EXPECT_DOUBLE_EQ(noticeWidth(), 800 * 0.85);
    EXPECT_EQ(host.stage().numChildren(), 1) << "the old layout went";
}

TEST(HeadlessHost, ALastingNoticeStaysAndLetsInputThrough) {
    HeadlessHost host({.width = 320, .height = 480});
    Recorder rec(host);
    rec.on(host.stage(), "mouseDown");
    showNotice("res/map.png is missing.", Notice::LASTING);
    host.queueInput(1, MouseInput{"mouseDown", 5, 5});
    host.runFrames(600);
    EXPECT_EQ(host.noticesOnStage(), std::vector<std::string>{"res/map.png is missing."});
    EXPECT_EQ(rec.log.size(), 1u);
}

// A run without a window reaches nothing outside the process: the browser is never started, the
// address is kept for whoever checks the run.
TEST(HeadlessHost, KeepsTheAddressesItIsAskedToOpenInsteadOfStartingABrowser) {
    std::vector<std::string> launched;
    ProgramLauncher before = setBrowserLauncher([&](const std::vector<std::string>& argv) {
        launched.push_back(argv.back());
        return true;
    });
    {
        HeadlessHost host;
        EXPECT_TRUE(openInBrowser("https://games.test/maker"));
        EXPECT_FALSE(openInBrowser("file:///etc/passwd"));
        EXPECT_EQ(host.browserRequests(), std::vector<std::string>{"https://games.test/maker"});
        EXPECT_TRUE(launched.empty());
    }
    openInBrowser("https://after.test/");
    EXPECT_EQ(launched, std::vector<std::string>{"https://after.test/"});
    setBrowserLauncher(before);
}

// A fatal notice lasts, and marks the run as one that cannot go on until a new host starts.
TEST(HeadlessHost, AFatalNoticeLastsAndMarksTheRunUntilANewHost) {
    {
        HeadlessHost host({.width = 320, .height = 480});
        EXPECT_TRUE(fatalNotice().empty());
        showFatalNotice("res/map.png is missing.");
        showFatalNotice("res/map.xml is missing.");
        host.queueInput(2, MouseInput{"mouseDown", 5, 5});
        host.runFrames(600);
        EXPECT_EQ(host.noticesOnStage(),
                  (std::vector<std::string>{"res/map.png is missing.", "res/map.xml is missing."}));
        EXPECT_EQ(fatalNotice(), "res/map.png is missing.");
    }
    HeadlessHost next;
    EXPECT_TRUE(fatalNotice().empty());
}
