/*
 * Presents a platform video texture as a concrete texture with fixed settings: no mip levels, no
 * premultiplied alpha and no repeat. The native size is read from the video texture at each call,
 * not from the numbers stored at construction.
 */
#include "lumen/textures/ConcreteVideoTexture.h"

#include "platform/core/Error.h"
#include "platform/gpu/VideoTexture.h"

namespace lumen {

namespace {
const platform::VideoTexture* videoOf(const platform::TextureBase* base) {
    return dynamic_cast<const platform::VideoTexture*>(base);
}

// Gives 0 for a base of another type, so that the base constructor can finish and the check in the
// constructor body reports the error.
int32_t videoWidthOf(const platform::Ref<platform::TextureBase>& base) {
    const platform::VideoTexture* video = videoOf(&platform::deref(base, "base"));
    return video ? video->videoWidth() : 0;
}

int32_t videoHeightOf(const platform::Ref<platform::TextureBase>& base) {
    const platform::VideoTexture* video = videoOf(&platform::deref(base, "base"));
    return video ? video->videoHeight() : 0;
}
}  // namespace

// The base is copied, not moved: the two size arguments read it too, and C++ does not fix the
// order in which arguments are evaluated.
ConcreteVideoTexture::ConcreteVideoTexture(platform::Ref<platform::TextureBase> base, double scale)
    : ConcreteTexture(base, "bgra", videoWidthOf(base), videoHeightOf(base), false, false, false, scale, false) {
    if (!videoOf(this->base())) throw platform::ArgumentError("'base' must be VideoTexture");
}

double ConcreteVideoTexture::nativeWidth() const {
    const platform::VideoTexture* video = videoOf(base());
    return video ? video->videoWidth() : 0.0;
}

double ConcreteVideoTexture::nativeHeight() const {
    const platform::VideoTexture* video = videoOf(base());
    return video ? video->videoHeight() : 0.0;
}

}  // namespace lumen
