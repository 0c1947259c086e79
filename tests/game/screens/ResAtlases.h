#pragma once
// The committed atlases of res/ (title, map and battle, English edition), read at once for tests
// that need every frame the screens name.
//
//   testsupport::ResAtlases atlases;   // needs a live framework (HeadlessLumen)
//   atlases.install(*sysinfo);

#include <fstream>
#include <sstream>
#include <string>

#include "game/view/Sysinfo.h"
#include "lumen/textures/Texture.h"
#include "lumen/textures/TextureAtlas.h"
#include "platform/image/ImageCodec.h"
#include "platform/data/Xml.h"

namespace testsupport {

inline platform::Ref<lumen::TextureAtlas> loadResAtlas(const std::string& name) {
    const std::string base = std::string(GLOAMREACH_SOURCE_DIR) + "/res/" + name;
    std::ifstream in(base + ".xml", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto texture = lumen::Texture::fromBitmapData(platform::loadImageFile(base + ".png"), false);
    return platform::makeRef<lumen::TextureAtlas>(texture, platform::Xml::parse(text.str())->root());
}

struct ResAtlases {
    platform::Ref<lumen::TextureAtlas> title = loadResAtlas("tittleEN");
    platform::Ref<lumen::TextureAtlas> map = loadResAtlas("map");
    platform::Ref<lumen::TextureAtlas> battle = loadResAtlas("battleEN");

    void install(game::Sysinfo& s) const {
        s.titleAtlas = title.get();
        s.mapAtlas = map.get();
        s.battleAtlas = battle.get();
    }
};

}  // namespace testsupport
