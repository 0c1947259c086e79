#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lumen/display/Quad.h"
#include "lumen/display/QuadBatch.h"
#include "lumen/display/Sprite.h"
#include "lumen/filters/FragmentFilter.h"
#include "lumen/filters/FragmentFilterMode.h"
#include "lumen/utils/SystemUtil.h"
#include "platform/gpu/GpuTestKit.h"
#include "support/ErrorMessage.h"
#include "support/RenderFixtures.h"

using namespace lumen;
using platform::makeRef;
using platform::Rectangle;
using platform::Ref;
using render_test::rgbAt;
using testsupport::messageOf;

namespace {

// Records what the base hands to a derived filter: program creations and each pass's input.
class RecordingFilter : public FragmentFilter {
public:
    struct Pass {
        int32_t pass;
        Texture* input;
        double nativeWidth, nativeHeight;
    };

    explicit RecordingFilter(int32_t numPasses = 1, double resolution = 1.0, std::string fragmentShader = {})
        : FragmentFilter(numPasses, resolution), mFragmentShader(std::move(fragmentShader)) {}

    using FragmentFilter::setMarginX;
    using FragmentFilter::setMarginY;

    int programsCreated = 0;
    std::vector<Pass> passes;

protected:
    void createPrograms() override {
        ++programsCreated;
        mProgram = assembleShader(mFragmentShader);
    }
    void activate(int32_t pass, platform::GpuContext& context, Texture& texture) override {
        passes.push_back({pass, &texture, texture.nativeWidth(), texture.nativeHeight()});
        context.setProgram(mProgram.get());
        setConstants(pass, context, texture);
    }
    virtual void setConstants(int32_t, platform::GpuContext&, Texture&) {}

private:
    std::string mFragmentShader;
    Ref<platform::Program3D> mProgram;
};

// The input's alpha in one premultiplied colour.
class ShadowFilter : public RecordingFilter {
public:
    ShadowFilter(double offset, double alpha)
        : RecordingFilter(1, 1.0, "tex ft0, v0, fs0 <2d, clamp, linear, mipnone>\nmul oc, fc0, ft0.wwww"),
          mColor{0, 0, 0, alpha} {
        setOffsetX(offset);
        setOffsetY(offset);
    }

protected:
    void setConstants(int32_t, platform::GpuContext& context, Texture&) override {
        context.setProgramConstantsFromVector("fragment", 0, mColor, 1);
    }

private:
    std::vector<double> mColor;
};

// Averages three texels two pixels apart: across in the first pass, down in the second.
class BlurFilter : public RecordingFilter {
public:
    BlurFilter()
        : RecordingFilter(2, 1.0,
                          "tex ft0, v0, fs0 <2d, clamp, linear, mipnone>\n"
                          "add ft1, v0, fc0\n"
                          "tex ft1, ft1, fs0 <2d, clamp, linear, mipnone>\n"
                          "add ft0, ft0, ft1\n"
                          "sub ft1, v0, fc0\n"
                          "tex ft1, ft1, fs0 <2d, clamp, linear, mipnone>\n"
                          "add ft0, ft0, ft1\n"
                          "mul oc, ft0, fc1") {
        setMarginX(4);
        setMarginY(4);
    }

protected:
    void setConstants(int32_t pass, platform::GpuContext& context, Texture& texture) override {
        const double third = 1.0 / 3.0;
        const std::vector<double> constants = {pass == 0 ? 2 / texture.nativeWidth() : 0,
                                               pass == 1 ? 2 / texture.nativeHeight() : 0,
                                               0,
                                               0,
                                               third,
                                               third,
                                               third,
                                               third};
        context.setProgramConstantsFromVector("fragment", 0, constants);
    }
};

// The render host with another content scale.
class ScaledHost : public render_test::TestHost {
public:
    ScaledHost(int width, int height, double scale) : TestHost(width, height), mScale(scale) {}
    double contentScaleFactor() const override { return mScale; }

private:
    double mScale;
};

// Filtered objects go below the stage's root: the root itself always covers the whole stage.
Ref<Sprite> addRoot(render_test::TestHost& host) {
    auto root = makeRef<Sprite>();
    host.stage_->addChild(root);
    return root;
}

void renderFrame(render_test::TestHost& host, RenderSupport& support, uint32_t color = 0x000000) {
    host.beginFrame(support, color);
    host.stage_->render(support, 1.0);
    support.finishQuadBatch();
}

Ref<Quad> quadAt(double x, double y, double w, double h, uint32_t color = 0xFF0000) {
    auto quad = makeRef<Quad>(w, h, color);
    quad->setX(x);
    quad->setY(y);
    return quad;
}

// Per channel within 2 (blending rounds).
::testing::AssertionResult near(uint32_t actual, uint32_t expected) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF);
        if (d > 2 || d < -2)
            return ::testing::AssertionFailure() << std::hex << actual << " is not near " << expected;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(FragmentFilter, PassTexturesArePowersOfTwoOfAtLeastSixtyFourNativePixels) {
    struct Case {
        const char* name;
        double width, height, contentScale, resolution, margin;
        int32_t numPasses;
        double expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {"small object", 10, 10, 1, 1, 0, 1, 64, 64},
        {"content scale 2: 32 points", 10, 10, 2, 1, 0, 1, 64, 64},
        {"next powers of two", 65, 33, 1, 1, 0, 1, 128, 64},
        {"margins before rounding", 60, 10, 1, 1, 4, 1, 128, 64},
        {"half resolution", 200, 33, 1, 0.5, 0, 1, 128, 64},
        {"two passes", 10, 10, 1, 1, 0, 2, 64, 64},
        {"three passes", 10, 10, 1, 1, 0, 3, 64, 64},
    };
    for (const Case& c : cases) {
        ScaledHost host(240, 160, c.contentScale);
        RenderSupport support;
        auto filter = makeRef<RecordingFilter>(c.numPasses, c.resolution);
        filter->setMarginX(c.margin);
        filter->setMarginY(c.margin);
        auto quad = quadAt(20, 20, c.width, c.height);
        quad->setFilter(filter);
        addRoot(host)->addChild(quad);
        renderFrame(host, support);

        ASSERT_EQ(filter->passes.size(), size_t(c.numPasses)) << c.name;
        EXPECT_EQ(filter->programsCreated, 1) << c.name;
        for (const RecordingFilter::Pass& pass : filter->passes) {
            EXPECT_EQ(pass.nativeWidth, c.expectedWidth) << c.name;
            EXPECT_EQ(pass.nativeHeight, c.expectedHeight) << c.name;
            // Passes read the two textures in turn.
            EXPECT_EQ(pass.input, filter->passes[size_t(pass.pass % 2)].input) << c.name;
        }
        if (c.numPasses > 1) {
            EXPECT_NE(filter->passes[0].input, filter->passes[1].input) << c.name;
        }

        // The same size next frame keeps the textures.
        const Texture* first = filter->passes[0].input;
        filter->passes.clear();
        renderFrame(host, support);
        EXPECT_EQ(filter->passes[0].input, first) << c.name;
    }
}

TEST(FragmentFilter, TheStagesRootCoversTheWholeStageWithoutMargins) {
    render_test::TestHost host(160, 120);
    RenderSupport support;
    auto root = makeRef<Sprite>();
    root->addChild(quadAt(10, 10, 8, 8));
    auto filter = makeRef<RecordingFilter>();
    filter->setMarginX(50);
    root->setFilter(filter);
    host.stage_->addChild(root);
    renderFrame(host, support);
    ASSERT_EQ(filter->passes.size(), 1u);
    EXPECT_EQ(filter->passes[0].nativeWidth, 256);
    EXPECT_EQ(filter->passes[0].nativeHeight, 128);
}

// A half-transparent black shadow three points down and right replaces its object, lies over it
// ("above") or under it ("below"); a blur of two passes widens its object by its margins; an offset
// keeps the part of an object beyond the stage's edge.
TEST(FragmentFilter, ModesDrawTheObjectUnderOverOrNotAtAll) {
    render_test::TestHost host(96, 40);
    RenderSupport support;
    Ref<Sprite> root = addRoot(host);
    const char* modes[] = {"replace", "above", "below"};
    std::vector<Ref<ShadowFilter>> shadows;
    for (int i = 0; i < 3; ++i) {
        auto quad = quadAt(4 + 24 * i, 4, 12, 12);
        auto shadow = makeRef<ShadowFilter>(3, 0.5);
        shadow->setMode(modes[i]);
        quad->setFilter(shadow);
        root->addChild(quad);
        shadows.push_back(shadow);
    }
    auto blurred = quadAt(78, 8, 8, 8, 0xFFFFFF);
    blurred->setFilter(makeRef<BlurFilter>());
    root->addChild(blurred);
    auto beyondEdge = quadAt(-8, 24, 12, 12);
    auto edgeShadow = makeRef<ShadowFilter>(8, 1.0);
    edgeShadow->setOffsetY(0);
    beyondEdge->setFilter(edgeShadow);
    root->addChild(beyondEdge);

    renderFrame(host, support, 0x404040);
    Ref<platform::BitmapData> frame = host.frame();
    // Replaced: only the shadow.
    EXPECT_TRUE(near(rgbAt(*frame, 5, 5), 0x404040));
    EXPECT_TRUE(near(rgbAt(*frame, 17, 17), 0x202020));
    // Above: the shadow darkens the object where they overlap.
    EXPECT_TRUE(near(rgbAt(*frame, 29, 5), 0xFF0000));
    EXPECT_TRUE(near(rgbAt(*frame, 38, 12), 0x800000));
    // Below: the object covers the shadow.
    EXPECT_TRUE(near(rgbAt(*frame, 62, 12), 0xFF0000));
    EXPECT_TRUE(near(rgbAt(*frame, 65, 18), 0x202020));
    // The blur spreads past the object's edge and fades its corners.
    EXPECT_NE(rgbAt(*frame, 77, 12), 0x404040u);
    EXPECT_LT(rgbAt(*frame, 79, 9) & 0xFF, 0xF0u);
    EXPECT_GT(rgbAt(*frame, 79, 9) & 0xFF, 0x80u);
    EXPECT_EQ(rgbAt(*frame, 82, 12), 0xFFFFFFu);
    // The part beyond the left edge shows, shifted onto the stage.
    EXPECT_TRUE(near(rgbAt(*frame, 1, 30), 0x000000));
    gputest::expectGolden(*frame, "../../../lumen/filters/golden/filter_modes");
}

TEST(FragmentFilter, CacheRunsThePassesOnceUntilClearedAndIsRebuiltAfterALostContext) {
    render_test::TestHost host(48, 32);
    RenderSupport support;
    auto quad = quadAt(4, 4, 12, 12);
    // The standard programs: the object itself, shifted.
    auto filter = makeRef<RecordingFilter>();
    filter->setOffsetX(3);
    filter->setOffsetY(3);
    quad->setFilter(filter);
    addRoot(host)->addChild(quad);

    renderFrame(host, support, 0x404040);
    const Ref<platform::BitmapData> direct = host.frame();
    EXPECT_EQ(rgbAt(*direct, 18, 18), 0xFF0000u);
    EXPECT_EQ(rgbAt(*direct, 5, 5), 0x404040u);

    filter->cache();
    EXPECT_TRUE(filter->isCached());
    filter->passes.clear();
    renderFrame(host, support, 0x404040);
    renderFrame(host, support, 0x404040);
    EXPECT_EQ(filter->passes.size(), 1u);
    // Drawn from the cache, shifted the same way.
    const Ref<platform::BitmapData> cached = host.frame();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) ASSERT_TRUE(near(cached->getPixel(x, y), direct->getPixel(x, y))) << x << "," << y;

    // Changes to the object show only after the next cache call.
    quad->setColor(0x00FF00);
    renderFrame(host, support, 0x404040);
    EXPECT_EQ(rgbAt(*host.frame(), 18, 18), 0xFF0000u);

    filter->passes.clear();
    host.loseAndRestoreContext();
    EXPECT_EQ(filter->programsCreated, 2);
    EXPECT_TRUE(filter->isCached());
    renderFrame(host, support, 0x404040);
    renderFrame(host, support, 0x404040);
    EXPECT_EQ(filter->passes.size(), 1u);
    EXPECT_EQ(rgbAt(*host.frame(), 18, 18), 0x00FF00u);

    filter->clearCache();
    EXPECT_FALSE(filter->isCached());
    filter->passes.clear();
    quad->setColor(0x0000FF);
    renderFrame(host, support, 0x404040);
    renderFrame(host, support, 0x404040);
    EXPECT_EQ(filter->passes.size(), 2u);
    EXPECT_EQ(rgbAt(*host.frame(), 18, 18), 0x0000FFu);

    // A disposed filter that is drawn again makes new buffers and textures.
    filter->dispose();
    quad->setColor(0xFFFFFF);
    renderFrame(host, support, 0x404040);
    EXPECT_EQ(rgbAt(*host.frame(), 18, 18), 0xFFFFFFu);
}

TEST(FragmentFilter, RefusesBadArgumentsAndDrawsNothingForEmptyBounds) {
    render_test::TestHost host(32, 32);
    RenderSupport support;
    EXPECT_EQ(messageOf<platform::ArgumentError>([] { RecordingFilter filter(0); }), "At least one pass is required.");

    auto filter = makeRef<RecordingFilter>(1, 0.5);
    EXPECT_EQ(messageOf<platform::ArgumentError>([&] { filter->setResolution(0); }), "Resolution must be > 0");
    EXPECT_EQ(filter->resolution(), 0.5);
    EXPECT_EQ(filter->mode(), FragmentFilterMode::REPLACE);

    // Entirely off the stage: cut to the stage, nothing is left to draw.
    auto quad = quadAt(-40, 4, 12, 12);
    quad->setFilter(filter);
    addRoot(host)->addChild(quad);
    renderFrame(host, support);
    EXPECT_TRUE(filter->passes.empty());
    EXPECT_EQ(rgbAt(*host.frame(), 0, 8), 0x000000u);
}

TEST(FragmentFilter, NestingInAnotherTargetNeedsTheRelaxedClearRule) {
    render_test::TestHost host(32, 32);
    RenderSupport support;
    SystemUtil::resetForTests();
    SystemUtil::setFactsProvider([] {
        SystemUtil::Facts facts;
        facts.version = "AND 14,0,0,0";
        return facts;
    });
    SystemUtil::initialize();

    auto quad = quadAt(4, 4, 12, 12);
    auto filter = makeRef<RecordingFilter>();
    const Ref<Texture> target = Texture::empty(32, 32, true, false, true);
    host.beginFrame(support);
    support.setRenderTarget(target);
    EXPECT_EQ(messageOf<platform::IllegalOperationError>([&] { filter->render(quad.get(), support, 1.0); }),
              "To nest filters, you need at least platform version 15.");
    // Refused before anything was pushed.
    EXPECT_THROW(support.popMatrix(), platform::RangeError);
    support.setRenderTarget(nullptr);

    SystemUtil::setFactsProvider(nullptr);
    SystemUtil::resetForTests();
}

// Flattening takes a filter's output as a batch; with mode "below" it comes before the object's own
// quads. The flattened batch owns a texture made for it, not the cache the filter keeps.
TEST(FragmentFilter, FlattenedSpritesTakeTheFiltersOutputAsABatch) {
    render_test::TestHost host(48, 32);
    RenderSupport support;
    Ref<Sprite> sprite = addRoot(host);
    auto quad = quadAt(4, 4, 12, 12);
    auto shadow = makeRef<ShadowFilter>(3, 0.5);
    shadow->setMode(FragmentFilterMode::BELOW);
    quad->setFilter(shadow);
    sprite->addChild(quad);

    std::vector<Ref<QuadBatch>> batches;
    QuadBatch::compile(sprite.get(), batches);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_NE(batches[0]->texture(), nullptr);
    EXPECT_TRUE(batches[0]->ownsTexture());
    EXPECT_EQ(batches[1]->texture(), nullptr);
    // The output sits where the direct drawing puts it.
    EXPECT_EQ(batches[0]->getQuadBounds(0), Rectangle(7, 7, 64, 64));

    shadow->cache();
    renderFrame(host, support);
    QuadBatch::compile(sprite.get(), batches);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_FALSE(batches[0]->ownsTexture());
    for (const Ref<QuadBatch>& batch : batches) batch->dispose();
    // The cache still draws.
    renderFrame(host, support, 0x404040);
    EXPECT_TRUE(near(rgbAt(*host.frame(), 17, 17), 0x202020));

    // Drawn flattened, the sprite looks as it does unflattened.
    sprite->flatten();
    renderFrame(host, support, 0x404040);
    EXPECT_TRUE(near(rgbAt(*host.frame(), 17, 17), 0x202020));
    EXPECT_TRUE(near(rgbAt(*host.frame(), 5, 5), 0xFF0000));
}
