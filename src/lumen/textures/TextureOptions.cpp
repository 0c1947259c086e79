/*
 * Copies a set of texture options and replaces a scale that is not positive by the current content
 * scale.
 */
#include "lumen/textures/TextureOptions.h"

#include "lumen/textures/TextureHost.h"

namespace lumen {

platform::Ref<TextureOptions> TextureOptions::clone() const {
    auto copy = platform::makeRef<TextureOptions>(mScale, mMipMapping, mFormat, mRepeat);
    // The constructor takes only four options; the other two must be copied separately.
    copy->mOptimizeForRenderToTexture = mOptimizeForRenderToTexture;
    copy->mOnReady = mOnReady;
    return copy;
}

void TextureOptions::setScale(double value) {
    mScale = value > 0 ? value : TextureHost::currentContentScaleFactor();
}

}  // namespace lumen
