#include "platform/gpu/Renderer.h"

#include "platform/Error.h"
#include "platform/gpu/GpuStage.h"
#include "platform/gpu/gl/GlBackend.h"

namespace platform::gpu {

std::string useRenderer(std::string_view name, std::shared_ptr<gl::GlWindow> window) {
    if (name == "soft") {
        setDefaultBackendFactory({});
        return {};
    }
    if (name != "gl") throw ArgumentError("Invalid renderer: \"" + std::string(name) + "\" (soft or gl)");
    if (window) {
        setDefaultBackendFactory([window] { return Ref<Backend>(makeRef<gl::GlBackend>(window)); });
        return {};
    }
    std::string why;
    if (!gl::GlBackend::headlessAvailable(&why)) {
        setDefaultBackendFactory({});
        return "OpenGL is not available (" + why + "); drawing with the software renderer";
    }
    setDefaultBackendFactory([] { return Ref<Backend>(makeRef<gl::GlBackend>()); });
    return {};
}

}  // namespace platform::gpu
