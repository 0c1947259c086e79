#pragma once
// A drawing surface of the native stage: where a GPU context is requested and where its back
// buffer is shown (at x, y on the native stage). The native stage lists its GPU stages; the first
// is the default one.
//
// requestGpuContext answers later, between frames, with "gpuContextCreate" (gpuContext() is then
// the new context) or with an "error" event (a NativeErrorEvent with an id and a text). After a
// context is lost, or disposed with recreate, the stage makes a new one with the same render mode
// and profile and dispatches "gpuContextCreate" again; the lost context reports "Disposed".
//
// The stage's backend makes the devices: the process default (gpu::setDefaultBackendFactory, which
// the program's main() installs) or one given at construction.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/Completions.h"
#include "platform/native/NativeEventDispatcher.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/GpuTypes.h"

namespace platform {

class GpuContext;

class GpuStage : public NativeEventDispatcher {
public:
    static inline const std::string GPU_CONTEXT_CREATE = "gpuContextCreate";
    static inline const std::string ERROR = "error";

    GpuStage();
    explicit GpuStage(Ref<gpu::Backend> backend);
    ~GpuStage() override;
    std::string qualifiedClassName() const override { return "native.display::GpuStage"; }

    // renderMode "auto" or "software"; profile one of the six profile names. Unknown names throw
    // ArgumentError at once, as does whatever the backend refuses synchronously.
    void requestGpuContext(std::string_view renderMode = "auto", std::string_view profile = "baseline");
    // The current context (possibly lost: its driverInfo is then "Disposed"), or null.
    GpuContext* gpuContext() const noexcept { return mContext.get(); }

    // Position of the back buffer on the native stage, in pixels.
    double x() const noexcept { return mX; }
    void setX(double v) noexcept { mX = v; }
    double y() const noexcept { return mY; }
    void setY(double v) noexcept { mY = v; }

    gpu::Backend* backend() const noexcept { return mBackend.get(); }
    // Called by a backend whose device is gone: the context is lost now and made again between
    // frames.
    void deviceLost();

private:
    friend class GpuContext;
    struct Request {
        std::string renderMode;
        Profile profile;
    };
    void contextDisposed(GpuContext* context, bool recreate);
    void post(Request request);
    void complete(const Request& request);

    Ref<gpu::Backend> mBackend;
    Ref<GpuContext> mContext;
    std::optional<Request> mLastRequest;
    double mX = 0, mY = 0;
    Lifeline mLifeline;
};

namespace gpu {
// The backend GpuStage() uses, from the installed factory. The platform names no backend of its
// own: the program installs the one it picked (its main(), or a test program's).
// IllegalOperationError when none is installed.
Ref<Backend> defaultBackend();
// Installs the factory of default backends (an empty function: none).
void setDefaultBackendFactory(BackendFactory factory);
}  // namespace gpu

}  // namespace platform
