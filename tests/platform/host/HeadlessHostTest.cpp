/*
 * Runs a headless host frame by frame and checks what a game would see of it: native events,
 * timers, focus, notices, language and browser requests. Most tests build a host, attach
 * listeners, queue input by frame number, step, and compare a log of strings that carry the frame,
 * so that one comparison covers both the order and the moment of delivery. Notices, the player's
 * language, the touch input mode and the browser launcher are reached through free or static
 * functions and not through a host object. For that reason several tests set or clear such state
 * first, and some check what a new host resets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/network/Browser.h"
#include "platform/runtime/Capabilities.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Completions.h"
#include "platform/native/NativeText.h"
#include "platform/native/Notice.h"
#include "platform/native/PlayerText.h"
#include "platform/native/SystemMessage.h"
#include "platform/native/TextEngine.h"
#include "platform/runtime/Timers.h"
#include "platform/core/Trace.h"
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
    // Make the recorder after its host: it keeps a reference, and being destroyed first it lets go
    // of its connections while the host's dispatchers still exist.
    explicit Recorder(HeadlessHost& h) : host(h) {}
    HeadlessHost& host;
    // One line per event: frame, tag, type, then details, as in "3 keyDown 65+shift". Tests also
    // push lines of their own to place timers and completions among the events.
    std::vector<std::string> log;
    // Declared after the log, so the connections are destroyed before the strings their callbacks
    // write to.
    std::vector<ScopedConnection> connections;

    void on(NativeEventDispatcher& d, const std::string& type, const std::string& tag = "") {
        // The callback captures this, so a recorder must stay where it is once it listens; a
        // copied or moved one would leave callbacks writing to the old object.
        connections.push_back(d.addEventListener(type, Callback([this, tag](NativeEvent* e) { record(tag, e); })));
    }
    void record(const std::string& tag, NativeEvent* e) {
        // The tag is joined to the type without a separator and has to bring its own space: "app "
        // gives "1 app deactivate", the default gives "1 enterFrame".
        std::string line = std::to_string(host.frame()) + " " + tag + e->type();
        // Each cast adds details only for its own event class; an event that matches none, such as
        // enterFrame or resize, is logged by type alone. Coordinates are cut to whole numbers.
        if (auto* m = dynamic_cast<NativeMouseEvent*>(e))
            line += " " + std::to_string(int(m->stageX())) + "," + std::to_string(int(m->stageY()));
        // A trailing "p" marks the primary finger: "#1p" against "#2".
        if (auto* t = dynamic_cast<NativeTouchEvent*>(e))
            line += " #" + std::to_string(t->touchPointID()) + (t->isPrimaryTouchPoint() ? "p" : "");
        if (auto* k = dynamic_cast<NativeKeyboardEvent*>(e))
            line += " " + std::to_string(k->keyCode()) + (k->shiftKey() ? "+shift" : "");
        log.push_back(line);
    }
};
}  // namespace

TEST(HeadlessHost, OneEnterFramePerStepOnAClockOfExactFrames) {
    // The clock starts at 500 and not at 0, so a timer that ignored the start value would show in
    // the times below.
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
    // Registered on a child of the stage: each frame must reach the stage's listener first and
    // then this one, which makes 120 entries for 60 frames.
    ScopedConnection b = main->addEventListener("enterFrame", Callback([&] { order.push_back("main"); }));

    host.runFrames(60);
    EXPECT_EQ(host.frame(), 60);
    ASSERT_EQ(times.size(), 60u);
    // A frame lasts 1000/60 ms and getTimer gives whole milliseconds: 500 + 16.67 reads 516, and
    // three frames give 550. Frame 60 lands on 1500, so the fractions are kept by the clock and
    // not lost at each step.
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
    // The cases run one after another on the same host, so each is measured from where the last
    // one left the clock. Three frames take 100 ms at rate 30 and 125 ms at 24.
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
    // Expected in frame 6: at 60 frames a second six steps make 100 ms, and a timer due at exactly
    // the frame's time still runs in that frame, ahead of its enterFrame.
    setTimeout(Callback([&] { rec.log.push_back(std::to_string(host.frame()) + " timer100"); }), 100);

    struct Loader {
        Lifeline lifeline;
    };
    auto alive = std::make_unique<Loader>();
    auto gone = std::make_unique<Loader>();
    postCompletion(alive->lifeline, [&] { rec.log.push_back(std::to_string(host.frame()) + " completion"); });
    postCompletion(gone->lifeline, [&] { rec.log.push_back("completion of a destroyed owner"); });
    // The owner goes after its completion was posted and before any frame runs, so the completion
    // is already waiting and has to be dropped because its lifeline ended.
    gone.reset();

    host.runFrames(6);
    // Within a frame the order is timers, completions, then enterFrame.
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
    // The recorder prints the key code, 65, and not the 97 beside it; the last flag is what
    // appears as "+shift".
    host.queueInput(3, KeyInput{"keyDown", 65, 97, 0, false, false, true});
    host.queueInput(3, MouseInput{"mouseLeave"});
    host.queueInput(3, ResizeInput{800, 600});
    host.runFrames(3);
    // Inputs of one frame arrive in the order they were queued, all before that frame's
    // enterFrame.
    EXPECT_EQ(rec.log, (std::vector<std::string>{"1 enterFrame", "2 mouseDown 10,20", "2 mouseUp 11,21", "2 enterFrame",
                                                 "3 keyDown 65+shift", "3 mouseLeave", "3 resize", "3 enterFrame"}));
    EXPECT_EQ(host.stage().stageWidth(), 800);
    EXPECT_EQ(host.stage().stageHeight(), 600);

    // Input for a frame already run comes with the next one.
    rec.log.clear();
    host.queueInput(1, MouseInput{"mouseDown", 1, 2});
    host.step();
    EXPECT_EQ(rec.log, (std::vector<std::string>{"4 mouseDown 1,2", "4 enterFrame"}));
    // Late input is taken off the queue like the rest and is not delivered a second time.
    EXPECT_EQ(host.queuedInputs(), 0u);
}

TEST(HeadlessHost, TouchesFollowTheInputMode) {
    struct Case {
        // A reference, so the string must outlive the table; the Multitouch constants do, a
        // temporary would not.
        const std::string& mode;
        std::vector<std::string> expected;
    };
    // Finger 2 lands while finger 1 is down, so it is not primary and makes no mouse events. It
    // does not take over when finger 1 lifts either: its own end brings no mouseUp. Landing again
    // with no other finger down, it is primary and presses the mouse at 7,8.
    const std::vector<Case> cases = {
        {Multitouch::TOUCH_POINT,
         {"1 touchBegin #1p", "1 mouseDown 5,6", "1 touchBegin #2", "1 touchMove #2", "1 touchEnd #1p", "1 mouseUp 5,6",
          "1 touchEnd #2", "1 touchBegin #2p", "1 mouseDown 7,8"}},
        // Without touch points only the primary finger shows, as the mouse.
        {Multitouch::NONE, {"1 mouseDown 5,6", "1 mouseUp 5,6", "1 mouseDown 7,8"}},
    };
    for (const Case& c : cases) {
        HeadlessHost host;
        // The mode is static and not part of the host, so every case sets its own before any touch
        // is delivered.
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
    // One listener goes through the static accessor and the next through the host. Both turn up in
    // the log, so both names lead to the application that receives the focus change.
    rec.on(NativeApplication::nativeApplication(), "activate", "app ");
    rec.on(host.application(), "deactivate", "app ");
    rec.on(host.stage(), "activate", "stage ");
    rec.on(host.stage(), "deactivate", "stage ");
    // Listens for deactivate only, which is why the expected log has no activate line for main.
    rec.on(*main, "deactivate", "main ");
    // This first loss of focus is logged, so a new host starts out active.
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
        // In frame 2 this skips the stage's second listener, but main still gets its enterFrame,
        // because the exception ends the dispatch on one target and not the frame.
        if (host.frame() == 2) throw RangeError("Invalid child index");
    }));
    ScopedConnection c2 = host.stage().addEventListener("enterFrame", Callback([&] {
        log.push_back(std::to_string(host.frame()) + " second");
    }));
    ScopedConnection c3 = main->addEventListener("enterFrame", Callback([&] {
        log.push_back(std::to_string(host.frame()) + " main");
    }));
    // Thrown while input is being delivered: the key queued behind it and the enterFrame of frame
    // 3 must still go ahead.
    ScopedConnection c4 = host.stage().addEventListener("mouseDown", Callback([] { throw Error("bad touch"); }));
    host.queueInput(3, MouseInput{"mouseDown", 0, 0});
    host.queueInput(3, KeyInput{"keyDown", 13});

    TraceCapture traces;
    host.runFrames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"1 first", "1 second", "1 main", "2 first", "2 main", "3 first",
                                             "3 second", "3 main"}));
    // The whole list is compared, so each exception is traced exactly once, as its type and
    // message.
    EXPECT_EQ(traces.lines(), (std::vector<std::string>{"RangeError: Invalid child index", "Error: bad touch"}));

    // A frame cannot run inside a frame: the nested step is refused like any other error.
    ScopedConnection nested = host.stage().addEventListener("enterFrame", Callback([&] { host.step(); }));
    host.step();
    // Three frames and this one: the refused inner step did not advance the count.
    EXPECT_EQ(host.frame(), 4);
    EXPECT_TRUE(traces.contains("IllegalOperationError: A frame cannot be run from inside a frame"));
}

TEST(HeadlessHost, APassingNoticeTakesThePressThatClosesItAndGoesInTime) {
    HeadlessHost host({.width = 320, .height = 480});
    // The record of shown notices outlives a host, so notices from earlier tests would upset the
    // count of one below.
    clearNoticesShown();
    Recorder rec(host);
    rec.on(host.stage(), "mouseDown");
    rec.on(host.stage(), "mouseUp");

    showNotice("The save could not be written.", 1);
    // The notice is on the stage at once, before a frame has run.
    EXPECT_EQ(host.noticesOnStage(), std::vector<std::string>{"The save could not be written."});
    ASSERT_EQ(noticesShown().size(), 1u);
    EXPECT_EQ(noticesShown()[0].text, "The save could not be written.");

    // The press that closes it, and its release, never reach the game; the next press does.
    host.queueInput(2, MouseInput{"mouseDown", 10, 10});
    host.queueInput(3, MouseInput{"mouseUp", 10, 10});
    host.queueInput(4, MouseInput{"mouseDown", 10, 10});
    // Four frames are about 67 ms, far less than the notice's one second, so it is the press that
    // removes it and not time.
    host.runFrames(4);
    EXPECT_TRUE(host.noticesOnStage().empty());
    EXPECT_EQ(rec.log, std::vector<std::string>{"4 mouseDown 10,10"});

    showNotice("Gone by itself.", 1);
    // One second is 60 frames. The checks sit at 59 and 61, on either side of the limit, so they
    // don't depend on what happens in frame 60 itself.
    host.runFrames(59);
    EXPECT_EQ(host.noticesOnStage().size(), 1u);
    host.runFrames(2);
    EXPECT_TRUE(host.noticesOnStage().empty());
}

// A system message is modal: nothing the player does while it is open reaches the game, the press
// that closes it neither, and the game never sees a release without its press.
TEST(HeadlessHost, ASystemMessageStaysUntilAPressAndKeepsEveryInputFromTheGame) {
    HeadlessHost host({.width = 320, .height = 480});
    Recorder rec(host);
    for (const char* type : {"mouseDown", "mouseUp", "mouseMove", "keyDown", "keyUp"}) rec.on(host.stage(), type);

    host.queueInput(1, MouseInput{"mouseDown", 1, 1});  // held when the message opens
    host.step();
    showSystemMessage("Leaderboard", "Best scores:\n  none yet");
    EXPECT_EQ(host.noticesOnStage(), std::vector<std::string>{"Leaderboard\n\nBest scores:\n  none yet"});
    host.queueInput(2, MouseInput{"mouseMove", 2, 2});
    host.queueInput(2, KeyInput{"keyUp", 0, 65});
    // This release is let through although the message is open, since the game saw the press, and
    // it does not close the message.
    host.queueInput(3, MouseInput{"mouseUp", 1, 1});     // ends the press the game saw
    host.runFrames(600);                                   // no time closes it
    EXPECT_EQ(host.noticesOnStage().size(), 1u);
    host.queueInput(host.frame() + 1, MouseInput{"mouseDown", 30, 30});  // closes it
    host.queueInput(host.frame() + 2, MouseInput{"mouseMove", 31, 31});
    host.queueInput(host.frame() + 3, MouseInput{"mouseUp", 30, 30});
    host.queueInput(host.frame() + 4, MouseInput{"mouseDown", 40, 40});
    // Read before the frames run: host.frame() is 601 here, so the press at 40,40 is expected in
    // frame 605. The move and the release queued before it belong to the closing press and stay
    // out of the log.
    const int64_t after = host.frame() + 4;
    host.runFrames(4);
    EXPECT_TRUE(host.noticesOnStage().empty());
    EXPECT_EQ(rec.log, (std::vector<std::string>{"1 mouseDown 1,1", "3 mouseUp 1,1",
                                                 std::to_string(after) + " mouseDown 40,40"}));

    // A key closes it as well.
    showSystemMessage("Leaderboard", "…");
    host.queueInput(host.frame() + 1, KeyInput{"keyDown", 0, 13});
    host.step();
    EXPECT_TRUE(host.noticesOnStage().empty());
}

// The player reads notices and messages in the game's language and can switch; the log keeps the
// English.
TEST(HeadlessHost, NoticesAreShownInThePlayersLanguage) {
    TraceCapture traces;
    HeadlessHost host({.width = 320, .height = 480});
    EXPECT_EQ(playerLanguage(), Language::English) << "the system's language";
    showNotice(say(Say::SaveFailed, {"/data/S.store", reasonOf(ENOSPC, "No space left on device")}));
    showSystemMessage(say(Say::Leaderboard), say(Say::NoneYet));
    EXPECT_EQ(host.noticesOnStage(),
              (std::vector<std::string>{"Your progress could not be saved: /data/S.store: No space left on device. The "
                                        "game keeps it and tries again at the next save.",
                                        "Leaderboard\n\nnone yet"}));
    setPlayerLanguage(Language::Chinese);
    // The texts on the stage are expected in the new language after one more frame.
    host.step();
    EXPECT_EQ(host.noticesOnStage(), (std::vector<std::string>{"进度未能保存：/data/S.store（磁盘已满）。游戏会保留进度，并在下次保存时再试。",
                                                               "排行榜\n\n暂无"}));
    // Takes the notice layer to be the stage's last child and returns its first text field's text.
    // If that child is no container or holds no field, the result is empty and the search below
    // fails with it.
    auto shownText = [&] {
        auto* layer = dynamic_cast<NativeDisplayObjectContainer*>(host.stage().getChildAt(host.stage().numChildren() - 1));
        for (int32_t i = 0; layer && i < layer->numChildren(); ++i)
            if (auto* field = dynamic_cast<NativeTextField*>(layer->getChildAt(i))) return field->text();
        return std::string();
    };
    EXPECT_NE(shownText().find("（轻触关闭）"), std::string::npos) << shownText();
    EXPECT_TRUE(traces.contains("Notice: Your progress could not be saved: /data/S.store: No space left on device."));
    EXPECT_TRUE(traces.contains("Leaderboard: none yet"));
    // Made while the first host still lives, so it is the start of a host that resets the
    // language, not the end of the old one.
    HeadlessHost next;
    EXPECT_EQ(playerLanguage(), Language::English) << "a new host starts with the system's language again";
}

// Every row of the platform's own words has both languages; the Chinese brings no Latin letters of
// its own (only what is filled in may).
TEST(PlayerText, EveryRowIsInBothLanguagesAndTheChineseHasNoLatinLetters) {
    int rows = 0;
    for (int i = 0;; ++i) {
        const Words w = say(static_cast<Say>(i), {"", "", ""});
        // Casting past the last enumerator is how the loop finds the end: say gives an empty
        // English text there.
        if (w.english.empty()) break;
        ++rows;
        SCOPED_TRACE(w.english);
        EXPECT_FALSE(w.chinese.empty());
        // The bytes of the Chinese characters are above 127, and isalpha must not be given a
        // negative char, hence the cast.
        EXPECT_EQ(std::count_if(w.chinese.begin(), w.chinese.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }), 0)
            << w.chinese;
    }
    // An empty row in the middle would end the loop early and hide the rows behind it; this makes
    // sure it got at least as far as NotRegularFile. The + 1 is there because the values count
    // from 0.
    EXPECT_GE(rows, static_cast<int>(Say::NotRegularFile) + 1);
    // A filled-in value may carry both languages itself; the Chinese sentence then takes its
    // Chinese half.
    EXPECT_EQ(say(Say::Damaged, {"/a", Words("bad checksum", "文件已损坏"), "/b"}).chinese,
              "存档已损坏，无法使用：/a（文件已损坏）。原文件已另存为 /b，游戏将不使用它继续进行。");
    // An error without Chinese words of its own falls back to its number, unlike ENOSPC above.
    const Words other = reasonOf(EXDEV, "cross-device link");
    EXPECT_EQ(other, Words("cross-device link", "系统错误 " + std::to_string(EXDEV)));
}

TEST(HeadlessHost, NoticesAreLaidOutAgainWhenTheStageChangesSize) {
    HeadlessHost host({.width = 320, .height = 480});
    showNotice("res/map.png is missing.", Notice::LASTING);
    // Gives 0 when there is no layer or no text field, a width neither check below expects.
    auto noticeWidth = [&] {
        auto* layer = dynamic_cast<NativeDisplayObjectContainer*>(host.stage().getChildAt(host.stage().numChildren() - 1));
        for (int32_t i = 0; layer && i < layer->numChildren(); ++i)
            if (auto* field = dynamic_cast<NativeTextField*>(layer->getChildAt(i))) return field->width();
        return 0.0;
    };
    // The text takes 85 % of the stage's width: 272 of 320, then 680 of 800 after the resize.
    EXPECT_DOUBLE_EQ(noticeWidth(), 320 * 0.85);
    host.queueInput(1, ResizeInput{800, 400});
    host.step();
    EXPECT_DOUBLE_EQ(noticeWidth(), 800 * 0.85);
    // The test adds nothing to the stage itself, so the one child is the notice layer; a second
    // would be a layout left behind.
    EXPECT_EQ(host.stage().numChildren(), 1) << "the old layout went";
}

TEST(HeadlessHost, ALastingNoticeStaysAndLetsInputThrough) {
    HeadlessHost host({.width = 320, .height = 480});
    Recorder rec(host);
    rec.on(host.stage(), "mouseDown");
    showNotice("res/map.png is missing.", Notice::LASTING);
    host.queueInput(1, MouseInput{"mouseDown", 5, 5});
    // Ten seconds at 60 frames a second: neither the press nor time removes the notice.
    host.runFrames(600);
    EXPECT_EQ(host.noticesOnStage(), std::vector<std::string>{"res/map.png is missing."});
    EXPECT_EQ(rec.log.size(), 1u);
}

// A run without a window reaches nothing outside the process: the browser is never started, the
// address is kept for whoever checks the run.
TEST(HeadlessHost, KeepsTheAddressesItIsAskedToOpenInsteadOfStartingABrowser) {
    std::vector<std::string> launched;
    // Installed before the host exists, so that the host replaces this launcher and has to put it
    // back when it ends.
    ProgramLauncher before = setBrowserLauncher([&](const std::vector<std::string>& argv) {
        launched.push_back(argv.back());
        return true;
    });
    {
        HeadlessHost host;
        EXPECT_TRUE(openInBrowser("https://games.test/maker"));
        // An address that is not a web page is refused, and is not kept among the requests either.
        EXPECT_FALSE(openInBrowser("file:///etc/passwd"));
        EXPECT_EQ(host.browserRequests(), std::vector<std::string>{"https://games.test/maker"});
        EXPECT_TRUE(launched.empty());
    }
    // With the host gone, the request reaches the launcher installed above again.
    openInBrowser("https://after.test/");
    EXPECT_EQ(launched, std::vector<std::string>{"https://after.test/"});
    // The lambda refers to the local list, so it must not stay installed beyond this test.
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
        // Both notices stay on the stage, but the run is marked with the first one; a later fatal
        // notice does not replace it.
        EXPECT_EQ(fatalNotice(), "res/map.png is missing.");
    }
    HeadlessHost next;
    EXPECT_TRUE(fatalNotice().empty());
}
