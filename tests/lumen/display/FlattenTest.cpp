/*
 * Checks how a display tree is compiled into a list of quad batches, and how a flattened sprite
 * draws from such a snapshot. Compiling walks the children in drawing order, writes their quads in
 * root coordinates and starts a new batch when the render state changes; optimizing then joins
 * batches of equal state. The caller owns the list and can pass it in again, in which case
 * existing batches are refilled. The last test renders real frames and reads pixels back, so it
 * needs the GPU test host, as does the first for its texture.
 */
#include <gtest/gtest.h>

#include "DisplayFixtures.h"
#include "lumen/display/Image.h"
#include "lumen/display/Quad.h"
#include "lumen/display/QuadBatch.h"
#include "lumen/display/Sprite.h"
#include "lumen/display/Sprite3D.h"
#include "platform/core/Trace.h"
#include "platform/gpu/GpuTestKit.h"
#include "support/ErrorMessage.h"
#include "support/RenderFixtures.h"

using namespace lumen;
using platform::makeRef;
using platform::Rectangle;
using platform::Ref;
using testsupport::messageOf;

namespace {

using Batches = std::vector<Ref<QuadBatch>>;

Ref<Quad> quadAt(double x, double y, uint32_t color = 0xFFFFFF, double size = 4) {
    auto quad = makeRef<Quad>(size, size, color);
    quad->setX(x);
    quad->setY(y);
    return quad;
}

// The image takes its size from the texture, 8 by 8 in these tests, whereas quadAt gets its size
// as an argument.
Ref<Image> imageAt(const Ref<Texture>& texture, double x, double y) {
    auto image = makeRef<Image>(texture);
    image->setX(x);
    image->setY(y);
    return image;
}

}  // namespace

TEST(Flatten, StartsABatchAtEveryStateChangeAndOptimizeMergesEqualStates) {
    render_test::TestHost host;
    auto texture = makeRef<render_test::SolidTexture>(*host.context(), 0xFF00FF00);
    auto sprite = makeRef<Sprite>();
    sprite->addChild(imageAt(texture, 0, 0));
    sprite->addChild(quadAt(10, 0));
    sprite->addChild(imageAt(texture, 20, 0));

    Batches batches;
    QuadBatch::compile(sprite.get(), batches);
    // The texture goes from set to none and back, so each child needs its own batch even though
    // the first and third match.
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0]->texture(), texture.get());
    EXPECT_EQ(batches[1]->texture(), nullptr);
    EXPECT_EQ(batches[2]->texture(), texture.get());

    // The third batch joins the first, ahead of the quad: drawing order gives way to fewer draws.
    QuadBatch::optimize(batches);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0]->numQuads(), 2);
    // The quad taken over from the third batch comes second and keeps its position of x 20.
    EXPECT_EQ(batches[0]->getQuadBounds(1), Rectangle(20, 0, 8, 8));
    EXPECT_EQ(batches[1]->numQuads(), 1);
}

TEST(Flatten, CompiledQuadsAreRelativeToTheRootWithTheirOwnPlacementAlphaAndBlendMode) {
    auto root = makeRef<Sprite>();
    root->setX(100);  // the root's own placement, alpha and blend mode are left to the drawing
    root->setAlpha(0.5);
    root->setBlendMode("add");
    auto inner = makeRef<Sprite>();
    inner->setX(10);
    inner->setScaleY(2);
    inner->setAlpha(0.5);
    inner->addChild(quadAt(1, 1));
    root->addChild(inner);
    auto multiplied = quadAt(0, 0);
    multiplied->setBlendMode("multiply");
    root->addChild(multiplied);

    // Children without a visible area add nothing.
    auto hidden = quadAt(0, 0);
    hidden->setVisible(false);
    auto transparent = quadAt(0, 0);
    transparent->setAlpha(0);
    auto flat = quadAt(0, 0);
    flat->setScaleX(0);
    auto maskShape = quadAt(0, 0);
    root->addChild(hidden);
    root->addChild(transparent);
    root->addChild(flat);
    root->addChild(maskShape);
    // maskShape is an ordinary child of root until this call; being a mask is what removes its
    // visible area and keeps it out of the batches.
    multiplied->setMask(maskShape);

    // The capture must exist before compiling starts, since the warning is written during the
    // compile call.
    platform::TraceCapture trace;
    Batches batches;
    QuadBatch::compile(root.get(), batches);
    ASSERT_EQ(batches.size(), 2u);
    // Neither inner nor its quad sets a blend mode, so their batch carries the "add" of root.
    EXPECT_EQ(batches[0]->blendMode(), "add");
    EXPECT_EQ(batches[0]->numQuads(), 1);
    // The quad at (1, 1) passes through inner only: x is 1 + 10, y is 1 · 2 and the height 4 · 2.
    // Root's x of 100 is absent, and so is its alpha, which would have made the 0.5 below 0.25.
    EXPECT_EQ(batches[0]->getQuadBounds(0), Rectangle(11, 2, 4, 8));
    EXPECT_DOUBLE_EQ(batches[0]->getVertexAlpha(0, 0), 0.5);
    EXPECT_EQ(batches[1]->blendMode(), "multiply");
    EXPECT_EQ(batches[1]->numQuads(), 1);
    // The mask is not compiled, with one warning for the masked child.
    EXPECT_EQ(trace.lines(), std::vector<std::string>{"[Lumen] Masks are ignored on children of a flattened sprite."});
}

TEST(Flatten, ReusesTheCallersListAndDisposesWhatIsLeftOver) {
    auto sprite = makeRef<Sprite>();
    for (int i = 0; i < 5; ++i) sprite->addChild(quadAt(i * 5, 0, i % 2 ? 0xFF0000 : 0xFFFFFF));
    // Alternating blend modes make every neighbour differ, which forces one batch per quad.
    for (int i = 0; i < 5; ++i) sprite->getChildAt(i)->setBlendMode(i % 2 ? "add" : "normal");
    Batches batches;
    QuadBatch::compile(sprite.get(), batches);
    ASSERT_EQ(batches.size(), 5u);
    // Copying the list keeps a reference to each batch, so the ones dropped by the second compile
    // can still be inspected.
    const Batches before = batches;

    // Removes everything from index 2 on, leaving two quads for five existing batches.
    sprite->removeChildren(2);
    QuadBatch::compile(sprite.get(), batches);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0], before[0]);
    EXPECT_EQ(batches[1], before[1]);
    // A capacity of 0 is the visible sign that a surplus batch was disposed and not merely taken
    // off the list.
    for (size_t i = 2; i < 5; ++i) EXPECT_EQ(before[i]->capacity(), 0) << "batch " << i << " disposed";
}

TEST(Flatten, RefusesThreeDimensionalSpritesAndUnknownObjects) {
    auto sprite = makeRef<Sprite>();
    auto inner = makeRef<Sprite>();
    // The 3D sprite sits one level down, so the check has to hold for nested children as well as
    // direct ones.
    inner->addChild(makeRef<Sprite3D>());
    sprite->addChild(inner);
    Batches batches;
    EXPECT_EQ(messageOf<platform::IllegalOperationError>([&] { QuadBatch::compile(sprite.get(), batches); }),
              "Sprite3D objects cannot be flattened");

    auto other = makeRef<Sprite>();
    auto box = display_test::box(4, 4);
    other->addChild(box);
    EXPECT_EQ(messageOf<platform::Error>([&] { QuadBatch::compile(other.get(), batches); }),
              "Unsupported display object: " + box->qualifiedClassName());
}

// A flattened sprite draws its snapshot: a moved child stays where it was until the next flatten,
// while the sprite's own placement and alpha still apply. Clip rectangles below it are ignored.
TEST(Flatten, FlattenedSpriteDrawsItsSnapshotUntilFlattenedAgain) {
    render_test::TestHost host(48, 32);
    RenderSupport support;
    auto texture = makeRef<render_test::SolidTexture>(*host.context(), 0xFF0000FF);
    auto sprite = makeRef<Sprite>();
    auto red = quadAt(0, 0, 0xFF0000, 8);
    sprite->addChild(red);
    auto clipped = makeRef<Sprite>();
    // The clip covers x 0..2 while the image inside starts at 10, so honouring it would hide the
    // image completely.
    clipped->setClipRect(Rectangle(0, 0, 2, 2));
    clipped->addChild(imageAt(texture, 10, 0));
    sprite->addChild(clipped);
    sprite->addChild(quadAt(0, 10, 0x00FF00, 8));
    sprite->setX(4);
    sprite->setY(4);
    host.stage_->addChild(sprite);

    platform::TraceCapture trace;
    sprite->flatten();
    EXPECT_TRUE(sprite->isFlattened());
    host.beginFrame(support);
    host.stage_->render(support, 1.0);
    support.finishQuadBatch();
    // The red quad, the textured image and the green quad alternate between no texture and a
    // texture, so they need three draws.
    EXPECT_EQ(support.drawCount(), 3);
    EXPECT_EQ(trace.lines(),
              std::vector<std::string>{"[Lumen] ClipRects are ignored on children of a flattened sprite."});

    // Only the sprite's own move and alpha may show in the next frame. The red quad appears at
    // 24..32 on the stage; had the child's move counted, it would start at 44.
    red->setX(20);
    sprite->setX(24);
    sprite->setAlpha(0.5);
    host.beginFrame(support);
    host.stage_->render(support, 1.0);
    support.finishQuadBatch();
    Ref<platform::BitmapData> frame = host.frame();
    // Half alpha over black turns 0xFF into 0x80. The pixel lies 2 to the right of and below the
    // sprite's corner at (24, 4); the next one lies 2 inside the image at 24 + 10.
    EXPECT_EQ(render_test::rgbAt(*frame, 26, 6), 0x800000u);  // not moved with the child
    EXPECT_EQ(render_test::rgbAt(*frame, 36, 6), 0x000080u);  // the whole image, unclipped
    gputest::expectGolden(*frame, "../../../lumen/display/golden/flattened_sprite");

    // From here the children are drawn live again, so red shows at 24 + 20 = 44, its old place at
    // 26 is black, and the sprite's alpha still halves the colour.
    sprite->unflatten();
    EXPECT_FALSE(sprite->isFlattened());
    host.beginFrame(support);
    host.stage_->render(support, 1.0);
    support.finishQuadBatch();
    frame = host.frame();
    EXPECT_EQ(render_test::rgbAt(*frame, 26, 6), 0x000000u);
    EXPECT_EQ(render_test::rgbAt(*frame, 46, 6), 0x800000u);
}
