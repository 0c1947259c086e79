#pragma once
// A quad that draws a texture stretched over it. Every picture of the game's screens is one.
//
// An image keeps the size it was made with: assigning another texture draws the new texture into
// the same rectangle (readjustSize takes the new texture's size). Its texture is referenced, not
// owned: disposing the image leaves the texture to whoever made it.
//
//   auto image = makeRef<Image>(atlas->getTexture("button"));

#include <string>

#include "lumen/display/Quad.h"
#include "lumen/textures/Texture.h"
#include "lumen/textures/TextureSmoothing.h"

namespace platform {
class Bitmap;
}

namespace lumen {

class Image : public Quad {
public:
    // Sized to the texture's frame when it has one, else to the texture. ArgumentError "Texture
    // cannot be null"; a texture of zero width or height fails as a quad of that size would.
    explicit Image(platform::Ref<Texture> texture);
    std::string qualifiedClassName() const override { return "lumen.display::Image"; }

    static platform::Ref<Image> fromBitmap(const platform::Bitmap* bitmap, bool generateMipMaps = true,
                                           double scale = 1);

    // Sets the corners to the current texture's size (its frame's, when it has one).
    virtual void readjustSize();
    // Texture coordinates of a vertex before the texture's own adjustment (0 to 1 over the texture).
    virtual void setTexCoords(int32_t vertexID, const platform::Point& coords);
    virtual void setTexCoordsTo(int32_t vertexID, double u, double v);
    virtual platform::Point getTexCoords(int32_t vertexID, platform::Point* resultPoint = nullptr) const;

    virtual Texture* texture() const { return mTexture.get(); }
    // ArgumentError "Texture cannot be null". Size, bounds and touch area stay as they are.
    virtual void setTexture(platform::Ref<Texture> value);
    // "none", "bilinear" (the default) or "trilinear".
    virtual const std::string& smoothing() const { return mSmoothing; }
    // ArgumentError "Invalid smoothing mode: <value>" for any other name.
    virtual void setSmoothing(const std::string& value);
    TextureSmoothing::Id smoothingId() const noexcept { return mSmoothingId; }

    void copyVertexDataTo(VertexData& targetData, int32_t targetVertexID = 0) override;
    void copyVertexDataTransformedTo(VertexData& targetData, int32_t targetVertexID = 0,
                                     const platform::Matrix* matrix = nullptr) override;
    void render(RenderSupport& support, double parentAlpha) override;

protected:
    void onVertexDataChanged() override { mVertexDataCacheInvalid = true; }

private:
    bool mVertexDataCacheInvalid;
    platform::Ref<Texture> mTexture;
    std::string mSmoothing;
    TextureSmoothing::Id mSmoothingId;
    // mVertexData with the texture's own adjustment applied (its frame moves the corners, a
    // sub-texture maps the coordinates into its region); what batches copy.
    platform::Ref<VertexData> mVertexDataCache;
};

}  // namespace lumen
