#pragma once
// A framework instance as the renderer sees it, on the software GPU device (or another backend a
// test passes): a GPU stage with a context, a stage, a program registry that records what was
// registered, and textures made from solid colours.

#include <map>
#include <string>
#include <vector>

#include "lumen/core/RenderHost.h"
#include "lumen/core/RenderSupport.h"
#include "lumen/display/Stage.h"
#include "lumen/events/Event.h"
#include "lumen/events/EventDispatcher.h"
#include "lumen/textures/Texture.h"
#include "platform/image/BitmapData.h"
#include "platform/runtime/Completions.h"
#include "platform/gpu/GpuContext.h"
#include "platform/gpu/GpuStage.h"
#include "platform/gpu/soft/SoftBackend.h"

namespace render_test {

class TestHost : public lumen::RenderHost {
public:
    struct Registration {
        std::string name, vertexShader, fragmentShader;
    };

    explicit TestHost(int width = 64, int height = 64, std::string profile = "baselineConstrained",
                      platform::Ref<platform::gpu::Backend> deviceBackend = nullptr)
        : mProfile(std::move(profile)), mWidth(width), mHeight(height) {
        if (!deviceBackend) deviceBackend = backend = platform::makeRef<platform::gpu::soft::SoftBackend>();
        gpuStage_ = platform::makeRef<platform::GpuStage>(deviceBackend);
        // As the framework root does (priority 10, before batches): a new context starts with an
        // empty registry and a configured back buffer;
        // then textures that restore themselves hear of the new context.
        mContextCreated = gpuStage_->addEventListener(platform::GpuStage::GPU_CONTEXT_CREATE, platform::Callback([this] {
                                                          mPrograms.clear();
                                                          context()->configureBackBuffer(mWidth, mHeight, 0, true);
                                                          mContextEvents->dispatchEventWith(lumen::Event::GPU_CONTEXT_CREATE);
                                                      }),
                                                      10);
        gpuStage_->requestGpuContext("auto", mProfile);
        platform::CompletionQueue::instance().runPending();
        stage_ = platform::makeRef<lumen::Stage>(width, height);
        setCurrent(this);
    }

    platform::GpuStage* gpuStage() const override { return gpuStage_.get(); }
    platform::GpuContext* context() const override { return gpuStage_->gpuContext(); }
    bool contextValid() const override { return context() && context()->valid(); }
    const std::string& profile() const override { return mProfile; }
    lumen::Stage* stage() const override { return stage_.get(); }
    int32_t backBufferWidth() const override { return mWidth; }
    int32_t backBufferHeight() const override { return mHeight; }
    double backBufferPixelsPerPoint() const override { return 1.0; }
    platform::Program3D* getProgram(std::string_view name) override {
        auto it = mPrograms.find(std::string(name));
        return it == mPrograms.end() ? nullptr : it->second.get();
    }
    platform::Program3D* registerProgramFromSource(std::string_view name, const std::string& vertexShader,
                                                   const std::string& fragmentShader) override {
        registrations.push_back({std::string(name), vertexShader, fragmentShader});
        auto program = lumen::RenderSupport::assembleShader(vertexShader, fragmentShader);
        return (mPrograms[std::string(name)] = program).get();
    }
    double contentScaleFactor() const override { return 1.0; }
    bool handleLostContext() const override { return true; }
    lumen::EventDispatcher& contextEvents() override { return *mContextEvents; }
    lumen::Texture* renderTarget() const override { return mRenderTarget.get(); }
    void setRenderTarget(const platform::Ref<lumen::Texture>& target) override { mRenderTarget = target; }

    // The context is lost and made again, as a device would do it.
    void loseAndRestoreContext() {
        gpuStage_->deviceLost();
        platform::CompletionQueue::instance().runPending();
    }
    // The back buffer as drawn so far (straight alpha).
    platform::Ref<platform::BitmapData> frame() const {
        auto bitmap = platform::makeRef<platform::BitmapData>(mWidth, mHeight, true, 0);
        context()->drawToBitmapData(bitmap.get());
        return bitmap;
    }
    // Starts a frame as the frame loop does: projection for the whole back buffer, cleared.
    void beginFrame(lumen::RenderSupport& support, uint32_t color = 0x000000) {
        support.nextFrame();
        support.setStencilReferenceValue(0);
        support.setProjectionMatrix(0, 0, mWidth, mHeight, mWidth, mHeight);
        lumen::RenderSupport::clear(color, 1.0);
    }

    platform::Ref<platform::gpu::soft::SoftBackend> backend;  // null on another backend
    platform::Ref<platform::GpuStage> gpuStage_;
    platform::Ref<lumen::Stage> stage_;
    std::vector<Registration> registrations;

private:
    std::string mProfile;
    int mWidth, mHeight;
    std::map<std::string, platform::Ref<platform::Program3D>> mPrograms;
    platform::Ref<lumen::Texture> mRenderTarget;
    platform::ScopedConnection mContextCreated;
    platform::Ref<lumen::EventDispatcher> mContextEvents = platform::makeRef<lumen::EventDispatcher>();
};

// A texture of one colour, made on the current context; its sampling options are settable. Held
// in a Ref, as every texture a batch takes.
class SolidTexture : public lumen::Texture {
public:
    SolidTexture(platform::GpuContext& context, uint32_t argb, int size = 8) : mSize(size) {
        mBase = context.createTexture(size, size, "bgra", false);
        platform::BitmapData bitmap(size, size, true, argb);
        mBase->uploadFromBitmapData(bitmap, 0);
    }
    platform::TextureBase* base() const override { return mBase.get(); }
    double width() const override { return mSize; }
    double height() const override { return mSize; }
    double nativeWidth() const override { return mSize; }
    double nativeHeight() const override { return mSize; }
    bool premultipliedAlpha() const override { return true; }
    bool repeat() const override { return repeat_; }
    bool mipMapping() const override { return mipMapping_; }
    const std::string& format() const override { return format_.empty() ? lumen::Texture::format() : format_; }

    bool repeat_ = false;
    bool mipMapping_ = false;
    std::string format_;

private:
    int mSize;
    platform::Ref<platform::Texture> mBase;
};

// The colour of one pixel of a frame as 0xRRGGBB (alpha dropped).
inline uint32_t rgbAt(const platform::BitmapData& frame, int x, int y) { return frame.getPixel(x, y); }

}  // namespace render_test
