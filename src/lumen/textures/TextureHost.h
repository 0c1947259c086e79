#pragma once
// The framework instance as textures see it: the GPU context, the profile, the content scale, the
// lost-context switch, and where "gpuContextCreate" is announced after a context was made again.
//
// Textures reach the instance that is current through TextureHost::current(); the framework root
// implements this interface and makes itself current (together with its other current roles). No
// current host is the "no framework instance" case: no context, profile "baseline", content scale
// 1, lost contexts not handled.

#include <string>

#include "lumen/errors/Errors.h"

namespace platform {
class GpuContext;
}

namespace lumen {

class EventDispatcher;

class TextureHost {
public:
    static TextureHost* current() noexcept { return sCurrent; }
    static void setCurrent(TextureHost* host) noexcept { sCurrent = host; }

    // The current instance's context, or null (no instance, or no context yet).
    static platform::GpuContext* currentContext() noexcept { return sCurrent ? sCurrent->context() : nullptr; }
    // The current context; MissingContextError "Lumen context is missing" when there is none.
    static platform::GpuContext& requireContext() {
        platform::GpuContext* context = currentContext();
        if (!context) throw MissingContextError("Lumen context is missing");
        return *context;
    }
    // The current instance's content scale, 1 without one.
    static double currentContentScaleFactor() noexcept { return sCurrent ? sCurrent->contentScaleFactor() : 1.0; }

    virtual platform::GpuContext* context() const = 0;
    // The context profile name ("baselineConstrained", …).
    virtual const std::string& profile() const = 0;
    // Back-buffer pixels per stage point.
    virtual double contentScaleFactor() const = 0;
    // Whether textures keep restore callbacks and refill themselves after a lost context.
    virtual bool handleLostContext() const = 0;
    // The dispatcher of the framework's "gpuContextCreate" (the framework instance itself).
    virtual EventDispatcher& contextEvents() = 0;

protected:
    TextureHost() = default;
    virtual ~TextureHost() {
        if (sCurrent == this) sCurrent = nullptr;
    }

private:
    static inline TextureHost* sCurrent = nullptr;
};

}  // namespace lumen
