/*
 * Checks a batch that gathers quads and images into shared vertex storage and draws them together.
 * The first quad added settles texture, smoothing, tint and blend mode; isStateChange then tells a
 * caller whether further content fits or needs another batch. The tests follow that path from
 * growing storage, through the choice of shader program, to draw counts and pixels read back from
 * a test host. Tests that draw begin a frame on the host first, and the host also records program
 * registrations and can lose its context.
 */
#include <gtest/gtest.h>

#include "lumen/core/Access.h"
#include "lumen/display/Image.h"
#include "lumen/display/Quad.h"
#include "lumen/display/QuadBatch.h"
#include "lumen/display/Sprite.h"
#include "lumen/textures/SubTexture.h"
#include "support/RenderFixtures.h"

using namespace lumen;
using namespace render_test;
using platform::makeRef;
using platform::Matrix;
using platform::Point;
using platform::Rectangle;
using platform::Ref;

namespace {
Ref<Quad> whiteQuad() { return makeRef<Quad>(2, 2); }

// A batch whose stored vertices a test can read.
class OpenBatch : public QuadBatch {
public:
    // Refers to the batch's own storage, with four vertices to a quad: quad n starts at index 4n.
    const VertexData& vertices() const { return *mVertexData; }
};
}  // namespace

TEST(QuadBatch, CapacityGrowsByDoublingUpToTheLimit) {
    auto batch = makeRef<QuadBatch>();
    auto q = whiteQuad();
    EXPECT_EQ(batch->capacity(), 0);
    batch->addQuad(q.get());
    EXPECT_EQ(batch->capacity(), 16);
    // With the quad above this makes 17, one more than 16 places hold, so the capacity doubles.
    for (int i = 1; i < 17; ++i) batch->addQuad(q.get());
    EXPECT_EQ(batch->capacity(), 32);

    // A request above the limit is cut down to it rather than refused.
    batch->setCapacity(20000);
    EXPECT_EQ(batch->capacity(), QuadBatch::MAX_NUM_QUADS);
    batch->setCapacity(8192);
    while (batch->numQuads() < 8193) batch->addQuad(q.get());
    // Doubling 8192 would give 16384, one over the limit, so the last growth step is capped at
    // 16383.
    EXPECT_EQ(batch->capacity(), 16383);
    while (batch->numQuads() < 16383) batch->addQuad(q.get());
    try {
        batch->addQuad(q.get());
        ADD_FAILURE();
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), "Exceeded maximum number of quads!");
    }
    // The refused quad was not counted: the batch is full but still intact.
    EXPECT_EQ(batch->numQuads(), 16383);

    // Adding whole batches past the limit fails before anything is copied.
    auto other = makeRef<QuadBatch>();
    other->addQuad(q.get());
    EXPECT_THROW(batch->addQuadBatch(other.get()), platform::Error);
    EXPECT_EQ(batch->numQuads(), 16383);

    // Shrinking below the number of quads held drops the surplus, so the count falls with the
    // capacity.
    batch->setCapacity(4);
    EXPECT_EQ(batch->numQuads(), 4);
    try {
        batch->setCapacity(0);
        ADD_FAILURE();
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), "Capacity must be > 0");
    }
    // A negative capacity raises a different error type from zero. Neither attempt changes the
    // capacity of 4.
    EXPECT_THROW(batch->setCapacity(-5), platform::RangeError);
    EXPECT_EQ(batch->capacity(), 4);

    // A clone has exactly its quads as capacity; below 8 the next expansion jumps to 16.
    auto three = makeRef<QuadBatch>();
    for (int i = 0; i < 3; ++i) three->addQuad(q.get());
    auto clone = three->clone();
    // The source already has room for 16 quads; the clone is sized by the three in use.
    EXPECT_EQ(clone->capacity(), 3);
    clone->addQuad(q.get());
    EXPECT_EQ(clone->capacity(), 16);
}

TEST(QuadBatch, StateChangeTests) {
    TestHost host;
    auto atlasTexture = makeRef<SolidTexture>(*host.context(), 0xFFFFFFFF);
    auto otherTexture = makeRef<SolidTexture>(*host.context(), 0xFFFFFFFF);
    Texture& atlas = *atlasTexture;
    Texture& other = *otherTexture;
    auto q = whiteQuad();
    auto textured = makeRef<QuadBatch>();
    // This first quad fixes the state the table below compares against: the atlas, bilinear,
    // untinted, normal blending.
    textured->addQuad(q.get(), 1.0, &atlas, "bilinear", nullptr, "normal");
    auto plain = makeRef<QuadBatch>();
    plain->addQuad(q.get(), 1.0, nullptr, {}, nullptr, "normal");

    struct Case {
        const char* name;
        QuadBatch* batch;
        bool tinted;
        double alpha;
        Texture* texture;
        const char* smoothing;
        const char* blendMode;
        int numQuads;
        bool change;
    };
    // Each textured case differs from the batch in one respect, except where leaving out the
    // texture also leaves out the smoothing. Without a texture, tint and alpha don't matter, since
    // the plain program multiplies by the vertex colour in any case. The last case fails on size
    // alone: one quad held plus 16383 makes 16384, over the limit.
    const Case cases[] = {
        {"same texture", textured.get(), false, 1.0, &atlas, "bilinear", "normal", 1, false},
        {"another base", textured.get(), false, 1.0, &other, "bilinear", "normal", 1, true},
        {"another smoothing", textured.get(), false, 1.0, &atlas, "none", "normal", 1, true},
        {"tinted content", textured.get(), true, 1.0, &atlas, "bilinear", "normal", 1, true},
        {"parent alpha", textured.get(), false, 0.5, &atlas, "bilinear", "normal", 1, true},
        {"blend mode", textured.get(), false, 1.0, &atlas, "bilinear", "add", 1, true},
        {"untextured after textured", textured.get(), false, 1.0, nullptr, {}, "normal", 1, true},
        {"untextured, other colour", plain.get(), true, 0.5, nullptr, {}, "normal", 1, false},
        {"untextured, other blend", plain.get(), false, 1.0, nullptr, {}, "add", 1, true},
        {"too many quads", plain.get(), false, 1.0, nullptr, {}, "normal", 16383, true},
    };
    // The untextured cases hold a null smoothing pointer, which must not be turned into a string,
    // so an empty one is passed.
    for (const Case& c : cases)
        EXPECT_EQ(c.batch->isStateChange(c.tinted, c.alpha, c.texture, c.smoothing ? c.smoothing : "", c.blendMode,
                                         c.numQuads),
                  c.change)
            << c.name;
    // An empty batch has no state to clash with, and 0 + 16383 quads just reaches the limit.
    EXPECT_FALSE(makeRef<QuadBatch>()->isStateChange(true, 0.1, &atlas, "none", "add", 16383));

    // Forced tinting takes the tint from the first quad on.
    auto forced = makeRef<QuadBatch>();
    forced->setForceTinted(true);
    forced->addQuad(q.get(), 1.0, &atlas, "bilinear", nullptr, "normal");
    // Half alpha is no change here because the batch already counts as tinted; the untinted batch
    // above reports one for the same alpha.
    EXPECT_FALSE(forced->isStateChange(false, 0.5, &atlas, "bilinear", "normal"));
}

TEST(QuadBatch, ProgramNamesAndTexts) {
    using lumen_internal::Access;
    struct Case {
        bool tinted, mip, repeat;
        const char* format;
        const char* smoothing;
        const char* name;
    };
    // The suffix adds up option flags in hexadecimal. Tinted is 1 and mip 2, giving 3. Repeat with
    // "none" makes c, and compressed adds 20 for 2c; compressedAlpha with trilinear makes 50. The
    // format "bgra" and "bilinear" smoothing add nothing, hence the 0.
    for (const Case& c : {Case{true, true, false, "bgra", "bilinear", "QB_i.3"},
                          Case{false, false, true, "compressed", "none", "QB_i.2c"},
                          Case{false, false, false, "compressedAlpha", "trilinear", "QB_i.50"},
                          Case{false, false, false, "bgra", "bilinear", "QB_i.0"}})
        EXPECT_EQ(Access::getImageProgramName<QuadBatch>(c.tinted, c.mip, c.repeat, c.format, c.smoothing), c.name);

    // Each program is registered once, with exactly these texts.
    TestHost host;
    auto textureRef = makeRef<SolidTexture>(*host.context(), 0xFFFFFFFF);
    // Repeat is part of both the program name and the sampler options, so it has to be set before
    // the first draw.
    textureRef->repeat_ = true;
    Texture& texture = *textureRef;
    RenderSupport support;
    host.beginFrame(support);
    auto q = whiteQuad();
    // The first pass at full alpha registers the plain and the untinted texture program. At half
    // alpha the plain one is reused and the tinted texture program is added. The second frame
    // finds all three in place, so four rounds still leave three registrations.
    for (int frame = 0; frame < 2; ++frame) {
        for (double alpha : {1.0, 0.5}) {
            auto batch = makeRef<QuadBatch>();
            batch->addQuad(q.get(), 1.0, nullptr, {}, nullptr, "normal");
            batch->renderCustom(support.mvpMatrix3D(), alpha);
            // Emptying the batch lets the next quad set a new state, here with a texture.
            batch->reset();
            batch->addQuad(q.get(), 1.0, &texture, "none", nullptr, "normal");
            // The quad itself is untinted; the alpha of 0.5 given at render time is enough to pick
            // the tinted program.
            batch->renderCustom(support.mvpMatrix3D(), alpha);
        }
    }
    ASSERT_EQ(host.registrations.size(), 3u);
    const auto& r = host.registrations;
    EXPECT_EQ(r[0].name, "QB_q");
    EXPECT_EQ(r[0].vertexShader, "m44 op, va0, vc1 \nmul v0, va1, vc0 \n");
    EXPECT_EQ(r[0].fragmentShader, "mov oc, v0       \n");
    EXPECT_EQ(r[1].name, "QB_i.c");
    EXPECT_EQ(r[1].vertexShader, "m44 op, va0, vc1 \nmov v1, va2      \n");
    // Without tint the sampled colour goes straight to the output, so neither vertex colour nor
    // alpha is passed along. The tinted variant below carries them in v0 and multiplies.
    EXPECT_EQ(r[1].fragmentShader, "tex  oc,  v1, fs0 <2d,repeat,nearest,mipnone> \n");
    EXPECT_EQ(r[2].name, "QB_i.d");
    EXPECT_EQ(r[2].vertexShader, "m44 op, va0, vc1 \nmul v0, va1, vc0 \nmov v1, va2      \n");
    EXPECT_EQ(r[2].fragmentShader, "tex ft1,  v1, fs0 <2d,repeat,nearest,mipnone> \nmul  oc, ft1,  v0       \n");
}

TEST(QuadBatch, RenderingAloneOrMergedAndBounds) {
    TestHost host(32, 32);
    RenderSupport support;
    host.beginFrame(support);
    auto q = makeRef<Quad>(4, 4, 0xFF0000);
    auto batch = makeRef<QuadBatch>();
    EXPECT_EQ(batch->getBounds(batch.get()), Rectangle());

    batch->render(support, 1.0);  // empty: nothing, not even a count
    EXPECT_EQ(support.drawCount(), 0);

    // Moves the second quad to x 8 to 12, leaving a gap from 4 to 8 that the pixel checks use.
    const Matrix right(1, 0, 0, 1, 8, 0);
    batch->addQuad(q.get());
    batch->addQuad(q.get(), 1.0, nullptr, {}, &right);
    EXPECT_EQ(batch->getBounds(batch.get()), Rectangle(0, 0, 12, 4));
    batch->setY(10);
    auto parent = makeRef<Sprite>();
    parent->addChild(batch);
    EXPECT_EQ(batch->bounds(), Rectangle(0, 10, 12, 4));
    // Quad bounds stay in the batch's own space: the y of 10 that moved the batch's bounds doesn't
    // show here.
    EXPECT_EQ(batch->getQuadBounds(1), Rectangle(8, 0, 4, 4));

    // Alone: the pending pool batch is drawn first, and the count goes up by one for each.
    support.batchQuad(q.get(), 1.0);
    // render draws with the support's current matrix, so the batch's own position has to be
    // applied first. Without it the quads would land at y 0 instead of 10.
    support.transformMatrix(*batch);
    batch->render(support, 1.0);
    EXPECT_EQ(support.drawCount(), 2);
    // Merged into the pool: no draw of its own.
    batch->setBatchable(true);
    batch->render(support, 1.0);
    EXPECT_EQ(support.drawCount(), 2);
    // The merged quads are drawn only when the pool batch is finished, which brings the count from
    // 2 to 3.
    support.finishQuadBatch();
    EXPECT_EQ(support.drawCount(), 3);
    auto frame = host.frame();
    // The point (9, 11) lies in the second quad, x 8 to 12 and y 10 to 14; (5, 11) lies in the
    // gap.
    EXPECT_EQ(rgbAt(*frame, 9, 11), 0xFF0000u);
    EXPECT_EQ(rgbAt(*frame, 5, 11), 0x000000u);

    batch->setQuadColor(1, 0x00FF00);
    EXPECT_EQ(batch->getVertexColor(1, 3), 0x00FF00u);
    batch->setVertexAlpha(0, 2, 0.25);
    EXPECT_EQ(batch->getVertexAlpha(0, 2), 0.25);
    // The first quad raised the capacity to 16, so the last valid index is 15, although two quads
    // are in use.
    EXPECT_THROW(batch->setQuadColor(16, 0), platform::RangeError);  // past the capacity
}

TEST(QuadBatch, BuffersAreRebuiltAfterALostContext) {
    TestHost host(16, 16);
    auto batch = makeRef<QuadBatch>();
    auto q = makeRef<Quad>(16, 16, 0x0000FF);
    batch->addQuad(q.get());
    {
        // A batch destroyed without dispose must not be called at the next context loss.
        auto forgotten = makeRef<QuadBatch>();
        forgotten->addQuad(q.get());
    }
    // Draws one frame with a fresh RenderSupport and reads the centre pixel. The quad fills the 16
    // × 16 target, so its colour there shows that the batch was drawn.
    auto draw = [&] {
        RenderSupport support;
        host.beginFrame(support);
        batch->render(support, 1.0);
        return rgbAt(*host.frame(), 8, 8);
    };
    EXPECT_EQ(draw(), 0x0000FFu);
    host.loseAndRestoreContext();
    EXPECT_EQ(draw(), 0x0000FFu);
    // The new context's registry was empty: the program was registered again.
    ASSERT_EQ(host.registrations.size(), 2u);
    EXPECT_EQ(host.registrations[1].name, "QB_q");

    batch->dispose();
    EXPECT_EQ(batch->numQuads(), 0);
    host.loseAndRestoreContext();  // a disposed batch no longer listens
    // Checked after the context came back: a batch still listening could have set its storage up
    // again.
    EXPECT_EQ(batch->capacity(), 0);
}

TEST(QuadBatch, AnImageBringsItsOwnTextureSmoothingAndTint) {
    TestHost host(32, 32);
    // An atlas of 16 x 8 pixels: red on the left half, blue on the right.
    auto pixels = makeRef<platform::BitmapData>(16, 8, false, 0xFFFF0000);
    pixels->fillRect(Rectangle(8, 0, 8, 8), 0xFF0000FF);
    const Ref<Texture> atlas = Texture::fromBitmapData(pixels, false);
    const Rectangle leftHalf(0, 0, 8, 8), rightHalf(8, 0, 8, 8);
    const Ref<Texture> left = makeRef<SubTexture>(atlas, &leftHalf);
    const Ref<Texture> right = makeRef<SubTexture>(atlas, &rightHalf);
    const Ref<Texture> otherTexture = makeRef<SolidTexture>(*host.context(), 0xFFFFFFFF);

    auto image = makeRef<Image>(right);
    image->setX(4);
    image->setY(2);
    // Doubles the 8-pixel width, so at (4, 2) the image covers 16 × 8.
    image->setScaleX(2);
    image->setSmoothing("none");
    image->setBlendMode("multiply");
    auto batch = makeRef<OpenBatch>();
    batch->addImage(image.get());
    EXPECT_EQ(batch->numQuads(), 1);
    // The batch keeps the region itself as its texture, not the atlas below it.
    EXPECT_EQ(batch->texture(), right.get());
    EXPECT_EQ(batch->smoothing(), "none");
    EXPECT_FALSE(batch->tinted());
    EXPECT_EQ(batch->blendMode(), "multiply");
    // Placed by the image's own transformation, sampling the sub-texture's part of the atlas.
    EXPECT_EQ(batch->getQuadBounds(0), Rectangle(4, 2, 16, 8));
    // The right half begins at pixel 8 of 16, hence 0.5.
    EXPECT_EQ(batch->vertices().getTexCoords(0), Point(0.5, 0));
    EXPECT_EQ(batch->vertices().getTexCoords(3), Point(1, 1));
    // Multiplying with the black background would give black, so the pixel checks need normal
    // blending. The state checks below also pass "normal" and rely on this.
    batch->setBlendMode("normal");
    {
        RenderSupport support;
        host.beginFrame(support);
        batch->renderCustom(support.mvpMatrix3D());
        auto frame = host.frame();
        EXPECT_EQ(rgbAt(*frame, 10, 5), 0x0000FFu) << "the right half of the atlas";
        EXPECT_EQ(rgbAt(*frame, 2, 5), 0x000000u);
    }

    // What a caller may add to this batch: images of the same base, smoothing and tint only.
    struct Case {
        const char* name;
        Ref<Texture> texture;
        const char* smoothing;
        uint32_t color;
        double parentAlpha;
        bool change;
    };
    // Left and right are different textures on one atlas, which is why mixing them is no change.
    const Case cases[] = {
        {"another region of the same atlas", left, "none", 0xFFFFFF, 1.0, false},
        {"the same region, smoothed", right, "bilinear", 0xFFFFFF, 1.0, true},
        {"tinted", left, "none", 0x00FF00, 1.0, true},
        {"faded by its parent", left, "none", 0xFFFFFF, 0.5, true},
        {"another texture", otherTexture, "none", 0xFFFFFF, 1.0, true},
    };
    for (const Case& c : cases) {
        auto next = makeRef<Image>(c.texture);
        next->setSmoothing(c.smoothing);
        next->setColor(c.color);
        EXPECT_EQ(batch->isStateChange(next->tinted(), c.parentAlpha, next->texture(), next->smoothing(), "normal"),
                  c.change)
            << c.name;
    }
    auto neighbour = makeRef<Image>(left);
    neighbour->setSmoothing("none");
    batch->addImage(neighbour.get(), 1.0, nullptr, "normal");
    EXPECT_EQ(batch->numQuads(), 2);
    // Vertex 5 is corner 1 of the second quad: the left half ends at 8 of 16, so again 0.5.
    EXPECT_EQ(batch->vertices().getTexCoords(5), Point(0.5, 0)) << "its own region's corner";

    // A tinted image tints an empty batch; parent alpha and the image's alpha multiply. A matrix
    // given takes the place of the image's own transformation, a blend mode given that of its own.
    auto tinted = makeRef<Image>(left);
    tinted->setColor(0x00FF00);
    tinted->setAlpha(0.5);
    tinted->setX(100);
    auto fresh = makeRef<OpenBatch>();
    const Matrix shifted(1, 0, 0, 1, 3, 4);
    fresh->addImage(tinted.get(), 0.5, &shifted, "add");
    EXPECT_TRUE(fresh->tinted());
    EXPECT_EQ(fresh->smoothing(), "bilinear");
    EXPECT_EQ(fresh->blendMode(), "add");
    // The matrix alone places the quad; had the image's x of 100 been added, it would start at
    // 103.
    EXPECT_EQ(fresh->getQuadBounds(0), Rectangle(3, 4, 8, 8));
    EXPECT_EQ(fresh->getVertexColor(0, 2), 0x00FF00u);
    // Parent alpha 0.5 times the image's own 0.5.
    EXPECT_DOUBLE_EQ(fresh->getVertexAlpha(0, 2), 0.25);

    EXPECT_THROW(fresh->addImage(nullptr), platform::NullReferenceError);
    // The null image is refused before anything is stored.
    EXPECT_EQ(fresh->numQuads(), 1);
}
