#include <gtest/gtest.h>

#include <vector>

#include "platform/native/NativeShape.h"
#include "platform/native/NativeText.h"
#include "platform/native/TextEngine.h"
#include "platform/host/OverlayPainter.h"
#include "platform/text/FreeTypeTextEngine.h"
#include "support/NoticeBox.h"

using namespace platform;

namespace {
// White text, centred, as the boxes over the stage have it.
Ref<NativeTextField> whiteCentredField(double leading = 0) {
    NativeTextFormat format;
    format.font = "Verdana";
    format.size = 14;
    format.color = 0xFFFFFF;
    format.align = "center";
    format.leading = leading;
    auto field = makeRef<NativeTextField>();
    field->setDefaultTextFormat(format);
    return field;
}
}  // namespace

TEST(OverlayPainter, ShapesAndTextFieldsPaintInPlace) {
    auto stage = makeRef<NativeStage>(120, 60);
    EXPECT_FALSE(OverlayPainter::hasContent(*stage));

    // A scaled sprite with a shape, and a hidden one whose children never show.
    auto sprite = makeRef<NativeSprite>();
    sprite->setX(100);
    sprite->setScaleX(2);
    auto square = makeRef<NativeShape>();
    square->graphics().beginFill(0x00FF00);
    square->graphics().drawRect(1, 0, 5, 5);
    sprite->addChild(square);
    stage->addChild(sprite);
    auto hidden = makeRef<NativeSprite>();
    hidden->setVisible(false);
    auto cover = makeRef<NativeShape>();
    cover->graphics().beginFill(0xFFFFFF);
    cover->graphics().drawRect(0, 0, 120, 60);
    hidden->addChild(cover);
    stage->addChild(hidden);

    auto field = whiteCentredField();
    field->setWidth(80);
    field->setHeight(22);
    field->setText("Error WWWWWWWWWWWWWWWWWWWW");  // wider than the field: cut to its box
    field->setX(10);
    field->setY(20);
    field->setBackground(true);
    field->setBackgroundColor(0x550000);
    stage->addChild(field);
    EXPECT_TRUE(OverlayPainter::hasContent(*stage));

    std::vector<uint32_t> pixels(120 * 60, 0xFF000000u);
    OverlayPainter painter;
    painter.paint(*stage, pixels.data(), 120, 60);
    auto at = [&](int x, int y) { return pixels[size_t(y) * 120 + size_t(x)]; };

    EXPECT_EQ(at(101, 0), 0xFF000000u);
    EXPECT_EQ(at(102, 0), 0xFF00FF00u);
    EXPECT_EQ(at(111, 4), 0xFF00FF00u);
    EXPECT_EQ(at(112, 4), 0xFF000000u);
    EXPECT_EQ(at(102, 5), 0xFF000000u);
    EXPECT_EQ(at(10, 20), 0xFF550000u);
    EXPECT_EQ(at(89, 41), 0xFF550000u);

    int textPixels = 0, outside = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) {
            const bool inBox = x >= 10 && x < 90 && y >= 20 && y < 42;
            if (!inBox && at(x, y) != 0xFF000000u) ++outside;
            if (inBox && (at(x, y) & 0xFF) > 0x80) ++textPixels;
        }
    EXPECT_EQ(outside, 0);
    if (painter.hasFont()) {
        EXPECT_GT(textPixels, 40);
    }

    // Alpha blends over what is there.
    std::vector<uint32_t> one{0xFF204060u};
    auto stage2 = makeRef<NativeStage>(1, 1);
    auto half = makeRef<NativeShape>();
    half->graphics().beginFill(0xA0C0E0, 0.25);
    half->graphics().drawRect(0, 0, 1, 1);
    stage2->addChild(half);
    painter.paint(*stage2, one.data(), 1, 1);
    EXPECT_EQ(one[0], 0xFF406080u);
}

// A text field under a scaled parent (the framework's fatal-error box in a view port of another
// size than its stage) is drawn at the size it shows at, each line where the field laid it out:
// at every scale its lines are drawn whole inside the box around it.
TEST(OverlayPainter, ScaledTextKeepsToTheLinesItWasLaidOutIn) {
    TextEngineScope fonts(makeRef<FreeTypeTextEngine>());
    auto stage = makeRef<NativeStage>(1000, 600);
    auto view = makeRef<NativeSprite>();
    stage->addChild(view);
    // Leading that keeps the lines apart by rows of their own, which is how the check tells them.
    auto field = whiteCentredField(4);
    field->setWordWrap(true);
    field->setWidth(300);
    field->setAutoSize("center");
    field->setText("The display device was lost and could not be made again: its driver stopped answering.\n"
                   "Start the game again to go on.");
    field->setX(20);
    field->setY(20);
    auto box = makeRef<NativeShape>();
    box->graphics().beginFill(0x550000);
    box->graphics().drawRect(10, 10, field->width() + 20, field->height() + 20);
    view->addChild(box);
    view->addChild(field);
    ASSERT_GE(field->lines().size(), 4u);
    for (int percent = 50; percent <= 250; ++percent) {
        view->setScaleX(percent / 100.0);
        view->setScaleY(percent / 100.0);
        EXPECT_TRUE(testsupport::noticeBoxDrawnWhole(*stage)) << "at " << percent << "%";
    }
}
