/*
 * Checks how an image takes its size from a texture, refuses bad arguments and hands out vertices
 * fitted to the texture it shows. Stub textures serve as roots, so nothing is drawn. Regions cut
 * from them give coordinates that can be worked out by hand, and a counting texture shows when the
 * cached vertices are computed again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "lumen/display/Image.h"
#include "lumen/textures/SubTexture.h"
#include "lumen/textures/TextureStubs.h"
#include "lumen/utils/VertexData.h"

using lumen::Image;
using lumen::SubTexture;
using lumen::Texture;
using lumen::VertexData;
using platform::makeRef;
using platform::Point;
using platform::Rectangle;
using platform::Ref;
using texture_test::RootStub;

namespace {

// A texture that counts how often images adjust their vertices to it.
class CountingTexture : public RootStub {
public:
    using RootStub::RootStub;
    // Counts, then forwards, so the image still gets the vertices a plain stub would give.
    void adjustVertexData(VertexData& data, int32_t vertexID, int32_t count) override {
        ++adjustments;
        RootStub::adjustVertexData(data, vertexID, count);
    }
    int adjustments = 0;
};

Ref<Texture> region(Ref<Texture> parent, Rectangle r, const Rectangle* frame = nullptr) {
    return makeRef<SubTexture>(std::move(parent), &r, false, frame);
}

// Returns an empty string when nothing is thrown, so a missing error shows up as a mismatch with
// the expected message. Exceptions other than platform::Error pass through.
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const platform::Error& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(Image, TakesTheSizeOfItsFirstTextureOrFrame) {
    auto image = makeRef<Image>(makeRef<RootStub>(64, 32));
    EXPECT_EQ(image->getBounds(image.get()), Rectangle(0, 0, 64, 32));
    EXPECT_EQ(image->smoothing(), "bilinear");
    EXPECT_TRUE(image->premultipliedAlpha());

    // Swapping, tinting and fading keep the size; readjustSize takes the new texture's.
    image->setTexture(makeRef<RootStub>(16, 16));
    image->setColor(0x336699);
    image->setAlpha(0.5);
    EXPECT_DOUBLE_EQ(image->width(), 64);
    EXPECT_DOUBLE_EQ(image->height(), 32);
    image->readjustSize();
    EXPECT_EQ(image->getBounds(image.get()), Rectangle(0, 0, 16, 16));
    EXPECT_EQ(image->color(), 0x336699u);

    const Rectangle frame(-2, -3, 20, 20);
    // The region is 16 × 14, but the frame's 20 × 20 sets the image's size.
    auto trimmed = makeRef<Image>(region(makeRef<RootStub>(64, 64), {0, 0, 16, 14}, &frame));
    EXPECT_EQ(trimmed->getBounds(trimmed.get()), Rectangle(0, 0, 20, 20));

    EXPECT_EQ(errorOf([] { makeRef<Image>(nullptr); }), "Texture cannot be null");
    EXPECT_EQ(errorOf([] { makeRef<Image>(makeRef<RootStub>(0, 8)); }), "Invalid size: width and height must not be zero");
    EXPECT_EQ(errorOf([&] { image->setTexture(nullptr); }), "Texture cannot be null");
    EXPECT_EQ(errorOf([&] { image->setSmoothing("linear"); }), "Invalid smoothing mode: linear");
    // A refused mode leaves the earlier one in place.
    EXPECT_EQ(image->smoothing(), "bilinear");
    image->setSmoothing("none");
    EXPECT_EQ(image->smoothing(), "none");
}

TEST(Image, CopiesVerticesAdjustedToItsTextureAndRebuildsThemOnlyAfterAChange) {
    // An untrimmed 100 × 100 sprite whose 80 × 60 pixels sit at (10, 30), in a 200 × 100 sheet.
    const Rectangle frame(-10, -30, 100, 100);
    auto image = makeRef<Image>(region(makeRef<RootStub>(200, 100), {100, 40, 80, 60}, &frame));
    VertexData copied(4, true);
    image->copyVertexDataTo(copied);
    EXPECT_EQ(copied.getPosition(0), Point(10, 30));
    EXPECT_EQ(copied.getPosition(3), Point(90, 90));
    // The region spans 100 to 180 of 200 across and 40 to 100 of 100 down, hence 0.5 to 0.9 and
    // 0.4 to 1.
    EXPECT_EQ(copied.getTexCoords(0), Point(0.5, 0.4));
    EXPECT_EQ(copied.getTexCoords(3), Point(0.9, 1));
    // What the image itself measures is untouched.
    EXPECT_EQ(image->getTexCoords(3), Point(1, 1));

    image->setTexCoordsTo(3, 0.5, 0.5);
    image->copyVertexDataTo(copied);
    // Halfway into the region: 0.5 + 0.5 × 0.4 and 0.4 + 0.5 × 0.6 both give 0.7.
    EXPECT_EQ(copied.getTexCoords(3), Point(0.7, 0.7));

    auto counting = makeRef<CountingTexture>(32, 32);
    auto plain = makeRef<Image>(counting);
    // Of these three copies just the first adjusts anything: a new alpha, or the same texture set
    // again, leaves the cached vertices valid. Vertex colours are part of the cache, so changing
    // one costs a second adjustment.
    plain->copyVertexDataTo(copied);
    plain->copyVertexDataTo(copied);
    plain->setAlpha(0.5);
    plain->setTexture(counting);
    plain->copyVertexDataTo(copied);
    EXPECT_EQ(counting->adjustments, 1);
    plain->setVertexColor(2, 0xFF0000);
    plain->copyVertexDataTo(copied);
    EXPECT_EQ(counting->adjustments, 2);
}
