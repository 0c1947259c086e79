#pragma once
// A rectangle of four coloured vertices: 0 top left, 1 top right, 2 bottom left, 3 bottom right.
// It draws itself by handing itself to the render support's batching.

#include <cstdint>

#include "lumen/display/DisplayObject.h"
#include "lumen/utils/VertexData.h"

namespace lumen {

class Quad : public DisplayObject {
public:
    // ArgumentError "Invalid size: width and height must not be zero"; negative sizes are fine.
    Quad(double width, double height, uint32_t color = 0xFFFFFF, bool premultipliedAlpha = true);

    platform::Rectangle getBounds(DisplayObject* targetSpace, platform::Rectangle* resultRect = nullptr) override;
    void render(RenderSupport& support, double parentAlpha) override;
    // The object's alpha is applied by the batch; the vertex data stays as it is.
    void setAlpha(double value) override;

    virtual uint32_t getVertexColor(int32_t vertexID) const;
    virtual void setVertexColor(int32_t vertexID, uint32_t color);
    virtual double getVertexAlpha(int32_t vertexID) const;
    virtual void setVertexAlpha(int32_t vertexID, double alpha);
    // The colour of vertex 0; the setter colours all four (alphas kept).
    virtual uint32_t color() const;
    virtual void setColor(uint32_t value);
    virtual void copyVertexDataTo(VertexData& targetData, int32_t targetVertexID = 0);
    virtual void copyVertexDataTransformedTo(VertexData& targetData, int32_t targetVertexID = 0,
                                             const platform::Matrix* matrix = nullptr);
    // Whether drawing needs the colour-multiplying programs.
    virtual bool tinted() const { return mTinted; }
    virtual bool premultipliedAlpha() const { return mVertexData->premultipliedAlpha(); }

protected:
    // Every change of mVertexData ends with this call.
    virtual void onVertexDataChanged() {}

    platform::Ref<VertexData> mVertexData;

private:
    bool mTinted;
};

}  // namespace lumen
