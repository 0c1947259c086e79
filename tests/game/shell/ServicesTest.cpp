// The main object's Game Center and advertising calls, through recording stand-ins of the two
// extensions.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "game/settings/ServiceSettings.h"
#include "game/settings/Settings.h"
#include "support/LaunchFixture.h"
#include "platform/ext/AdMediation.h"
#include "platform/ext/ExtensionContext.h"
#include "platform/ext/GameCenter.h"

using platform::ExtensionContext;
using platform::Value;
using testsupport::Launch;
using testsupport::TempDataDir;
namespace keys = game::settings;

namespace {

// What the two extensions were asked, as "function(arg, …)".
struct Services {
    // These first four fields are the answers Recorder gives. A test that needs other answers sets
    // them before the launch, because start-up already asks. Only signedIn changes by itself, when
    // an "authenticate" call succeeds.
    bool supported = true;
    bool signedIn = false;
    bool signsIn = true;
    bool tablet = false;
    std::vector<std::string> calls;

    // The calls other than the questions asked every time.
    std::vector<std::string> actions() const {
        // Each rfind with position 0 is a prefix test. "authenticated" is one letter longer than
        // "authenticate", so the question is left out while the request "authenticate()" stays in
        // the list.
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.rfind("isSupported", 0) != 0 && c.rfind("authenticated", 0) != 0 && c.rfind("isIPad", 0) != 0)
                out.push_back(c);
        return out;
    }
};

// Plays the native side of both extensions. Each instance writes to the one Services it was given,
// so calls to Game Center and to the advertisements end up in a single list, in the order they
// were made.
class Recorder : public ExtensionContext::Native {
public:
    explicit Recorder(Services& s) : mServices(s) {}
    Value call(ExtensionContext& context, const std::string& fn, std::span<const Value> args) override {
        // Writes the call as text, for example "submitScore(12, KillMobID)". An empty argument
        // list gives "authenticate()".
        std::string c = fn + "(";
        for (size_t i = 0; i < args.size(); ++i) c += (i ? ", " : "") + args[i].toString();
        mServices.calls.push_back(c + ")");
        if (fn == "isSupported") return mServices.supported;
        if (fn == "authenticated") return mServices.signedIn;
        if (fn == "isIPad") return mServices.tablet;
        // A successful sign-in completes inside the call: the flag is set before the event goes
        // out, so a listener that asks "authenticated" in response is told true. With signsIn
        // false the call is still recorded, but no event follows.
        if (fn == "authenticate" && mServices.signsIn) {
            mServices.signedIn = true;
            context.dispatchStatusEvent(platform::GameCenterAuthenticationEvent::PLAYER_AUTHENTICATED);
        }
        return Value();
    }

private:
    Services& mServices;
};

// Assets of the test: only the service settings, with a key of its own for each use.
class ServicesTest : public ::testing::Test {
protected:
    // The settings file and both factories must be in place before a Launch is made, so they are
    // set up here and not in start(). The spacing around "=" and at the line ends differs on
    // purpose between the three keys, and the tests expect the bare key each time.
    ServicesTest() {
        std::filesystem::create_directories(dir.path() / "assets/config");
        std::ofstream(dir.path() / "assets" / game::ServiceSettings::FILE)
            << "# keys\nads.tablet = aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n"
               "ads.phoneFirst=bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n ads.phone = cccccccccccccccccccccccccccccccc \n";
        for (const std::string* id : {&platform::GameCenterController::EXTENSION_ID, &platform::AdMediationView::EXTENSION_ID})
            ExtensionContext::registerExtension(*id, [this](const std::string&) { return std::make_unique<Recorder>(services); });
    }
    // The factories captured this fixture, so they are replaced before it goes; otherwise a later
    // launch in the same process could make a Recorder on a destroyed Services.
    ~ServicesTest() override {
        for (const std::string* id : {&platform::GameCenterController::EXTENSION_ID, &platform::AdMediationView::EXTENSION_ID})
            ExtensionContext::registerExtension(*id, {});
    }
    // Start-up is over.
    void start() {
        // The 45 frames cover the sign-in and the first advertisement's preparation, as the first
        // test checks. Clearing the calls afterwards leaves a test only what it caused itself,
        // while signedIn keeps its value.
        launch = std::make_unique<Launch>(testsupport::LaunchOptions{.assets = (dir.path() / "assets").string()});
        launch->run(45);
        so = game::openSettings();
        services.calls.clear();
    }
    void run(int64_t frames) { launch->run(frames); }

    // The order matters: members are destroyed from the last to the first, so the launch ends
    // while the Services it records into and the directory it was started on still exist.
    TempDataDir dir;
    Services services;
    std::unique_ptr<Launch> launch;
    platform::Ref<platform::SharedObject> so;
};

// The same three keys as in the settings file above. On a phone FIRST_PHONE appears only in the
// preparation at start-up; later calls carry PHONE.
const std::string TABLET = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
const std::string FIRST_PHONE = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
const std::string PHONE = "cccccccccccccccccccccccccccccccc";

}  // namespace

TEST_F(ServicesTest, StartUpSignsInAndPreparesTheFirstAdvertisement) {
    // Launched by hand, since start() would clear the very calls this test looks at.
    launch = std::make_unique<Launch>(testsupport::LaunchOptions{.assets = (dir.path() / "assets").string()});
    launch->run(45);
    auto so = game::openSettings();
    // GC is 0 when Game Center is supported and 1 when it is not, as the next test shows.
    EXPECT_EQ(so->data().get(keys::GC).toNumber(), 0);
    // The strict comparison tells a stored false or 0 from a value that was never set.
    for (const std::string& flag : {keys::SCOREUPDATA, keys::ACHIEUPDATA, keys::SHOWLEADER})
        EXPECT_TRUE(so->data().get(flag).strictEquals(Value(false))) << flag;
    for (const std::string& zero : {keys::SCORENUM, keys::SCOREID, keys::ACHIEID})
        EXPECT_TRUE(so->data().get(zero).strictEquals(Value(0))) << zero;
    EXPECT_EQ(services.actions(), (std::vector<std::string>{"authenticate()", "initAdViewInterstitial(" + FIRST_PHONE + ", false)"}));
    run(1);
    EXPECT_TRUE(services.signedIn);
}

TEST_F(ServicesTest, WithoutGameCenterRequestsStayAndNothingIsPosted) {
    services.supported = false;
    start();
    EXPECT_EQ(so->data().get(keys::GC).toNumber(), 1);
    so->data().set(keys::SCOREUPDATA, true);
    so->data().set(keys::SHOWLEADER, true);
    run(3);
    // Unsupported differs from signed out: here the flags stay raised, while in the next test they
    // are lowered although nothing is posted.
    EXPECT_TRUE(game::flagOf(*so, keys::SCOREUPDATA));
    EXPECT_TRUE(game::flagOf(*so, keys::SHOWLEADER));
    EXPECT_TRUE(services.actions().empty());
}

TEST_F(ServicesTest, SignedOutRequestsAreDroppedAndTheLeaderboardAsksForASignIn) {
    services.signsIn = false;
    start();
    so->data().set(keys::SCORENUM, 12);
    so->data().set(keys::SCOREID, "KillMobID");
    so->data().set(keys::SCOREUPDATA, true);
    // No SHOWLEADER yet: it is raised on its own further down, so that the sign-in it causes
    // cannot be confused with an effect of the score or the achievement.
    so->data().set(keys::ACHIEID, "Get1000GoldID");
    so->data().set(keys::ACHIEUPDATA, true);
    run(1);
    EXPECT_FALSE(game::flagOf(*so, keys::SCOREUPDATA));
    EXPECT_FALSE(game::flagOf(*so, keys::ACHIEUPDATA));
    EXPECT_TRUE(services.actions().empty());
    so->data().set(keys::SHOWLEADER, true);
    run(1);
    EXPECT_FALSE(game::flagOf(*so, keys::SHOWLEADER));
    EXPECT_EQ(services.actions(), (std::vector<std::string>{"authenticate()"}));
}

TEST_F(ServicesTest, SignedInRequestsPostTheLatestValues) {
    start();
    run(1);
    ASSERT_TRUE(services.signedIn);
    so->data().set(keys::SCORENUM, 3);
    // Only the values present when the frame runs count: the 3 is never posted, and 12.7 goes out
    // as 12.
    so->data().set(keys::SCORENUM, 12.7);
    so->data().set(keys::SCOREID, "KillMobID");
    so->data().set(keys::SCOREUPDATA, true);
    so->data().set(keys::ACHIEID, "SuperHeroID");
    so->data().set(keys::ACHIEUPDATA, true);
    so->data().set(keys::SHOWLEADER, true);
    run(1);
    // One frame takes all three requests, in the order score, achievement, leaderboard.
    EXPECT_EQ(services.actions(), (std::vector<std::string>{"submitScore(12, KillMobID)", "submitAchievement(SuperHeroID, 100)",
                                                            "showLeaderboardView(null)"}));
    // A score that is no count (a damaged store) is not posted, and the request is taken.
    services.calls.clear();
    so->data().set(keys::SCORENUM, -4);
    so->data().set(keys::SCOREUPDATA, true);
    run(1);
    EXPECT_TRUE(services.actions().empty());
    EXPECT_FALSE(game::flagOf(*so, keys::SCOREUPDATA));
    EXPECT_TRUE(launch->trace.contains("the score to post is no count"));
}

// Shown on the 301st frame after the frame that took the request; the next one is prepared 61
// frames after that.
TEST_F(ServicesTest, AnAdvertisementShowsThreeHundredAndOneFramesAfterItIsAskedFor) {
    start();
    so->data().set(keys::MGSHOW, true);
    run(1);
    EXPECT_FALSE(game::flagOf(*so, keys::MGSHOW));
    // Frame 1 took the request, so these are frames 1 to 300 of the wait and the next run(1) is
    // the 301st.
    run(300);
    EXPECT_TRUE(services.actions().empty());
    run(1);
    // The advertisement is shown with PHONE even though start-up prepared it with FIRST_PHONE.
    EXPECT_EQ(services.actions(), (std::vector<std::string>{"showInterstitial(" + PHONE + ", false, false)"}));
    services.calls.clear();
    run(60);
    EXPECT_TRUE(services.actions().empty());
    run(1);
    EXPECT_EQ(services.actions(), (std::vector<std::string>{"initAdViewInterstitial(" + PHONE + ", false)"}));
}

// A request taken while the count runs sets it back to 0 in a frame in which it also counts.
TEST_F(ServicesTest, ASecondRequestStartsTheCountAgain) {
    start();
    so->data().set(keys::MGSHOW, true);
    // One frame takes the request and 100 more count. Without a restart the advertisement would be
    // due 201 frames later, inside the run(299) below, which expects silence.
    run(101);
    so->data().set(keys::MGSHOW, true);
    run(1);
    // The frame that took the second request already counted 1, so 299 more make 300 and the
    // following frame shows it. That is 300 frames after the taking frame, one fewer than for a
    // first request.
    run(299);
    EXPECT_TRUE(services.actions().empty());
    run(1);
    EXPECT_EQ(services.actions(), (std::vector<std::string>{"showInterstitial(" + PHONE + ", false, false)"}));
}

TEST_F(ServicesTest, ATabletUsesItsKeyForEveryCall) {
    services.tablet = true;
    launch = std::make_unique<Launch>(testsupport::LaunchOptions{.assets = (dir.path() / "assets").string()});
    launch->run(45);
    game::openSettings()->data().set(keys::MGSHOW, true);
    // One frame takes the request, 301 lead to the showing and 61 more to the next preparation:
    // 363 in all, the last of them being the one that prepares.
    launch->run(1 + 301 + 61);
    EXPECT_EQ(services.actions(), (std::vector<std::string>{"authenticate()", "initAdViewInterstitial(" + TABLET + ", false)",
                                                            "showInterstitial(" + TABLET + ", false, false)",
                                                            "initAdViewInterstitial(" + TABLET + ", false)"}));
}

// Covers the forms a line may take: spaces around "=" or none, a carriage return at the end, and a
// title of one or two languages split at "|". Comments, blank lines, unknown names, lines without
// "=" and a title with no identifier are passed over without stopping the parse.
TEST(ServiceSettings, ReadsNamedValuesAndSkipsTheRest) {
    const game::ServiceSettings s = game::ServiceSettings::parse(
        "# comment\n\nads.tablet = t\nunknown = x\nads.phone=p\r\nnot a setting\nmoregames.url = https://a.example/\n"
        "gamecenter.title.KillMobID = Monsters slain | 击败的怪物\ngamecenter.title.SuperHeroID=Hero\n"
        "gamecenter.title. = nameless\n");
    EXPECT_EQ(s.tabletAdKey, "t");
    EXPECT_EQ(s.phoneAdKey, "p");
    // A key the text does not name stays empty.
    EXPECT_EQ(s.firstPhoneAdKey, "");
    EXPECT_EQ(s.moreGamesUrl, "https://a.example/");
    EXPECT_EQ(s.gameCenterTitles, (std::map<std::string, platform::Words>{
                                      {"KillMobID", platform::Words("Monsters slain", "击败的怪物")},
                                      {"SuperHeroID", platform::Words("Hero")}}));
}
