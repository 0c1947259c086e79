#pragma once
// A rectangular region of another texture (its parent), shown without copying pixels: drawing it
// binds the parent's GPU texture and only the texture coordinates change. Sub-textures nest.
//
// A region may carry a trim frame (the untrimmed size and placement of a sprite whose transparent
// border was cut away) and may be rotated: the region then holds the image turned by 90° clockwise,
// and the displayed size is the region's with width and height swapped.

#include <optional>

#include "lumen/textures/Texture.h"

namespace lumen {

class SubTexture : public Texture {
public:
    // region: in points of the parent (null: the whole parent); frame: the trim frame in points.
    // Both are copied. Note that ownsParent comes before frame. TypeError for a null parent.
    explicit SubTexture(platform::Ref<Texture> parent, const platform::Rectangle* region = nullptr,
                        bool ownsParent = false, const platform::Rectangle* frame = nullptr, bool rotated = false);
    std::string qualifiedClassName() const override { return "lumen.textures::SubTexture"; }

    // Disposes the parent too when this sub-texture owns it.
    void dispose() override;
    // ArgumentError "Textures with a frame can only be used on quads" for a framed texture and a
    // count other than 4 (the texture coordinates are already changed then).
    void adjustVertexData(VertexData& vertexData, int32_t vertexID, int32_t count) override;
    void adjustTexCoords(std::vector<double>& texCoords, int32_t startIndex = 0, int32_t stride = 0,
                         int32_t count = -1) override;

    const platform::Rectangle* frame() const override { return mFrame ? &*mFrame : nullptr; }
    bool repeat() const override { return mParent->repeat(); }
    double width() const override { return mWidth; }
    double height() const override { return mHeight; }
    double nativeWidth() const override { return mWidth * scale(); }
    double nativeHeight() const override { return mHeight * scale(); }
    double scale() const override { return mParent->scale(); }
    platform::TextureBase* base() const override { return mParent->base(); }
    ConcreteTexture* root() const override { return mParent->root(); }
    const std::string& format() const override { return mParent->format(); }
    bool mipMapping() const override { return mParent->mipMapping(); }
    bool premultipliedAlpha() const override { return mParent->premultipliedAlpha(); }

    virtual Texture* parent() const { return mParent.get(); }
    virtual bool ownsParent() const { return mOwnsParent; }
    virtual bool rotated() const { return mRotated; }
    // In points of the parent, as stored there (before un-rotating).
    virtual const platform::Rectangle& region() const { return mRegion; }
    // The region in the parent's texture coordinates, with non-negative sides.
    virtual platform::Rectangle clipping() const;
    // Maps this texture's coordinates (0 to 1 over its displayed image) to the parent's.
    virtual const platform::Matrix& transformationMatrix() const { return mTransformationMatrix; }

private:
    platform::Ref<Texture> mParent;
    bool mOwnsParent;
    platform::Rectangle mRegion;
    std::optional<platform::Rectangle> mFrame;
    bool mRotated;
    double mWidth;
    double mHeight;
    platform::Matrix mTransformationMatrix;
};

}  // namespace lumen
