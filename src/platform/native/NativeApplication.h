#pragma once
// The application object: activation events, the application descriptor and the idle mode.
//
// There is one current application object per process. A host installs its own for as long as it
// runs (so each test host starts from a fresh one) and tells it when the application gains or
// loses the focus.

#include <string>
#include <string_view>

#include "platform/native/NativeEventDispatcher.h"

namespace platform {

class NativeApplication : public NativeEventDispatcher {
public:
    // Asks for depth and stencil buffers in the initial window: the framework's masks need them.
    static inline const std::string DEFAULT_DESCRIPTOR =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<application xmlns=\"urn:gloamreach:application:1\">\n"
        "  <id>gloamreach</id>\n"
        "  <filename>gloamreach</filename>\n"
        "  <initialWindow>\n"
        "    <depthAndStencil>true</depthAndStencil>\n"
        "  </initialWindow>\n"
        "</application>\n";

    NativeApplication() = default;

    // The current application object (made on first use when no host installed one).
    static NativeApplication& nativeApplication();
    // Installs an application object as the current one; returns the one it replaces.
    static Ref<NativeApplication> install(Ref<NativeApplication> application);

    // The descriptor as XML text.
    const std::string& applicationDescriptor() const noexcept { return mDescriptor; }
    void setApplicationDescriptor(std::string xml) { mDescriptor = std::move(xml); }
    // The text of the element at a path of element names below the root ("initialWindow/
    // depthAndStencil"), in the descriptor's own namespace; empty when there is no such element or
    // the descriptor is not well-formed.
    std::string descriptorText(std::string_view path) const;

    // "normal", or "keepAwake" to keep the screen on.
    const std::string& systemIdleMode() const noexcept { return mSystemIdleMode; }
    void setSystemIdleMode(std::string mode);

    bool isActive() const noexcept { return mActive; }
    // Host side: records the change, then dispatches "activate" or "deactivate" here. Nothing
    // happens when the state does not change. What a listener throws propagates.
    bool setActive(bool active);

private:
    std::string mDescriptor = DEFAULT_DESCRIPTOR;
    std::string mSystemIdleMode = "normal";
    bool mActive = true;
};

}  // namespace platform
