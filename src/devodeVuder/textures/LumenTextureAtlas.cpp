/*
 * Fills a framework atlas with named regions from the atlas data at construction, then creates
 * sub-textures on request and caches them by name. Disposal releases the cached textures and the
 * kept bitmap along with the atlas, after which getTexture throws.
 */
#include "devodeVuder/textures/LumenTextureAtlas.h"

#include "devodeVuder/objects/DataParser.h"
#include "platform/core/Error.h"

using platform::Ref;

namespace devodeVuder {

LumenTextureAtlas::LumenTextureAtlas(Ref<lumen::Texture> texture, const platform::Value& textureAtlasRawData,
                                     bool isDifferentConfig)
    : lumen::TextureAtlas(texture), _scale(platform::NaN) {
    // Without a texture the scale stays NaN and the flag false, so parseData divides by 1 and
    // never by NaN.
    if (texture) {
        _scale = texture->scale();
        _isDifferentConfig = isDifferentConfig;
    }
    // Has to follow the assignments above, since parseData reads both the scale and the flag.
    parseData(textureAtlasRawData);
}

void LumenTextureAtlas::parseData(const platform::Value& textureAtlasRawData) {
    const double scale = _isDifferentConfig ? _scale : 1;
    Ref<AtlasData> data = DataParser::parseTextureAtlasData(textureAtlasRawData, scale);
    const AtlasData& atlasData = platform::deref(data, "atlas data");
    // Undefined and null are tested first so that an absent name becomes the empty text and not
    // the result of converting such a value.
    _name = atlasData.name.isUndefined() || atlasData.name.isNull() ? std::string() : atlasData.name.toString();
    // The rotation flag is not taken over: every region stands upright.
    for (const auto& [textureName, textureData] : atlasData.textures())
        addRegion(textureName, textureData->region, textureData->frame ? &*textureData->frame : nullptr);
}

Ref<lumen::Texture> LumenTextureAtlas::getTexture(std::string_view name) {
    if (_disposed) throw platform::NullReferenceError("The texture atlas " + _name + " is disposed");
    const std::string key(name);
    if (auto it = _subTextureDic.find(key); it != _subTextureDic.end()) return it->second;
    Ref<lumen::Texture> texture = lumen::TextureAtlas::getTexture(name);
    // Only a found texture is cached; an unknown name is asked of the base class again on the next
    // call.
    if (texture) _subTextureDic.emplace(key, texture);
    return texture;
}

void LumenTextureAtlas::dispose() {
    if (_disposed) return;
    lumen::TextureAtlas::dispose();
    // Sub-textures of the atlas do not own the atlas texture, so it is not disposed twice.
    for (auto& entry : _subTextureDic) entry.second->dispose();
    _subTextureDic.clear();
    // Makes a second call return at once, so nothing here is disposed twice.
    _disposed = true;
    if (_bitmapData) _bitmapData->dispose();
    _bitmapData = nullptr;
}

}  // namespace devodeVuder
