// The screens' frame-counted waits: a wait whose step throws is taken off with one line in the log,
// and the frame goes on without it: the other waits, the tweens and the picture.

#include <gtest/gtest.h>

#include <algorithm>

#include "game/view/MotionAndListeners.h"
#include "lumen/display/Sprite.h"
#include "platform/core/Error.h"
#include "support/LumenFixture.h"

TEST(FrameWait, AStepThatThrowsIsTakenOffAndTheFrameGoesOn) {
    testsupport::HeadlessLumen app({.rootClass = lumen::RootClass::of<lumen::Sprite>()});
    auto layer = platform::makeRef<lumen::Sprite>();
    app.root<lumen::Sprite>()->addChild(layer);
    auto moving = platform::makeRef<lumen::Sprite>();
    layer->addChild(moving);

    int32_t before = 0, throwing = 0, after = 0;
    game::onFrames(*layer, [&](int32_t) { return ++before == 0; });
    game::onFrames(*layer, [&](int32_t frame) -> bool {
        ++throwing;
        if (frame == 3) throw platform::TypeError("no layer \"HeroStage0\"");
        return false;
    });
    game::onFrames(*layer, [&](int32_t) { return ++after == 0; });
    game::tweenTo(*moving, 1, "linear", {{"x", 60}});

    app.step(10);
    EXPECT_EQ(throwing, 3) << "called until it threw, never again";
    EXPECT_EQ(before, 10);
    EXPECT_EQ(after, 10) << "the waits after it run on the frame it threw on, and later";
    EXPECT_GT(moving->x(), 5) << "the tweens go on";
    const auto& lines = app.trace.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("HeroStage0") != std::string::npos; }),
              1)
        << "logged once";
    EXPECT_TRUE(app.trace.contains("A frame wait stopped on its frame 3 and was taken off: TypeError"));
}
