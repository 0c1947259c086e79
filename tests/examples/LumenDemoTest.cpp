#include <gtest/gtest.h>

#include "lumen-demo/DemoScene.h"
#include "platform/gpu/GpuTestKit.h"
#include "platform/gpu/gl/GlBackend.h"

// Two thirds of a second of the showcase: atlas regions, nested turning sprites, the juggler's fade, alphas
// and a stencil mask, drawn by the software backend.
TEST(LumenDemo, FortyFramesMatchTheGoldenFrame) {
    platform::Ref<platform::BitmapData> frame = lumen_demo::runHeadless({.width = 320, .height = 480, .frames = 40});
    ASSERT_TRUE(frame);
    gputest::expectGolden(*frame, "../../../examples/golden/lumen_demo", 2);
}

// The same frame drawn by the OpenGL backend, headless through EGL.
TEST(LumenDemo, TheOpenGLBackendDrawsTheSameFrame) {
    std::string why;
    if (!platform::gpu::gl::GlBackend::headlessAvailable(&why)) GTEST_SKIP() << "No headless OpenGL context here: " << why;
    platform::Ref<platform::BitmapData> frame = lumen_demo::runHeadless(
        {.width = 320, .height = 480, .frames = 40, .backend = platform::makeRef<platform::gpu::gl::GlBackend>()});
    ASSERT_TRUE(frame);
    const auto golden = platform::loadImageFile(gputest::goldenPath("../../../examples/golden/lumen_demo"));
    gputest::expectSameImage(*frame, *golden, "lumen_demo on OpenGL", 2);
}
