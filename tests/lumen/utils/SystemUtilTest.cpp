/*
 * Checks how SystemUtil learns about its platform and how it holds calls back while the
 * application is inactive. A test installs a facts provider, and the first query or an explicit
 * initialize reads it. FakeApp keeps the two callbacks it is handed, so a test switches the
 * application off and on by calling them. SystemUtil's state is static, which is why the fixture
 * resets it around each test. The last test takes a headless host in place of a provider.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumen/utils/SystemUtil.h"
#include "platform/host/headless/HeadlessHost.h"

using namespace lumen;
using platform::Callback;
using platform::Value;

namespace {
// A stand-in application whose activation events the test fires by hand.
struct FakeApp {
    // Filled in only when SystemUtil calls listenForActivation, so a test must query or initialize
    // SystemUtil before it fires them.
    Callback activate, deactivate;
    std::string depthAndStencil = "TRUE";
    bool hasDescriptor = true;
    // The lambdas capture this, so the FakeApp must outlive the provider's use. The descriptor
    // text is read when its lambda runs, not when the facts are built.
    SystemUtil::Facts facts(const std::string& version = "LNX 15,0,0,0") {
        SystemUtil::Facts f;
        f.version = version;
        f.listenForActivation = [this](Callback a, Callback d) {
            activate = a;
            deactivate = d;
        };
        if (hasDescriptor) f.depthAndStencilText = [this] { return depthAndStencil; };
        return f;
    }
};

class SystemUtilTest : public ::testing::Test {
protected:
    void SetUp() override { SystemUtil::resetForTests(); }
    // The providers capture the fixture or a test's locals, so they are dropped here, before those
    // objects die.
    void TearDown() override {
        SystemUtil::setFactsProvider(nullptr);
        SystemUtil::resetForTests();
    }
    FakeApp app;
};
}  // namespace

TEST_F(SystemUtilTest, PlatformFactsAndDescriptor) {
    SystemUtil::setFactsProvider([this] { return app.facts("LNX 14,2,0,0"); });
    EXPECT_TRUE(SystemUtil::isDesktop());
    EXPECT_EQ(SystemUtil::platform(), "LNX");
    // The version string is split at its space: "LNX 14,2,0,0" gives the platform "LNX" and the
    // version "14,2,0,0".
    EXPECT_EQ(SystemUtil::version(), "14,2,0,0");
    EXPECT_TRUE(SystemUtil::supportsDepthAndStencil());  // "TRUE" in any case
    EXPECT_TRUE(SystemUtil::isAppRuntime());
    EXPECT_FALSE(SystemUtil::supportsRelaxedTargetClearRequirement());

    // Reading the descriptor again would now turn support off; the expectation below holds only if
    // the first reading is kept.
    app.depthAndStencil = "false";
    SystemUtil::initialize();  // a second initialize changes nothing
    EXPECT_TRUE(SystemUtil::supportsDepthAndStencil());
}

TEST_F(SystemUtilTest, WithoutApplicationObjectOrDescriptor) {
    struct Case {
        std::string version;
        bool desktop;
    };
    // No listener and no descriptor are supplied in these cases: that means no app runtime, yet
    // depth and stencil count as supported.
    for (const Case& c : {Case{"AND 15,0", false}, Case{"WIN 20,0", true}, Case{"IOS 15,0", false}}) {
        // Without this reset the facts kept from the previous turn would answer for the new
        // version.
        SystemUtil::resetForTests();
        SystemUtil::setFactsProvider([&] {
            SystemUtil::Facts f;
            f.version = c.version;
            return f;
        });
        EXPECT_EQ(SystemUtil::isDesktop(), c.desktop) << c.version;
        EXPECT_FALSE(SystemUtil::isAppRuntime());
        EXPECT_TRUE(SystemUtil::supportsDepthAndStencil());
        EXPECT_TRUE(SystemUtil::supportsRelaxedTargetClearRequirement());
    }
    // The loop's last provider holds a reference to a finished case, so it must be replaced before
    // the next query.
    SystemUtil::resetForTests();
    app.depthAndStencil = "";  // descriptor without the element
    SystemUtil::setFactsProvider([this] { return app.facts(); });
    SystemUtil::initialize();
    EXPECT_FALSE(SystemUtil::supportsDepthAndStencil());
}

TEST_F(SystemUtilTest, CallsWaitForActivationAndRunOnce) {
    SystemUtil::setFactsProvider([this] { return app.facts(); });
    std::vector<std::string> ran;
    Callback record([&](const std::string& s, int n) { ran.push_back(s + std::to_string(n)); });

    // This first call also initializes SystemUtil, which is what fills app.deactivate for the step
    // below.
    SystemUtil::executeWhenApplicationIsActive(record, {Value("now"), Value(0)});
    EXPECT_EQ(ran, (std::vector<std::string>{"now0"}));

    app.deactivate();
    EXPECT_FALSE(SystemUtil::isApplicationActive());
    // The arguments wait together with the call: "a1" and "b2" appear later, in the order they
    // were queued.
    SystemUtil::executeWhenApplicationIsActive(record, {Value("a"), Value(1)});
    SystemUtil::executeWhenApplicationIsActive(record, {Value("b"), Value(2)});
    EXPECT_EQ(ran.size(), 1u);
    app.activate();
    EXPECT_EQ(ran, (std::vector<std::string>{"now0", "a1", "b2"}));
    // A second round finds nothing waiting, so the count stays at three.
    app.deactivate();
    app.activate();
    EXPECT_EQ(ran.size(), 3u);
}

TEST_F(SystemUtilTest, AThrowingCallNeverMakesAnEarlierOneRunTwice) {
    SystemUtil::setFactsProvider([this] { return app.facts(); });
    std::vector<int> ran;
    bool fail = true;
    // Nothing has queried SystemUtil yet, so without this line app.deactivate would still be
    // empty.
    SystemUtil::initialize();
    app.deactivate();
    SystemUtil::executeWhenApplicationIsActive(Callback([&] { ran.push_back(1); }));
    SystemUtil::executeWhenApplicationIsActive(Callback([&] {
        if (fail) throw platform::Error("boom");
        ran.push_back(2);
    }));
    SystemUtil::executeWhenApplicationIsActive(Callback([&] { ran.push_back(3); }));
    // The error leaves through activate and stops the round after the first call; the third stays
    // queued for the next activation.
    EXPECT_THROW(app.activate(), platform::Error);
    EXPECT_EQ(ran, (std::vector<int>{1}));
    fail = false;
    app.deactivate();
    app.activate();
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));  // the failed call is not retried, the rest runs once
}

TEST_F(SystemUtilTest, WithoutAProviderTheFactsComeFromThePlatform) {
    platform::HeadlessHost host;
    SystemUtil::setFactsProvider(nullptr);
    EXPECT_TRUE(SystemUtil::isAppRuntime());
    EXPECT_TRUE(SystemUtil::supportsDepthAndStencil());  // the descriptor asks for them
    EXPECT_EQ(SystemUtil::platform(), "LNX");
    EXPECT_EQ(SystemUtil::version(), "15,0,0,0");

    int calls = 0;
    // Focus changes reach SystemUtil through the host's frames: the input queued for frame 1 takes
    // effect in the step that follows.
    host.queueInput(1, platform::FocusInput{false});
    host.step();
    EXPECT_FALSE(SystemUtil::isApplicationActive());
    SystemUtil::executeWhenApplicationIsActive(Callback([&] { ++calls; }));
    host.queueInput(2, platform::FocusInput{true});
    host.step();
    EXPECT_TRUE(SystemUtil::isApplicationActive());
    EXPECT_EQ(calls, 1);
}
