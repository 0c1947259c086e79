#pragma once
// One glyph of a bitmap font: its region of the font texture, where it sits relative to the pen
// (offsets) and how far it moves the pen (advance), all in font units, plus the kerning amounts
// that apply when it follows particular characters.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "lumen/textures/Texture.h"
#include "platform/core/Object.h"

namespace lumen {

class Image;

class BitmapChar : public platform::Object {
public:
    BitmapChar(int32_t id, platform::Ref<Texture> texture, double xOffset, double yOffset, double xAdvance);
    ~BitmapChar() override;
    std::string qualifiedClassName() const override { return "lumen.text::BitmapChar"; }

    // The amount added to the pen position when this character follows charID (stored or
    // replaced).
    virtual void addKerning(int32_t charID, double amount);
    // 0 when no amount is stored for charID.
    virtual double getKerning(int32_t charID) const;
    virtual platform::Ref<Image> createImage() const;

    int32_t charID() const noexcept { return mCharID; }
    double xOffset() const noexcept { return mXOffset; }
    double yOffset() const noexcept { return mYOffset; }
    double xAdvance() const noexcept { return mXAdvance; }
    Texture* texture() const noexcept { return mTexture.get(); }
    const platform::Ref<Texture>& textureRef() const noexcept { return mTexture; }
    double width() const { return mTexture->width(); }
    double height() const { return mTexture->height(); }

private:
    platform::Ref<Texture> mTexture;
    int32_t mCharID;
    double mXOffset;
    double mYOffset;
    double mXAdvance;
    // Absent until the first pair is added: most glyphs have none.
    std::unique_ptr<std::unordered_map<int32_t, double>> mKernings;
};

}  // namespace lumen
