/*
 * Builds the built-in font's texture and XML from data compiled into the program. The pixels are
 * unpacked from zlib-compressed words for each texture and again after a lost context, while the
 * XML is parsed once and shared.
 */
#include "lumen/text/MiniBitmapFont.h"

#include "lumen/textures/ConcreteTexture.h"
#include "platform/image/BitmapData.h"
#include "platform/data/ByteArray.h"

namespace lumen {

using platform::Ref;

Ref<platform::BitmapData> MiniBitmapFont::bitmapData() {
    platform::ByteArray bytes;
    for (uint32_t word : BITMAP_DATA) bytes.writeUnsignedInt(word);
    constexpr size_t size = size_t(BITMAP_WIDTH) * BITMAP_HEIGHT * 4;
    bytes.uncompress("zlib", size);
    auto bitmap = platform::makeRef<platform::BitmapData>(BITMAP_WIDTH, BITMAP_HEIGHT, true, 0);
    bitmap->setPixels(bitmap->rect(), bytes);
    return bitmap;
}

Ref<Texture> MiniBitmapFont::texture() {
    Ref<platform::BitmapData> bitmap = bitmapData();
    Ref<Texture> texture = Texture::fromBitmapData(bitmap, false, false, 1, "bgra", false);
    bitmap->dispose();
    // The callback is held by root itself, so it captures a plain pointer; a counted reference
    // would form a cycle and keep root alive.
    ConcreteTexture* root = texture->root();
    // The pixels are made again when needed rather than kept for the texture's lifetime.
    root->setOnRestore(platform::Callback([root] {
        Ref<platform::BitmapData> fresh = bitmapData();
        root->uploadBitmapData(*fresh);
        fresh->dispose();
    }));
    return texture;
}

Ref<platform::Xml> MiniBitmapFont::xml() {
    static const Ref<platform::Xml> sXml = platform::Xml::parse(XML_DATA);
    return sXml;
}

}  // namespace lumen
