/*
 * Keeps a glyph's metrics and its kerning amounts, keyed by the preceding character, and makes
 * images from its texture.
 */
#include "lumen/text/BitmapChar.h"

#include "lumen/display/Image.h"

namespace lumen {

BitmapChar::BitmapChar(int32_t id, platform::Ref<Texture> texture, double xOffset, double yOffset, double xAdvance)
    : mTexture(std::move(texture)), mCharID(id), mXOffset(xOffset), mYOffset(yOffset), mXAdvance(xAdvance) {}

BitmapChar::~BitmapChar() = default;

void BitmapChar::addKerning(int32_t charID, double amount) {
    if (!mKernings) mKernings = std::make_unique<std::unordered_map<int32_t, double>>();
    (*mKernings)[charID] = amount;
}

double BitmapChar::getKerning(int32_t charID) const {
    if (!mKernings) return 0.0;
    // Looked up with find, since operator[] would insert a zero for unknown pairs and cannot be
    // used on a const map.
    const auto it = mKernings->find(charID);
    return it == mKernings->end() ? 0.0 : it->second;
}

platform::Ref<Image> BitmapChar::createImage() const { return platform::makeRef<Image>(mTexture); }

}  // namespace lumen
