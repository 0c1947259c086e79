#pragma once
// The abstract type of every image the framework draws, and the factories that make textures from
// bitmaps and colours. A texture is measured in points; its GPU pixels ("native" size) are points ×
// scale. Each operation here gives the result of a texture that overrides nothing; the kinds of
// texture (ConcreteTexture, SubTexture) override what applies to them.
//
// Texture coordinates of a quad run from (0, 0) at the top left to (1, 1) at the bottom right of the
// texture's own area; adjustTexCoords and adjustVertexData turn them into coordinates of the root's
// GPU texture.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Callback.h"
#include "platform/Geom.h"
#include "platform/Object.h"
#include "platform/Value.h"

namespace platform {
class Bitmap;
class BitmapData;
class ByteArray;
class TextureBase;
}  // namespace platform

namespace lumen {

class ConcreteTexture;
class TextureOptions;
class VertexData;

class Texture : public platform::Object {
public:
    std::string qualifiedClassName() const override { return "lumen.textures::Texture"; }

    virtual void dispose() {}
    // Rewrites the texture coordinates (and, for a trim frame, the positions) of count vertices
    // from vertexID on into coordinates of the root's GPU texture.
    virtual void adjustVertexData(VertexData& vertexData, int32_t vertexID, int32_t count) {
        (void)vertexData, (void)vertexID, (void)count;
    }
    // The same for (u, v) pairs at startIndex + k × (2 + stride); a negative count runs to the end.
    virtual void adjustTexCoords(std::vector<double>& texCoords, int32_t startIndex = 0, int32_t stride = 0,
                                 int32_t count = -1) {
        (void)texCoords, (void)startIndex, (void)stride, (void)count;
    }
    // The trim frame of a texture whose transparent border was cut away, or null: x and y are the
    // negated offset of the trimmed image inside the untrimmed one, width and height its size.
    virtual const platform::Rectangle* frame() const { return nullptr; }
    // Whether texture coordinates wrap instead of clamping.
    virtual bool repeat() const { return false; }
    // Size in points.
    virtual double width() const { return 0.0; }
    virtual double height() const { return 0.0; }
    // Size in pixels: points × scale.
    virtual double nativeWidth() const { return 0.0; }
    virtual double nativeHeight() const { return 0.0; }
    // Pixels per point.
    virtual double scale() const { return 1.0; }
    // The GPU texture the renderer binds.
    virtual platform::TextureBase* base() const { return nullptr; }
    // The concrete texture that owns base.
    virtual ConcreteTexture* root() const { return nullptr; }
    // The platform's format name ("bgra", "compressed", "compressedAlpha").
    virtual const std::string& format() const;
    // Whether mip levels exist and may be sampled.
    virtual bool mipMapping() const { return false; }
    // Whether the colour channels of the pixels are multiplied by alpha.
    virtual bool premultipliedAlpha() const { return false; }

    // --- factories ---

    // A view on a region of texture that does not own it.
    static platform::Ref<Texture> fromTexture(const platform::Ref<Texture>& texture,
                                              const platform::Rectangle* region = nullptr,
                                              const platform::Rectangle* frame = nullptr, bool rotated = false);
    // The largest texture side of the current profile: 2048 for the baseline profiles (and without
    // a framework instance), else 4096.
    static int32_t maxSize();

protected:
    Texture() = default;
};

}  // namespace lumen
