#pragma once
// The framework instance as the renderer sees it: what textures see of it (the context, the
// profile, …) and the GPU stage, the stage, the back buffer, the program registry and the
// per-context render target.
//
// Render support, quad batches and the stage reach the instance that is current through
// RenderHost::current(); the framework root implements this interface and makes itself current,
// which also makes it the current texture host. No current host is the "no framework instance"
// case.

#include <cstdint>
#include <string>
#include <string_view>

#include "lumen/textures/TextureHost.h"
#include "platform/core/Object.h"

namespace platform {
class GpuContext;
class GpuStage;
class Program3D;
}  // namespace platform

namespace lumen {

class Stage;
class Texture;

class RenderHost : public TextureHost {
public:
    static RenderHost* current() noexcept { return sCurrent; }
    // The host that render support, batches and textures use from now on (null: none).
    static void setCurrent(RenderHost* host) noexcept {
        sCurrent = host;
        TextureHost::setCurrent(host);
    }

    virtual platform::GpuStage* gpuStage() const = 0;
    // A context exists and is not lost.
    virtual bool contextValid() const = 0;
    virtual Stage* stage() const = 0;
    virtual int32_t backBufferWidth() const = 0;
    virtual int32_t backBufferHeight() const = 0;
    virtual double backBufferPixelsPerPoint() const = 0;

    // The program registry of the context: the registered program, or null.
    virtual platform::Program3D* getProgram(std::string_view name) = 0;
    // Assembles the two texts and registers the program under the name (replacing one there).
    virtual platform::Program3D* registerProgramFromSource(std::string_view name, const std::string& vertexShader,
                                                           const std::string& fragmentShader) = 0;

    // The texture being drawn into, shared by the instances of one context; null is the back buffer.
    virtual Texture* renderTarget() const = 0;
    virtual void setRenderTarget(const platform::Ref<Texture>& target) = 0;

protected:
    RenderHost() = default;
    ~RenderHost() override {
        if (sCurrent == this) sCurrent = nullptr;
    }

private:
    static inline RenderHost* sCurrent = nullptr;
};

}  // namespace lumen
