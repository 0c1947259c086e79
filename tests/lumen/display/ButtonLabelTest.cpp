#include <gtest/gtest.h>

#include "lumen/display/Button.h"
#include "lumen/display/Image.h"
#include "lumen/display/Sprite.h"
#include "lumen/events/Event.h"
#include "lumen/text/BitmapFont.h"
#include "lumen/text/TextField.h"
#include "lumen/textures/Texture.h"
#include "platform/gpu/GpuTestKit.h"
#include "support/LumenFixture.h"

using namespace lumen;
using platform::makeRef;
using platform::Rectangle;
using platform::Ref;

namespace {

Sprite& contents(Button& button) { return dynamic_cast<Sprite&>(*button.getChildAt(0)); }

// The label while it shows on the button, else null.
TextField* shownLabel(Button& button) {
    Sprite& c = contents(button);
    for (int32_t i = 0; i < c.numChildren(); ++i)
        if (auto* label = dynamic_cast<TextField*>(c.getChildAt(i))) return label;
    return nullptr;
}

}  // namespace

TEST(ButtonLabel, ShowsWhileThereIsTextAndKeepsItsSettings) {
    testsupport::HeadlessLumen app;
    auto button = makeRef<Button>(Texture::fromColor(100, 40, 0xFF336699));

    // Reading the settings makes no label.
    EXPECT_EQ(button->fontName(), "Verdana");
    EXPECT_EQ(button->fontSize(), 12);
    EXPECT_EQ(button->fontColor(), 0u);
    EXPECT_FALSE(button->fontBold());
    EXPECT_EQ(button->textHAlign(), "center");
    EXPECT_EQ(button->textVAlign(), "center");
    EXPECT_EQ(contents(*button).numChildren(), 1);

    // Setting one makes a hidden label that the first text shows, on top, over the body's area.
    button->setFontName(BitmapFont::MINI);
    button->setFontColor(0xFFFFFF);
    EXPECT_EQ(shownLabel(*button), nullptr);
    EXPECT_EQ(button->text(), "");
    button->setText("Play");
    TextField* label = shownLabel(*button);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(contents(*button).getChildIndex(label), 1);
    EXPECT_EQ(button->text(), "Play");
    EXPECT_EQ(label->fontName(), "mini");
    EXPECT_EQ(label->color(), 0xFFFFFFu);
    EXPECT_EQ(label->bounds(), Rectangle(0, 0, 100, 40));
    EXPECT_FALSE(label->touchable());
    EXPECT_TRUE(label->autoScale());
    EXPECT_TRUE(label->batchable());

    // An empty text takes it off; the next text brings it back as it was.
    button->setText("");
    EXPECT_EQ(shownLabel(*button), nullptr);
    EXPECT_EQ(button->text(), "");
    EXPECT_EQ(button->fontName(), "mini");
    button->setText("Again");
    EXPECT_EQ(shownLabel(*button), label);

    // Text bounds place it; readjusting the size puts it back over the body unless told not to.
    button->setTextBounds(Rectangle(10, 5, 50, 20));
    EXPECT_EQ(label->bounds(), Rectangle(10, 5, 50, 20));
    button->setUpState(Texture::fromColor(120, 30, 0xFF000000));
    button->readjustSize(false);
    EXPECT_EQ(label->bounds(), Rectangle(10, 5, 50, 20));
    button->readjustSize();
    EXPECT_EQ(label->bounds(), Rectangle(0, 0, 120, 30));
    EXPECT_EQ(button->textBounds(), Rectangle(0, 0, 120, 30));

    // The overlay goes on top of the label.
    Sprite* overlay = button->overlay();
    EXPECT_EQ(contents(*button).getChildIndex(overlay), 2);

    // Disposing the button disposes a label that is off it too.
    const Ref<TextField> kept(label);
    button->setText("");
    button->dispose();
    EXPECT_FALSE(kept->hasEventListener(Event::FLATTEN));
}

TEST(ButtonLabel, DrawsCentredOnTheButtonAndShrinksWithIt) {
    testsupport::HeadlessLumen app({.width = 64, .height = 32, .color = 0x202020});
    auto button = makeRef<Button>(Texture::fromColor(48, 20, 0xFF336699), "OK");
    button->setFontName(BitmapFont::MINI);
    button->setFontSize(-2);
    button->setFontColor(0xFFCC00);
    button->setX(8);
    button->setY(6);
    app.stage().addChild(button);
    app.step();
    gputest::expectGolden(*app.frame(), "../../../lumen/display/golden/button_label_up", 2);

    button->setState("down");
    app.step();
    gputest::expectGolden(*app.frame(), "../../../lumen/display/golden/button_label_down", 2);
}
