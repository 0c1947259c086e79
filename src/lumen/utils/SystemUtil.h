#pragma once
// Facts about the platform and whether the application is active.
//
// The facts come from a provider so that tests can say what platform this is. Without one they
// come from the platform itself (platformFacts).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Value.h"

namespace lumen {

class SystemUtil {
public:
    SystemUtil() = delete;

    struct Facts {
        // The platform's version text: a three-letter platform code, a space, the version.
        std::string version = "LNX 15,0,0,0";
        // Subscribes the two handlers to the application's "activate" and "deactivate" events.
        // Empty when there is no application object (no activation tracking then).
        std::function<void(platform::Callback onActivate, platform::Callback onDeactivate)> listenForActivation;
        // The text of initialWindow/depthAndStencil in the application descriptor ("" when the
        // element is missing). Empty when there is no descriptor.
        std::function<std::string()> depthAndStencilText;
        bool supportsVideoTexture = false;
    };

    // Installs what the next initialize reads (null: the platform's own facts). Does not re-run an
    // initialize that already ran.
    static void setFactsProvider(std::function<Facts()> provider);
    // The platform's facts: its version, the current application object's activation events and
    // its descriptor.
    static Facts platformFacts();

    // Only the first call does anything.
    static void initialize();
    // Calls now when the application is active, otherwise at the next activation, in queuing order.
    static void executeWhenApplicationIsActive(const platform::Callback& call, std::vector<platform::Value> args = {});

    static bool isApplicationActive();
    static bool isAppRuntime();
    static bool isDesktop();
    static const std::string& platform();
    static const std::string& version();
    static bool supportsRelaxedTargetClearRequirement();
    static bool supportsDepthAndStencil() { return sSupportsDepthAndStencil; }
    static bool supportsVideoTexture();

    // Forgets everything, as at process start (tests only).
    static void resetForTests();

private:
    static void onActivate();
    static void onDeactivate();

    struct WaitingCall {
        platform::Callback call;
        std::vector<platform::Value> args;
    };

    static inline bool sInitialized = false;
    static inline bool sApplicationActive = true;
    static inline std::vector<WaitingCall> sWaitingCalls;
    static inline std::string sPlatform;
    static inline std::string sVersion;
    static inline bool sAppRuntime = false;
    static inline bool sSupportsDepthAndStencil = true;
    static inline bool sSupportsVideoTexture = false;
    static inline std::function<Facts()> sProvider;
};

}  // namespace lumen
