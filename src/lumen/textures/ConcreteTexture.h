#pragma once
// The texture that owns a GPU texture of the platform: a power-of-two texture (with mip levels when
// asked) or a rectangle texture of exact size. It fills it (a bitmap, one colour) and brings it back
// after the GPU context was lost: when the framework announces a new context, it makes a new GPU
// texture of the same kind and size and calls its restore callback to refill it.
//
// Width and height here are those of the GPU texture: its pixels divided by the scale.

#include <string>
#include <string_view>

#include "lumen/textures/Texture.h"
#include "platform/core/Callback.h"
#include "platform/native/NativeEventDispatcher.h"
#include "platform/gpu/TextureBase.h"

namespace platform {
class Bitmap;
class BitmapData;
class Camera;
class NetStream;
}  // namespace platform

namespace lumen {

class EventDispatcher;

class ConcreteTexture : public Texture {
public:
    // The caller made base with this size and format; no GPU call is made here. A scale of 0 or
    // below becomes 1.
    ConcreteTexture(platform::Ref<platform::TextureBase> base, std::string format, int32_t width, int32_t height,
                    bool mipMapping, bool premultipliedAlpha, bool optimizedForRenderTexture = false,
                    double scale = 1, bool repeat = false);
    ~ConcreteTexture() override;
    std::string qualifiedClassName() const override { return "lumen.textures::ConcreteTexture"; }

    // The platform's event type for a texture whose asynchronous data has arrived.
    static inline const std::string TEXTURE_READY = "textureReady";

    // Releases the GPU texture and forgets the restore callback. The texture must not be drawn or
    // filled afterwards.
    void dispose() override;

    // Fills the GPU texture from a bitmap placed at its top left (the rest transparent), with mip
    // levels when the texture has them.
    virtual void uploadBitmap(const platform::Bitmap* bitmap);
    virtual void uploadBitmapData(const platform::BitmapData& data);
    // Hands a CTF file (from offset on) to the platform's compressed upload, which reads the file
    // itself. Error "This texture type does not support CTF data" unless the GPU texture is a
    // power-of-two one; the platform's own refusals reach the caller. async uploads in the
    // background; with a callback, the callback receives the texture once the platform reports
    // "textureReady", and only that once.
    virtual void uploadCtfData(const platform::ByteArray& data, uint32_t offset = 0, bool async = false);
    virtual void uploadCtfData(const platform::ByteArray& data, uint32_t offset, const platform::Callback& async);
    // Feeds a video texture from a stream or a camera; onComplete receives the texture when the
    // first frame has arrived. Error "This texture type does not support NetStream data" (or
    // "… Camera data") on any other texture.
    virtual void attachNetStream(platform::NetStream* netStream, const platform::Callback& onComplete = {});
    virtual void attachCamera(platform::Camera* camera, const platform::Callback& onComplete = {});
    // Fills the whole GPU texture with one colour (0xRRGGBB) and alpha; a premultiplied texture gets
    // the colour multiplied by alpha. MissingContextError without a context.
    virtual void clear(uint32_t color = 0, double alpha = 0.0);

    virtual bool optimizedForRenderTexture() const { return mOptimizedForRenderTexture; }
    // Called without arguments after the GPU texture was made again. Kept only while the framework
    // handles lost contexts (otherwise it stays null); setting it again replaces it.
    virtual const platform::Callback& onRestore() const { return mOnRestore; }
    virtual void setOnRestore(platform::Callback value);

    bool repeat() const override { return mRepeat; }
    double width() const override { return mWidth / mScale; }
    double height() const override { return mHeight / mScale; }
    double nativeWidth() const override { return mWidth; }
    double nativeHeight() const override { return mHeight; }
    double scale() const override { return mScale; }
    platform::TextureBase* base() const override { return mBase.get(); }
    ConcreteTexture* root() const override { return const_cast<ConcreteTexture*>(this); }
    const std::string& format() const override { return mFormat; }
    bool mipMapping() const override { return mMipMapping; }
    bool premultipliedAlpha() const override { return mPremultipliedAlpha; }

protected:
    // type is "NetStream" or "Camera", attachment the source of that kind.
    virtual void attachVideo(std::string_view type, platform::Object* attachment,
                             const platform::Callback& onComplete = {});

private:
    friend class Texture;

    // A new, empty GPU texture of the same kind, size and format in the current context.
    void createBase();
    void onContextCreated();
    void onTextureReady();
    void stopListening();

    platform::Ref<platform::TextureBase> mBase;
    std::string mFormat;
    int32_t mWidth;
    int32_t mHeight;
    bool mMipMapping;
    bool mPremultipliedAlpha;
    bool mOptimizedForRenderTexture;
    double mScale;
    bool mRepeat;
    platform::Callback mOnRestore;
    bool mDataUploaded = false;
    // The completion callback of an asynchronous upload or a video attachment, while it waits for
    // "textureReady" on the GPU texture.
    platform::Callback mTextureReadyCallback;
    platform::ScopedConnection mTextureReady;
    // The "gpuContextCreate" listener and where it is registered, while it is.
    platform::Callback mRestoreListener;
    platform::WeakRef<EventDispatcher> mRestoreEvents;
};

}  // namespace lumen
