// Arbitrary text as the service settings file. Every text gives settings; a value never holds the
// line breaks or the spaces around it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/settings/ServiceSettings.h"

namespace {
bool clean(const std::string& value) {
    if (value.find('\n') != std::string::npos) return false;
    return value.empty() || (value.front() != ' ' && value.back() != ' ' && value.back() != '\r');
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const game::ServiceSettings s =
        game::ServiceSettings::parse(std::string(reinterpret_cast<const char*>(data), size));
    for (const std::string* v : {&s.tabletAdKey, &s.firstPhoneAdKey, &s.phoneAdKey, &s.moreGamesUrl, &s.probeUrl})
        if (!clean(*v)) std::abort();
    return 0;
}
