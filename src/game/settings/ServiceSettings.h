#pragma once
// The settings supplied with the application for its services: the three advertising application
// keys and the two web addresses. They live in the application file "config/services.ini" (beside
// "res/"), never in the code: the keys are issued for one application.
//
// File: one "name = value" per line, "#" starts a comment line, unknown names are ignored.

#include <cstddef>
#include <string>

namespace game {

struct ServiceSettings {
    static inline const std::string FILE = "config/services.ini";
    // A few lines of settings; a larger file is refused rather than read.
    static constexpr size_t MAX_FILE_BYTES = 64 << 10;

    std::string tabletAdKey;      // ads.tablet
    std::string firstPhoneAdKey;  // ads.phoneFirst
    std::string phoneAdKey;       // ads.phone
    std::string moreGamesUrl;     // moregames.url
    std::string probeUrl;         // probe.url

    // The settings in the application's file, read anew on each call (the services ask when the
    // player does); a file that cannot be read is logged and gives empty settings (the services
    // then refuse them).
    static ServiceSettings load();
    static ServiceSettings parse(const std::string& text);
};

}  // namespace game
