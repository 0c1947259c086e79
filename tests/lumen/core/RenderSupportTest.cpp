/*
 * Checks how a display tree turns into device state and draws, by rendering small trees against a
 * test host and comparing matrices, draw counts, stencil values and pixels read back. A test
 * typically begins a frame on the host, renders the stage or a loose sprite through the render
 * support, then finishes the pending batch, since queued quads reach the device only when their
 * batch is closed. Only after that are pixels and counts meaningful. Two small quad subclasses
 * feed in textures and observe the stencil during traversal.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "lumen/core/Access.h"
#include "lumen/display/BlendMode.h"
#include "lumen/display/Quad.h"
#include "lumen/display/QuadBatch.h"
#include "lumen/display/Sprite.h"
#include "lumen/errors/Errors.h"
#include "lumen/utils/MatrixUtil.h"
#include "support/RenderFixtures.h"

using namespace lumen;
using namespace render_test;
using platform::makeRef;
using platform::Matrix;
using platform::Point;
using platform::Rectangle;
using platform::Ref;

namespace {

// A quad that draws with a texture, as an image does.
class TexturedQuad : public Quad {
public:
    // The texture is held as a plain pointer, so the caller's reference must outlive the quad; the
    // tests keep theirs in a local for that reason.
    TexturedQuad(double w, double h, Texture* texture, std::string smoothing = "bilinear")
        : Quad(w, h), mTexture(texture), mSmoothing(std::move(smoothing)) {}
    // Replaces the plain quad's drawing: texture and smoothing go to the batcher with the quad,
    // and a change in either can end the current batch.
    void render(RenderSupport& support, double parentAlpha) override {
        support.batchQuad(this, parentAlpha, mTexture, mSmoothing);
    }

private:
    Texture* mTexture;
    std::string mSmoothing;
};

// Records the stencil reference value in force when it is drawn.
class Probe : public Quad {
public:
    // Holds a reference to the caller's vector, which must therefore still exist whenever the
    // probe is rendered.
    explicit Probe(std::vector<uint32_t>& seen) : Quad(1, 1), mSeen(seen) {}
    // The value is read during traversal, while the masks around the probe are still pushed; after
    // the render it would be back to 0. The probe then draws as an ordinary 1 × 1 quad in the
    // corner, away from the pixels the mask test samples.
    void render(RenderSupport& support, double parentAlpha) override {
        mSeen.push_back(support.stencilReferenceValue());
        Quad::render(support, parentAlpha);
    }

private:
    std::vector<uint32_t>& mSeen;
};

Ref<Quad> quad(double x, double y, double w, double h, uint32_t color) {
    auto q = makeRef<Quad>(w, h, color);
    q->setX(x);
    q->setY(y);
    return q;
}

}  // namespace

TEST(RenderSupport, ProjectionsMapTheStageOntoClipSpace) {
    TestHost host(320, 480);
    RenderSupport support;
    support.setProjectionMatrix(0, 0, 400, 300);
    const Matrix& p = support.projectionMatrix();
    EXPECT_DOUBLE_EQ(p.a, 0.005);
    EXPECT_NEAR(p.d, -0.006667, 1e-6);
    EXPECT_EQ(p.transformPoint(Point(0, 0)), Point(-1, 1));
    EXPECT_EQ(p.transformPoint(Point(400, 300)), Point(1, -1));

    // The perspective projection agrees with the flat one on the stage plane, for the default camera
    // and for the stage's own, and puts the plane inside the depth range.
    for (bool useStage : {false, true}) {
        // The moved projection offset belongs to the stage and is picked up by the orthographic
        // call, whereas the other branch passes the 320 × 480 stage size itself.
        if (useStage) {
            host.stage_->projectionOffset().setTo(20, -10);
            support.setOrthographicProjection(10, 20, 300, 400);
        } else {
            support.setProjectionMatrix(10, 20, 300, 400, 320, 480);
        }
        // The first and last points are opposite corners of the projected area, as 10 + 300 = 310
        // and 20 + 400 = 420; the middle one is half the stage size.
        for (const Point& s : {Point(10, 20), Point(160, 240), Point(310, 420)}) {
            const platform::Vector3D clip =
                MatrixUtil::transformCoords3D(support.projectionMatrix3D(), s.x, s.y, 0);
            const Point flat = support.projectionMatrix().transformPoint(s);
            // Clip coordinates are homogeneous, so x, y and z must be divided by w before they
            // compare with the flat result.
            EXPECT_NEAR(clip.x / clip.w, flat.x, 1e-12);
            EXPECT_NEAR(clip.y / clip.w, flat.y, 1e-12);
            EXPECT_GT(clip.z / clip.w, 0.99);
            EXPECT_LT(clip.z / clip.w, 1.0);
        }
    }
    // Without a stage size or camera, the camera stands at 160 / tan(0.5) for a 320-wide stage.
    support.setProjectionMatrix(0, 0, 320, 480);
    const platform::Vector3D origin = MatrixUtil::transformCoords3D(support.projectionMatrix3D(), 160, 240, 0);
    // For a point on the stage plane w is the camera's distance, here about 292.9.
    EXPECT_NEAR(origin.w, 160 / std::tan(0.5), 1e-9);
}

TEST(RenderSupport, StacksRefuseUnbalancedPopsAndKeepTheirState) {
    TestHost host;
    RenderSupport support;
    support.translateMatrix(5, 6);
    support.pushMatrix();
    support.scaleMatrix(2, 2);
    support.popMatrix();
    EXPECT_EQ(support.modelViewMatrix(), Matrix(1, 0, 0, 1, 5, 6));
    // The unary plus turns each captureless lambda into a plain function pointer; without it the
    // three would have different types and could not share one braced list.
    for (auto pop : {+[](RenderSupport& s) { s.popMatrix(); }, +[](RenderSupport& s) { s.popMatrix3D(); },
                     +[](RenderSupport& s) { s.popMask(); }}) {
        // Each pop meets an empty stack. It must throw before changing anything, so the matrix
        // keeps its (5, 6) translation and the unsigned stencil value stays 0 instead of wrapping
        // round.
        EXPECT_THROW(pop(support), platform::RangeError);
        EXPECT_EQ(support.modelViewMatrix(), Matrix(1, 0, 0, 1, 5, 6));
        EXPECT_EQ(support.stencilReferenceValue(), 0u);
    }
    // Without 3D content the 3D matrix is the 2D one.
    EXPECT_EQ(support.mvpMatrix3D(), MatrixUtil::convertTo3D(support.mvpMatrix()));

    // Clip rectangles intersect unless asked not to; popping an empty stack does nothing.
    EXPECT_EQ(support.pushClipRect(Rectangle(10, 10, 100, 100)), Rectangle(10, 10, 100, 100));
    // The overlap of 10 to 110 with 50 to 150 is 50 to 110, hence a side of 60. Passing false on
    // the next push takes the rectangle as given.
    EXPECT_EQ(support.pushClipRect(Rectangle(50, 50, 100, 100)), Rectangle(50, 50, 60, 60));
    EXPECT_EQ(support.pushClipRect(Rectangle(50, 50, 100, 100), false), Rectangle(50, 50, 100, 100));
    // Four pops answer three pushes, so the last one finds the stack empty.
    for (int i = 0; i < 4; ++i) support.popClipRect();

    support.setBlendMode(BlendMode::ADD);
    // Setting AUTO keeps the mode already in force, so "add" survives it; nextFrame is what
    // returns the mode to "normal" and the draw count to 0.
    support.setBlendMode(BlendMode::AUTO);
    EXPECT_EQ(support.blendMode(), "add");
    support.raiseDrawCount(3);
    support.nextFrame();
    EXPECT_EQ(support.blendMode(), "normal");
    EXPECT_EQ(support.drawCount(), 0);
}

// Each case builds a small tree and names the draws it should cost. Neighbouring quads share a
// draw while blend mode, texture, smoothing and tinting agree, and order counts: normal, add,
// normal takes three draws, although the first and last would match.
TEST(RenderSupport, OneDrawPerStateAndANewBatchAtEachChange) {
    TestHost host;
    // Bound by reference, so the later reads see the live counters after each reset.
    auto& stats = host.backend->stats();
    auto redTexture = makeRef<SolidTexture>(*host.context(), 0xFFFF0000);
    auto blueTexture = makeRef<SolidTexture>(*host.context(), 0xFF0000FF);
    Texture& red = *redTexture;
    Texture& blue = *blueTexture;

    struct Case {
        const char* name;
        std::function<void(Sprite&)> build;
        int draws;
    };
    const std::vector<Case> cases = {
        {"many untextured quads of any colour",
         [](Sprite& s) {
             for (int i = 0; i < 50; ++i) s.addChild(quad(i % 8, i / 8, 4, 4, 0x010101u * i));
         },
         1},
        {"a blend mode in between",
         [](Sprite& s) {
             s.addChild(quad(0, 0, 4, 4, 0xFF0000));
             s.addChild(quad(0, 0, 4, 4, 0xFF0000))->setBlendMode("add");
             s.addChild(quad(0, 0, 4, 4, 0xFF0000));
         },
         3},
        {"textures of one base, then another",
         [&](Sprite& s) {
             // Both red quads share a draw and the blue one opens a second.
             for (Texture* t : {&red, &red, &blue}) s.addChild(makeRef<TexturedQuad>(4, 4, t));
         },
         2},
        {"an untextured quad after a textured one",
         [&](Sprite& s) {
             s.addChild(makeRef<TexturedQuad>(4, 4, &red));
             s.addChild(quad(0, 0, 4, 4, 0xFFFFFF));
         },
         2},
        {"another smoothing", [&](Sprite& s) {
             s.addChild(makeRef<TexturedQuad>(4, 4, &red, "none"));
             s.addChild(makeRef<TexturedQuad>(4, 4, &red, "bilinear"));
         },
         2},
        {"a half-transparent image changes the tint", [&](Sprite& s) {
             s.addChild(makeRef<TexturedQuad>(4, 4, &red));
             s.addChild(makeRef<TexturedQuad>(4, 4, &red))->setAlpha(0.5);
         },
         2},
    };
    for (const Case& c : cases) {
        // A fresh support for every case keeps batches and counts from carrying over, and the
        // backend's counters are reset after the tree is built, so that only the rendering is
        // counted.
        RenderSupport support;
        host.beginFrame(support);
        auto root = makeRef<Sprite>();
        c.build(*root);
        host.backend->resetStats();
        root->render(support, 1.0);
        support.finishQuadBatch();
        EXPECT_EQ(support.drawCount(), c.draws) << c.name;
        // The support's own count must match what the backend really received.
        EXPECT_EQ(stats.draws, static_cast<uint64_t>(c.draws)) << c.name;
        support.dispose();
    }

    // Under a profile that forces the tint, the half-transparent image shares the batch.
    TestHost standard(64, 64, "standard");
    // The texture is made on this second host's context, since a texture belongs to the context
    // that created it.
    auto greenTexture = makeRef<SolidTexture>(*standard.context(), 0xFF00FF00);
    Texture& green = *greenTexture;
    RenderSupport support;
    standard.beginFrame(support);
    auto root = makeRef<Sprite>();
    root->addChild(makeRef<TexturedQuad>(4, 4, &green));
    root->addChild(makeRef<TexturedQuad>(4, 4, &green))->setAlpha(0.5);
    root->render(support, 1.0);
    support.finishQuadBatch();
    EXPECT_EQ(support.drawCount(), 1);
}

// With the holder at x = 4, red covers columns 4 to 11 and green 12 to 19. The blue quad would
// fill rows 8 to 15 but is hidden, so (5, 9) stays black, as does (2, 1) to the left of the
// holder.
TEST(RenderSupport, DrawsWhatTheTreeHolds) {
    TestHost host(32, 32);
    RenderSupport support;
    host.beginFrame(support, 0x000000);
    auto& stage = *host.stage_;
    auto holder = makeRef<Sprite>();
    stage.addChild(holder);
    holder->setX(4);
    holder->addChild(quad(0, 0, 8, 8, 0xFF0000));
    holder->addChild(quad(8, 0, 8, 8, 0x00FF00))->setAlpha(0.5);
    holder->addChild(quad(0, 8, 8, 8, 0x0000FF))->setVisible(false);
    stage.render(support, 1.0);
    support.finishQuadBatch();
    auto frame = host.frame();
    EXPECT_EQ(rgbAt(*frame, 5, 1), 0xFF0000u);
    EXPECT_EQ(rgbAt(*frame, 13, 1), 0x008000u);  // half green over black
    EXPECT_EQ(rgbAt(*frame, 5, 9), 0x000000u);
    EXPECT_EQ(rgbAt(*frame, 2, 1), 0x000000u);

    // The stage into a bitmap: the back buffer's size, cleared transparent or to the stage colour.
    stage.setColor(0x336699);
    for (bool transparent : {true, false}) {
        auto bitmap = stage.drawToBitmapData(nullptr, transparent);
        ASSERT_EQ(bitmap->width(), 32);
        EXPECT_EQ(bitmap->getPixel32(5, 1), 0xFFFF0000u);
        // No quad reaches (30, 30), so it shows the clear value: zero alpha when transparent, the
        // opaque stage colour otherwise.
        EXPECT_EQ(bitmap->getPixel32(30, 30), transparent ? 0x00000000u : 0xFF336699u);
    }
}

TEST(RenderSupport, ClipRectanglesBecomeTheScissor) {
    // A 40 × 30 stage on an 80 × 60 back buffer: points are two pixels.
    TestHost host(80, 60);
    RenderSupport support;
    host.beginFrame(support);
    support.setProjectionMatrix(0, 0, 40, 30);
    auto clipped = makeRef<Sprite>();
    clipped->addChild(quad(0, 0, 40, 30, 0xFF0000));
    clipped->setClipRect(Rectangle(10, 5, 20, 10));
    auto after = quad(0, 28, 40, 2, 0x00FF00);  // drawn after the clipped sprite, unclipped
    host.stage_->addChild(clipped);
    host.stage_->addChild(after);
    host.stage_->render(support, 1.0);
    support.finishQuadBatch();
    auto frame = host.frame();
    // Clip (10, 5, 20, 10) doubles to columns 20 to 59 and rows 10 to 29, so the checks sit on the
    // last pixels inside and the first outside.
    EXPECT_EQ(rgbAt(*frame, 20, 10), 0xFF0000u);  // inside (20, 10, 40, 20) pixels
    EXPECT_EQ(rgbAt(*frame, 59, 29), 0xFF0000u);
    EXPECT_EQ(rgbAt(*frame, 19, 10), 0x000000u);
    EXPECT_EQ(rgbAt(*frame, 60, 29), 0x000000u);
    EXPECT_EQ(rgbAt(*frame, 20, 30), 0x000000u);
    EXPECT_EQ(rgbAt(*frame, 0, 59), 0x00FF00u);

    // A clip outside everything draws nothing through the sprite, and the stack is as it was.
    host.beginFrame(support);
    support.setProjectionMatrix(0, 0, 40, 30);
    clipped->setClipRect(Rectangle(100, 100, 5, 5));
    host.stage_->render(support, 1.0);
    support.finishQuadBatch();
    frame = host.frame();
    EXPECT_EQ(rgbAt(*frame, 20, 10), 0x000000u);
    // The green strip still appears, which shows that the skipped sprite left no clip behind for
    // the sibling drawn after it.
    EXPECT_EQ(rgbAt(*frame, 79, 59), 0x00FF00u);

    // Pushed directly, such a clip leaves the smallest scissor there is: one pixel.
    host.beginFrame(support);
    support.setProjectionMatrix(0, 0, 40, 30);
    support.pushClipRect(Rectangle(100, 100, 5, 5));
    auto full = quad(0, 0, 40, 30, 0xFFFFFF);
    support.batchQuad(full.get(), 1.0);
    // No batch is finished by hand here: the pop itself has to draw the queued quad while its clip
    // is still in force, or the quad would cover more than one pixel.
    support.popClipRect();
    frame = host.frame();
    EXPECT_EQ(rgbAt(*frame, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(rgbAt(*frame, 1, 0), 0x000000u);
}

// Nested masks count upwards: content under the outer mask is drawn at reference 1, content under
// both at 2, and an area shows only where all enclosing masks overlap.
TEST(RenderSupport, MasksBecomeStencilState) {
    TestHost host(32, 32);
    RenderSupport support;
    host.beginFrame(support);
    std::vector<uint32_t> seen;
    auto outer = makeRef<Sprite>();
    auto inner = makeRef<Sprite>();
    outer->addChild(quad(0, 0, 32, 32, 0xFF0000));
    outer->addChild(inner);
    inner->addChild(quad(0, 0, 32, 32, 0x00FF00));
    inner->addChild(makeRef<Probe>(seen));
    outer->addChild(makeRef<Probe>(seen));
    outer->setMask(quad(0, 0, 16, 32, 0xFFFFFF));   // left half
    inner->setMask(quad(0, 0, 32, 16, 0xFFFFFF));   // top half, inside the left half
    host.stage_->addChild(outer);
    host.stage_->render(support, 1.0);
    support.finishQuadBatch();
    // The inner probe is drawn first, at depth 2; the outer one follows its sibling, once the
    // inner mask is popped, and sees 1.
    EXPECT_EQ(seen, (std::vector<uint32_t>{2, 1}));
    EXPECT_EQ(support.stencilReferenceValue(), 0u);

    auto frame = host.frame();
    EXPECT_EQ(rgbAt(*frame, 4, 4), 0x00FF00u);    // both masks
    EXPECT_EQ(rgbAt(*frame, 4, 24), 0xFF0000u);   // the outer one only
    EXPECT_EQ(rgbAt(*frame, 24, 4), 0x000000u);   // outside the outer mask
    EXPECT_EQ(rgbAt(*frame, 24, 24), 0x000000u);
}

TEST(RenderSupport, ThePoolIsReusedAndTrimmed) {
    TestHost host;
    RenderSupport support;
    auto q = quad(0, 0, 2, 2, 0xFFFFFF);
    // Finishing after every quad stops identical quads from merging, so each needs a batch of its
    // own from the pool.
    auto drawFrame = [&](int batches) {
        host.beginFrame(support);
        for (int i = 0; i < batches; ++i) {
            support.batchQuad(q.get(), 1.0);
            support.finishQuadBatch();
        }
    };
    using lumen_internal::Access;
    drawFrame(40);
    // One more than was drawn: after the last finish a further batch stands ready as the current
    // one.
    EXPECT_EQ(Access::numQuadBatches(support), 41u);
    drawFrame(5);  // starts with nextFrame after a frame of 40: nothing to trim
    EXPECT_EQ(Access::numQuadBatches(support), 41u);
    drawFrame(0);  // after a frame of 5 the pool shrinks to 6
    EXPECT_EQ(Access::numQuadBatches(support), 6u);
    drawFrame(14);
    // Trimming looks at the frame before, so two empty frames are needed: the first still follows
    // the frame of 14, and only the second follows an empty one.
    drawFrame(0);
    drawFrame(0);
    EXPECT_EQ(Access::numQuadBatches(support), 15u);  // fewer than 16 stay
}

TEST(RenderSupport, TextureLookupFlagsAndShaderErrors) {
    struct Case {
        const char* format;
        bool mip, repeat;
        const char* smoothing;
        const char* flags;
    };
    // Plain "bgra" adds no format flag, while the compressed formats add dxt1 or dxt5. Smoothing
    // sets the filter, and also the mip mode when there are mipmaps: "trilinear" gives miplinear,
    // the others mipnearest.
    for (const Case& c : {Case{"bgra", true, false, "bilinear", "<2d,clamp,linear,mipnearest>"},
                          Case{"compressedAlpha", false, true, "none", "<2d,repeat,dxt5,nearest,mipnone>"},
                          Case{"bgra", true, true, "trilinear", "<2d,repeat,linear,miplinear>"},
                          Case{"compressed", true, false, "none", "<2d,clamp,dxt1,nearest,mipnearest>"}})
        EXPECT_EQ(RenderSupport::getTextureLookupFlags(c.format, c.mip, c.repeat, c.smoothing), c.flags);

    // Must run before the host below is created, because that host provides the context whose
    // absence is tested.
    EXPECT_THROW(RenderSupport::assembleShader("m44 op, va0, vc1", "mov oc, v0"), MissingContextError);
    TestHost host;
    // The assembler's own message, and no program reaches the device.
    const auto uploadsBefore = host.backend->stats().programUploads;
    try {
        // The vertex part is valid and the fragment part names register 9 where the limit is 8, so
        // the failure comes from the second source.
        RenderSupport::assembleShader("m44 op, va0, vc1\n", "mov oc, v9\n");
        // Reached only if nothing was thrown; without it a missing error would pass unnoticed, as
        // the message check sits in the handler.
        ADD_FAILURE() << "no error";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), "error: register operand 1 (9) index exceeds limit of 8.\n  at line 0 mov oc, v9");
    }
    EXPECT_EQ(host.backend->stats().programUploads, uploadsBefore);
    EXPECT_THROW(RenderSupport::setBlendFactors(true, "overlay-not-registered"), platform::ArgumentError);
}
