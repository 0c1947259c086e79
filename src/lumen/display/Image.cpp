/*
 * Keeps two sets of vertices for a textured quad: the plain corners and texture coordinates that
 * callers change, and a cached copy to which the texture has applied its own adjustment. A change
 * to the plain set or to the texture only marks the cache as stale, and the next copy into a batch
 * rebuilds it. Rendering hands the image, its texture and its smoothing id to the render support.
 */
#include "lumen/display/Image.h"

#include "lumen/core/RenderSupport.h"
#include "lumen/textures/TextureSmoothing.h"
#include "platform/native/Bitmap.h"
#include "platform/core/Error.h"

namespace lumen {

using platform::Ref;

namespace {

// The base constructor's arguments already read the texture's size, so the null check has to sit
// inside those expressions; in the constructor body it would come too late.
const Texture& checked(const Ref<Texture>& texture) {
    if (!texture) throw platform::ArgumentError("Texture cannot be null");
    return *texture;
}
double frameWidth(const Texture& texture) { return texture.frame() ? texture.frame()->width : texture.width(); }
double frameHeight(const Texture& texture) { return texture.frame() ? texture.frame()->height : texture.height(); }

}  // namespace

Image::Image(Ref<Texture> texture)
    : Quad(frameWidth(checked(texture)), frameHeight(checked(texture)), 0xFFFFFF,
           checked(texture).premultipliedAlpha()) {
    mVertexData->setTexCoords(0, 0.0, 0.0);
    mVertexData->setTexCoords(1, 1.0, 0.0);
    mVertexData->setTexCoords(2, 0.0, 1.0);
    mVertexData->setTexCoords(3, 1.0, 1.0);
    mTexture = std::move(texture);
    mSmoothing = TextureSmoothing::BILINEAR;
    mSmoothingId = TextureSmoothing::BILINEAR_ID;
    mVertexDataCache = platform::makeRef<VertexData>(4, mTexture->premultipliedAlpha());
    // The Quad constructor's call of onVertexDataChanged ran Quad's own empty version, because the
    // Image part did not exist yet, so the flag must be set here.
    mVertexDataCacheInvalid = true;
}

Ref<Image> Image::fromBitmap(const platform::Bitmap* bitmap, bool generateMipMaps, double scale) {
    return platform::makeRef<Image>(Texture::fromBitmap(bitmap, generateMipMaps, false, scale, "bgra", false));
}

void Image::readjustSize() {
    const double width = frameWidth(*mTexture);
    const double height = frameHeight(*mTexture);
    mVertexData->setPosition(0, 0.0, 0.0);
    mVertexData->setPosition(1, width, 0.0);
    mVertexData->setPosition(2, 0.0, height);
    mVertexData->setPosition(3, width, height);
    onVertexDataChanged();
}

void Image::setTexCoords(int32_t vertexID, const platform::Point& coords) { setTexCoordsTo(vertexID, coords.x, coords.y); }

void Image::setTexCoordsTo(int32_t vertexID, double u, double v) {
    mVertexData->setTexCoords(vertexID, u, v);
    onVertexDataChanged();
}

platform::Point Image::getTexCoords(int32_t vertexID, platform::Point* resultPoint) const {
    return mVertexData->getTexCoords(vertexID, resultPoint);
}

void Image::setTexture(Ref<Texture> value) {
    checked(value);
    if (value == mTexture) return;
    mTexture = std::move(value);
    mVertexData->setPremultipliedAlpha(mTexture->premultipliedAlpha());
    mVertexDataCache->setPremultipliedAlpha(mTexture->premultipliedAlpha(), false);
    onVertexDataChanged();
}

void Image::setSmoothing(const std::string& value) {
    if (!TextureSmoothing::isValid(value)) throw platform::ArgumentError("Invalid smoothing mode: " + value);
    mSmoothing = value;
    mSmoothingId = TextureSmoothing::idOf(value);
}

void Image::copyVertexDataTo(VertexData& targetData, int32_t targetVertexID) {
    copyVertexDataTransformedTo(targetData, targetVertexID, nullptr);
}

void Image::copyVertexDataTransformedTo(VertexData& targetData, int32_t targetVertexID, const platform::Matrix* matrix) {
    // Each rebuild starts from the untouched mVertexData. Adjusting the cache in place a second
    // time would apply the texture's frame and region twice.
    if (mVertexDataCacheInvalid) {
        mVertexDataCacheInvalid = false;
        mVertexData->copyTo(*mVertexDataCache, 0, 0, -1);
        mTexture->adjustVertexData(*mVertexDataCache, 0, 4);
    }
    mVertexDataCache->copyTransformedTo(targetData, targetVertexID, matrix, 0, 4);
}

void Image::render(RenderSupport& support, double parentAlpha) {
    support.batchQuad(this, parentAlpha, mTexture.get(), mSmoothingId);
}

}  // namespace lumen
