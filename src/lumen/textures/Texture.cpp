#include "lumen/textures/Texture.h"

#include "lumen/textures/SubTexture.h"
#include "lumen/textures/TextureHost.h"

namespace lumen {

using platform::Ref;

const std::string& Texture::format() const {
    static const std::string BGRA = "bgra";
    return BGRA;
}

Ref<Texture> Texture::fromTexture(const Ref<Texture>& texture, const platform::Rectangle* region,
                                  const platform::Rectangle* frame, bool rotated) {
    return platform::makeRef<SubTexture>(texture, region, false, frame, rotated);
}

int32_t Texture::maxSize() {
    TextureHost* host = TextureHost::current();
    const std::string profile = host ? host->profile() : "baseline";
    return profile == "baseline" || profile == "baselineConstrained" ? 2048 : 4096;
}

}  // namespace lumen
