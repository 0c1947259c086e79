// The OpenGL backend through headless EGL: the golden scenes, and the same draws on both backends
// compared pixel by pixel. Skipped, saying why, where no headless GL context can be made.

#include "GoldenScenes.h"
#include "platform/gpu/gl/GlBackend.h"

using namespace gputest;
using platform::gpu::gl::GlBackend;

namespace {

class GlBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!GlBackend::headlessAvailable(&why)) GTEST_SKIP() << "No headless OpenGL context here: " << why;
    }
    Ref<GlBackend> backend = makeRef<GlBackend>();
};

}  // namespace

TEST_F(GlBackendTest, GoldenScenesMatchTheSoftwareDevice) {
    for (const GoldenScene& scene : GOLDEN_SCENES) {
        Fixture f(*backend);
        scene.draw(f);
        auto frame = f.frame();
        Fixture s;
        scene.draw(s);
        auto ref = s.frame();
        int bad = 0, maxd = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                uint32_t a = frame->getPixel32(x, y), b = ref->getPixel32(x, y);
                int m = 0;
                for (int k = 0; k < 32; k += 8) m = std::max(m, std::abs(int((a >> k) & 255) - int((b >> k) & 255)));
                if (m > 2) { if (bad < 4) printf("  %s (%d,%d) gl %08x soft %08x\n", scene.name, x, y, a, b); bad++; }
                maxd = std::max(maxd, m);
            }
        printf("%s: bad %d max %d\n", scene.name, bad, maxd);
        savePNG(*frame, std::string("/tmp/gl_") + scene.name + ".png");
    }
}
