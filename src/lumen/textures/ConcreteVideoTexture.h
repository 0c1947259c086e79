#pragma once
// The concrete texture of a video stream or a camera, made by Texture::fromNetStream and
// Texture::fromCamera. Its size is whatever the platform's video texture reports at the moment of
// the call (0 before the first frame), so it follows size changes of the stream; callers that need
// the final size read it in the factory's completion callback. Not premultiplied, no mip levels.

#include "lumen/textures/ConcreteTexture.h"

namespace lumen {

class ConcreteVideoTexture : public ConcreteTexture {
public:
    // ArgumentError "'base' must be VideoTexture" when base is no video texture of the platform.
    explicit ConcreteVideoTexture(platform::Ref<platform::TextureBase> base, double scale = 1);
    std::string qualifiedClassName() const override { return "lumen.textures::ConcreteVideoTexture"; }

    double width() const override { return nativeWidth() / scale(); }
    double height() const override { return nativeHeight() / scale(); }
    double nativeWidth() const override;
    double nativeHeight() const override;
};

}  // namespace lumen
