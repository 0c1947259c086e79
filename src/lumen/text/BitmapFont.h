#pragma once
// A font of pre-drawn glyphs: a texture and an XML description of where each glyph lies in it and
// how far the pen moves after it (the common bitmap-font format: info face/size/smooth, common
// lineHeight/base, chars/char id/x/y/width/height/xoffset/yoffset/xadvance and optional
// kernings/kerning first/second/amount; lengths in texture pixels).
//
// It lays a text out inside a rectangle (breaking lines at spaces and tabs and at line breaks,
// with kerning, alignment and optional shrinking to fit) and emits the glyphs as quads of one
// batch, or as images of a new sprite.
//
//   auto font = makeRef<BitmapFont>(texture, Xml::parse(xmlText));
//   TextField::registerBitmapFont(font);           // now text fields can use it by its face name
//
// Text is read as UTF-16 code units, as the original runtime's strings: a character beyond
// U+FFFF needs two glyphs of its surrogates.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lumen/text/BitmapChar.h"
#include "lumen/textures/Texture.h"
#include "platform/core/Object.h"
#include "platform/data/Xml.h"

namespace lumen {

class Image;
class QuadBatch;
class Sprite;

class BitmapFont : public platform::Object {
public:
    // A font size meaning the font's own size (−2 is twice it, and so on).
    static constexpr double NATIVE_SIZE = -1;
    // The largest size and line height taken, in points: no glyph can be larger than the largest
    // texture. Larger ones read from a font file are repaired; a larger size asked of a layout is
    // laid out at this one, so that shrinking by whole points ends.
    static constexpr double MAX_SIZE = 4096;
    // The name of the built-in font.
    static inline const std::string MINI = "mini";

    // Without texture and XML: the built-in font "mini" (MiniBitmapFont). ArgumentError
    // "fontXml cannot be null!" for a texture without XML; ArgumentError "Texture cannot be null"
    // for XML without a texture.
    //
    // A size that is not a positive number is repaired (16 for 0 or none, else its magnitude) with
    // a warning; a char row without numeric geometry is skipped with a warning; a kerning pair for
    // a character the font lacks, or without a numeric amount, is dropped.
    explicit BitmapFont(platform::Ref<Texture> texture = nullptr, platform::Ref<platform::Xml> fontXml = nullptr);
    ~BitmapFont() override;
    std::string qualifiedClassName() const override { return "lumen.text::BitmapFont"; }

    // Disposes the font texture (and so every glyph).
    virtual void dispose();

    // Null when the font has no glyph for the code.
    virtual BitmapChar* getChar(int32_t charID) const;
    // Replaces a glyph of the same code.
    virtual void addChar(int32_t charID, const platform::Ref<BitmapChar>& bitmapChar);
    // Every character code, appended to result when given.
    virtual std::vector<int32_t> getCharIDs(std::vector<int32_t>* result = nullptr) const;
    // Whether every character of the text has a glyph; space, tab and line breaks need none.
    virtual bool hasChars(std::string_view text) const;

    // A new sprite with one image per drawn glyph.
    virtual platform::Ref<Sprite> createSprite(double width, double height, std::string_view text,
                                               double fontSize = NATIVE_SIZE, uint32_t color = 0xFFFFFF,
                                               std::string_view hAlign = "center", std::string_view vAlign = "center",
                                               bool autoScale = true, bool kerning = true);
    // Adds one quad per drawn glyph to the batch. The colour tints the glyphs.
    virtual void fillQuadBatch(QuadBatch& quadBatch, double width, double height, std::string_view text,
                               double fontSize = NATIVE_SIZE, uint32_t color = 0xFFFFFF,
                               std::string_view hAlign = "center", std::string_view vAlign = "center",
                               bool autoScale = true, bool kerning = true, double leading = 0);

    // The face name from the XML; "unknown" without one.
    const std::string& name() const noexcept { return mName; }
    // The native size in points.
    double size() const noexcept { return mSize; }
    double lineHeight() const noexcept { return mLineHeight; }
    virtual void setLineHeight(double value) { mLineHeight = value; }
    // The distance of the baseline from the top of a line.
    double baseline() const noexcept { return mBaseline; }
    virtual void setBaseline(double value) { mBaseline = value; }
    // A shift of every placed glyph, in font units.
    double offsetX() const noexcept { return mOffsetX; }
    virtual void setOffsetX(double value) { mOffsetX = value; }
    double offsetY() const noexcept { return mOffsetY; }
    virtual void setOffsetY(double value) { mOffsetY = value; }
    // The texture smoothing the glyphs are drawn with ("none" for a font whose XML says smooth="0").
    virtual const std::string& smoothing() const;
    virtual void setSmoothing(const std::string& value);
    Texture* texture() const noexcept { return mTexture.get(); }

private:
    // One placed glyph of a layout. index is the glyph's position in the text.
    struct CharLocation {
        BitmapChar* bitmapChar;
        double scale;
        double x;
        double y;
        int32_t index;
    };

    void parseFontXml(const platform::Xml& fontXml);
    // The placed glyphs, valid until the next layout; glyphs without pixels are left out.
    const std::vector<CharLocation>& arrangeChars(double width, double height, std::string_view text,
                                                  double fontSize, std::string_view hAlign,
                                                  std::string_view vAlign, bool autoScale, bool kerning,
                                                  double leading);

    platform::Ref<Texture> mTexture;
    std::unordered_map<int32_t, platform::Ref<BitmapChar>> mChars;
    std::string mName;
    double mSize;
    double mLineHeight;
    double mBaseline;
    double mOffsetX;
    double mOffsetY;
    platform::Ref<Image> mHelperImage;
};

}  // namespace lumen
