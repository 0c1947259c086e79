#pragma once
// The vertices that quads, images, batches and filters draw: one flat array of doubles, eight per
// vertex (x, y, red, green, blue, alpha, u, v), which is also the layout of the GPU vertex buffer.
//
// When premultipliedAlpha is set, the stored red, green and blue are multiplied by the vertex's
// alpha; every colour write multiplies and every read divides, so callers deal in straight
// 0xRRGGBB colours. Premultiplied writes never store an alpha below 0.001, so a colour stays
// readable even on an invisible vertex.
//
// Range rule of the bulk operations: a negative count, or one that runs past the end, means "to
// the last vertex". Every index is checked: an access outside the data throws RangeError and writes
// nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/geom/Geom.h"
#include "platform/core/Object.h"

namespace lumen {

class VertexData : public platform::Object {
public:
    static constexpr int32_t ELEMENTS_PER_VERTEX = 8;
    static constexpr int32_t POSITION_OFFSET = 0;
    static constexpr int32_t COLOR_OFFSET = 2;
    static constexpr int32_t TEXCOORD_OFFSET = 6;

    explicit VertexData(int32_t numVertices, bool premultipliedAlpha = false);

    // A copy of the range, with the same premultiplied flag.
    virtual platform::Ref<VertexData> clone(int32_t vertexID = 0, int32_t numVertices = -1) const;
    virtual void copyTo(VertexData& targetData, int32_t targetVertexID = 0, int32_t vertexID = 0,
                        int32_t numVertices = -1) const;
    // Positions go through the matrix when there is one; everything else is copied as it is. The
    // target must already hold the vertices written; its flags are not touched.
    virtual void copyTransformedTo(VertexData& targetData, int32_t targetVertexID = 0,
                                   const platform::Matrix* matrix = nullptr, int32_t vertexID = 0,
                                   int32_t numVertices = -1) const;
    // Appends all of data's vertices as they are stored.
    virtual void append(const VertexData& data);

    virtual void setPosition(int32_t vertexID, double x, double y);
    virtual platform::Point getPosition(int32_t vertexID, platform::Point* position = nullptr) const;
    // Alpha is clamped to [0.001, 1].
    virtual void setColorAndAlpha(int32_t vertexID, uint32_t color, double alpha);
    virtual void setColor(int32_t vertexID, uint32_t color);
    // 0 when a premultiplied vertex has alpha 0.
    virtual uint32_t getColor(int32_t vertexID) const;
    // Premultiplied data clamps the alpha as setColorAndAlpha does; straight data stores it exactly.
    virtual void setAlpha(int32_t vertexID, double alpha);
    virtual double getAlpha(int32_t vertexID) const;
    virtual void setTexCoords(int32_t vertexID, double u, double v);
    virtual platform::Point getTexCoords(int32_t vertexID, platform::Point* texCoords = nullptr) const;
    virtual void translateVertex(int32_t vertexID, double deltaX, double deltaY);
    virtual void transformVertex(int32_t vertexID, const platform::Matrix& matrix, int32_t numVertices = 1);
    virtual void setUniformColor(uint32_t color);
    virtual void setUniformAlpha(double alpha);
    // Nothing for a factor of exactly 1.
    virtual void scaleAlpha(int32_t vertexID, double factor, int32_t numVertices = 1);

    // Without a matrix and vertices: (0, 0, 0, 0); with a matrix: its image of the origin.
    virtual platform::Rectangle getBounds(const platform::Matrix* transformationMatrix = nullptr,
                                          int32_t vertexID = 0, int32_t numVertices = -1,
                                          platform::Rectangle* resultRect = nullptr) const;
    // The bounds as seen from camPos, projected onto the plane z = 0. ArgumentError
    // "camPos must not be null".
    virtual platform::Rectangle getBoundsProjected(const platform::Matrix3D* transformationMatrix,
                                                   const platform::Vector3D* camPos, int32_t vertexID = 0,
                                                   int32_t numVertices = -1,
                                                   platform::Rectangle* resultRect = nullptr) const;

    virtual std::string toString() const;

    // True when any vertex is not opaque white.
    virtual bool tinted() const;
    // Converts the stored colours unless updateData is false (the data is already in the new form);
    // vertices with alpha 0 are left as they are.
    virtual void setPremultipliedAlpha(bool value, bool updateData = true);
    bool premultipliedAlpha() const noexcept { return mPremultipliedAlpha; }

    int32_t numVertices() const noexcept { return mNumVertices; }
    // New vertices are at (0, 0), black, with alpha 1 and uv (0, 0).
    virtual void setNumVertices(int32_t value);
    // The array itself, numVertices × 8 numbers.
    const std::vector<double>& rawData() const noexcept { return mRawData; }
    std::vector<double>& rawData() noexcept { return mRawData; }

private:
    // Applies the range rule to numVertices and checks the resulting range.
    void resolveRange(int32_t vertexID, int32_t& numVertices) const;
    void checkVertex(int32_t vertexID) const;
    void writeColor(int32_t vertexID, uint32_t color, double multiplier);

    std::vector<double> mRawData;
    bool mPremultipliedAlpha;
    int32_t mNumVertices = 0;
};

}  // namespace lumen
