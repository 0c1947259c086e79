#include <gtest/gtest.h>

#include <string>

#include "lumen/core/StatsDisplay.h"
#include "lumen/display/Stage.h"
#include "lumen/text/TextField.h"
#include "platform/runtime/Capabilities.h"
#include "platform/gpu/GpuTestKit.h"
#include "support/LumenFixture.h"

using lumen::StatsDisplay;
using lumen::TextField;
using platform::makeRef;
using platform::Ref;

namespace {

// The process uses this many bytes while it lives.
struct FixedMemory {
    explicit FixedMemory(double bytes) { platform::System::setTotalMemoryForTesting(bytes); }
    ~FixedMemory() { platform::System::setTotalMemoryForTesting(std::nullopt); }
};

std::string textOf(StatsDisplay& box) { return dynamic_cast<TextField&>(*box.getChildAt(1)).text(); }

}  // namespace

TEST(StatsDisplay, ShowsAveragesOfEachHalfSecond) {
    testsupport::HeadlessLumen app;
    FixedMemory memory(52428800);
    auto box = makeRef<StatsDisplay>();
    box->setDrawCount(7);
    lumen::Stage& stage = app.stage();

    // Put on stage: fresh counters, and the raw draw count at once.
    stage.addChild(box);
    EXPECT_EQ(textOf(*box), "FPS: 0.0\nMEM: 50.0\nDRW: 7");

    // Frames of 0.1 s: the text changes on the sixth (0.6 s > 0.5), six frames in 0.6 s.
    for (int i = 0; i < 5; ++i) stage.advanceTime(0.1);
    EXPECT_EQ(textOf(*box), "FPS: 0.0\nMEM: 50.0\nDRW: 7");
    stage.advanceTime(0.1);
    EXPECT_EQ(textOf(*box), "FPS: 10.0\nMEM: 50.0\nDRW: 5");

    // 128 frames a second and 200 MB show no decimals; two draw calls are the box's own.
    FixedMemory more(200e6);
    box->setDrawCount(2);
    for (int i = 0; i < 65; ++i) stage.advanceTime(1.0 / 128);
    EXPECT_EQ(textOf(*box), "FPS: 128\nMEM: 191\nDRW: 0");
    EXPECT_EQ(box->fps(), 128);

    // Off the stage nothing is counted; back on, counting starts again from zero.
    box->removeFromParent();
    for (int i = 0; i < 10; ++i) stage.advanceTime(0.25);
    EXPECT_EQ(textOf(*box), "FPS: 128\nMEM: 191\nDRW: 0");
    stage.addChild(box);
    EXPECT_EQ(textOf(*box), "FPS: 0.0\nMEM: 191\nDRW: 2");
    stage.advanceTime(0.25);
    stage.advanceTime(0.375);
    EXPECT_EQ(textOf(*box), "FPS: 3.2\nMEM: 191\nDRW: 0");
}

TEST(StatsDisplay, IsWhatTheRootShowsOnTop) {
    FixedMemory memory(20e6);
    testsupport::HeadlessLumen app({.width = 64, .height = 32, .frameRate = 50, .color = 0x336699});
    app.lumen->setShowStats(true);
    ASSERT_TRUE(app.lumen->showStats());
    auto* box = dynamic_cast<StatsDisplay*>(app.stage().getChildAt(-1));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->blendMode(), "none");
    EXPECT_EQ(box->bounds(), platform::Rectangle(0, 0, 50, 25));

    // Frames of 0.02 s: the 26th ends the first half second. The empty stage draws nothing, so
    // the box's own two calls are all there is.
    app.step(26);
    EXPECT_EQ(box->drawCount(), 2);
    EXPECT_EQ(textOf(*box), "FPS: 50.0\nMEM: 19.1\nDRW: 0");
    app.step();
    gputest::expectGolden(*app.frame(), "../../../lumen/core/golden/stats_display", 2);
}
