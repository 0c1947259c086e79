/*
 * Keeps vertices in one flat array of doubles and edits, copies, measures and prints them there.
 * Single-vertex calls pass through checkVertex and most range calls through resolveRange before
 * at() turns an index into an array offset. Colours are written by writeColor and read back by
 * getColor, which both depend on the premultiplied flag and the vertex's stored alpha. The array's
 * length must stay eight times mNumVertices, so code that resizes one has to update the other.
 */
#include "lumen/utils/VertexData.h"

#include <algorithm>
#include <charconv>

#include "lumen/utils/MathUtil.h"
#include "lumen/utils/MatrixUtil.h"
#include "platform/core/Error.h"
#include "platform/core/Numbers.h"

namespace lumen {

using platform::Matrix;
using platform::Matrix3D;
using platform::Point;
using platform::Rectangle;
using platform::Ref;
using platform::Vector3D;

namespace {
constexpr size_t STRIDE = VertexData::ELEMENTS_PER_VERTEX;
constexpr size_t COLOR = VertexData::COLOR_OFFSET;
constexpr size_t ALPHA = VertexData::COLOR_OFFSET + 3;
constexpr size_t TEXCOORD = VertexData::TEXCOORD_OFFSET;
constexpr double MAX_VALUE = 1.7976931348623157e308;

// Offset of a vertex's first element: vertex 3 starts at 24, so its alpha is at 29. The cast comes
// before the multiplication so that the product is not formed in 32 bits. Nothing is checked here;
// callers must have validated the index.
size_t at(int32_t vertexID) { return static_cast<size_t>(vertexID) * STRIDE; }

[[noreturn]] void throwRange(const char* what) { throw platform::RangeError(what); }

// Widens a rectangle's extremes point by point.
struct Extremes {
    // The extremes start inverted, so the first point added replaces all four. rect() has a
    // meaning only after at least one add, which is why the bounds methods answer empty ranges
    // themselves.
    double minX = MAX_VALUE, maxX = -MAX_VALUE, minY = MAX_VALUE, maxY = -MAX_VALUE;
    void add(const Point& p) {
        if (minX > p.x) minX = p.x;
        if (maxX < p.x) maxX = p.x;
        if (minY > p.y) minY = p.y;
        if (maxY < p.y) maxY = p.y;
    }
    Rectangle rect() const { return Rectangle(minX, minY, maxX - minX, maxY - minY); }
};

Rectangle deliver(const Rectangle& result, Rectangle* resultRect) {
    if (resultRect) *resultRect = result;
    return result;
}
}  // namespace

VertexData::VertexData(int32_t numVertices, bool premultipliedAlpha) : mPremultipliedAlpha(premultipliedAlpha) {
    setNumVertices(numVertices);
}

void VertexData::checkVertex(int32_t vertexID) const {
    if (vertexID < 0 || vertexID >= mNumVertices) throwRange("Vertex index out of range");
}

// numVertices is rewritten in place. With 10 vertices and vertexID 4, a count of -1 or 20 becomes
// 6. vertexID 10 gives 0, a legal empty range, while 11 gives -1 and throws.
void VertexData::resolveRange(int32_t vertexID, int32_t& numVertices) const {
    // The sum is taken in 64 bits, since a large index plus a large count could overflow int32_t
    // and slip past the comparison.
    if (numVertices < 0 || int64_t{vertexID} + numVertices > mNumVertices)
        numVertices = static_cast<int32_t>(int64_t{mNumVertices} - vertexID);
    if (vertexID < 0 || numVertices < 0) throwRange("Vertex range out of range");
}

void VertexData::setNumVertices(int32_t value) {
    if (value < 0) throwRange("The number of vertices must not be negative");
    mRawData.resize(static_cast<size_t>(value) * STRIDE, 0.0);
    // The resize fills new elements with zero, so only the alpha of the added vertices needs
    // setting. When shrinking, the loop does not run. mNumVertices is the loop's start and must
    // keep the old count until afterwards.
    for (int32_t i = mNumVertices; i < value; ++i) mRawData[at(i) + ALPHA] = 1.0;
    mNumVertices = value;
}

Ref<VertexData> VertexData::clone(int32_t vertexID, int32_t numVertices) const {
    resolveRange(vertexID, numVertices);
    // Starts with no vertices because assign supplies the whole array; the count is then set by
    // hand to match it.
    auto clone = platform::makeRef<VertexData>(0, mPremultipliedAlpha);
    clone->mRawData.assign(mRawData.begin() + static_cast<std::ptrdiff_t>(at(vertexID)),
                           mRawData.begin() + static_cast<std::ptrdiff_t>(at(vertexID + numVertices)));
    clone->mNumVertices = numVertices;
    return clone;
}

void VertexData::copyTo(VertexData& targetData, int32_t targetVertexID, int32_t vertexID, int32_t numVertices) const {
    copyTransformedTo(targetData, targetVertexID, nullptr, vertexID, numVertices);
}

void VertexData::copyTransformedTo(VertexData& targetData, int32_t targetVertexID, const Matrix* matrix,
                                   int32_t vertexID, int32_t numVertices) const {
    // The source count must be resolved first, because the target check needs the real number and
    // not a -1. Both checks come before the first write, so a failing call leaves the target
    // unchanged.
    resolveRange(vertexID, numVertices);
    if (targetVertexID < 0 || int64_t{targetVertexID} + numVertices > targetData.mNumVertices)
        throwRange("Target vertex range out of range");

    const double* source = mRawData.data() + at(vertexID);
    double* target = targetData.mRawData.data() + at(targetVertexID);
    const size_t count = static_cast<size_t>(numVertices) * STRIDE;
    if (!matrix) {
        // Element by element from the front, also when source and target overlap.
        for (size_t i = 0; i < count; ++i) target[i] = source[i];
        return;
    }
    for (size_t i = 0; i < count; i += STRIDE) {
        // Both coordinates are read before either is written, because each result needs both old
        // values and the target may be the very same vertex.
        const double x = source[i];
        const double y = source[i + 1];
        target[i] = matrix->a * x + matrix->c * y + matrix->tx;
        target[i + 1] = matrix->d * y + matrix->b * x + matrix->ty;
        for (size_t k = 2; k < STRIDE; ++k) target[i + k] = source[i + k];
    }
}

void VertexData::append(const VertexData& data) {
    // Sizes are taken before the resize, because data may be this object and would then report the
    // grown size. Appending 4 vertices to themselves copies 32 elements and ends with 8 vertices.
    const size_t oldSize = mRawData.size();
    const size_t added = data.mRawData.size();
    const int32_t addedVertices = data.mNumVertices;
    mRawData.resize(oldSize + added);
    // Read after the resize: data may be this object, whose storage may just have moved.
    const double* source = &data == this ? mRawData.data() : data.mRawData.data();
    std::copy_n(source, added, mRawData.data() + oldSize);
    mNumVertices += addedVertices;
}

void VertexData::setPosition(int32_t vertexID, double x, double y) {
    checkVertex(vertexID);
    mRawData[at(vertexID)] = x;
    mRawData[at(vertexID) + 1] = y;
}

Point VertexData::getPosition(int32_t vertexID, Point* position) const {
    checkVertex(vertexID);
    const Point p(mRawData[at(vertexID)], mRawData[at(vertexID) + 1]);
    if (position) *position = p;
    return p;
}

// Expects a checked index and leaves alpha alone. 0xFF8000 with multiplier 0.5 stores 0.5, about
// 0.251 and 0; bits above the low 24 are ignored.
void VertexData::writeColor(int32_t vertexID, uint32_t color, double multiplier) {
    double* c = mRawData.data() + at(vertexID) + COLOR;
    c[0] = ((color >> 16) & 0xFF) / 255.0 * multiplier;
    c[1] = ((color >> 8) & 0xFF) / 255.0 * multiplier;
    c[2] = (color & 0xFF) / 255.0 * multiplier;
}

void VertexData::setColorAndAlpha(int32_t vertexID, uint32_t color, double alpha) {
    checkVertex(vertexID);
    if (alpha < 0.001)
        alpha = 0.001;
    else if (alpha > 1.0)
        alpha = 1.0;
    // Uses the clamped alpha, the same value stored on the next line, so that getColor later
    // divides by exactly what was multiplied in.
    writeColor(vertexID, color, mPremultipliedAlpha ? alpha : 1.0);
    mRawData[at(vertexID) + ALPHA] = alpha;
}

void VertexData::setColor(int32_t vertexID, uint32_t color) {
    checkVertex(vertexID);
    writeColor(vertexID, color, mPremultipliedAlpha ? mRawData[at(vertexID) + ALPHA] : 1.0);
}

uint32_t VertexData::getColor(int32_t vertexID) const {
    checkVertex(vertexID);
    const double* c = mRawData.data() + at(vertexID) + COLOR;
    const double divisor = mPremultipliedAlpha ? c[3] : 1.0;
    // Premultiplied data can hold alpha 0 when it was converted from straight data or copied in
    // raw form. The colour cannot be recovered then, and dividing would give no usable number.
    if (divisor == 0.0) return 0;
    const uint32_t red = platform::toUint32(c[0] / divisor * 255);
    const uint32_t green = platform::toUint32(c[1] / divisor * 255);
    const uint32_t blue = platform::toUint32(c[2] / divisor * 255);
    return (red << 16) | (green << 8) | blue;
}

void VertexData::setAlpha(int32_t vertexID, double alpha) {
    if (mPremultipliedAlpha) {
        // The stored colour contains the old alpha, so it is read back straight and written again
        // with the new one. Red stored as 0.5 at alpha 0.5 reads as 255 and becomes 0.25 at alpha
        // 0.25.
        setColorAndAlpha(vertexID, getColor(vertexID), alpha);
    } else {
        checkVertex(vertexID);
        mRawData[at(vertexID) + ALPHA] = alpha;
    }
}

double VertexData::getAlpha(int32_t vertexID) const {
    checkVertex(vertexID);
    return mRawData[at(vertexID) + ALPHA];
}

void VertexData::setTexCoords(int32_t vertexID, double u, double v) {
    checkVertex(vertexID);
    mRawData[at(vertexID) + TEXCOORD] = u;
    mRawData[at(vertexID) + TEXCOORD + 1] = v;
}

Point VertexData::getTexCoords(int32_t vertexID, Point* texCoords) const {
    checkVertex(vertexID);
    const Point p(mRawData[at(vertexID) + TEXCOORD], mRawData[at(vertexID) + TEXCOORD + 1]);
    if (texCoords) *texCoords = p;
    return p;
}

void VertexData::translateVertex(int32_t vertexID, double deltaX, double deltaY) {
    checkVertex(vertexID);
    mRawData[at(vertexID)] += deltaX;
    mRawData[at(vertexID) + 1] += deltaY;
}

void VertexData::transformVertex(int32_t vertexID, const Matrix& matrix, int32_t numVertices) {
    // The count is taken literally here: a negative one, or one past the end, throws instead of
    // being stretched to the last vertex.
    if (vertexID < 0 || numVertices < 0 || int64_t{vertexID} + numVertices > mNumVertices)
        throwRange("Vertex range out of range");
    for (int32_t i = vertexID; i < vertexID + numVertices; ++i) {
        double* p = mRawData.data() + at(i);
        // The second result still needs the old x, so both are saved before p[0] is overwritten.
        const double x = p[0];
        const double y = p[1];
        p[0] = matrix.a * x + matrix.c * y + matrix.tx;
        p[1] = matrix.d * y + matrix.b * x + matrix.ty;
    }
}

void VertexData::setUniformColor(uint32_t color) {
    for (int32_t i = 0; i < mNumVertices; ++i) setColor(i, color);
}

void VertexData::setUniformAlpha(double alpha) {
    // Goes through setAlpha, so an alpha of 0 is stored as 0.001 in premultiplied data and as 0 in
    // straight data.
    for (int32_t i = 0; i < mNumVertices; ++i) setAlpha(i, alpha);
}

void VertexData::scaleAlpha(int32_t vertexID, double factor, int32_t numVertices) {
    if (factor == 1.0) return;
    resolveRange(vertexID, numVertices);
    for (int32_t i = vertexID; i < vertexID + numVertices; ++i) {
        // Premultiplied colours must follow the alpha, so this path goes through setAlpha and its
        // clamp: 0.5 times 4 becomes 1. Straight data is multiplied directly and would hold 2.
        if (mPremultipliedAlpha)
            setAlpha(i, getAlpha(i) * factor);
        else
            mRawData[at(i) + ALPHA] *= factor;
    }
}

Rectangle VertexData::getBounds(const Matrix* transformationMatrix, int32_t vertexID, int32_t numVertices,
                                Rectangle* resultRect) const {
    resolveRange(vertexID, numVertices);
    // Without this case the untouched extremes would yield a rectangle of negative infinite size.
    if (numVertices == 0) {
        if (!transformationMatrix) return deliver(Rectangle(), resultRect);
        const Point origin = MatrixUtil::transformCoords(*transformationMatrix, 0.0, 0.0);
        return deliver(Rectangle(origin.x, origin.y, 0.0, 0.0), resultRect);
    }
    Extremes extremes;
    for (int32_t i = vertexID; i < vertexID + numVertices; ++i) {
        const double x = mRawData[at(i)];
        const double y = mRawData[at(i) + 1];
        // Points are transformed before they are measured, so the box fits the transformed
        // vertices tightly, which transforming a finished box would not do under rotation.
        extremes.add(transformationMatrix ? MatrixUtil::transformCoords(*transformationMatrix, x, y) : Point(x, y));
    }
    return deliver(extremes.rect(), resultRect);
}

Rectangle VertexData::getBoundsProjected(const Matrix3D* transformationMatrix, const Vector3D* camPos,
                                         int32_t vertexID, int32_t numVertices, Rectangle* resultRect) const {
    if (!camPos) throw platform::ArgumentError("camPos must not be null");
    resolveRange(vertexID, numVertices);
    // Moves a vertex into 3D space at z = 0, then follows the line from the camera through it to
    // the XY plane. Empty ranges and real vertices share this path.
    auto project = [&](double x, double y) {
        const Vector3D p = transformationMatrix ? MatrixUtil::transformCoords3D(*transformationMatrix, x, y, 0.0)
                                                : Vector3D(x, y, 0.0);
        return MathUtil::intersectLineWithXYPlane(*camPos, p);
    };
    if (numVertices == 0) {
        const Point origin = project(0.0, 0.0);
        return deliver(Rectangle(origin.x, origin.y, 0.0, 0.0), resultRect);
    }
    Extremes extremes;
    for (int32_t i = vertexID; i < vertexID + numVertices; ++i) extremes.add(project(mRawData[at(i)], mRawData[at(i) + 1]));
    return deliver(extremes.rect(), resultRect);
}

std::string VertexData::toString() const {
    std::string result = "[VertexData \n";
    for (int32_t i = 0; i < mNumVertices; ++i) {
        const double* v = mRawData.data() + at(i);
        char hex[16];
        // Sixteen characters are ample for the eight hex digits of a 32-bit value. to_chars adds
        // no terminator, hence the end pointer, and no padding: 0x0000FF prints as "ff".
        const auto end = std::to_chars(hex, hex + sizeof hex, getColor(i), 16).ptr;
        result += "  [Vertex " + std::to_string(i) + ": x=" + platform::toFixed(v[0], 1) +
                  ", y=" + platform::toFixed(v[1], 1) + ", rgb=" + std::string(hex, end) +
                  ", a=" + platform::toFixed(v[ALPHA], 2) + ", u=" + platform::toFixed(v[TEXCOORD], 4) +
                  ", v=" + platform::toFixed(v[TEXCOORD + 1], 4) + "]";
        result += i == mNumVertices - 1 ? "\n" : ",\n";
    }
    return result + "]";
}

// Compares stored values exactly. Opaque white is four ones in both alpha forms, so the flag does
// not matter. Freshly added vertices are black and count as tinted; no vertices at all gives
// false.
bool VertexData::tinted() const {
    for (size_t i = 0; i < mRawData.size(); i += STRIDE)
        for (size_t k = COLOR; k <= ALPHA; ++k)
            if (mRawData[i + k] != 1.0) return true;
    return false;
}

void VertexData::setPremultipliedAlpha(bool value, bool updateData) {
    if (value == mPremultipliedAlpha) return;
    if (updateData) {
        for (size_t i = 0; i < mRawData.size(); i += STRIDE) {
            double* c = mRawData.data() + i + COLOR;
            const double alpha = c[3];
            // The divisor undoes the old form and the multiplier applies the new one. Red 0.8 at
            // alpha 0.5 becomes 0.4 when premultiplied, and 0.8 again on the way back.
            const double divisor = mPremultipliedAlpha ? alpha : 1.0;
            const double multiplier = value ? alpha : 1.0;
            // Reached only when leaving the premultiplied form with alpha 0. In the other
            // direction the divisor is 1, and an alpha of 0 turns the colour to 0.
            if (divisor == 0.0) continue;
            c[0] = c[0] / divisor * multiplier;
            c[1] = c[1] / divisor * multiplier;
            c[2] = c[2] / divisor * multiplier;
        }
    }
    // Set last, because the loop reads the old flag to choose its divisor.
    mPremultipliedAlpha = value;
}

}  // namespace lumen
