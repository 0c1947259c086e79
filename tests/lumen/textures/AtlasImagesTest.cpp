#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "lumen/display/Image.h"
#include "lumen/textures/TextureAtlas.h"
#include "platform/native/Bitmap.h"
#include "platform/image/ImageCodec.h"
#include "platform/gpu/GpuTestKit.h"
#include "support/RenderFixtures.h"

using lumen::Image;
using lumen::RenderSupport;
using lumen::Texture;
using lumen::TextureAtlas;
using platform::makeRef;
using platform::Ref;

namespace {

const std::string ATLAS_DIR = std::string(GLOAMREACH_TEST_DATA) + "/lumen/textures/atlas/";

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// As the game loads its sheets: a bitmap texture with mip levels, and the atlas XML.
Ref<TextureAtlas> loadAtlas() {
    platform::Bitmap sheet(platform::loadImageFile(ATLAS_DIR + "sheet.png"));
    Ref<Texture> texture = Texture::fromBitmap(&sheet, true, false, 1, "bgra", false);
    return makeRef<TextureAtlas>(texture, platform::Xml::parse(readText(ATLAS_DIR + "sheet.xml"))->root());
}

Ref<Image> place(render_test::TestHost& host, Ref<Texture> texture, double x, double y, double scale = 1) {
    auto image = makeRef<Image>(std::move(texture));
    image->setSmoothing("none");
    image->setX(x);
    image->setY(y);
    image->setScaleX(scale);
    image->setScaleY(scale);
    host.stage_->addChild(image);
    return image;
}

}  // namespace

// The sheet (12 × 10 pixels, so it sits in a padded 16 × 16 texture) holds a plain region of four
// coloured squares, a trimmed region of 4 × 3 pixels at (2, 3) of an 8 × 8 sprite, and a 6 × 3
// picture stored turned clockwise. Drawn unscaled or doubled with nearest sampling, tinted, and
// with a texture swapped into an image of another size.
TEST(AtlasImages, DrawTrimmedAndRotatedRegionsOfALoadedSheet) {
    render_test::TestHost host(32, 20);
    Ref<TextureAtlas> atlas = loadAtlas();
    ASSERT_EQ(atlas->getNames(), (std::vector<std::string>{"plain", "rotated", "trimmed"}));

    RenderSupport support;
    host.beginFrame(support, 0x808080);
    place(host, atlas->getTexture("plain"), 0, 0, 2);
    Ref<Image> trimmed = place(host, atlas->getTexture("trimmed"), 10, 0);
    Ref<Image> rotated = place(host, atlas->getTexture("rotated"), 20, 0, 2);
    Ref<Image> tinted = place(host, atlas->getTexture("plain"), 0, 10, 2);
    tinted->setColor(0xFF0000);
    Ref<Image> swapped = place(host, atlas->getTexture("trimmed"), 10, 10);
    swapped->setTexture(atlas->getTexture("rotated"));

    // Tint and swap keep the sizes; the trimmed sprite measures its untrimmed frame.
    EXPECT_EQ(trimmed->getBounds(trimmed.get()), platform::Rectangle(0, 0, 8, 8));
    EXPECT_EQ(rotated->getBounds(host.stage_.get()), platform::Rectangle(20, 0, 12, 6));
    EXPECT_DOUBLE_EQ(tinted->width(), 8);
    EXPECT_DOUBLE_EQ(swapped->width(), 8);
    EXPECT_DOUBLE_EQ(swapped->height(), 8);

    host.stage_->render(support, 1.0);
    support.finishQuadBatch();
    Ref<platform::BitmapData> frame = host.frame();

    using render_test::rgbAt;
    // The trimmed pixels sit inside the frame; the rest of the frame shows the background.
    EXPECT_EQ(rgbAt(*frame, 12, 3), 0xFFFF00u);
    EXPECT_EQ(rgbAt(*frame, 15, 5), 0x000000u);
    EXPECT_EQ(rgbAt(*frame, 11, 2), 0x808080u);
    EXPECT_EQ(rgbAt(*frame, 16, 6), 0x808080u);
    // The turned picture stands upright: red left column, blue top right, cyan bottom right.
    EXPECT_EQ(rgbAt(*frame, 20, 0), 0xFF0000u);
    EXPECT_EQ(rgbAt(*frame, 31, 0), 0x0000FFu);
    EXPECT_EQ(rgbAt(*frame, 31, 5), 0x00FFFFu);
    EXPECT_EQ(rgbAt(*frame, 22, 2), 0xFFFFFFu);
    // Tinting red keeps only the red of each square.
    EXPECT_EQ(rgbAt(*frame, 5, 13), 0x000000u);
    EXPECT_EQ(rgbAt(*frame, 5, 17), 0xFF0000u);

    gputest::expectGolden(*frame, "../../../lumen/textures/atlas/atlas_images", 0);
}
