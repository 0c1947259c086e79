#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/native/NativeStatusEvent.h"
#include "platform/storage/SharedObject.h"
#include "platform/native/SystemMessage.h"
#include "platform/core/Trace.h"
#include "platform/ext/AdMediation.h"
#include "platform/ext/ExtensionContext.h"
#include "platform/ext/GameCenter.h"
#include "platform/host/headless/HeadlessHost.h"
#include "support/ErrorMessage.h"
#include "support/TempDataDir.h"

using namespace platform;

namespace {
// An extension that echoes its calls and reports a status for each.
class Echo : public ExtensionContext::Native {
public:
    // The type given at creation is kept and sent back as the level of each status event, which
    // shows that it reached the factory.
    explicit Echo(std::string type) : mType(std::move(type)) {}
    Value call(ExtensionContext& context, const std::string& fn, std::span<const Value> args) override {
        // Thrown before any event is dispatched, so an unknown name leaves nothing in the queue.
        if (fn != "echo") throw ArgumentError("no function " + fn);
        context.dispatchStatusEvent("echoed " + argumentAt(args, 0).toString(), mType);
        // argumentAt must accept an index past the end, since one call below passes a single
        // argument.
        return Value::newArray({Value(fn), argumentAt(args, 0), argumentAt(args, 1)});
    }

private:
    std::string mType;
};

struct Installed {
    // Registering an empty factory removes the extension. Tests declare this object first, so it
    // is destroyed last, after the host and the other locals that may still use an extension.
    ~Installed() {
        for (const std::string& id : {std::string("test.echo"), GameCenterController::EXTENSION_ID,
                                      AdMediationView::EXTENSION_ID})
            ExtensionContext::registerExtension(id, {});
    }
};
}  // namespace

TEST(ExtensionContext, CallsByNameAndStatusEventsBetweenFrames) {
    Installed installed;
    HeadlessHost host;
    // An identifier that is not registered gives null instead of throwing.
    EXPECT_EQ(ExtensionContext::createExtensionContext("test.echo", ""), nullptr);
    ExtensionContext::registerExtension("test.echo", [](const std::string& type) { return std::make_unique<Echo>(type); });

    Ref<ExtensionContext> context = ExtensionContext::createExtensionContext("test.echo", "main");
    ASSERT_NE(context, nullptr);
    std::vector<std::string> log;
    context->addEventListener(ExtensionContext::STATUS, Callback([&](NativeStatusEvent* e) {
        // The frame number is logged so that the test can tell when the event arrived, not only
        // that it did.
        log.push_back(std::to_string(host.frame()) + " " + e->code() + " " + e->level());
    }));
    const Value answer = context->call("echo", {Value(7), Value("x")});
    EXPECT_EQ(answer[1].toInt(), 7);
    EXPECT_EQ(answer[2].toString(), "x");
    EXPECT_TRUE(answer[3].isUndefined());
    EXPECT_TRUE(log.empty()) << "status events wait for the next completions";
    EXPECT_EQ(testsupport::messageOf<ArgumentError>([&] { context->call("nope"); }), "no function nope");
    // The first frame delivers the waiting event, hence the leading 1 in the log.
    host.step();
    EXPECT_EQ(log, (std::vector<std::string>{"1 echoed 7 main"}));

    context->call("echo", {Value(8)});
    // The event of the call above is still waiting at this point, and disposing must drop it.
    context->dispose();
    host.step();
    EXPECT_EQ(log.size(), 1u) << "a disposed context reports nothing";
    EXPECT_THROW(context->call("echo"), IllegalOperationError);
}

TEST(LocalGameCenter, SignsInAndKeepsWhatThePlayerPosts) {
    Installed installed;
    testsupport::TempDataDir dir;
    HeadlessHost host;
    EXPECT_FALSE(GameCenterController::isSupported()) << "without the extension";
    GameCenterController().submitScore(1, "KillMobID");  // does nothing

    installLocalGameCenter({.titles = {{"KillMobID", Words("Monsters slain", "击败的怪物")}}});
    ASSERT_TRUE(GameCenterController::isSupported());
    auto controller = makeRef<GameCenterController>();
    std::vector<std::string> shown;
    // The handler captures a local by reference, so the previous one has to be put back before
    // this test returns.
    SystemMessageHandler previous = setSystemMessageHandler([&](const Words& title, const Words& text) {
        shown.push_back(title.english + "|" + text.english);
        shown.push_back(title.chinese + "|" + text.chinese);
    });
    std::vector<std::string> log;
    controller->addEventListener(GameCenterAuthenticationEvent::PLAYER_AUTHENTICATED,
                                 Callback([&](NativeEvent* e) { log.push_back(std::to_string(host.frame()) + " " + e->type()); }));
    EXPECT_FALSE(controller->authenticated());
    controller->submitScore(99, "KillMobID");  // signed out: dropped
    controller->authenticate();
    // Two requests must lead to one event, and the log after two frames holds a single entry from
    // frame 1.
    controller->authenticate();  // while signing in: nothing more
    EXPECT_FALSE(controller->authenticated());
    host.runFrames(2);
    EXPECT_EQ(log, (std::vector<std::string>{"1 playerAuthenticated"}));
    EXPECT_TRUE(controller->authenticated());
    controller->showLeaderboardView();
    // "none yet" also proves that the score of 99, posted while signed out, was not kept.
    EXPECT_EQ(shown, (std::vector<std::string>{"Leaderboard|Best scores:\n  none yet\nAchievements:\n  none yet",
                                               "排行榜|最高分：\n  暂无\n成就：\n  暂无"}));
    // Leaves only the second view's texts for the final comparison.
    shown.clear();

    controller->submitScore(5, "KillMobID");
    // Lower than the 5 before it, so the best score must stay 5.
    controller->submitScore(3, "KillMobID");
    // The largest 32-bit unsigned score; handled as a signed number it would come back as -1.
    controller->submitScore(4294967295u, "Other");
    controller->submitAchievement("Get1000GoldID", 50);
    controller->submitAchievement("Get1000GoldID", 100);
    testsupport::TempDataDir::reload();
    Ref<SharedObject> store = SharedObject::getLocal("GloamreachGameCenter");
    // Remembered here so the later posts can be shown not to replace it.
    const Value earned = store->data().get("achievements").get("Get1000GoldID").get("earned");
    EXPECT_TRUE(earned.isNumeric());
    // Posting an earned achievement again, or a lower score, changes nothing.
    controller->submitAchievement("Get1000GoldID", 100);
    controller->submitAchievement("Get1000GoldID", 20);
    testsupport::TempDataDir::reload();
    store = SharedObject::getLocal("GloamreachGameCenter");
    EXPECT_EQ(store->data().get("best").get("KillMobID").toNumber(), 5);
    EXPECT_EQ(store->data().get("best").get("Other").toNumber(), 4294967295.0);
    // Three matches the scores posted while signed in: 5, 3 and 4294967295. The lower score is
    // recorded as a submission even though the best is unchanged.
    EXPECT_EQ(store->data().get("submissions").array().length(), 3u);
    EXPECT_EQ(store->data().get("achievements").get("Get1000GoldID").get("percent").toNumber(), 100);
    EXPECT_TRUE(store->data().get("achievements").get("Get1000GoldID").get("earned").strictEquals(earned));

    controller->showLeaderboardView();
    setSystemMessageHandler(std::move(previous));
    // Identifiers without a name are shown as they are.
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "Leaderboard|Best scores:\n  Monsters slain: 5\n  Other: 4294967295\nAchievements:\n  Get1000GoldID: 100%",
                         "排行榜|最高分：\n  击败的怪物：5\n  Other：4294967295\n成就：\n  Get1000GoldID：100%"}));
}

TEST(LocalGameCenter, UnsupportedOrNeverSigningIn) {
    Installed installed;
    testsupport::TempDataDir dir;
    HeadlessHost host;
    // The first setting makes the service unavailable, while the second leaves it available but
    // never completes a sign-in.
    for (const LocalGameCenterSettings& settings :
         {LocalGameCenterSettings{.supported = false}, LocalGameCenterSettings{.signsIn = false}}) {
        installLocalGameCenter(settings);
        EXPECT_EQ(GameCenterController::isSupported(), settings.supported);
        auto controller = makeRef<GameCenterController>();
        bool signedIn = false;
        controller->addEventListener(GameCenterAuthenticationEvent::PLAYER_AUTHENTICATED,
                                     Callback([&] { signedIn = true; }));
        controller->authenticate();
        // Sign-in otherwise completes in the first frame, so three frames are enough to show that
        // it never comes.
        host.runFrames(3);
        EXPECT_FALSE(signedIn);
        EXPECT_FALSE(controller->authenticated());
    }
}

TEST(LocalAdMediation, PreparesAndShowsWithWellFormedKeysOnly) {
    Installed installed;
    testsupport::TempDataDir dir;
    HeadlessHost host;
    const std::string key(32, 'a');
    // It has the right length, but half of its letters are upper case, which is enough to be
    // refused.
    const std::string badKey = "0123456789ABCDEF0123456789abcdef";
    {
        AdMediationView none;
        EXPECT_FALSE(none.isIPad());
        // Without the extension the call must return quietly, as calling code does not check
        // first.
        none.showInterstitial(key, false, false);  // no extension: nothing
    }
    installLocalAdMediation({.tablet = true});
    auto view = makeRef<AdMediationView>();
    EXPECT_TRUE(view->isIPad());
    TraceCapture traces;
    // Correct key, but showing needs an earlier preparation. It counts nothing and traces nothing.
    view->showInterstitial(key, false, false);  // nothing prepared
    view->initAdViewInterstitial(badKey, false);
    view->showInterstitial(badKey, false, false);
    view->initAdViewInterstitial(key, false);
    view->showInterstitial(key, false, false);
    // One preparation allows one showing, so this call must not raise the count.
    view->showInterstitial(key, false, false);  // shown already
    Ref<SharedObject> store = SharedObject::getLocal("GloamreachAds");
    EXPECT_EQ(store->data().get("prepared").toNumber(), 1);
    EXPECT_EQ(store->data().get("shown").toNumber(), 1);
    // The two refusals come from preparing and from showing with the bad key, in call order.
    EXPECT_EQ(traces.lines(), (std::vector<std::string>{"Advertising: refused a call with a malformed application key",
                                                        "Advertising: refused a call with a malformed application key",
                                                        "Advertising: a full-screen advertisement shows now"}));
    // A refused key must not appear in the trace, not even in part.
    for (const std::string& line : traces.lines()) EXPECT_EQ(line.find("0123"), std::string::npos);
    EXPECT_FALSE(isAdApplicationKey(std::string(31, 'a')));
    // Right length, but g is not a hexadecimal digit.
    EXPECT_FALSE(isAdApplicationKey(std::string(32, 'g')));
    installLocalAdMediation();
    // The view was made before the extension was installed again, so the answer must come from the
    // current installation and not from a value kept at construction.
    EXPECT_FALSE(view->isIPad());
}
