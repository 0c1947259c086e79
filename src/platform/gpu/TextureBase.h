#pragma once
// GPU textures: power-of-two textures with mip levels, and rectangle textures of any size without
// them. Both take straight-alpha bitmaps and store them premultiplied; both can be render targets.
// A texture dispatches "textureReady" when an asynchronous upload completes (the devices have
// none: compressed and video data are not supported).

#include <memory>

#include "platform/BitmapData.h"
#include "platform/ByteArray.h"
#include "platform/NativeEventDispatcher.h"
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
    bool optimizeForRenderToTexture() const noexcept { return mOptimizeForRenderToTexture; }

    gpu::DeviceTexture* device() const noexcept { return mDevice.get(); }

protected:
    TextureBase(GpuContext* context, gpu::TextureKind kind, int width, int height, int levels, bool optimizeForRTT);
    // Premultiplies the top-left width × height pixels of source and uploads them as that level.
    void uploadLevel(const BitmapData& source, int level, int width, int height, const char* what);

private:
    friend class GpuContext;
    void releaseDevice() override;

    std::unique_ptr<gpu::DeviceTexture> mDevice;
    gpu::TextureKind mKind;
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
    // outside the chain, ArgumentError for a bitmap smaller than the level.
    void uploadFromBitmapData(const BitmapData& source, int miplevel = 0);
    // Compressed texture data is not supported by the devices: IllegalOperationError.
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
