/*
 * Keeps the platform's reported values in process-wide state that has no lock. The getters hand
 * out references into that state, so a reference held across a set reads the new value. Input mode
 * and cursor names are checked before they are stored, so a rejected name leaves the old one in
 * place. The memory figure is read anew on each call unless one is fixed.
 */
#include "platform/runtime/Capabilities.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <utility>

#include "platform/core/Error.h"

namespace platform {

namespace {
Capabilities::Values& currentValues() {
    // Built on the first call: the locale variables are read then, and a later change to them does
    // not show in language().
    static Capabilities::Values values;
    return values;
}
std::string gInputMode = "none";
bool gSupportsCursor = true;
std::string gCursor = "auto";
std::optional<double> gTotalMemory;
}  // namespace

const std::string& Capabilities::version() { return currentValues().version; }
const std::string& Capabilities::playerType() { return currentValues().playerType; }
bool Capabilities::isDebugger() { return currentValues().isDebugger; }
const std::string& Capabilities::language() { return currentValues().language; }
const Capabilities::Values& Capabilities::values() { return currentValues(); }

Capabilities::Values Capabilities::set(Values values) { return std::exchange(currentValues(), std::move(values)); }

std::string Capabilities::languageFromLocale(std::string_view locale) {
    // "zh_CN.UTF-8@variant": language, then territory, then codeset and modifier.
    const auto end = locale.find_first_of(".@");
    // With neither mark present end is npos, and substr keeps the whole name.
    locale = locale.substr(0, end);
    const auto sep = locale.find_first_of("_-");
    const std::string_view lang = locale.substr(0, sep);
    const std::string_view territory = sep == std::string_view::npos ? std::string_view() : locale.substr(sep + 1);
    // "zh_HK.UTF-8" gives "zh-TW", while "zh_SG" and a bare "zh" give "zh-CN".
    if (lang == "zh") return territory == "TW" || territory == "HK" ? "zh-TW" : "zh-CN";
    // Also catches "C.UTF-8", already cut to "C", and an empty name.
    if (lang.size() < 2 || lang == "C" || lang == "POSIX") return "en";
    return std::string(lang);
}

std::string Capabilities::languageFromEnvironment() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        // A variable that is set but empty counts as unset, and the next one is tried.
        if (v && *v) return languageFromLocale(v);
    }
    return "en";
}

const std::string& Multitouch::inputMode() { return gInputMode; }

void Multitouch::setInputMode(const std::string& mode) {
    if (mode != NONE && mode != TOUCH_POINT) throw ArgumentError("Unknown input mode: " + mode);
    gInputMode = mode;
}

bool Mouse::supportsCursor() { return gSupportsCursor; }
void Mouse::setSupportsCursor(bool value) { gSupportsCursor = value; }
const std::string& Mouse::cursor() { return gCursor; }

void Mouse::setCursor(const std::string& name) {
    if (name != "auto" && name != "arrow" && name != "button" && name != "hand" && name != "ibeam")
        throw ArgumentError("Unknown cursor: " + name);
    gCursor = name;
}

double System::totalMemory() {
    if (gTotalMemory) return *gTotalMemory;
    // statm: total program size, then the resident set, both in pages.
    std::ifstream statm("/proc/self/statm");
    double size = 0, resident = 0;
    if (!(statm >> size >> resident)) return 0;
    // 2560 resident pages of 4096 bytes give 10485760.
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

void System::setTotalMemoryForTesting(std::optional<double> bytes) { gTotalMemory = bytes; }

}  // namespace platform
