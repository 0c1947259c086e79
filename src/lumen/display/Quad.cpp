/*
 * Holds a rectangle as four vertices and tracks whether drawing needs their colours. Setters write
 * to the vertex data, call onVertexDataChanged so that a subclass can drop what it derived from
 * it, and work out mTinted again. Bounds take the cheapest of four routes that fits the target
 * space.
 */
#include "lumen/display/Quad.h"

#include "lumen/animation/NumericProperties.h"
#include "lumen/core/RenderSupport.h"
#include "lumen/display/Stage.h"
#include "platform/core/Error.h"

namespace lumen {

using platform::Matrix;
using platform::Point;
using platform::Rectangle;

// The static's initializer registers the property once, when the first quad is built.
Quad::Quad(double width, double height, uint32_t color, bool premultipliedAlpha) {
    // Tweens may animate the colour too.
    static const bool registered = (NumericProperties::add<Quad>("color", &Quad::color, &Quad::setColor), true);
    (void)registered;
    if (width == 0.0 || height == 0.0)
        throw platform::ArgumentError("Invalid size: width and height must not be zero");
    mTinted = color != 0xFFFFFF;
    mVertexData = platform::makeRef<VertexData>(4, premultipliedAlpha);
    mVertexData->setPosition(0, 0.0, 0.0);
    mVertexData->setPosition(1, width, 0.0);
    mVertexData->setPosition(2, 0.0, height);
    mVertexData->setPosition(3, width, height);
    mVertexData->setUniformColor(color);
    onVertexDataChanged();
}

Rectangle Quad::getBounds(DisplayObject* targetSpace, Rectangle* resultRect) {
    Rectangle result;
    if (targetSpace == this) {
        const Point corner = mVertexData->getPosition(3);
        result.setTo(0.0, 0.0, corner.x, corner.y);
    } else if (targetSpace == parent() && rotation() == 0.0) {
        const double sx = scaleX();
        const double sy = scaleY();
        const Point corner = mVertexData->getPosition(3);
        result.setTo(x() - pivotX() * sx, y() - pivotY() * sy, corner.x * sx, corner.y * sy);
        // A mirrored axis gives a negative extent, so the rectangle is turned round. With x 100,
        // pivotX 10, scale −2 and width 50, x starts as 120 and the width as −100; they end as 20
        // and 100.
        if (sx < 0) {
            result.width *= -1;
            result.x -= result.width;
        }
        if (sy < 0) {
            result.height *= -1;
            result.y -= result.height;
        }
    } else if (is3D() && stage()) {
        // The camera position comes from the stage, so a 3D quad that is off stage takes the flat
        // matrix route below.
        const platform::Vector3D camera = stage()->getCameraPosition(targetSpace);
        const platform::Matrix3D toTarget = getTransformationMatrix3D(targetSpace);
        result = mVertexData->getBoundsProjected(&toTarget, &camera, 0, 4);
    } else {
        const Matrix toTarget = getTransformationMatrix(targetSpace);
        result = mVertexData->getBounds(&toTarget, 0, 4);
    }
    if (resultRect) *resultRect = result;
    return result;
}

void Quad::render(RenderSupport& support, double parentAlpha) { support.batchQuad(this, parentAlpha); }

void Quad::setAlpha(double value) {
    DisplayObject::setAlpha(value);
    // Batches look at tinted() and the parent's alpha, not at this object's alpha, so an alpha
    // below 1 has to be recorded here.
    mTinted = value < 1.0 ? true : mVertexData->tinted();
}

uint32_t Quad::getVertexColor(int32_t vertexID) const { return mVertexData->getColor(vertexID); }

void Quad::setVertexColor(int32_t vertexID, uint32_t color) {
    mVertexData->setColor(vertexID, color);
    onVertexDataChanged();
    // A colour other than white settles the question; after white, the other vertices may still be
    // tinted, so the vertex data decides.
    mTinted = color != 0xFFFFFF ? true : mVertexData->tinted();
}

double Quad::getVertexAlpha(int32_t vertexID) const { return mVertexData->getAlpha(vertexID); }

void Quad::setVertexAlpha(int32_t vertexID, double alpha) {
    mVertexData->setAlpha(vertexID, alpha);
    onVertexDataChanged();
    mTinted = alpha != 1.0 ? true : mVertexData->tinted();
}

uint32_t Quad::color() const { return mVertexData->getColor(0); }

void Quad::setColor(uint32_t value) {
    mVertexData->setUniformColor(value);
    onVertexDataChanged();
    mTinted = value != 0xFFFFFF || alpha() != 1.0 ? true : mVertexData->tinted();
}

void Quad::copyVertexDataTo(VertexData& targetData, int32_t targetVertexID) {
    mVertexData->copyTo(targetData, targetVertexID, 0, -1);
}

void Quad::copyVertexDataTransformedTo(VertexData& targetData, int32_t targetVertexID, const Matrix* matrix) {
    mVertexData->copyTransformedTo(targetData, targetVertexID, matrix, 0, 4);
}

}  // namespace lumen
