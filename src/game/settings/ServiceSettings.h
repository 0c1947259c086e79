#pragma once
// The settings supplied with the application for its services: the three advertising application
// keys, the two web addresses and the names Game Center shows for the leaderboard and the
// achievements. They live in the application file "config/services.ini" (beside
// "res/"), never in the code: the keys are issued for one application.
//
// File: one "name = value" per line, "#" starts a comment line, unknown names are ignored. A name
// is "gamecenter.title.ID = English | Chinese" (no "|": the same in both).

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "platform/native/PlayerText.h"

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
    static constexpr std::string_view TITLE_PREFIX = "gamecenter.title.";
    std::map<std::string, platform::Words> gameCenterTitles = {};  // by leaderboard or achievement ID

    // The settings in the application's file, read anew on each call (the services ask when the
    // player does); a file that cannot be read is logged and gives empty settings (the services
    // then refuse them).
    static ServiceSettings load();
    static ServiceSettings parse(const std::string& text);
};

}  // namespace game
