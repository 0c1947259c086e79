#include <gtest/gtest.h>

#include "lumen-demo/DemoScene.h"
#include "platform/gpu/GpuTestKit.h"

// Two thirds of a second of the showcase: atlas regions, nested turning sprites, the juggler's fade, alphas
// and a stencil mask, drawn by the software backend.
TEST(LumenDemo, FortyFramesMatchTheGoldenFrame) {
    platform::Ref<platform::BitmapData> frame = lumen_demo::runHeadless({.width = 320, .height = 480, .frames = 40});
    ASSERT_TRUE(frame);
    gputest::expectGolden(*frame, "../../../examples/golden/lumen_demo", 2);
}
