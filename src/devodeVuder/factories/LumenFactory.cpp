/*
 * Supplies display framework objects to the building code of BaseFactory. A decoded bitmap becomes
 * a texture atlas, and that atlas later yields the images that slots show. The atlas comes back as
 * a plain Object, so its type is checked by a cast before use: unsuitable content raises an error,
 * an unsuitable atlas gives a null display.
 */
#include "devodeVuder/factories/LumenFactory.h"

#include <bit>
#include <cmath>

#include "devodeVuder/display/LumenSlot.h"
#include "devodeVuder/textures/LumenTextureAtlas.h"
#include "lumen/core/Lumen.h"
#include "lumen/display/Image.h"
#include "lumen/display/Sprite.h"
#include "lumen/textures/SubTexture.h"
#include "platform/image/BitmapData.h"
#include "platform/core/Error.h"

using platform::makeRef;
using platform::Object;
using platform::Ref;

namespace devodeVuder {

uint32_t LumenFactory::getNearest2N(uint32_t n) noexcept {
    // A power of two has one bit set, so n & (n - 1) clears it to 0. For 5, 5 & 4 is 4, bit_width
    // gives 3 and the result is 1 << 3 = 8. A shift by 32 would be undefined, hence the 0.
    if ((n & (n - 1)) == 0) return n;
    const int bits = std::bit_width(n);
    return bits >= 32 ? 0 : uint32_t(1) << bits;
}

Ref<Object> LumenFactory::generateTextureAtlas(Object* content, const platform::Value& textureAtlasRawData) {
    // Movie images are never decoded (their content could run code), so a bitmap is all there is.
    auto* bitmap = dynamic_cast<platform::BitmapData*>(content);
    if (!bitmap) throw platform::Error("");
    Ref<platform::BitmapData> bitmapData(bitmap);
    Ref<lumen::Texture> texture =
        lumen::Texture::fromBitmapData(bitmapData, generateMipMaps, optimizeForRenderToTexture, 1, "bgra", false);
    Ref<LumenTextureAtlas> atlas = makeRef<LumenTextureAtlas>(texture, textureAtlasRawData, false);
    // With lost context handling the atlas keeps the bitmap; otherwise the caller's own bitmap is
    // disposed here, which must come after the texture is made from it.
    if (lumen::Lumen::handlesLostContext())
        atlas->_bitmapData = bitmapData;
    else
        bitmapData->dispose();
    return atlas;
}

Ref<Armature> LumenFactory::generateArmature() { return makeRef<Armature>(makeRef<lumen::Sprite>()); }

Ref<Slot> LumenFactory::generateSlot() { return makeRef<LumenSlot>(); }

Ref<Object> LumenFactory::generateDisplay(Object* textureAtlas, const std::string& fullName, double pivotX,
                                          double pivotY) {
    auto* atlas = dynamic_cast<lumen::TextureAtlas*>(textureAtlas);
    if (!atlas) return nullptr;
    Ref<lumen::Texture> texture = atlas->getTexture(fullName);
    if (!dynamic_cast<lumen::SubTexture*>(texture.get())) return nullptr;
    Ref<lumen::Image> image = makeRef<lumen::Image>(texture);
    // One NaN replaces both pivots, even a valid one: (5, NaN) with a 40 by 20 frame gives (20,
    // 10).
    if (std::isnan(pivotX) || std::isnan(pivotY)) {
        if (const platform::Rectangle* frame = atlas->getFrame(fullName)) {
            pivotX = frame->width / 2;
            pivotY = frame->height / 2;
        } else {
            pivotX = texture->width() / 2;
            pivotY = texture->height() / 2;
        }
    }
    image->setPivotX(pivotX);
    image->setPivotY(pivotY);
    return image;
}

void LumenFactory::setDisplayName(Object* display, const std::string& name) {
    if (auto* displayObject = dynamic_cast<lumen::DisplayObject*>(display)) displayObject->setName(name);
}

}  // namespace devodeVuder
