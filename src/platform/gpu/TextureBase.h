#pragma once
// GPU textures: power-of-two textures with mip levels, and rectangle textures of any size without
// them. Both take straight-alpha bitmaps and store them premultiplied; both can be render targets.
//
// Power-of-two textures may also be "compressed" (BC1) or "compressedAlpha" (BC3) and filled from
// CTF files (CtfFile.h): such data keeps straight alpha, and such textures take no bitmaps and are
// never render targets. An asynchronous upload dispatches "textureReady" on the main thread once
// the data is in the texture; a video texture dispatches it for every frame it receives.

#include <memory>

#include "platform/image/BitmapData.h"
#include "platform/data/ByteArray.h"
#include "platform/runtime/Completions.h"
#include "platform/native/NativeEventDispatcher.h"
#include "platform/gpu/CtfFile.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/GpuResource.h"

namespace platform {

class TextureBase : public NativeEventDispatcher, public gpu::ResourceLink {
public:
    static inline const std::string TEXTURE_READY = "textureReady";

    int width() const noexcept { return mWidth; }
    int height() const noexcept { return mHeight; }
    int numLevels() const noexcept { return mLevels; }
    gpu::TextureKind kind() const noexcept { return mKind; }
    TextureFormat format() const noexcept { return mFormat; }
    bool optimizeForRenderToTexture() const noexcept { return mOptimizeForRenderToTexture; }

    gpu::DeviceTexture* device() const noexcept { return mDevice.get(); }

protected:
    TextureBase(GpuContext* context, gpu::TextureKind kind, int width, int height, int levels, bool optimizeForRTT,
                TextureFormat format = TextureFormat::Bgra);
    // Premultiplies the top-left width × height pixels of source and uploads them as that level.
    void uploadLevel(const BitmapData& source, int level, int width, int height, const char* what);
    // The checks and the upload of Texture::uploadCompressedTextureFromByteArray.
    void uploadCtf(const ByteArray& data, uint32_t byteArrayOffset, bool async);
    // A new device texture of another size (a video texture whose frames changed size).
    void resizeDevice(int width, int height);
    // Dispatches "textureReady".
    void announceReady();

    void releaseDevice() override;

    // Ends with the texture: completions posted for it are dropped then.
    Lifeline mLifeline;

private:
    friend class GpuContext;
    void uploadImages(const gpu::CtfFile& file);

    std::unique_ptr<gpu::DeviceTexture> mDevice;
    gpu::TextureKind mKind;
    TextureFormat mFormat;
    int mWidth;
    int mHeight;
    int mLevels;
    bool mOptimizeForRenderToTexture;
};

class Texture : public TextureBase {
public:
    std::string qualifiedClassName() const override { return "native.gpu.textures::Texture"; }

    // Uploads mip level miplevel (0 = full size) from the top-left max(1, width >> miplevel) ×
    // max(1, height >> miplevel) pixels of source, which may be larger. RangeError for a level
    // outside the chain, ArgumentError for a bitmap smaller than the level, IllegalOperationError
    // for a compressed texture.
    void uploadFromBitmapData(const BitmapData& source, int miplevel = 0);
    // Level 0 and, with mipLevels, the whole chain from the texels the bitmap had made ahead
    // (BitmapData::prepareTexels), handed to the device as they are; false, having uploaded
    // nothing, when the bitmap has none for this texture's size and levels. Either way the bitmap's
    // texels are used up.
    bool uploadPreparedTexels(const BitmapData& source, bool mipLevels);
    // Fills the texture from the CTF file that starts at byteArrayOffset and runs to the end of
    // data. The file must match the texture: its format, its size, a two-dimensional image, and
    // either one level or the texture's whole chain. Anything else — a file cut short, a level of
    // the wrong length, bytes after the last level — is an ArgumentError that says what is wrong,
    // and the texture stays as it was. async: the file is checked now, and the data goes into the
    // texture between frames, followed by "textureReady" (nothing when the texture is disposed or
    // its context lost by then).
    void uploadCompressedTextureFromByteArray(const ByteArray& data, uint32_t byteArrayOffset, bool async = false);

private:
    friend class GpuContext;
    using TextureBase::TextureBase;
};

class RectangleTexture : public TextureBase {
public:
    std::string qualifiedClassName() const override { return "native.gpu.textures::RectangleTexture"; }

    // Uploads the top-left width × height pixels of source; ArgumentError when it is smaller.
    void uploadFromBitmapData(const BitmapData& source);

private:
    friend class GpuContext;
    using TextureBase::TextureBase;
};

}  // namespace platform
