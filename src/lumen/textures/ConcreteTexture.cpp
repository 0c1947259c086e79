/*
 * Fills, clears and rebuilds a GPU texture, choosing the platform call by the runtime type of
 * mBase. The upload, video and clear paths set mDataUploaded, and createBase() resets it. When a
 * context is created, onContextCreated() makes a new base, runs the restore callback and clears
 * the texture if that callback supplied nothing. Asynchronous uploads and video attachments share
 * one pending callback and one connection, so a later request takes the place of an earlier one.
 */
#include "lumen/textures/ConcreteTexture.h"

#include <utility>

#include "lumen/events/Event.h"
#include "lumen/events/EventDispatcher.h"
#include "lumen/textures/TextureHost.h"
#include "lumen/utils/Color.h"
#include "platform/native/Bitmap.h"
#include "platform/image/BitmapData.h"
#include "platform/core/Error.h"
#include "platform/core/Trace.h"
#include "platform/media/Video.h"
#include "platform/gpu/GpuContext.h"
#include "platform/gpu/VideoTexture.h"

namespace lumen {

using platform::BitmapData;
using platform::Ref;

// A scale of 0 or below must not be stored, because width() and height() divide by it. With a
// width of 512 and a scale of 2, width() gives 256 while nativeWidth() stays 512.
ConcreteTexture::ConcreteTexture(Ref<platform::TextureBase> base, std::string format, int32_t width, int32_t height,
                                 bool mipMapping, bool premultipliedAlpha, bool optimizedForRenderTexture, double scale,
                                 bool repeat)
    : mBase(std::move(base)),
      mFormat(std::move(format)),
      mWidth(width),
      mHeight(height),
      mMipMapping(mipMapping),
      mPremultipliedAlpha(premultipliedAlpha),
      mOptimizedForRenderTexture(optimizedForRenderTexture),
      mScale(scale <= 0 ? 1.0 : scale),
      mRepeat(repeat) {}

// Takes only the restore listener off the framework's dispatcher. Disposing the GPU texture
// explicitly is left to dispose().
ConcreteTexture::~ConcreteTexture() { stopListening(); }

// The ready connection is dropped before the base is disposed, so no completion is delivered for a
// texture being torn down. Clearing the restore callback also removes the context listener;
// otherwise the next context would build a new GPU texture for a disposed object.
void ConcreteTexture::dispose() {
    if (mBase) {
        mTextureReady.disconnect();
        mBase->dispose();
    }
    setOnRestore(nullptr);
    Texture::dispose();
}

void ConcreteTexture::uploadBitmap(const platform::Bitmap* bitmap) {
    uploadBitmapData(platform::deref(platform::deref(bitmap, "bitmap").bitmapData(), "bitmap data"));
}

void ConcreteTexture::uploadBitmapData(const BitmapData& source) {
    // A bitmap of another size sits at the top left of a transparent copy of the texture's size;
    // whatever does not fit is cut off.
    Ref<BitmapData> potData;
    // A 100x60 bitmap for a 128x64 texture, for example, leaves 28 columns at the right and 4 rows
    // at the bottom transparent.
    if (source.width() != mWidth || source.height() != mHeight) {
        potData = platform::makeRef<BitmapData>(mWidth, mHeight, true, 0);
        potData->copyPixels(source, source.rect(), platform::Point(0, 0));
    }
    const BitmapData& data = potData ? *potData : source;

    if (auto* texture = dynamic_cast<platform::Texture*>(mBase.get())) {
        const bool mipLevels = mMipMapping && data.width() > 1 && data.height() > 1;
        // A loader may have made the texels off the frame: then they are only handed on.
        if (!texture->uploadPreparedTexels(data, mipLevels)) {
            texture->uploadFromBitmapData(data, 0);
            if (mipLevels) {
                // Each level from the one above, with a box filter: a fraction of the work of
                // scaling the whole image down for every level.
                int32_t level = 1;
                // Level 0 was uploaded just above, so the smaller images start at level 1.
                for (const Ref<BitmapData>& mip : data.mipLevels()) texture->uploadFromBitmapData(*mip, level++);
                data.releaseMipLevels();
            }
        }
    } else if (auto* rectangle = dynamic_cast<platform::RectangleTexture*>(mBase.get())) {
        rectangle->uploadFromBitmapData(data);
    } else {
        throw platform::Error("This texture type does not support bitmap data");
    }

    // Only the temporary copy is disposed; the caller's bitmap is left as it was.
    if (potData) potData->dispose();
    mDataUploaded = true;
}

void ConcreteTexture::uploadCtfData(const platform::ByteArray& data, uint32_t offset, bool async) {
    auto* texture = dynamic_cast<platform::Texture*>(mBase.get());
    if (!texture) throw platform::Error("This texture type does not support CTF data");
    texture->uploadCompressedTextureFromByteArray(data, offset, async);
    // Also for an upload still under way.
    mDataUploaded = true;
}

// An empty callback means a synchronous upload, not a background one without notice; for that,
// call the overload taking a bool with true.
void ConcreteTexture::uploadCtfData(const platform::ByteArray& data, uint32_t offset, const platform::Callback& async) {
    if (!async) {
        uploadCtfData(data, offset, false);
        return;
    }
    auto* texture = dynamic_cast<platform::Texture*>(mBase.get());
    if (!texture) throw platform::Error("This texture type does not support CTF data");
    mTextureReadyCallback = async;
    // Connected before the upload starts, so that the event cannot arrive with nobody listening.
    mTextureReady = texture->addEventListener(TEXTURE_READY, platform::Listener(this, &ConcreteTexture::onTextureReady));
    try {
        texture->uploadCompressedTextureFromByteArray(data, offset, true);
    } catch (...) {
        // A refused file never becomes ready: its callback must not answer a later upload.
        mTextureReady.disconnect();
        mTextureReadyCallback = nullptr;
        throw;
    }
    mDataUploaded = true;
}

void ConcreteTexture::attachNetStream(platform::NetStream* netStream, const platform::Callback& onComplete) {
    attachVideo("NetStream", netStream, onComplete);
}

void ConcreteTexture::attachCamera(platform::Camera* camera, const platform::Callback& onComplete) {
    attachVideo("Camera", camera, onComplete);
}

// The type string both words the error and selects the cast, so it has to match the attachment's
// real class. The base is checked first: a texture of another kind throws before any state
// changes.
void ConcreteTexture::attachVideo(std::string_view type, platform::Object* attachment,
                                  const platform::Callback& onComplete) {
    auto* video = dynamic_cast<platform::VideoTexture*>(mBase.get());
    if (!video) throw platform::Error("This texture type does not support " + std::string(type) + " data");
    // Set without waiting for a frame: a restore callback that attaches its source again thereby
    // keeps onContextCreated() from clearing the texture.
    mDataUploaded = true;
    mTextureReadyCallback = onComplete;
    if (type == "NetStream")
        video->attachNetStream(&platform::deref(dynamic_cast<platform::NetStream*>(attachment), "NetStream"));
    else if (type == "Camera")
        video->attachCamera(&platform::deref(dynamic_cast<platform::Camera*>(attachment), "Camera"));
    else
        throw platform::ArgumentError("Unknown video source: " + std::string(type));
    mTextureReady = video->addEventListener(TEXTURE_READY, platform::Listener(this, &ConcreteTexture::onTextureReady));
}

void ConcreteTexture::onTextureReady() {
    // Disconnecting first makes this a one-time notice, even if the platform reports further
    // events for the same texture.
    mTextureReady.disconnect();
    // Taken first: the callback may start another upload with a callback of its own.
    const platform::Callback callback = std::exchange(mTextureReadyCallback, nullptr);
    // The callback may release the last outside reference to this texture; it has to live until
    // the call returns.
    platform::KeepAlive keep(this);
    platform::execute(callback, this);
}

void ConcreteTexture::clear(uint32_t color, double alpha) {
    platform::GpuContext& context = TextureHost::requireContext();
    // The colour channels are scaled and truncated, while alpha is passed on unchanged. Colour
    // 0xFF8000 at alpha 0.5 becomes 0x7F4000: 255 gives 127, 128 gives 64 and 0 stays 0.
    if (mPremultipliedAlpha && alpha < 1.0) {
        color = Color::rgb(static_cast<int32_t>(Color::getRed(color) * alpha),
                           static_cast<int32_t>(Color::getGreen(color) * alpha),
                           static_cast<int32_t>(Color::getBlue(color) * alpha));
    }
    context.setRenderToTexture(mBase.get());
    try {
        context.clear(Color::getRed(color) / 255.0, Color::getGreen(color) / 255.0, Color::getBlue(color) / 255.0, alpha,
                      1.0, 0, platform::GpuContext::CLEAR_ALL);
    } catch (const platform::Error& e) {
        // Drawing goes on into the back buffer either way; say why this texture stayed as it was.
        platform::trace(std::string("[Lumen] Warning: could not clear a texture: ") + e.what());
    }
    context.setRenderToBackBuffer();
    mDataUploaded = true;
}

void ConcreteTexture::setOnRestore(platform::Callback value) {
    // The old listener goes first, so setting a callback repeatedly never leaves two registrations
    // that would each rebuild the texture.
    stopListening();
    TextureHost* host = TextureHost::current();
    if (host && host->handleLostContext() && value) {
        mOnRestore = std::move(value);
        // The listener holds the texture weakly: a texture that goes away while a new context is
        // being announced is skipped, never called.
        platform::WeakRef<ConcreteTexture> self(this);
        mRestoreListener = platform::Callback([self] {
            if (ConcreteTexture* texture = self.get()) {
                platform::KeepAlive keep(texture);
                texture->onContextCreated();
            }
        });
        EventDispatcher& events = host->contextEvents();
        events.addEventListener(Event::GPU_CONTEXT_CREATE, mRestoreListener);
        // Remembers the dispatcher used here, since removal must reach that same one even if
        // another host is current by then. The reference is weak, so the texture does not keep it
        // alive.
        mRestoreEvents = platform::WeakRef<EventDispatcher>(&events);
    } else {
        mOnRestore = nullptr;
    }
}

// Can be called repeatedly or with nothing registered: a dispatcher that is gone or was never set
// is skipped, and both members end up empty.
void ConcreteTexture::stopListening() {
    if (EventDispatcher* events = mRestoreEvents.get()) {
        events->removeEventListener(Event::GPU_CONTEXT_CREATE, mRestoreListener);
    }
    mRestoreEvents = nullptr;
    mRestoreListener = nullptr;
}

// The order matters: createBase() resets mDataUploaded, the callback may set it again by
// uploading, and only a texture still unfilled is cleared, to transparent black. A background
// upload started by the callback counts as filled.
void ConcreteTexture::onContextCreated() {
    createBase();
    if (mOnRestore) mOnRestore();
    if (!mDataUploaded) clear();
}

void ConcreteTexture::createBase() {
    platform::GpuContext& context = TextureHost::requireContext();
    // Listening for the old texture's data ends with it.
    mTextureReady.disconnect();
    // The old base still tells which kind to make, although its context is gone; it is replaced
    // only once the new texture exists.
    if (dynamic_cast<platform::Texture*>(mBase.get())) {
        mBase = context.createTexture(mWidth, mHeight, mFormat, mOptimizedForRenderTexture, 0);
    } else if (dynamic_cast<platform::RectangleTexture*>(mBase.get())) {
        mBase = context.createRectangleTexture(mWidth, mHeight, mFormat, mOptimizedForRenderTexture);
    } else if (dynamic_cast<platform::VideoTexture*>(mBase.get())) {
        mBase = context.createVideoTexture();
    } else {
        throw NotSupportedError("Texture type not supported: " +
                                (mBase ? mBase->qualifiedClassName() : std::string("null")));
    }
    // The new texture holds none of the earlier contents, whatever had been uploaded before.
    mDataUploaded = false;
}

}  // namespace lumen
