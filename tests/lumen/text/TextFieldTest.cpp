#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "lumen/display/Image.h"
#include "lumen/display/Quad.h"
#include "lumen/display/QuadBatch.h"
#include "lumen/display/Sprite.h"
#include "lumen/text/BitmapFont.h"
#include "lumen/text/TextField.h"
#include "lumen/text/TextFieldAutoSize.h"
#include "lumen/textures/ConcreteTexture.h"
#include "platform/core/Error.h"
#include "platform/native/TextEngine.h"
#include "platform/gpu/GpuTestKit.h"
#include "platform/gpu/TextureBase.h"
#include "support/ErrorMessage.h"
#include "support/LumenFixture.h"

using lumen::BitmapFont;
using lumen::Image;
using lumen::QuadBatch;
using lumen::TextField;
using lumen::TextFieldAutoSize;
using platform::makeRef;
using platform::Rectangle;
using platform::Ref;

namespace {

// A field that counts its redraws: a redraw only happens while the field is dirty.
class CountingField : public TextField {
public:
    using TextField::TextField;
    void redraw() override {
        ++redraws;
        TextField::redraw();
    }
    int redraws = 0;
};

// Whether the change made the field dirty: the next measure redraws it.
bool redrawsAfter(CountingField& field, const std::function<void()>& change) {
    field.bounds();
    const int before = field.redraws;
    change();
    field.bounds();
    return field.redraws > before;
}

template <class T>
T* childOf(TextField& field) {
    for (int32_t i = 0; i < field.numChildren(); ++i)
        if (auto* child = dynamic_cast<T*>(field.getChildAt(i))) return child;
    return nullptr;
}

// Platform text of fixed metrics: 0.6 × size a character, 1.2 × size a line.
struct FixedText {
    platform::TextEngineScope scope{makeRef<platform::FixedTextEngine>()};
};

}  // namespace

TEST(TextField, RedrawsOnlyAfterAChange) {
    testsupport::HeadlessLumen app;
    auto field = makeRef<CountingField>(100, 20, "abc", BitmapFont::MINI);
    field->bounds();
    EXPECT_EQ(field->redraws, 1) << "a new field is dirty";
    struct Case {
        const char* name;
        std::function<void()> change;
        bool redraws;
    };
    const std::vector<Case> cases = {
        {"the same text", [&] { field->setText("abc"); }, false},
        {"another text", [&] { field->setText("abd"); }, true},
        {"the same font, in another case", [&] { field->setFontName("Mini"); }, true},
        {"the same colour", [&] { field->setColor(0); }, false},
        {"another size", [&] { field->setFontSize(-2); }, true},
        {"the same alignment", [&] { field->setHAlign("center"); }, false},
        {"another alignment", [&] { field->setVAlign("top"); }, true},
        {"filters, even none", [&] { field->setNativeFilters({}); }, true},
        {"a width", [&] { field->setWidth(200); }, true},
        {"batchable", [&] { field->setBatchable(true); }, false},
        {"a border", [&] { field->setBorder(true); }, false},
        {"leading", [&] { field->setLeading(2); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(redrawsAfter(*field, c.change), c.redraws);
    }

    // A flattened parent asks its fields to redraw before it compiles them.
    auto parent = makeRef<lumen::Sprite>();
    parent->addChild(field);
    field->setText("flat");
    const int before = field->redraws;
    parent->flatten();
    EXPECT_EQ(field->redraws, before + 1);
}

TEST(TextField, KeepsBitmapFontsPerStageByNameInAnyCase) {
    testsupport::HeadlessLumen app;
    EXPECT_EQ(TextField::getBitmapFont("mini"), nullptr);
    // "Mini" finds the built-in font only once "mini" has registered it.
    TextField mixed(10, 10, "", "Mini");
    EXPECT_EQ(TextField::getBitmapFont("mini"), nullptr);
    TextField first(10, 10, "", "mini");
    BitmapFont* mini = TextField::getBitmapFont("MINI");
    ASSERT_NE(mini, nullptr);
    TextField second(10, 10, "", "mini");
    EXPECT_EQ(TextField::getBitmapFont("mini"), mini) << "registered once";

    auto font = makeRef<BitmapFont>();
    EXPECT_EQ(TextField::registerBitmapFont(font, "Pixel Font"), "Pixel Font");
    EXPECT_EQ(TextField::getBitmapFont("pixel font"), font.get());
    EXPECT_EQ(TextField::registerBitmapFont(font), "mini") << "the font's own name";
    EXPECT_EQ(TextField::getBitmapFont("mini"), font.get());

    // The registry outlives a lost context.
    app.loseContext();
    app.step();
    EXPECT_EQ(TextField::getBitmapFont("Pixel Font"), font.get());

    TextField::unregisterBitmapFont("PIXEL FONT", false);
    EXPECT_EQ(TextField::getBitmapFont("pixel font"), nullptr);
    EXPECT_TRUE(font->texture()->base()->usable()) << "kept alive when asked to";
    TextField::unregisterBitmapFont("mini");
    EXPECT_FALSE(font->texture()->base()->usable());
    TextField::unregisterBitmapFont("nothing here");
}

TEST(TextField, LaysBitmapFontTextOutInItsHitArea) {
    testsupport::HeadlessLumen app;
    auto field = makeRef<TextField>(100, 20, "A A", BitmapFont::MINI, BitmapFont::NATIVE_SIZE, 0xFF0000);
    field->setHAlign("left");
    field->setVAlign("top");
    EXPECT_EQ(testsupport::messageOf<platform::ArgumentError>([&] { field->setHAlign("middle"); }),
              "Invalid horizontal align: middle");
    EXPECT_EQ(testsupport::messageOf<platform::ArgumentError>([&] { field->setVAlign("left"); }),
              "Invalid vertical align: left");
    EXPECT_EQ(field->hAlign(), "left");

    // The glyph batch; its bounds are the text's, the field's bounds are the hit area.
    EXPECT_EQ(field->textBounds(), Rectangle(0, 2, 14, 5));
    QuadBatch* batch = childOf<QuadBatch>(*field);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->numQuads(), 2);
    EXPECT_FALSE(batch->touchable());
    EXPECT_EQ(field->bounds(), Rectangle(0, 0, 100, 20));

    // A hit anywhere in the hit area, also away from the text; none while untouchable.
    EXPECT_EQ(field->hitTest({90, 15}, true), field.get());
    EXPECT_EQ(field->hitTest({100, 15}, true), nullptr);
    field->setTouchable(false);
    EXPECT_EQ(field->hitTest({5, 5}, true), nullptr);

    // Widening the field lays the text out in the new width; the field is not scaled.
    field->setWidth(200);
    field->setHAlign("right");
    EXPECT_EQ(field->scaleX(), 1);
    EXPECT_EQ(field->width(), 200);
    EXPECT_EQ(field->textBounds().x, 200 - 15) << "the last advance ends the line";

    // Auto-sizing takes the text's extent.
    field->setAutoSize(TextFieldAutoSize::BOTH_DIRECTIONS);
    EXPECT_EQ(field->width(), 14);
    EXPECT_EQ(field->height(), 7);

    // A border of four one-point quads in the text's colour around the hit area.
    field->setBorder(true);
    ASSERT_TRUE(field->border());
    auto* border = dynamic_cast<lumen::DisplayObjectContainer*>(field->getChildAt(-1));
    ASSERT_NE(border, nullptr);
    ASSERT_EQ(border->numChildren(), 4);
    const std::vector<Rectangle> sides = {{0, 0, 14, 1}, {13, 0, 1, 7}, {0, 6, 14, 1}, {0, 0, 1, 7}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(border->getChildAt(i)->bounds(), sides[size_t(i)]) << i;
        EXPECT_EQ(dynamic_cast<lumen::Quad*>(border->getChildAt(i))->color(), 0xFF0000u);
    }
    field->setBorder(false);
    EXPECT_FALSE(field->border());
    EXPECT_EQ(field->numChildren(), 1);
}

TEST(TextField, RendersOtherFontsThroughThePlatform) {
    FixedText fixed;
    testsupport::HeadlessLumen app;
    // Size 10: 6 pixels a character, 12 a line.
    auto field = makeRef<TextField>(100, 40, "abcd", "Verdana", 10, 0xFFFFFF);
    EXPECT_EQ(field->textBounds(), Rectangle((100 - 24) * 0.5, (40 - 12) * 0.5, 24, 12));
    Image* image = childOf<Image>(*field);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(childOf<QuadBatch>(*field), nullptr);
    EXPECT_FALSE(image->touchable());
    EXPECT_EQ(image->texture()->width(), 100);
    EXPECT_EQ(image->texture()->height(), 40);

    // Horizontal auto-size: the text's width plus the margin of 5, rounded up.
    field->setAutoSize(TextFieldAutoSize::HORIZONTAL);
    field->setText("abcde");
    EXPECT_EQ(field->width(), std::ceil(30 + 5));
    EXPECT_EQ(field->textBounds(), Rectangle(2, 14, 30, 12));

    // Left and top with a drop shadow of distance 4 at 45°: the shadow falls inside, nothing moves;
    // a horizontal blur of 10 reaches 6.65 to the left, so the text moves right to make room.
    field->setAutoSize(TextFieldAutoSize::NONE);
    field->setHAlign("left");
    field->setVAlign("top");
    field->setNativeFilters({platform::NativeBitmapFilter::dropShadow(4, 45, 0, 1, 0, 0)});
    EXPECT_EQ(field->textBounds().x, 2);
    field->setNativeFilters({platform::NativeBitmapFilter::dropShadow(4, 45, 0, 1, 10, 0)});
    EXPECT_NEAR(field->textBounds().x, 2 + 0.5 * 13.3 - 4 * std::cos(M_PI / 4), 1e-9);
    EXPECT_EQ(field->textBounds().y, 2);

    // Switching to a bitmap font replaces the image by a batch and disposes its texture.
    const Ref<lumen::Texture> texture(childOf<Image>(*field)->texture());
    field->setFontName(BitmapFont::MINI);
    field->redraw();
    EXPECT_EQ(childOf<Image>(*field), nullptr);
    EXPECT_NE(childOf<QuadBatch>(*field), nullptr);
    EXPECT_FALSE(texture->base()->usable());
}

TEST(TextField, ShrinksPlatformTextToTheLimits) {
    FixedText fixed;
    testsupport::HeadlessLumen app;
    // 500 characters at size 10 are 3000 pixels wide, more than a texture may be: the text is
    // drawn smaller until the bitmap fits, and the hit area is the bitmap in points.
    auto wide = makeRef<TextField>(100, 20, std::string(500, 'x'), "Verdana", 10);
    wide->setAutoSize(TextFieldAutoSize::HORIZONTAL);
    wide->redraw();
    lumen::Texture* texture = childOf<Image>(*wide)->texture();
    EXPECT_LE(texture->nativeWidth(), 2048);
    EXPECT_LT(texture->scale(), 2048.0 / 3000);
    EXPECT_DOUBLE_EQ(wide->width(), texture->width());

    // A hit area too large for any bitmap fails cleanly instead of allocating gigabytes.
    auto huge = makeRef<TextField>(20000, 20000, "x", "Verdana", 10);
    EXPECT_EQ(testsupport::messageOf<platform::ArgumentError>([&] { huge->redraw(); }), "Invalid BitmapData");

    // Auto-scale shrinks the platform font point by point until the text fits inside the gutter.
    auto squeezed = makeRef<TextField>(60, 20, "abcdefghijkl", "Verdana", 10);
    squeezed->setAutoScale(true);
    const Rectangle text = squeezed->textBounds();
    EXPECT_LE(text.width, 60 - 4);
    EXPECT_DOUBLE_EQ(text.width, 12 * 7 * 0.6) << "the first size that fits is 7";
}

TEST(TextField, DrawsBitmapAndPlatformTextAndRestoresItAfterALostContext) {
    FixedText fixed;
    testsupport::HeadlessLumen app({.width = 64, .height = 40});
    auto mini = makeRef<TextField>(64, 12, "Lumen 1.0", BitmapFont::MINI, BitmapFont::NATIVE_SIZE, 0xFFCC00);
    mini->setBorder(true);
    auto platformText = makeRef<TextField>(64, 28, "ab cd", "Verdana", 10, 0x66CCFF);
    platformText->setY(12);
    platformText->setUnderline(true);
    app.stage().addChild(mini);
    app.stage().addChild(platformText);
    app.step();
    const Ref<platform::BitmapData> before = app.frame();
    gputest::expectGolden(*before, "../../../lumen/text/golden/text_fields", 2);

    app.loseContext();
    app.step(2);
    gputest::expectGolden(*app.frame(), "../../../lumen/text/golden/text_fields", 2);
}
