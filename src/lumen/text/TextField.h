#pragma once
// A display object that shows a string inside a fixed rectangle, its hit area.
//
// It draws in one of two ways, chosen at every redraw by its font name: a name registered as a
// bitmap font lays the glyphs out as quads of one batch; any other name is a system or embedded
// font, and the platform's text engine rasterises the text into a texture shown by an image.
// Changing a property only marks the field for a redraw, done the next time it is rendered,
// measured or flattened. The field is never scaled by its width and height: they set the hit area.
//
//   auto label = makeRef<TextField>(200, 40, "Hello", BitmapFont::MINI, BitmapFont::NATIVE_SIZE, 0xFFFFFF);
//   label->setHAlign(HAlign::LEFT);
//
// The class also keeps the registry of bitmap fonts, per GPU stage (in the framework's context
// data, so framework instances on one stage share it and it outlives a lost context). Names are
// looked up without regard to case. "mini" registers the built-in font the first time a field asks
// for it.
//
//   TextField::registerBitmapFont(makeRef<BitmapFont>(texture, xml));   // under its face name

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumen/display/DisplayObjectContainer.h"
#include "platform/geom/Geom.h"
#include "platform/native/NativeFilters.h"

namespace platform {
class BitmapData;
class NativeTextField;
struct NativeTextFormat;
}  // namespace platform

namespace lumen {

class BitmapFont;
class Event;
class Image;
class QuadBatch;

class TextField : public DisplayObjectContainer {
public:
    // The key of the font registry in the framework's context data.
    static inline const std::string BITMAP_FONT_DATA_NAME = "lumen.display.TextField.BitmapFonts";

    // A negative font size is a multiple of a bitmap font's own size (−1 its native size).
    TextField(int32_t width, int32_t height, std::string_view text, std::string_view fontName = "Verdana",
              double fontSize = 12, uint32_t color = 0x000000, bool bold = false);
    ~TextField() override;
    std::string qualifiedClassName() const override { return "lumen.text::TextField"; }

    // Disposes the rendered texture or the glyph batch too.
    void dispose() override;
    // The hit area in targetSpace; the text's own extent plays no part.
    platform::Rectangle getBounds(DisplayObject* targetSpace, platform::Rectangle* resultRect = nullptr) override;
    // The field itself anywhere inside the hit area; its children are never hit.
    DisplayObject* hitTest(const platform::Point& localPoint, bool forTouch = false) override;
    void render(RenderSupport& support, double parentAlpha) override;
    // The hit area's size; the layout follows at the next redraw.
    void setWidth(double value) override;
    void setHeight(double value) override;

    // Draws the contents again now if anything changed.
    virtual void redraw();
    // The area the text covers, in the field's space; a new rectangle on each call.
    platform::Rectangle textBounds();

    const std::string& text() const noexcept { return mText; }
    virtual void setText(std::string_view value);
    const std::string& fontName() const noexcept { return mFontName; }
    virtual void setFontName(std::string_view value);
    double fontSize() const noexcept { return mFontSize; }
    virtual void setFontSize(double value);
    // 0xRRGGBB, of the text and the border.
    uint32_t color() const noexcept { return mColor; }
    virtual void setColor(uint32_t value);
    // HAlign and VAlign names; ArgumentError "Invalid horizontal align: " / "Invalid vertical
    // align: " + the value for any other, storing nothing.
    const std::string& hAlign() const noexcept { return mHAlign; }
    virtual void setHAlign(std::string_view value);
    const std::string& vAlign() const noexcept { return mVAlign; }
    virtual void setVAlign(std::string_view value);
    // A one-point frame around the hit area, in the text's colour. No redraw.
    bool border() const noexcept { return static_cast<bool>(mBorder); }
    virtual void setBorder(bool value);
    // Styles of the platform's rendering (bitmap fonts have their own look).
    bool bold() const noexcept { return mBold; }
    virtual void setBold(bool value);
    bool italic() const noexcept { return mItalic; }
    virtual void setItalic(bool value);
    bool underline() const noexcept { return mUnderline; }
    virtual void setUnderline(bool value);
    bool kerning() const noexcept { return mKerning; }
    virtual void setKerning(bool value);
    // Shrinks the font until the text fits.
    bool autoScale() const noexcept { return mAutoScale; }
    virtual void setAutoScale(bool value);
    // A TextFieldAutoSize name: the hit area grows to the text in those directions.
    const std::string& autoSize() const noexcept { return mAutoSize; }
    virtual void setAutoSize(std::string_view value);
    // Whether a bitmap-font text merges into its parent's batch. No redraw.
    bool batchable() const noexcept { return mBatchable; }
    virtual void setBatchable(bool value);
    // Filters of the platform's rendering; the field keeps a copy and always redraws.
    const std::vector<platform::NativeBitmapFilter>& nativeFilters() const noexcept { return mNativeFilters; }
    virtual void setNativeFilters(const std::vector<platform::NativeBitmapFilter>& value);
    // The platform's rendering reads the text as its HTML subset.
    bool isHtmlText() const noexcept { return mIsHtmlText; }
    virtual void setIsHtmlText(bool value);
    // Extra space between lines.
    double leading() const noexcept { return mLeading; }
    virtual void setLeading(double value);

    // Registers the font under the name (its own name when none is given), replacing any font
    // of that name in any case; returns the name as given.
    static std::string registerBitmapFont(const platform::Ref<BitmapFont>& bitmapFont,
                                          std::optional<std::string_view> name = std::nullopt);
    // Disposes the font too unless told not to.
    static void unregisterBitmapFont(std::string_view name, bool dispose = true);
    // Null when no font is registered under the name.
    static BitmapFont* getBitmapFont(std::string_view name);
    // The texture format of later platform renderings.
    static const std::string& defaultTextureFormat() { return sDefaultTextureFormat; }
    static void setDefaultTextureFormat(std::string value) { sDefaultTextureFormat = std::move(value); }

protected:
    // Called while the platform renders the text, after the text is set and before shrinking:
    // subclasses may restyle parts of the platform's text field here.
    virtual void formatText(platform::NativeTextField& textField, const platform::NativeTextFormat& textFormat);

private:
    void onFlatten();
    void assignFontName(std::string_view value);
    void createRenderedContents();
    platform::Ref<platform::BitmapData> renderText(double scale, platform::Rectangle& resultTextBounds);
    void autoScaleNativeTextField(platform::NativeTextField& textField);
    platform::Point calculateFilterOffset(const platform::NativeTextField& textField, std::string_view hAlign,
                                          std::string_view vAlign) const;
    void createComposedContents();
    void updateBorder();
    // The size and alignment the text is laid out with, in pixels of the given scale.
    struct LayoutArea {
        double width;
        double height;
        std::string hAlign;
        std::string vAlign;
    };
    LayoutArea layoutArea(double scale) const;
    bool isHorizontalAutoSize() const;
    bool isVerticalAutoSize() const;
    // Stores the value and marks the field for a redraw when it changed.
    template <class T, class V>
    void change(T& field, const V& value);

    double mFontSize;
    uint32_t mColor;
    std::string mText;
    std::string mFontName;
    std::string mHAlign;
    std::string mVAlign;
    bool mBold;
    bool mItalic = false;
    bool mUnderline = false;
    bool mAutoScale = false;
    std::string mAutoSize;
    bool mKerning = true;
    double mLeading = 0;
    std::vector<platform::NativeBitmapFilter> mNativeFilters;
    bool mRequiresRedraw = true;
    bool mIsHtmlText = false;
    std::optional<platform::Rectangle> mTextBounds;
    bool mBatchable = false;
    platform::Rectangle mHitArea;
    platform::Ref<DisplayObjectContainer> mBorder;
    platform::Ref<Image> mImage;
    platform::Ref<QuadBatch> mQuadBatch;

    static inline std::string sDefaultTextureFormat = "bgra";
};

}  // namespace lumen
