#include "lumen/textures/SubTexture.h"

#include "lumen/utils/MatrixUtil.h"
#include "lumen/utils/RectangleUtil.h"
#include "lumen/utils/VertexData.h"
#include "platform/core/Error.h"
#include "platform/core/Numbers.h"
#include "platform/core/Trace.h"

namespace lumen {

using platform::Matrix;
using platform::Rectangle;

SubTexture::SubTexture(platform::Ref<Texture> parent, const Rectangle* region, bool ownsParent, const Rectangle* frame,
                       bool rotated)
    : mParent(std::move(parent)), mOwnsParent(ownsParent), mRotated(rotated) {
    const Texture& p = platform::deref(mParent.get(), "parent");
    mRegion = region ? *region : Rectangle(0, 0, p.width(), p.height());
    if (frame) mFrame = *frame;
    mWidth = rotated ? mRegion.height : mRegion.width;
    mHeight = rotated ? mRegion.width : mRegion.height;

    if (rotated) {
        mTransformationMatrix.translate(0, -1);
        mTransformationMatrix.rotate(3.141592653589793 / 2.0);
    }

    if (mFrame && (mFrame->x > 0 || mFrame->y > 0 || mFrame->right() < mWidth || mFrame->bottom() < mHeight)) {
        platform::trace("[Lumen] Warning: frames inside the texture's region are unsupported.");
    }

    mTransformationMatrix.scale(mRegion.width / p.width(), mRegion.height / p.height());
    mTransformationMatrix.translate(mRegion.x / p.width(), mRegion.y / p.height());
}

void SubTexture::dispose() {
    if (mOwnsParent) mParent->dispose();
    Texture::dispose();
}

void SubTexture::adjustVertexData(VertexData& vertexData, int32_t vertexID, int32_t count) {
    adjustTexCoords(vertexData.rawData(), vertexID * VertexData::ELEMENTS_PER_VERTEX + VertexData::TEXCOORD_OFFSET,
                    VertexData::ELEMENTS_PER_VERTEX - 2, count);
    if (!mFrame) return;
    if (count != 4) throw platform::ArgumentError("Textures with a frame can only be used on quads");

    // The image is sized to the untrimmed frame; move its corners in onto the trimmed pixels.
    const double deltaRight = mFrame->width + mFrame->x - mWidth;
    const double deltaBottom = mFrame->height + mFrame->y - mHeight;
    vertexData.translateVertex(vertexID, -mFrame->x, -mFrame->y);
    vertexData.translateVertex(vertexID + 1, -deltaRight, -mFrame->y);
    vertexData.translateVertex(vertexID + 2, -mFrame->x, -deltaBottom);
    vertexData.translateVertex(vertexID + 3, -deltaRight, -deltaBottom);
}

void SubTexture::adjustTexCoords(std::vector<double>& texCoords, int32_t startIndex, int32_t stride, int32_t count) {
    const int32_t step = stride + 2;
    if (count < 0) {
        count = platform::toInt32((static_cast<double>(texCoords.size()) - startIndex - 2) / step + 1);
    }
    if (count <= 0) return;
    // The pairs are written in place: refuse a range that leaves the array or never advances
    // before anything changes.
    const int64_t last = int64_t(startIndex) + int64_t(count - 1) * step + 1;
    if (step <= 0 || startIndex < 0 || last >= static_cast<int64_t>(texCoords.size())) {
        throw platform::RangeError("Texture coordinates out of range");
    }

    // This texture's mapping first, then its parent's, up to the first parent that is not a
    // sub-texture (the root).
    Matrix matrix;
    for (const SubTexture* texture = this; texture; texture = dynamic_cast<const SubTexture*>(texture->mParent.get())) {
        matrix.concat(texture->mTransformationMatrix);
    }

    platform::Point coords;
    const int32_t endIndex = startIndex + count * step;
    for (int32_t i = startIndex; i < endIndex; i += step) {
        MatrixUtil::transformCoords(matrix, texCoords[i], texCoords[i + 1], &coords);
        texCoords[i] = coords.x;
        texCoords[i + 1] = coords.y;
    }
}

Rectangle SubTexture::clipping() const {
    const platform::Point topLeft = MatrixUtil::transformCoords(mTransformationMatrix, 0.0, 0.0);
    const platform::Point bottomRight = MatrixUtil::transformCoords(mTransformationMatrix, 1.0, 1.0);
    Rectangle clipping(topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y);
    RectangleUtil::normalize(clipping);
    return clipping;
}

}  // namespace lumen
