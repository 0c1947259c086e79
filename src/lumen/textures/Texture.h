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

#include "platform/core/Callback.h"
#include "platform/geom/Geom.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace platform {
class Bitmap;
class BitmapData;
class ByteArray;
class Camera;
class NetStream;
class TextureBase;
}  // namespace platform

namespace lumen {

class ConcreteTexture;
class TextureOptions;
class VertexData;

// A factory of embedded assets: each call makes a new asset, a Bitmap or a ByteArray.
class AssetClass : public platform::Object {
public:
    explicit AssetClass(std::function<platform::Value()> make) : mMake(std::move(make)) {}
    std::string qualifiedClassName() const override { return "Class"; }
    platform::Value newInstance() const { return mMake ? mMake() : platform::Value(nullptr); }

private:
    std::function<platform::Value()> mMake;
};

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
    //
    // Every factory but fromTexture needs the current framework instance's context:
    // MissingContextError "Lumen context is missing" without one. A scale of 0 or below in empty
    // and fromColor means the content scale factor. Restore callbacks are kept only when the
    // framework handles lost contexts.

    // A texture of the given size in points whose content the caller provides (an upload or a
    // clear on its root). The GPU texture has exactly the pixel size when a rectangle texture is
    // allowed (no mip levels, no repeat, a profile other than "baselineConstrained", a device
    // with rectangle textures, an uncompressed format), else the next powers of two; a power-of-two
    // texture larger than asked comes back as an owning SubTexture of the asked size.
    static platform::Ref<Texture> empty(double width, double height, bool premultipliedAlpha = true,
                                        bool mipMapping = true, bool optimizeForRenderToTexture = false,
                                        double scale = -1, const std::string& format = "bgra", bool repeat = false);
    // The bitmap uploaded at the top left of a new texture (with mip levels when asked); the
    // texture keeps the bitmap to upload it again after a lost context. ArgumentError for a scale
    // that is not a positive finite number.
    static platform::Ref<Texture> fromBitmapData(const platform::Ref<platform::BitmapData>& data,
                                                 bool generateMipMaps = true, bool optimizeForRenderToTexture = false,
                                                 double scale = 1, const std::string& format = "bgra",
                                                 bool repeat = false);
    static platform::Ref<Texture> fromBitmap(const platform::Bitmap* bitmap, bool generateMipMaps = true,
                                             bool optimizeForRenderToTexture = false, double scale = 1,
                                             const std::string& format = "bgra", bool repeat = false);
    // A texture from a new asset of assetClass (a Bitmap, or compressed texture data); after a lost
    // context a new asset is made and uploaded. ArgumentError "Invalid asset type: …" otherwise.
    static platform::Ref<Texture> fromEmbeddedAsset(const platform::Ref<AssetClass>& assetClass, bool mipMapping = true,
                                                    bool optimizeForRenderToTexture = false, double scale = 1,
                                                    const std::string& format = "bgra", bool repeat = false);
    // A texture of a CTF file (CtfData): a power-of-two GPU texture of the file's size and format,
    // not premultiplied, sampling mip levels when asked and the file has them, filled by the
    // platform's compressed upload of the whole file (again after a lost context). With async the
    // upload completes later and async receives the texture then. ArgumentError "Invalid CTF
    // data" / Error "Invalid CTF format" for a bad header; the platform's refusals of the body (a
    // file cut short, levels of the wrong length, a cube map) reach the caller.
    static platform::Ref<Texture> fromCtfData(const platform::Ref<platform::ByteArray>& data, double scale = 1,
                                              bool useMipMaps = true,
                                              const platform::Callback& async = platform::Callback(),
                                              bool repeat = false);
    // A texture fed by a video stream or a camera (ConcreteVideoTexture); onComplete receives it
    // when the first frame has arrived. A stream that reports to itself and takes no metadata gets a
    // client that ignores it. NotSupportedError "Video Textures are not supported on this platform"
    // where the platform has no video textures.
    static platform::Ref<Texture> fromNetStream(const platform::Ref<platform::NetStream>& stream, double scale = 1,
                                                const platform::Callback& onComplete = platform::Callback());
    static platform::Ref<Texture> fromCamera(const platform::Ref<platform::Camera>& camera, double scale = 1,
                                             const platform::Callback& onComplete = platform::Callback());
    // A texture filled with one colour, given as 0xAARRGGBB (opaque white by default).
    static platform::Ref<Texture> fromColor(double width, double height, uint32_t color = 0xFFFFFFFF,
                                            bool optimizeForRenderToTexture = false, double scale = -1,
                                            const std::string& format = "bgra");
    // A view on a region of texture that does not own it.
    static platform::Ref<Texture> fromTexture(const platform::Ref<Texture>& texture,
                                              const platform::Rectangle* region = nullptr,
                                              const platform::Rectangle* frame = nullptr, bool rotated = false);
    // From an asset class, a Bitmap, a BitmapData or a ByteArray, without mip levels unless the
    // options ask for them. ArgumentError "Unsupported 'data' type: …" for anything else.
    static platform::Ref<Texture> fromData(const platform::Value& data, const TextureOptions* options = nullptr);
    // The largest texture side of the current profile: 2048 for the baseline profiles (and without
    // a framework instance), else 4096.
    static int32_t maxSize();

protected:
    Texture() = default;

private:
    static platform::Ref<Texture> fromVideoAttachment(const std::string& type,
                                                      const platform::Ref<platform::Object>& attachment, double scale,
                                                      const platform::Callback& onComplete);
};

}  // namespace lumen
