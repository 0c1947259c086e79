#pragma once
// A framework instance on the headless host, drawing with the software GPU backend: what tests of
// anything that needs a live framework (a context, a stage, the juggler, the frame loop) build on.
//
//     testsupport::HeadlessLumen app({.width = 320, .height = 480, .rootClass = RootClass::of<Scene>()});
//     auto* scene = app.root<Scene>();       // the context exists and the root is made
//     app.step(3);                           // three frames: input, "enterFrame", juggler, render
//     Ref<BitmapData> frame = app.frame();   // the last presented frame
//
// One at a time: a host stands for the whole process. Construction starts every process-wide piece afresh (application object, input devices, timers,
// completions, SystemUtil) and captures the debug log; it answers the context request before the first frame and starts the
// instance. The destructor disposes the instance and puts the class-level switches back.

#include <cstdint>
#include <optional>
#include <string>

#include "lumen/core/Lumen.h"
#include "lumen/display/Stage.h"
#include "lumen/utils/SystemUtil.h"
#include "platform/image/BitmapData.h"
#include "platform/geom/Geom.h"
#include "platform/core/Trace.h"
#include "platform/core/Value.h"
#include "platform/gpu/GpuContext.h"
#include "platform/gpu/GpuStage.h"
#include "platform/gpu/soft/SoftBackend.h"
#include "platform/host/headless/HeadlessHost.h"

namespace testsupport {

struct HeadlessLumenOptions {
    int32_t width = 320;
    int32_t height = 480;
    double frameRate = 60;
    uint32_t color = 0x000000;
    lumen::RootClass rootClass = {};
    // Null: a fresh software backend.
    platform::Ref<platform::gpu::soft::SoftBackend> backend = nullptr;
    std::string renderMode = "auto";
    platform::Value profile = platform::Value("baselineConstrained");
    std::optional<platform::Rectangle> viewPort = std::nullopt;
    bool handleLostContext = true;
    bool multitouch = false;
    bool supportsCursor = true;
    // Answer the context request (and so make the root) before the first frame.
    bool waitForContext = true;
    bool start = true;
};

class HeadlessLumen {
public:
    using Options = HeadlessLumenOptions;

    explicit HeadlessLumen(Options options = {})
        : trace(),
          host({.width = options.width,
                .height = options.height,
                .frameRate = options.frameRate,
                .color = options.color,
                .supportsCursor = options.supportsCursor}),
          backend(options.backend ? options.backend : platform::makeRef<platform::gpu::soft::SoftBackend>()),
          gpuStage(platform::makeRef<platform::GpuStage>(backend)) {
        lumen::SystemUtil::resetForTests();
        // The switches can change only while no instance is current.
        if (lumen::Lumen::handlesLostContext() != options.handleLostContext)
            lumen::Lumen::setHandleLostContext(options.handleLostContext);
        if (lumen::Lumen::multitouchEnabled() != options.multitouch)
            lumen::Lumen::setMultitouchEnabled(options.multitouch);
        host.stage().addGpuStage(gpuStage);
        lumen = platform::makeRef<lumen::Lumen>(options.rootClass, host.stageRef(), options.viewPort, gpuStage,
                                                options.renderMode, options.profile);
        if (options.waitForContext) host.runTimersAndCompletions();
        if (options.start) lumen->start();
    }

    ~HeadlessLumen() {
        if (lumen) lumen->dispose();
        lumen = nullptr;
        if (!lumen::Lumen::current()) {
            lumen::Lumen::setHandleLostContext(true);
            lumen::Lumen::setMultitouchEnabled(false);
        }
    }

    HeadlessLumen(const HeadlessLumen&) = delete;
    HeadlessLumen& operator=(const HeadlessLumen&) = delete;

    // Runs n frames of the host.
    void step(int64_t n = 1) { host.runFrames(n); }
    // The last presented frame (straight alpha), or null before the first present.
    platform::Ref<platform::BitmapData> frame() const { return backend->presentedFrame(); }
    lumen::Stage& stage() const { return *lumen->stage(); }
    template <class T>
    T* root() const {
        return dynamic_cast<T*>(lumen->root());
    }
    // The context is lost now and made again in the next frame's completions.
    void loseContext() { backend->loseContext(); }

    // Every line written to the debug log: the framework's, and the errors that ended a native
    // event (a frame, an input event, a timer, a completion), which the host logs and goes on.
    platform::TraceCapture trace;
    platform::HeadlessHost host;
    platform::Ref<platform::gpu::soft::SoftBackend> backend;
    platform::Ref<platform::GpuStage> gpuStage;
    platform::Ref<lumen::Lumen> lumen;
};

}  // namespace testsupport
