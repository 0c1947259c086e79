#include "lumen/textures/Texture.h"

#include <cmath>

#include "lumen/errors/Errors.h"
#include "lumen/textures/ConcreteTexture.h"
#include "lumen/textures/ConcreteVideoTexture.h"
#include "lumen/textures/CtfData.h"
#include "lumen/textures/SubTexture.h"
#include "lumen/textures/TextureHost.h"
#include "lumen/textures/TextureOptions.h"
#include "lumen/utils/Color.h"
#include "lumen/utils/Functions.h"
#include "lumen/utils/SystemUtil.h"
#include "platform/native/Bitmap.h"
#include "platform/core/Error.h"
#include "platform/core/Numbers.h"
#include "platform/media/Video.h"
#include "platform/gpu/GpuContext.h"
#include "platform/gpu/VideoTexture.h"

namespace lumen {

using platform::Ref;

namespace {

// The class name of a value as error texts show it.
std::string qualifiedClassNameOf(const platform::Value& value) {
    if (const platform::Object* object = value.ref()) return object->qualifiedClassName();
    if (value.isNull()) return "null";
    if (value.isUndefined()) return "void";
    if (value.isBoolean()) return "Boolean";
    if (value.isInt() || value.isUint()) return "int";
    if (value.isDouble()) return "Number";
    return "String";
}

// A scale of 0 or below would divide the bitmap's size by zero (or turn it negative).
void checkBitmapScale(double scale) {
    if (!(scale > 0) || !std::isfinite(scale)) {
        throw platform::ArgumentError("Invalid texture scale: " + platform::numberToString(scale));
    }
}

}  // namespace

const std::string& Texture::format() const {
    static const std::string BGRA = "bgra";
    return BGRA;
}

Ref<Texture> Texture::empty(double width, double height, bool premultipliedAlpha, bool mipMapping,
                            bool optimizeForRenderToTexture, double scale, const std::string& format, bool repeat) {
    if (scale <= 0) scale = TextureHost::currentContentScaleFactor();
    platform::GpuContext& context = TextureHost::requireContext();

    const double origWidth = width * scale;
    const double origHeight = height * scale;
    const bool useRectTexture = !mipMapping && !repeat && TextureHost::current()->profile() != "baselineConstrained" &&
                                format.find("compressed") == std::string::npos;

    int32_t actualWidth, actualHeight;
    Ref<platform::TextureBase> nativeTexture;
    if (useRectTexture) {
        // A size at most 1e-9 above a whole number of pixels does not grow by one pixel.
        actualWidth = platform::toInt32(std::ceil(origWidth - 0.000000001));
        actualHeight = platform::toInt32(std::ceil(origHeight - 0.000000001));
        nativeTexture = context.createRectangleTexture(actualWidth, actualHeight, format, optimizeForRenderToTexture);
    } else {
        actualWidth = getNextPowerOfTwo(origWidth);
        actualHeight = getNextPowerOfTwo(origHeight);
        nativeTexture = context.createTexture(actualWidth, actualHeight, format, optimizeForRenderToTexture, 0);
    }

    auto concreteTexture =
        platform::makeRef<ConcreteTexture>(std::move(nativeTexture), format, actualWidth, actualHeight, mipMapping,
                                           premultipliedAlpha, optimizeForRenderToTexture, scale, repeat);
    concreteTexture->setOnRestore(platform::Callback([texture = concreteTexture.get()] { texture->clear(); }));

    if (actualWidth - origWidth < 0.001 && actualHeight - origHeight < 0.001) return concreteTexture;
    const platform::Rectangle region(0, 0, width, height);
    return platform::makeRef<SubTexture>(concreteTexture, &region, true);
}

Ref<Texture> Texture::fromBitmapData(const Ref<platform::BitmapData>& data, bool generateMipMaps,
                                     bool optimizeForRenderToTexture, double scale, const std::string& format,
                                     bool repeat) {
    const platform::BitmapData& bitmap = platform::deref(data, "bitmap data");
    checkBitmapScale(scale);
    Ref<Texture> texture = empty(bitmap.width() / scale, bitmap.height() / scale, true, generateMipMaps,
                                 optimizeForRenderToTexture, scale, format, repeat);
    ConcreteTexture* root = texture->root();
    root->uploadBitmapData(bitmap);
    // The callback keeps the caller's bitmap for as long as the texture may need restoring.
    root->setOnRestore(platform::Callback([root, data] { root->uploadBitmapData(*data); }));
    return texture;
}

Ref<Texture> Texture::fromBitmap(const platform::Bitmap* bitmap, bool generateMipMaps, bool optimizeForRenderToTexture,
                                 double scale, const std::string& format, bool repeat) {
    return fromBitmapData(platform::deref(bitmap, "bitmap").bitmapData(), generateMipMaps, optimizeForRenderToTexture,
                          scale, format, repeat);
}

Ref<Texture> Texture::fromEmbeddedAsset(const Ref<AssetClass>& assetClass, bool mipMapping,
                                        bool optimizeForRenderToTexture, double scale, const std::string& format,
                                        bool repeat) {
    const AssetClass& factory = platform::deref(assetClass, "asset class");
    Ref<Texture> texture;
    {
        // The first asset is let go before returning; restoring makes a new one.
        const platform::Value asset = factory.newInstance();
        if (auto* bitmap = asset.refAs<platform::Bitmap>()) {
            texture = fromBitmap(bitmap, mipMapping, optimizeForRenderToTexture, scale, format, repeat);
            ConcreteTexture* root = texture->root();
            root->setOnRestore(platform::Callback([root, assetClass] {
                const platform::Value fresh = assetClass->newInstance();
                root->uploadBitmap(fresh.refAs<platform::Bitmap>());
            }));
        } else if (asset.isByteArray()) {
            texture = fromCtfData(asset.byteArrayRef(), scale, mipMapping, platform::Callback(), repeat);
            ConcreteTexture* root = texture->root();
            root->setOnRestore(platform::Callback([root, assetClass] {
                const platform::Value fresh = assetClass->newInstance();
                root->uploadCtfData(fresh.byteArray(), 0);
            }));
        } else {
            throw platform::ArgumentError("Invalid asset type: " + qualifiedClassNameOf(asset));
        }
    }
    return texture;
}

Ref<Texture> Texture::fromCtfData(const Ref<platform::ByteArray>& data, double scale, bool useMipMaps,
                                  const platform::Callback& async, bool repeat) {
    platform::GpuContext& context = TextureHost::requireContext();
    const CtfData ctfData(data);
    // CTF sides are powers of two, so the texture is always the concrete one. The cube-map flag is
    // read but not acted upon.
    Ref<platform::TextureBase> nativeTexture =
        context.createTexture(ctfData.width(), ctfData.height(), ctfData.format(), false, 0);
    auto concreteTexture = platform::makeRef<ConcreteTexture>(
        std::move(nativeTexture), ctfData.format(), ctfData.width(), ctfData.height(),
        useMipMaps && ctfData.numTextures() > 1, false, false, scale, repeat);
    concreteTexture->uploadCtfData(*data, 0, async);
    // The callback keeps the file for as long as the texture may need restoring.
    ConcreteTexture* root = concreteTexture.get();
    concreteTexture->setOnRestore(platform::Callback([root, data] { root->uploadCtfData(*data, 0); }));
    return concreteTexture;
}

Ref<Texture> Texture::fromNetStream(const Ref<platform::NetStream>& stream, double scale,
                                    const platform::Callback& onComplete) {
    platform::NetStream& netStream = platform::deref(stream, "stream");
    // A stream reporting metadata nobody takes would fail when the metadata arrives.
    if (netStream.client() == &netStream && !netStream.hasOnMetaData())
        netStream.setClient(platform::makeRef<platform::NetStreamClient>());
    return fromVideoAttachment("NetStream", stream, scale, onComplete);
}

Ref<Texture> Texture::fromCamera(const Ref<platform::Camera>& camera, double scale,
                                 const platform::Callback& onComplete) {
    platform::deref(camera, "camera");
    return fromVideoAttachment("Camera", camera, scale, onComplete);
}

Ref<Texture> Texture::fromVideoAttachment(const std::string& type, const Ref<platform::Object>& attachment,
                                          double scale, const platform::Callback& onComplete) {
    if (!SystemUtil::supportsVideoTexture())
        throw NotSupportedError("Video Textures are not supported on this platform");
    platform::GpuContext& context = TextureHost::requireContext();
    const Ref<platform::TextureBase> base = context.createVideoTexture();
    auto* video = dynamic_cast<platform::VideoTexture*>(base.get());
    if (!video) throw platform::ArgumentError("'base' must be VideoTexture");
    if (type == "NetStream")
        video->attachNetStream(&platform::deref(dynamic_cast<platform::NetStream*>(attachment.get()), "stream"));
    else
        video->attachCamera(&platform::deref(dynamic_cast<platform::Camera*>(attachment.get()), "camera"));

    auto texture = platform::makeRef<ConcreteVideoTexture>(base, scale);
    // Once: the listener removes itself before it calls back. It lives on base, which the texture
    // owns, so it holds the texture weakly.
    const platform::WeakRef<ConcreteVideoTexture> weakTexture(texture.get());
    video->addEventListener(ConcreteTexture::TEXTURE_READY,
                            platform::Callback::withSelf([video, weakTexture, onComplete](const platform::Callback& self) {
                                video->removeEventListener(ConcreteTexture::TEXTURE_READY, self);
                                if (ConcreteVideoTexture* ready = weakTexture.get()) {
                                    platform::KeepAlive keep(ready);
                                    platform::execute(onComplete, ready);
                                }
                            }));
    ConcreteTexture* root = texture.get();
    texture->setOnRestore(platform::Callback([root, type, attachment] { root->attachVideo(type, attachment.get()); }));
    return texture;
}

Ref<Texture> Texture::fromColor(double width, double height, uint32_t color, bool optimizeForRenderToTexture,
                                double scale, const std::string& format) {
    Ref<Texture> texture = empty(width, height, true, false, optimizeForRenderToTexture, scale, format, false);
    ConcreteTexture* root = texture->root();
    const double alpha = Color::getAlpha(color) / 255.0;
    root->clear(color, alpha);
    root->setOnRestore(platform::Callback([root, color, alpha] { root->clear(color, alpha); }));
    return texture;
}

Ref<Texture> Texture::fromTexture(const Ref<Texture>& texture, const platform::Rectangle* region,
                                  const platform::Rectangle* frame, bool rotated) {
    return platform::makeRef<SubTexture>(texture, region, false, frame, rotated);
}

Ref<Texture> Texture::fromData(const platform::Value& data, const TextureOptions* options) {
    const platform::Value* source = &data;
    platform::Value bitmapData;
    if (auto* bitmap = data.refAs<platform::Bitmap>()) {
        bitmapData = platform::Value(bitmap->bitmapData());
        source = &bitmapData;
    }
    Ref<TextureOptions> defaults;
    if (!options) {
        defaults = platform::makeRef<TextureOptions>();
        options = defaults.get();
    }

    if (auto* assetClass = source->refAs<AssetClass>()) {
        return fromEmbeddedAsset(Ref<AssetClass>(assetClass), options->mipMapping(),
                                 options->optimizeForRenderToTexture(), options->scale(), options->format(),
                                 options->repeat());
    }
    if (auto* bitmap = source->refAs<platform::BitmapData>()) {
        return fromBitmapData(Ref<platform::BitmapData>(bitmap), options->mipMapping(),
                              options->optimizeForRenderToTexture(), options->scale(), options->format(),
                              options->repeat());
    }
    if (source->isByteArray()) {
        return fromCtfData(source->byteArrayRef(), options->scale(), options->mipMapping(), options->onReady(),
                           options->repeat());
    }
    throw platform::ArgumentError("Unsupported 'data' type: " + qualifiedClassNameOf(*source));
}

int32_t Texture::maxSize() {
    TextureHost* host = TextureHost::current();
    const std::string profile = host ? host->profile() : "baseline";
    return profile == "baseline" || profile == "baselineConstrained" ? 2048 : 4096;
}

}  // namespace lumen
