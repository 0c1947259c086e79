/*
 * Checks how a SubTexture places a region of its parent: texture coordinates, quad corners, sizes,
 * clipping, frame and disposal, all worked out without a GPU. RootStub supplies a root of chosen
 * size, and the sub-textures stacked on it turn 0 to 1 coordinates of the displayed image into
 * coordinates of that root. The helpers build regions and map copies of coordinate lists, so the
 * table-driven test can compare plain numbers. Later tests call the in-place adjust methods
 * directly, because what they leave untouched matters as much as what they change.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "lumen/textures/SubTexture.h"
#include "lumen/textures/TextureStubs.h"
#include "lumen/utils/VertexData.h"
#include "platform/core/Trace.h"

using lumen::SubTexture;
using lumen::Texture;
using platform::makeRef;
using platform::Rectangle;
using platform::Ref;
using texture_test::RootStub;

namespace {

// The region is passed on as the address of this function's own parameter, which dies on return,
// so the constructor must copy the rectangle and not keep the pointer. The sub-texture has no
// frame and does not own its parent.
Ref<SubTexture> sub(Ref<Texture> parent, Rectangle region, bool rotated = false) {
    return makeRef<SubTexture>(std::move(parent), &region, false, nullptr, rotated);
}

// Takes the list by value because adjustTexCoords writes in place; the table's input stays as it
// was.
std::vector<double> mapped(Texture& texture, std::vector<double> coords) {
    texture.adjustTexCoords(coords);
    return coords;
}

}  // namespace

TEST(SubTexture, MapsCoordinatesIntoTheRootThroughEveryLevel) {
    struct Case {
        const char* what;
        std::function<Ref<SubTexture>()> make;
        double width, height;
        std::vector<double> in, out;
    };
    // One point of a 128-wide root as a texture coordinate, so 20 * e reads as 20 points from the
    // edge.
    const double e = 1.0 / 128;
    // In the rotated case the 20 x 40 region is shown as 40 x 20. Moving right in the image moves
    // down the root, and moving down moves left: (0, 0) maps to (20, 0), (1, 0) to (20, 40) and
    // (0, 1) to (0, 0), in points. The last case cuts x = 10 to 40 out of that image, so its v
    // runs from 10 to 40 while u still runs from 20 back to 0.
    const Case cases[] = {
        {"no region: the whole parent",
         [] { return makeRef<SubTexture>(makeRef<RootStub>(128, 64)); },
         128, 64, {0, 0, 1, 1}, {0, 0, 1, 1}},
        {"region of a 128 x 64 parent",
         [] { return sub(makeRef<RootStub>(128, 64), {32, 0, 32, 64}); },
         32, 64, {0, 0, 1, 1}, {0.25, 0, 0.5, 1}},
        {"rotated region: the image turned clockwise, displayed size swapped",
         [] { return sub(makeRef<RootStub>(128, 128), {0, 0, 20, 40}, true); },
         40, 20, {0, 0, 1, 0, 0, 1, 1, 1}, {20 * e, 0, 20 * e, 40 * e, 0, 0, 0, 40 * e}},
        {"region of a region",
         [] { return sub(sub(makeRef<RootStub>(128, 64), {64, 0, 64, 64}), {10, 10, 50, 50}); },
         50, 50, {0, 0, 1, 1}, {74 * e, 10.0 / 64, 124 * e, 60.0 / 64}},
        {"rotated region inside a region",
         [] { return sub(sub(makeRef<RootStub>(128, 64), {64, 0, 64, 64}), {8, 4, 16, 32}, true); },
         32, 16, {0, 0, 1, 1}, {(64 + 8 + 16) * e, 4.0 / 64, (64 + 8) * e, 36.0 / 64}},
        {"region of a rotated region: corners of the displayed image",
         [] { return sub(sub(makeRef<RootStub>(128, 128), {0, 0, 20, 40}, true), {10, 0, 30, 20}); },
         30, 20, {0, 0, 1, 1}, {20 * e, 10 * e, 0, 40 * e}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<SubTexture> texture = c.make();
        EXPECT_DOUBLE_EQ(texture->width(), c.width);
        EXPECT_DOUBLE_EQ(texture->height(), c.height);
        std::vector<double> out = mapped(*texture, c.in);
        // An assertion that stops the test, since the loop below indexes both lists by the length
        // of the first.
        ASSERT_EQ(out.size(), c.out.size());
        for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.out[i], 1e-12) << "index " << i;
    }
}

TEST(SubTexture, AdjustsOnlyThePairsOfTheRangeAndStride) {
    // The region is the right half of the root, so u becomes 0.5 + u / 2 and v stays. A pair with
    // u = 1 maps onto itself, which is why (1, 1) and (1, 0) look the same afterwards.
    Ref<SubTexture> texture = sub(makeRef<RootStub>(100, 100), {50, 0, 50, 100});
    // Two leading values, then pairs separated by one unrelated value each.
    std::vector<double> coords = {7, 7, 0, 0, 9, 1, 1, 9, 1, 0};
    texture->adjustTexCoords(coords, 2, 1, -1);
    EXPECT_EQ(coords, (std::vector<double>{7, 7, 0.5, 0, 9, 1, 1, 9, 1, 0}));
    // With a count of 1 only the pair at index 2 is mapped, starting from its present value: 0.5 +
    // 0.5 / 2 = 0.75.
    texture->adjustTexCoords(coords, 2, 1, 1);
    EXPECT_EQ(coords, (std::vector<double>{7, 7, 0.75, 0, 9, 1, 1, 9, 1, 0}));
    std::vector<double> shortArray = {0, 0, 1};
    // Two pairs need four values and there are three. The length is checked before anything is
    // written, otherwise the first u would already be 0.5.
    EXPECT_THROW(texture->adjustTexCoords(shortArray, 0, 0, 2), platform::RangeError);
    EXPECT_EQ(shortArray, (std::vector<double>{0, 0, 1}));
}

TEST(SubTexture, MovesTheCornersOfAQuadOntoItsTrimmedPixels) {
    // An untrimmed 100 × 100 sprite whose 80 × 60 pixels sit at (10, 30).
    const Rectangle region(0, 0, 80, 60);
    // The frame's offset is negative because it is measured from the region's corner. The margins
    // are 10 left, 30 top, 100 - 80 - 10 = 10 right and 100 - 60 - 30 = 10 bottom.
    const Rectangle frame(-10, -30, 100, 100);
    auto texture = makeRef<SubTexture>(makeRef<RootStub>(160, 120), &region, false, &frame);
    // Vertex 0 lies outside the adjusted range and must keep its position; the quad takes vertices
    // 1 to 4.
    lumen::VertexData quad(5);
    const double corners[4][2] = {{0, 0}, {100, 0}, {0, 100}, {100, 100}};
    for (int i = 0; i < 4; ++i) {
        quad.setPosition(i + 1, corners[i][0], corners[i][1]);
        quad.setTexCoords(i + 1, i % 2, i / 2);
    }
    texture->adjustVertexData(quad, 1, 4);
    EXPECT_EQ(quad.getPosition(1), platform::Point(10, 30));
    EXPECT_EQ(quad.getPosition(2), platform::Point(90, 30));
    EXPECT_EQ(quad.getPosition(3), platform::Point(10, 90));
    EXPECT_EQ(quad.getPosition(4), platform::Point(90, 90));
    EXPECT_EQ(quad.getTexCoords(4), platform::Point(0.5, 0.5));
    EXPECT_EQ(quad.getPosition(0), platform::Point(0, 0));

    // Anything but a quad: the coordinates are mapped, then the frame is refused.
    lumen::VertexData six(6);
    six.setTexCoords(5, 1, 1);
    EXPECT_THROW(texture->adjustVertexData(six, 0, 6), platform::ArgumentError);
    EXPECT_EQ(six.getTexCoords(5), platform::Point(0.5, 0.5));
    // Without a frame there are no corners to move, so six vertices are accepted. The coordinates
    // are mapped a second time, from 0.5 to 0.25.
    sub(makeRef<RootStub>(160, 120), region)->adjustVertexData(six, 0, 6);
    EXPECT_EQ(six.getTexCoords(5), platform::Point(0.25, 0.25));
}

TEST(SubTexture, ForwardsRootPropertiesAndCopiesItsRectangles) {
    auto root = makeRef<RootStub>(128, 64, 2);
    Rectangle region(0, 0, 40, 32);
    Rectangle frame(-2, -2, 44, 36);
    auto texture = makeRef<SubTexture>(root, &region, false, &frame);
    // Changing the caller's rectangles after construction must not reach the texture; the width of
    // 40 and the frame below show that it holds copies.
    region.width = 1;
    frame.width = 1;
    EXPECT_DOUBLE_EQ(texture->width(), 40);
    EXPECT_DOUBLE_EQ(texture->nativeWidth(), 80);
    EXPECT_DOUBLE_EQ(texture->scale(), 2);
    EXPECT_TRUE(texture->premultipliedAlpha());
    EXPECT_EQ(*texture->frame(), Rectangle(-2, -2, 44, 36));
    EXPECT_EQ(texture->clipping(), Rectangle(0, 0, 40.0 / 128, 0.5));
    // The rotation leaves traces of cos(pi/2) in the matrix.
    const Rectangle turned = sub(root, {0, 0, 20, 40}, true)->clipping();
    EXPECT_NEAR(turned.x, 0, 1e-15);
    EXPECT_NEAR(turned.y, 0, 1e-15);
    // Clipping is measured along the root's axes, so the rotated region keeps its 20 x 40 shape
    // here although it is displayed as 40 x 20.
    EXPECT_DOUBLE_EQ(turned.width, 20.0 / 128);
    EXPECT_DOUBLE_EQ(turned.height, 40.0 / 64);
}

TEST(SubTexture, WarnsOnceAboutAFrameInsideTheRegion) {
    platform::TraceCapture log;
    Rectangle region(0, 0, 10, 10);
    Rectangle inside(5, 0, 10, 10);
    auto texture = makeRef<SubTexture>(makeRef<RootStub>(32, 32), &region, false, &inside);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"[Lumen] Warning: frames inside the texture's region are unsupported."});
    // The warning changes nothing: the frame is kept as given.
    EXPECT_EQ(texture->frame()->x, 5);
    log.clear();
    Rectangle around(-1, -1, 12, 12);
    makeRef<SubTexture>(makeRef<RootStub>(32, 32), &region, false, &around);
    EXPECT_TRUE(log.lines().empty());
}

TEST(SubTexture, DisposesItsParentOnlyWhenItOwnsIt) {
    auto root = makeRef<RootStub>(16, 16);
    makeRef<SubTexture>(root)->dispose();
    EXPECT_EQ(root->disposals, 0);
    // The third argument hands over ownership, so disposing the sub-texture disposes the root too.
    makeRef<SubTexture>(root, nullptr, true)->dispose();
    EXPECT_EQ(root->disposals, 1);
    EXPECT_THROW(makeRef<SubTexture>(nullptr), platform::TypeError);
}
