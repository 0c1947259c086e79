#pragma once
// Atlas frames by name for the screens that change an element's frame (see effect::showFrame), and
// the two atlases most screens take their frames from.

#include <string>
#include <string_view>

#include "game/view/Sysinfo.h"
#include "lumen/textures/Texture.h"
#include "lumen/textures/TextureAtlas.h"
#include "platform/core/Error.h"

namespace game {

// The atlas's frame of that name; TypeError naming it when there is no atlas or no such frame.
inline platform::Ref<lumen::Texture> frameFrom(lumen::TextureAtlas* atlas, std::string_view name) {
    platform::Ref<lumen::Texture> frame = atlas ? atlas->getTexture(name) : nullptr;
    if (!frame) throw platform::TypeError("no frame \"" + std::string(name) + "\"");
    return frame;
}

// The atlases in their slots; TypeError naming one that is not loaded.
inline lumen::TextureAtlas& titleAtlasOf(const Sysinfo& s) { return platform::deref(s.titleAtlas, "the title atlas"); }
inline lumen::TextureAtlas& battleAtlasOf(const Sysinfo& s) {
    return platform::deref(s.battleAtlas, "the battle atlas");
}

}  // namespace game
