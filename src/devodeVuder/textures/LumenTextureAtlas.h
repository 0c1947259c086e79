#pragma once
// The texture atlas of one skeleton package: the framework's atlas over the package's image,
// filled from the package's atlas data, with a cache of the sub-textures it hands out and the
// source bitmap it keeps while the framework rebuilds textures after a lost context.

#include <string>
#include <unordered_map>

#include "devodeVuder/core/Internal.h"
#include "devodeVuder/textures/ITextureAtlas.h"
#include "lumen/textures/TextureAtlas.h"
#include "platform/image/BitmapData.h"
#include "platform/core/Value.h"

namespace devodeVuder {

class LumenTextureAtlas : public lumen::TextureAtlas, public ITextureAtlas {
public:
    // With isDifferentConfig the data's regions are divided by the texture's scale. Data that the
    // atlas-data reader cannot read ends the construction with its error.
    LumenTextureAtlas(platform::Ref<lumen::Texture> texture, const platform::Value& textureAtlasRawData,
                      bool isDifferentConfig = false);
    std::string qualifiedClassName() const override { return "devodeVuder.textures::LumenTextureAtlas"; }

    std::string name() const override { return _name; }
    // The same texture object for a name on every call; null for a name the atlas does not hold.
    // After dispose the null-reference error.
    platform::Ref<lumen::Texture> getTexture(std::string_view name) override;
    const platform::Rectangle* getRegion(std::string_view name) const override {
        return lumen::TextureAtlas::getRegion(name);
    }
    // The atlas texture, every texture handed out and the kept bitmap.
    void dispose() override;

protected:
    DEVODEVUDER_INTERNAL_FRIENDS;

    // The source bitmap of the texture, released with the atlas; set by the factory.
    platform::Ref<platform::BitmapData> _bitmapData;
    void parseData(const platform::Value& textureAtlasRawData);

private:
    std::unordered_map<std::string, platform::Ref<lumen::Texture>> _subTextureDic;
    bool _disposed = false;
    bool _isDifferentConfig = false;
    double _scale;
    std::string _name;
};

}  // namespace devodeVuder
