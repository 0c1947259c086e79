#pragma once
// What the platform reports about itself and its input devices, and the process's memory use.
// Tests may override any of it.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Capabilities {
public:
    struct Values {
        // Three letters of platform code, a space, then the version.
        std::string version = "LNX 15,0,0,0";
        std::string playerType = "Desktop";
        bool isDebugger = false;
        // The system language: "zh-CN", "zh-TW", or a two-letter code ("en").
        std::string language = languageFromEnvironment();
    };
    Capabilities() = delete;

    static const std::string& version();
    static const std::string& playerType();
    static bool isDebugger();
    static const std::string& language();

    // Installs new values; returns the previous ones.
    static Values set(Values values);
    static const Values& values();

    // The language named by LC_ALL, LC_MESSAGES or LANG (the first one set); "en" when none is.
    static std::string languageFromEnvironment();
    static std::string languageFromLocale(std::string_view locale);
};

// Overrides the capabilities while it lives.
class CapabilitiesScope {
public:
    explicit CapabilitiesScope(Capabilities::Values values) : mPrevious(Capabilities::set(std::move(values))) {}
    ~CapabilitiesScope() { Capabilities::set(std::move(mPrevious)); }
    CapabilitiesScope(const CapabilitiesScope&) = delete;
    CapabilitiesScope& operator=(const CapabilitiesScope&) = delete;

private:
    Capabilities::Values mPrevious;
};

class Multitouch {
public:
    static inline const std::string NONE = "none";
    static inline const std::string TOUCH_POINT = "touchPoint";
    Multitouch() = delete;

    // "touchPoint" delivers touch events; "none" (the default) delivers mouse events only.
    static const std::string& inputMode();
    // ArgumentError for any other mode.
    static void setInputMode(const std::string& mode);
};

class Mouse {
public:
    Mouse() = delete;

    // Whether a mouse pointer exists; the host says so.
    static bool supportsCursor();
    static void setSupportsCursor(bool value);
    // "auto", "arrow", "button", "hand" or "ibeam"; the host shows it. ArgumentError for others.
    static const std::string& cursor();
    static void setCursor(const std::string& name);
};

class System {
public:
    System() = delete;
    // Bytes of memory the process uses (its resident size), 0 when it cannot be read.
    static double totalMemory();
    // Fixes the figure totalMemory reports, for tests; nullopt goes back to the real one.
    static void setTotalMemoryForTesting(std::optional<double> bytes);
};

}  // namespace platform
