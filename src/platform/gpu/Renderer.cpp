/*
 * Turns a renderer name into the process-wide backend factory, leaving the choice of an OpenGL
 * context until a stage asks for its backend.
 */
#include "platform/gpu/Renderer.h"

#include "platform/Error.h"
#include "platform/Trace.h"
#include "platform/gpu/GpuStage.h"
#include "platform/gpu/gl/GlBackend.h"
#include "platform/gpu/soft/SoftBackend.h"
#include "platform/host/GlSurface.h"

namespace platform::gpu {

void useRenderer(std::string_view name) {
    if (name == "soft") {
        setDefaultBackendFactory({});
        return;
    }
    if (name != "gl") throw ArgumentError("Invalid renderer: \"" + std::string(name) + "\" (soft or gl)");
    setDefaultBackendFactory([] {
        std::string why;
        // A current window surface skips the headless probe; the fallback below is reached only
        // after the probe has run and failed, with why passed to it.
        if (currentGlSurface() || gl::GlBackend::headlessAvailable(&why)) return Ref<Backend>(makeRef<gl::GlBackend>());
        static bool told = false;
        if (!told) trace("OpenGL is not available (" + why + "); drawing with the software renderer");
        told = true;
        return Ref<Backend>(makeRef<soft::SoftBackend>());
    });
}

}  // namespace platform::gpu
