#pragma once
// A framework instance as textures see it, on a GPU stage of the software reference backend:
// current while it lives, announcing "gpuContextCreate" whenever the stage makes a context (the
// first one and every one after a loss). It can read back what a GPU texture holds.

#include <cstdint>
#include <string>
#include <vector>

#include "lumen/events/Event.h"
#include "lumen/events/EventDispatcher.h"
#include "lumen/textures/TextureHost.h"
#include "platform/runtime/Completions.h"
#include "platform/gpu/GpuContext.h"
#include "platform/gpu/GpuStage.h"
#include "platform/gpu/soft/SoftBackend.h"
#include "shader_assembler/ShaderAssembler.h"

namespace texture_test {

class SoftHost : public lumen::TextureHost {
public:
    explicit SoftHost(std::string profile = "baselineConstrained", double contentScale = 1)
        : mProfile(std::move(profile)),
          mContentScale(contentScale),
          mBackend(platform::makeRef<platform::gpu::soft::SoftBackend>()),
          mStage(platform::makeRef<platform::GpuStage>(mBackend)),
          mEvents(platform::makeRef<lumen::EventDispatcher>()) {
        mConnection = mStage->addEventListener(platform::GpuStage::GPU_CONTEXT_CREATE, platform::Callback([this] {
                                                   mEvents->dispatchEventWith(lumen::Event::GPU_CONTEXT_CREATE);
                                               }));
        mStage->requestGpuContext("auto", mProfile);
        platform::CompletionQueue::instance().runPending();
        setCurrent(this);
    }
    ~SoftHost() override { setCurrent(nullptr); }

    platform::GpuContext* context() const override { return mStage->gpuContext(); }
    const std::string& profile() const override { return mProfile; }
    double contentScaleFactor() const override { return mContentScale; }
    bool handleLostContext() const override { return handleLost; }
    lumen::EventDispatcher& contextEvents() override { return *mEvents; }

    platform::gpu::soft::SoftBackend& backend() { return *mBackend; }
    // Loses the context and lets the stage make the next one (textures restore themselves then).
    void loseAndRecreateContext() {
        mBackend->loseContext();
        platform::CompletionQueue::instance().runPending();
    }

    // The texture drawn over a back buffer of width × height pixels (premultiplied ARGB): the
    // pixels as stored when that is the texture's size; mipnearest picks a smaller level then.
    std::vector<uint32_t> readTexture(platform::TextureBase* texture, int width, int height,
                                      const std::string& mipFilter = "mipnone") {
        platform::GpuContext& c = *context();
        c.configureBackBuffer(width, height, 0, false);
        c.setRenderToBackBuffer();
        c.clear(0, 0, 0, 0);
        lumen::ShaderAssembler assembler;
        auto program = assembler.assemble2(&c, 1, "mov op, va0\nmov v0, va1",
                                           "tex oc, v0, fs0 <2d, clamp, nearest, " + mipFilter + ">");
        auto vertices = c.createVertexBuffer(4, 6);
        const double data[] = {-1, 1, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0, -1, -1, 0, 1, 0, 1, 1, -1, 0, 1, 1, 1};
        vertices->uploadFromVector(data, 0, 4);
        auto indices = c.createIndexBuffer(6);
        const uint32_t order[] = {0, 1, 2, 1, 3, 2};
        indices->uploadFromVector(order, 0, 6);
        c.setProgram(program.get());
        c.setVertexBufferAt(0, vertices.get(), 0, "float4");
        c.setVertexBufferAt(1, vertices.get(), 4, "float2");
        c.setTextureAt(0, texture);
        c.setBlendFactors("one", "zero");
        c.drawTriangles(indices.get());
        c.setTextureAt(0, nullptr);
        c.setVertexBufferAt(0, nullptr);
        c.setVertexBufferAt(1, nullptr);
        c.present();
        const auto& presented = mBackend->presentedPixels();
        return {presented.begin(), presented.end()};
    }

    bool handleLost = true;

private:
    std::string mProfile;
    double mContentScale;
    platform::Ref<platform::gpu::soft::SoftBackend> mBackend;
    platform::Ref<platform::GpuStage> mStage;
    platform::Ref<lumen::EventDispatcher> mEvents;
    platform::ScopedConnection mConnection;
};

}  // namespace texture_test
