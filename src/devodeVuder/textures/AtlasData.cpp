/*
 * Keeps entries in a vector for their order and a map from name to vector position for lookup.
 */
#include "devodeVuder/textures/AtlasData.h"

namespace devodeVuder {

TextureData* AtlasData::getTextureData(std::string_view textureName) const noexcept {
    auto it = _index.find(std::string(textureName));
    return it == _index.end() ? nullptr : _textures[it->second].second.get();
}

void AtlasData::setTextureData(const std::string& textureName, platform::Ref<TextureData> texture) {
    // The size before insertion is the new entry's position. After a, b, a the vector holds two
    // entries, and a keeps position 0 with the later texture.
    auto [it, fresh] = _index.emplace(textureName, _textures.size());
    if (fresh)
        _textures.emplace_back(textureName, std::move(texture));
    else
        _textures[it->second].second = std::move(texture);
}

}  // namespace devodeVuder
