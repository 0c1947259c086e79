/*
 * Shows a text in a box, either as quads of a registered bitmap font or as a bitmap drawn by the
 * platform's text renderer; a registry lookup decides at each redraw. Setters mostly store a value
 * and set mRequiresRedraw, and the work waits until render, a flatten event, getBounds or
 * textBounds asks for it. mHitArea is both the box given to a layout and, for auto-sized sides,
 * the place where its result is written. The registry belongs to the current Lumen, so redrawing
 * and font lookups need one.
 */
#include "lumen/text/TextField.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "lumen/animation/NumericProperties.h"
#include "lumen/core/Lumen.h"
#include "lumen/display/Image.h"
#include "lumen/display/Quad.h"
#include "lumen/display/QuadBatch.h"
#include "lumen/display/Sprite.h"
#include "lumen/errors/Errors.h"
#include "lumen/events/Event.h"
#include "lumen/text/BitmapFont.h"
#include "lumen/text/TextFieldAutoSize.h"
#include "lumen/textures/ConcreteTexture.h"
#include "lumen/utils/Functions.h"
#include "lumen/utils/RectangleUtil.h"
#include "lumen/utils/ScaleMode.h"
#include "platform/image/BitmapData.h"
#include "platform/core/Error.h"
#include "platform/native/NativeText.h"
#include "platform/core/Numbers.h"
#include "platform/core/Unicode.h"

namespace lumen {

using platform::Rectangle;
using platform::Ref;

namespace {

// Fonts by lower-case name, kept in the context data of a GPU stage.
class BitmapFontRegistry : public platform::Object {
public:
    std::map<std::string, Ref<BitmapFont>, std::less<>> fonts;
};

// Creates the registry on first use. Since it sits in the context data of the current Lumen, a
// font registered there is not found from a Lumen with other context data, and without a current
// Lumen the call throws.
BitmapFontRegistry& bitmapFonts() {
    Lumen* lumen = Lumen::current();
    if (!lumen) throw MissingContextError();
    ContextData& data = lumen->contextData();
    if (auto* registry = data.get(TextField::BITMAP_FONT_DATA_NAME).refAs<BitmapFontRegistry>()) return *registry;
    auto registry = platform::makeRef<BitmapFontRegistry>();
    data.set(TextField::BITMAP_FONT_DATA_NAME, platform::Value(registry));
    return *registry;
}

// One platform text field serves every text field: rasterising is not re-entrant.
platform::NativeTextField& sharedNativeTextField() {
    // Its settings survive from one rendering to the next, so renderText sets the properties it
    // depends on each time.
    static const Ref<platform::NativeTextField> sNativeTextField = platform::makeRef<platform::NativeTextField>();
    return *sNativeTextField;
}

constexpr double UNLIMITED = 2147483647;

void registerTweenableProperties() {
    using T = TextField;
    NumericProperties::add<T>("fontSize", &T::fontSize, &T::setFontSize);
    NumericProperties::add<T>("color", &T::color, &T::setColor);
    NumericProperties::add<T>("leading", &T::leading, &T::setLeading);
}

}  // namespace

TextField::TextField(int32_t width, int32_t height, std::string_view text, std::string_view fontName,
                     double fontSize, uint32_t color, bool bold)
    : mFontSize(fontSize),
      mColor(color),
      mText(text),
      mHAlign(HAlign::CENTER),
      mVAlign(VAlign::CENTER),
      mBold(bold),
      mAutoSize(TextFieldAutoSize::NONE),
      mHitArea(0, 0, width, height) {
    static const bool registered = (registerTweenableProperties(), true);
    (void)registered;
    assignFontName(fontName);
    addEventListener(Event::FLATTEN, platform::Listener(this, &TextField::onFlatten));
}

TextField::~TextField() = default;

// The image's texture was created by this field and is released here by hand. The bitmap font is
// left alone, as other fields may share it through the registry.
void TextField::dispose() {
    removeEventListener(Event::FLATTEN, platform::Listener(this, &TextField::onFlatten));
    if (mImage) mImage->texture()->dispose();
    if (mQuadBatch) mQuadBatch->dispose();
    DisplayObjectContainer::dispose();
}

void TextField::onFlatten() {
    if (mRequiresRedraw) redraw();
}

void TextField::render(RenderSupport& support, double parentAlpha) {
    if (mRequiresRedraw) redraw();
    DisplayObjectContainer::render(support, parentAlpha);
}

// The border comes after the contents, because they may have changed mHitArea. The flag is cleared
// last, so a redraw that throws is tried again next time.
void TextField::redraw() {
    if (!mRequiresRedraw) return;
    if (getBitmapFont(mFontName))
        createComposedContents();
    else
        createRenderedContents();
    updateBorder();
    mRequiresRedraw = false;
}

void TextField::createRenderedContents() {
    if (mQuadBatch) {
        mQuadBatch->removeFromParent(true);
        mQuadBatch = nullptr;
    }
    if (!mTextBounds) mTextBounds.emplace();

    double scale = TextureHost::currentContentScaleFactor();
    Ref<platform::BitmapData> bitmap = renderText(scale, *mTextBounds);
    const std::string format = sDefaultTextureFormat;
    const double maxSize = Texture::maxSize();
    double shrink = 0;
    // Scales down by the tighter side: with a limit of 2048, a bitmap of 4096 by 100 at scale 2 is
    // rendered again at scale 1. Text need not shrink exactly in proportion, so each further turn
    // aims one pixel lower.
    while (bitmap->width() > maxSize || bitmap->height() > maxSize) {
        scale *= std::min((maxSize - shrink) / bitmap->width(), (maxSize - shrink) / bitmap->height());
        bitmap->dispose();
        bitmap = renderText(scale, *mTextBounds);
        shrink += 1;
    }
    // Written after the loop, since renderText lays out from mHitArea. Dividing by the final scale
    // turns pixels back into points: 300 pixels at scale 2 are 150.
    mHitArea.width = bitmap->width() / scale;
    mHitArea.height = bitmap->height() / scale;

    Ref<Texture> texture = Texture::fromBitmapData(bitmap, false, false, scale, format);
    // The callback holds the field weakly, so the texture does not keep it alive, and it does
    // nothing once the field is gone. root is a plain pointer, being the object that holds the
    // callback.
    ConcreteTexture* root = texture->root();
    // After a lost context the text is rasterised again at the scale of this rendering.
    root->setOnRestore(platform::Callback([self = platform::WeakRef<TextField>(this), root, scale] {
        TextField* field = self.get();
        if (!field) return;
        if (!field->mTextBounds) field->mTextBounds.emplace();
        Ref<platform::BitmapData> fresh = field->renderText(scale, *field->mTextBounds);
        root->uploadBitmapData(*fresh);
        fresh->dispose();
    }));
    bitmap->dispose();

    if (!mImage) {
        mImage = platform::makeRef<Image>(texture);
        mImage->setTouchable(false);
        addChild(mImage);
    } else {
        mImage->texture()->dispose();
        mImage->setTexture(texture);
        mImage->readjustSize();
    }
}

// Does nothing here. renderText calls it once the text is set but before shrinking and measuring,
// so changes made to the native field at this point count for both.
void TextField::formatText(platform::NativeTextField& textField, const platform::NativeTextFormat& textFormat) {
    (void)textField, (void)textFormat;
}

// Works in pixels, that is points times scale, and returns a bitmap the caller has to dispose;
// resultTextBounds is converted back to points. The order matters: format and text, then
// shrinking, then fitting auto-sized sides to the measured text, and after that the offsets, which
// depend on the final width and height.
Ref<platform::BitmapData> TextField::renderText(double scale, Rectangle& resultTextBounds) {
    LayoutArea area = layoutArea(scale);
    double width = area.width;
    double height = area.height;
    const std::string& hAlign = area.hAlign;
    const std::string& vAlign = area.vAlign;

    platform::NativeTextFormat format;
    format.font = mFontName;
    format.size = mFontSize * scale;
    format.color = mColor;
    format.bold = mBold;
    format.italic = mItalic;
    format.underline = mUnderline;
    format.align = hAlign;
    format.kerning = mKerning;
    format.leading = mLeading;

    platform::NativeTextField& textField = sharedNativeTextField();
    textField.setDefaultTextFormat(format);
    textField.setWidth(width);
    textField.setHeight(height);
    textField.setAntiAliasType("advanced");
    textField.setSelectable(false);
    textField.setMultiline(true);
    textField.setWordWrap(true);
    if (mIsHtmlText)
        textField.setHtmlText(mText);
    else
        textField.setText(mText);
    // Embedded fonts first, device fonts as the fallback.
    textField.setEmbedFonts(true);
    textField.setFilters(mNativeFilters);
    if (textField.textWidth() == 0.0 || textField.textHeight() == 0.0) textField.setEmbedFonts(false);

    formatText(textField, format);
    if (mAutoScale) autoScaleNativeTextField(textField);

    const double textWidth = textField.textWidth();
    const double textHeight = textField.textHeight();
    if (isHorizontalAutoSize()) {
        // Room for the 2-pixel gutter on both sides and one pixel more: a text 96.3 wide gets
        // ceil(101.3) = 102.
        width = std::ceil(textWidth + 5);
        textField.setWidth(width);
    }
    if (isVerticalAutoSize()) {
        height = std::ceil(textHeight + 4);
        textField.setHeight(height);
    }
    if (width < 1) width = 1;
    if (height < 1) height = 1;

    // offsetX serves the reported bounds alone, while offsetY also moves the drawing. At the
    // bottom of a 100-pixel box, text 30 high gets 100 - 30 - 2 = 68, and the matrix shifts by 66
    // because the field's own gutter adds the other 2.
    double offsetX = 0;
    if (hAlign == HAlign::LEFT)
        offsetX = 2;
    else if (hAlign == HAlign::CENTER)
        offsetX = (width - textWidth) * 0.5;
    else if (hAlign == HAlign::RIGHT)
        offsetX = width - textWidth - 2;
    double offsetY = 0;
    if (vAlign == VAlign::TOP)
        offsetY = 2;
    else if (vAlign == VAlign::CENTER)
        offsetY = (height - textHeight) * 0.5;
    else if (vAlign == VAlign::BOTTOM)
        offsetY = height - textHeight - 2;

    const platform::Point filterOffset = calculateFilterOffset(textField, hAlign, vAlign);
    auto bitmap = platform::makeRef<platform::BitmapData>(platform::toInt32(width), platform::toInt32(height), true, 0);
    // The platform field aligns horizontally by itself; vertically its text starts below the
    // 2-pixel gutter.
    const platform::Matrix matrix(1, 0, 0, 1, filterOffset.x,
                                  filterOffset.y + platform::toInt32(offsetY) - 2);
    textField.draw(*bitmap, matrix);
    textField.setText("");

    resultTextBounds.setTo((offsetX + filterOffset.x) / scale, (offsetY + filterOffset.y) / scale, textWidth / scale,
                           textHeight / scale);
    return bitmap;
}

void TextField::autoScaleNativeTextField(platform::NativeTextField& textField) {
    // Shrinking goes by whole points, so an endless or enormous size would never end.
    double size = textField.defaultTextFormat().size;
    if (!std::isfinite(size)) return;
    size = std::min(size, BitmapFont::MAX_SIZE);
    const int32_t maxWidth = platform::toInt32(textField.width() - 4);
    const int32_t maxHeight = platform::toInt32(textField.height() - 4);
    while (textField.textWidth() > maxWidth || textField.textHeight() > maxHeight) {
        if (size <= 4) break;
        platform::NativeTextFormat format = textField.defaultTextFormat();
        // Uses the size and then lowers it, so the first turn applies the capped size itself. From
        // 12 the sizes set are 12, 11 and so on down to 5; text that is still too large then stays
        // at 5.
        format.size = size--;
        textField.setDefaultTextFormat(format);
        if (mIsHtmlText)
            textField.setHtmlText(mText);
        else
            textField.setText(mText);
    }
}

// Finds how far to move the text to leave room for its filters at the aligned edge. Each filter
// yields a box relative to text placed at the origin, and the union of these boxes is compared
// with that edge. Centred text is not moved.
platform::Point TextField::calculateFilterOffset(const platform::NativeTextField& textField, std::string_view hAlign,
                                                 std::string_view vAlign) const {
    platform::Point offset;
    const std::vector<platform::NativeBitmapFilter>& filters = textField.filters();
    if (filters.empty()) return offset;

    const double textWidth = textField.textWidth();
    const double textHeight = textField.textHeight();
    Rectangle bounds;
    for (const platform::NativeBitmapFilter& filter : filters) {
        // Only drop shadows are offset; blurs and glows have no angle or distance.
        const bool shadow = filter.kind == platform::NativeBitmapFilter::Kind::DropShadow;
        const double angle = shadow ? deg2rad(filter.angle) : 0.0;
        const double distance = shadow ? filter.distance : 0.0;
        // Half of the margin goes to each side: a glow with blurX 10 has a margin of 13.3 and
        // starts at -6.65, so left-aligned text moves right by 6.65.
        const double marginX = filter.blurX * 1.33;
        const double marginY = filter.blurY * 1.33;
        const Rectangle filterBounds(std::cos(angle) * distance - 0.5 * marginX,
                                     std::sin(angle) * distance - 0.5 * marginY, textWidth + marginX,
                                     textHeight + marginY);
        bounds = bounds.unionWith(filterBounds);
    }

    // For right alignment, a shadow at angle 0 with distance 10 and blurX 4 reaches 10 - 2.66 +
    // 5.32 = 12.66 past the text, which moves left by that much.
    if (hAlign == HAlign::LEFT && bounds.x < 0)
        offset.x = -bounds.x;
    else if (hAlign == HAlign::RIGHT && bounds.x > 0)
        offset.x = -(bounds.right() - textWidth);
    if (vAlign == VAlign::TOP && bounds.y < 0)
        offset.y = -bounds.y;
    else if (vAlign == VAlign::BOTTOM && bounds.y > 0)
        offset.y = -(bounds.bottom() - textHeight);
    return offset;
}

// An image left from platform rendering goes first, along with its texture, which belongs to this
// field. An existing batch is emptied and refilled rather than replaced, so it keeps its place
// among the children.
void TextField::createComposedContents() {
    if (mImage) {
        mImage->removeFromParent(true);
        mImage->texture()->dispose();
        mImage = nullptr;
    }
    if (!mQuadBatch) {
        mQuadBatch = platform::makeRef<QuadBatch>();
        mQuadBatch->setTouchable(false);
        addChild(mQuadBatch);
    } else {
        mQuadBatch->reset();
    }

    BitmapFont* font = getBitmapFont(mFontName);
    if (!font) throw platform::Error("Bitmap font not registered: " + mFontName);

    const LayoutArea area = layoutArea(1);
    font->fillQuadBatch(*mQuadBatch, area.width, area.height, mText, mFontSize, mColor, area.hAlign, area.vAlign,
                        mAutoScale, mKerning, mLeading);
    mQuadBatch->setBatchable(mBatchable);

    if (mAutoSize != TextFieldAutoSize::NONE) {
        // Measured in the batch's own space. The hit area starts at 0, so it must also cover the
        // gap before the text: x 1 and width 50 give 51.
        mTextBounds = mQuadBatch->getBounds(mQuadBatch.get());
        if (isHorizontalAutoSize()) mHitArea.width = mTextBounds->x + mTextBounds->width;
        if (isVerticalAutoSize()) mHitArea.height = mTextBounds->y + mTextBounds->height;
    } else {
        // Measured again when asked for.
        mTextBounds.reset();
    }
}

// Relies on setBorder having added four quads in the order top, right, bottom, left; the cast to
// Quad is unchecked. The lines are 1 point thick and lie inside the box, so for a width of 100 the
// right one starts at 99.
void TextField::updateBorder() {
    if (!mBorder) return;
    const double width = mHitArea.width;
    const double height = mHitArea.height;
    DisplayObject& top = *mBorder->getChildAt(0);
    DisplayObject& right = *mBorder->getChildAt(1);
    DisplayObject& bottom = *mBorder->getChildAt(2);
    DisplayObject& left = *mBorder->getChildAt(3);
    top.setWidth(width);
    top.setHeight(1);
    bottom.setWidth(width);
    bottom.setHeight(1);
    left.setWidth(1);
    left.setHeight(height);
    right.setWidth(1);
    right.setHeight(height);
    right.setX(width - 1);
    bottom.setY(height - 1);
    for (DisplayObject* side : {&top, &right, &bottom, &left}) static_cast<Quad*>(side)->setColor(mColor);
}

// With scale 1 the area is in points, otherwise in pixels. An unlimited side changes its alignment
// too, since centring in it would push the text about a billion units away.
TextField::LayoutArea TextField::layoutArea(double scale) const {
    LayoutArea area{mHitArea.width * scale, mHitArea.height * scale, mHAlign, mVAlign};
    // Growing sides have no limit, and the text starts at their fixed edge.
    if (isHorizontalAutoSize()) {
        area.width = UNLIMITED;
        area.hAlign = HAlign::LEFT;
    }
    if (isVerticalAutoSize()) {
        area.height = UNLIMITED;
        area.vAlign = VAlign::TOP;
    }
    return area;
}

bool TextField::isHorizontalAutoSize() const {
    return mAutoSize == TextFieldAutoSize::HORIZONTAL || mAutoSize == TextFieldAutoSize::BOTH_DIRECTIONS;
}

bool TextField::isVerticalAutoSize() const {
    return mAutoSize == TextFieldAutoSize::VERTICAL || mAutoSize == TextFieldAutoSize::BOTH_DIRECTIONS;
}

// Redraws first, because auto-sizing settles mHitArea during the redraw. The result is the box,
// not the extent of the text, which textBounds gives.
Rectangle TextField::getBounds(DisplayObject* targetSpace, Rectangle* resultRect) {
    if (mRequiresRedraw) redraw();
    platform::Matrix matrix;
    getTransformationMatrix(targetSpace, &matrix);
    return RectangleUtil::getBounds(mHitArea, matrix, resultRect);
}

DisplayObject* TextField::hitTest(const platform::Point& localPoint, bool forTouch) {
    if (forTouch && (!visible() || !touchable())) return nullptr;
    if (mHitArea.containsPoint(localPoint) && hitTestMask(localPoint)) return this;
    return nullptr;
}

// Changes the box the text is laid out in, not the scale of the field. With horizontal auto-sizing
// the next redraw replaces the value.
void TextField::setWidth(double value) {
    mHitArea.width = value;
    mRequiresRedraw = true;
}

void TextField::setHeight(double value) {
    mHitArea.height = value;
    mRequiresRedraw = true;
}

// After a redraw mTextBounds is empty just when a bitmap font was used without auto-sizing, so the
// quad batch exists at that point. The measurement is then kept until the next redraw.
Rectangle TextField::textBounds() {
    if (mRequiresRedraw) redraw();
    if (!mTextBounds) mTextBounds = platform::deref(mQuadBatch, "quad batch").getBounds(mQuadBatch.get());
    return *mTextBounds;
}

// An equal value returns early, which saves a redraw that might rasterise the text and upload a
// texture again.
template <class T, class V>
void TextField::change(T& field, const V& value) {
    if (field == value) return;
    field = value;
    mRequiresRedraw = true;
}

void TextField::setText(std::string_view value) { change(mText, value); }

void TextField::setFontName(std::string_view value) {
    if (value != mFontName) assignFontName(value);
}

// The built-in font is registered on first use, for the exact spelling "mini". mFontName keeps the
// caller's spelling, since the platform renderer receives it as the font name when no bitmap font
// matches.
void TextField::assignFontName(std::string_view value) {
    if (value == BitmapFont::MINI && !getBitmapFont(BitmapFont::MINI))
        registerBitmapFont(platform::makeRef<BitmapFont>());
    mFontName = value;
    mRequiresRedraw = true;
}

void TextField::setFontSize(double value) { change(mFontSize, value); }
void TextField::setColor(uint32_t value) { change(mColor, value); }

void TextField::setHAlign(std::string_view value) {
    if (!HAlign::isValid(value)) throw platform::ArgumentError("Invalid horizontal align: " + std::string(value));
    change(mHAlign, value);
}

void TextField::setVAlign(std::string_view value) {
    if (!VAlign::isValid(value)) throw platform::ArgumentError("Invalid vertical align: " + std::string(value));
    change(mVAlign, value);
}

// Needs no redraw: the sides are sized and coloured at once, and later redraws adjust them again.
void TextField::setBorder(bool value) {
    if (value && !mBorder) {
        mBorder = platform::makeRef<Sprite>();
        addChild(mBorder);
        // Top, right, bottom, left.
        for (int i = 0; i < 4; ++i) mBorder->addChild(platform::makeRef<Quad>(1.0, 1.0, 0xFFFFFF, true));
        updateBorder();
    } else if (!value && mBorder) {
        mBorder->removeFromParent(true);
        mBorder = nullptr;
    }
}

void TextField::setBold(bool value) { change(mBold, value); }
void TextField::setItalic(bool value) { change(mItalic, value); }
void TextField::setUnderline(bool value) { change(mUnderline, value); }
void TextField::setKerning(bool value) { change(mKerning, value); }
void TextField::setAutoScale(bool value) { change(mAutoScale, value); }
void TextField::setAutoSize(std::string_view value) { change(mAutoSize, value); }

// Takes effect without a redraw and is remembered for a batch created later.
void TextField::setBatchable(bool value) {
    mBatchable = value;
    if (mQuadBatch) mQuadBatch->setBatchable(value);
}

void TextField::setNativeFilters(const std::vector<platform::NativeBitmapFilter>& value) {
    mNativeFilters = value;
    mRequiresRedraw = true;
}

void TextField::setIsHtmlText(bool value) { change(mIsHtmlText, value); }
void TextField::setLeading(double value) { change(mLeading, value); }

// The key is lower-cased, but the name is returned as given. A font already registered under the
// name is replaced, not disposed, and fields using it are not marked for a redraw.
std::string TextField::registerBitmapFont(const Ref<BitmapFont>& bitmapFont, std::optional<std::string_view> name) {
    const BitmapFont& font = platform::deref(bitmapFont, "bitmap font");
    const std::string given(name ? *name : std::string_view(font.name()));
    bitmapFonts().fonts[platform::asciiLowerCase(given)] = bitmapFont;
    return given;
}

// Unknown names are ignored. Disposal comes before erasing, because the registry may hold the last
// reference. Fields showing the font are not marked; at their next redraw they fall back to
// platform rendering.
void TextField::unregisterBitmapFont(std::string_view name, bool dispose) {
    BitmapFontRegistry& registry = bitmapFonts();
    const auto it = registry.fonts.find(platform::asciiLowerCase(name));
    if (it == registry.fonts.end()) return;
    if (dispose) it->second->dispose();
    registry.fonts.erase(it);
}

// The pointer is borrowed from the registry, so it should not be kept past the font's
// registration. Null tells redraw to use the platform's renderer.
BitmapFont* TextField::getBitmapFont(std::string_view name) {
    BitmapFontRegistry& registry = bitmapFonts();
    const auto it = registry.fonts.find(platform::asciiLowerCase(name));
    return it == registry.fonts.end() ? nullptr : it->second.get();
}

}  // namespace lumen
