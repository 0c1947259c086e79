#include "lumen/utils/SystemUtil.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include "platform/runtime/Capabilities.h"
#include "platform/native/NativeApplication.h"
#include "platform/gpu/GpuContext.h"

namespace lumen {

void SystemUtil::setFactsProvider(std::function<Facts()> provider) { sProvider = std::move(provider); }

void SystemUtil::initialize() {
    if (sInitialized) return;
    sInitialized = true;

    Facts facts = sProvider ? sProvider() : platformFacts();
    sPlatform = facts.version.substr(0, 3);
    sVersion = facts.version.size() > 4 ? facts.version.substr(4) : std::string();
    sSupportsVideoTexture = facts.supportsVideoTexture;

    // Outside the installed-application runtime there is no application object: no activation
    // tracking, and depth and stencil keep their value.
    if (!facts.listenForActivation) {
        sAppRuntime = false;
        return;
    }
    facts.listenForActivation(platform::Callback([] { onActivate(); }), platform::Callback([] { onDeactivate(); }));
    if (!facts.depthAndStencilText) {
        sAppRuntime = false;
        return;
    }
    std::string text = facts.depthAndStencilText();
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    sSupportsDepthAndStencil = text == "true";
    sAppRuntime = true;
}

SystemUtil::Facts SystemUtil::platformFacts() {
    Facts facts;
    facts.version = platform::Capabilities::version();
    // The handlers are class-level and live as long as the process: plain registrations will do.
    facts.listenForActivation = [](platform::Callback onActivate, platform::Callback onDeactivate) {
        auto& app = platform::NativeApplication::nativeApplication();
        app.addEventListener(platform::NativeEvent::ACTIVATE, onActivate);
        app.addEventListener(platform::NativeEvent::DEACTIVATE, onDeactivate);
    };
    facts.depthAndStencilText = [] {
        return platform::NativeApplication::nativeApplication().descriptorText("initialWindow/depthAndStencil");
    };
    facts.supportsVideoTexture = platform::GpuContext::supportsVideoTexture();
    return facts;
}

void SystemUtil::executeWhenApplicationIsActive(const platform::Callback& call, std::vector<platform::Value> args) {
    initialize();
    if (sApplicationActive)
        platform::execute(call, std::span<const platform::Value>(args));
    else
        sWaitingCalls.push_back({call, std::move(args)});
}

void SystemUtil::onActivate() {
    sApplicationActive = true;
    // Take the queue first: a call that queues again, or throws, must never make an earlier call
    // run a second time at the next activation.
    std::vector<WaitingCall> calls;
    calls.swap(sWaitingCalls);
    for (size_t i = 0; i < calls.size(); ++i) {
        try {
            platform::execute(calls[i].call, std::span<const platform::Value>(calls[i].args));
        } catch (...) {
            // The calls not yet run stay queued, ahead of any queued meanwhile.
            sWaitingCalls.insert(sWaitingCalls.begin(), std::make_move_iterator(calls.begin() + i + 1),
                                 std::make_move_iterator(calls.end()));
            throw;
        }
    }
}

void SystemUtil::onDeactivate() { sApplicationActive = false; }

bool SystemUtil::isApplicationActive() {
    initialize();
    return sApplicationActive;
}

bool SystemUtil::isAppRuntime() {
    initialize();
    return sAppRuntime;
}

bool SystemUtil::isDesktop() {
    initialize();
    static const std::regex desktop("(WIN|MAC|LNX)");
    return std::regex_search(sPlatform, desktop);
}

const std::string& SystemUtil::platform() {
    initialize();
    return sPlatform;
}

const std::string& SystemUtil::version() {
    initialize();
    return sVersion;
}

bool SystemUtil::supportsRelaxedTargetClearRequirement() {
    static const std::regex digits("\\d+");
    std::smatch m;
    if (!std::regex_search(sVersion, m, digits)) return false;
    const std::string run = m.str();
    // A run too long for an int is certainly a version above 15.
    return run.size() > 9 || std::stol(run) >= 15;
}

bool SystemUtil::supportsVideoTexture() {
    // Asked of the platform's context class itself; a test's stand-in platform answers for it.
    if (!sProvider) return platform::GpuContext::supportsVideoTexture();
    initialize();
    return sSupportsVideoTexture;
}

void SystemUtil::resetForTests() {
    sInitialized = false;
    sApplicationActive = true;
    sWaitingCalls.clear();
    sPlatform.clear();
    sVersion.clear();
    sAppRuntime = false;
    sSupportsDepthAndStencil = true;
    sSupportsVideoTexture = false;
}

}  // namespace lumen
