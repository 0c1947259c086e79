#pragma once
// What the atlas-data readers give: the atlas name and one TextureData per sub-texture name. The
// name is kept apart from the entries, so that an entry may be called anything.

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "devodeVuder/textures/TextureData.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace devodeVuder {

class AtlasData : public platform::Object {
public:
    std::string qualifiedClassName() const override { return "devodeVuder.textures::AtlasData"; }

    // The entries in the order their names first appeared.
    const std::vector<std::pair<std::string, platform::Ref<TextureData>>>& textures() const noexcept {
        return _textures;
    }
    TextureData* getTextureData(std::string_view textureName) const noexcept;
    // A later entry of the same name replaces the earlier one.
    void setTextureData(const std::string& textureName, platform::Ref<TextureData> texture);

    // The data's "name", as given (undefined when absent).
    platform::Value name;

private:
    std::vector<std::pair<std::string, platform::Ref<TextureData>>> _textures;
    std::unordered_map<std::string, size_t> _index;
};

}  // namespace devodeVuder
