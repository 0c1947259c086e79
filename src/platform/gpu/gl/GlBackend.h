#pragma once
// The OpenGL backend: the same decoded programs the software device runs, translated to GLSL
// 3.30 and drawn by the GPU (or by Mesa on the CPU where there is none). Needs OpenGL 3.3 core.
//
// While a window host lives (platform::currentGlSurface(), see host/GlSurface.h), it draws with
// the window's context and present() puts the frame into the window's framebuffer at the stage's x
// and y, the rest black. Otherwise it draws through an EGL context of its own: Mesa's surfaceless
// platform, else an EGL device, else the default display. Either way the last presented frame is
// kept and can be read back (screenshots).
//
//   std::string why;
//   if (!gpu::gl::GlBackend::headlessAvailable(&why)) ...;  // say why, use the software backend
//   auto stage = makeRef<GpuStage>(makeRef<gpu::gl::GlBackend>());
//   gpu::setDefaultBackendFactory(gpu::gl::GlBackend::factoryFallingBackTo("software", softFactory));
//
// Pixels match the software device's within a small tolerance: same clip space, pixel centres,
// fill convention, sampling and blending rules, but GL's own rounding and filtering arithmetic.

#include <memory>
#include <string>

#include "platform/image/BitmapData.h"
#include "platform/runtime/Completions.h"
#include "platform/gpu/Device.h"

namespace platform::gpu::gl {

class GlContext;

class GlBackend : public Backend {
public:
    GlBackend();
    ~GlBackend() override;

    // Whether a headless context can be made on this machine; otherwise why not.
    static bool headlessAvailable(std::string* why = nullptr);
    // Makes GL backends where OpenGL can be had (the window host's surface, else a headless
    // context), otherwise fallback's backends; the first time it falls back it traces why.
    static BackendFactory factoryFallingBackTo(std::string fallbackName, BackendFactory fallback);

    // Waits until the GPU has carried out everything asked of it so far (benchmarks).
    void finish();
    // Whether textures made from now on hand BC1 and BC3 blocks to a driver that takes them (the
    // default), or always decode them on the CPU (to compare the two).
    void setDriverBlocks(bool enabled) noexcept { mDriverBlocks = enabled; }
    // Whether the driver takes BC1 and BC3 blocks (S3TC); false without a context yet.
    bool driverTakesBlocks() const;

    // --- Backend ---
    DeviceRequest createDevice(std::string_view renderMode, Profile profile) override;
    Ref<BitmapData> presentedFrame() const override;

private:
    friend class GlDevice;
    // The context, made on first use (again after a reset); null with why when none can be made.
    std::shared_ptr<GlContext> context(std::string& why);
    // A device saw the context reset: the stage learns it between frames.
    void contextReset();
    // A device presented its back buffer: the frame stays there, unread, until the device changes
    // that buffer. Copying it at once would cost a whole frame's copy every frame.
    void framePresented(unsigned backFramebuffer, int width, int height);
    // A device is about to change its back buffer: the presented frame still in it moves to the
    // kept front. Before a clear of the whole colour buffer the two colour buffers trade places
    // (backColor becomes the front's old one, whose content the clear discards); otherwise the
    // frame is copied.
    void keepPresented(unsigned backFramebuffer, unsigned& backColor, bool wholeColorCleared);
    // Copies the bound read framebuffer into the kept front frame.
    void keepFront(int width, int height);
    void releaseFront();

    std::shared_ptr<GlContext> mContext;
    // The last presented frame: a framebuffer of the context, or still a device's back buffer.
    unsigned mFront = 0, mFrontColor = 0;
    int mFrontWidth = 0, mFrontHeight = 0;
    unsigned mPresentedBack = 0;  // the back buffer holding the presented frame, or 0
    int mPresentedWidth = 0, mPresentedHeight = 0;
    bool mDriverBlocks = true;
    Lifeline mLifeline;
};

}  // namespace platform::gpu::gl
