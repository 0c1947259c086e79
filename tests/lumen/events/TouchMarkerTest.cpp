#include <gtest/gtest.h>

#include "lumen/display/Image.h"
#include "lumen/events/TouchMarker.h"
#include "platform/gpu/GpuTestKit.h"
#include "platform/gpu/TextureBase.h"
#include "support/LumenFixture.h"

using lumen::TouchMarker;
using platform::makeRef;
using platform::Ref;

TEST(TouchMarker, MirrorsAroundItsCentre) {
    testsupport::HeadlessLumen app;
    auto marker = makeRef<TouchMarker>();
    EXPECT_EQ(marker->realX(), 0);
    EXPECT_EQ(marker->mockY(), 0);
    EXPECT_FALSE(marker->getChildAt(0)->touchable());
    marker->moveCenter(400, 300);
    marker->moveMarker(100, 50);
    EXPECT_EQ(marker->mockX(), 700);
    EXPECT_EQ(marker->mockY(), 550);
    marker->moveMarker(110, 60, true);  // the centre moves to (410, 310)
    EXPECT_EQ(marker->realX(), 110);
    EXPECT_EQ(marker->mockX(), 710);
    EXPECT_EQ(marker->mockY(), 560);
    marker->moveMarker(100, 50);
    marker->moveCenter(0, 0);
    EXPECT_EQ(marker->mockX(), -100);
    EXPECT_EQ(marker->mockY(), -50);
}

TEST(TouchMarker, DrawsARingedDiscAtTheContentScale) {
    // A 32 × 32 stage on 64 × 64 pixels: content scale 2.
    testsupport::HeadlessLumen app({.width = 64, .height = 64, .color = 0x808080});
    app.stage().setStageWidth(32);
    app.stage().setStageHeight(32);
    app.step();
    ASSERT_EQ(app.lumen->contentScaleFactor(), 2);

    auto marker = makeRef<TouchMarker>();
    auto* real = dynamic_cast<lumen::Image*>(marker->getChildAt(0));
    ASSERT_NE(real, nullptr);
    lumen::Texture* texture = real->texture();
    EXPECT_EQ(texture->nativeWidth(), 64);
    EXPECT_EQ(texture->width(), 32);
    EXPECT_EQ(real->pivotX(), 16);
    EXPECT_EQ(dynamic_cast<lumen::Image*>(marker->getChildAt(1))->texture(), texture);

    // Both markers at the middle: the disc is centred on the frame.
    marker->moveCenter(16, 16);
    marker->moveMarker(16, 16);
    app.stage().addChild(marker);
    app.step();
    const Ref<platform::BitmapData> frame = app.frame();
    // Both markers cover each other: 40 % white over grey inside, twice; opaque white at radius 24;
    // the 30 % dark rim at 27, twice; nothing at 31.
    EXPECT_EQ(frame->getPixel(32, 32), 0xD1D1D1u);
    EXPECT_EQ(frame->getPixel(56, 32), 0xFFFFFFu);
    EXPECT_EQ(frame->getPixel(31, 5), 0x3E3E3Eu);
    EXPECT_EQ(frame->getPixel(63, 32), 0x808080u);
    gputest::expectGolden(*frame, "../../../lumen/events/golden/touch_marker", 2);

    // Disposing the marker releases its texture.
    const Ref<lumen::Texture> kept(texture);
    marker->dispose();
    EXPECT_FALSE(kept->base()->usable());
}
