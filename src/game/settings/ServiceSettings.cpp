/*
 * Reads the service settings file and turns its text into a ServiceSettings. load fetches the file
 * within a size limit and hands the text to parse, which takes it line by line and uses trimmed on
 * lines, names and values alike. Nothing is kept between calls.
 */
#include "game/settings/ServiceSettings.h"

#include <sstream>
#include <string_view>

#include "platform/storage/Assets.h"
#include "platform/core/Error.h"
#include "platform/storage/Files.h"
#include "platform/core/Trace.h"

namespace game {

namespace {
std::string_view trimmed(std::string_view s) {
    // "\r" is in the set so that a file with CRLF line ends leaves no carriage return on its
    // values.
    const size_t b = s.find_first_not_of(" \t\r");
    // Without this return a blank string would pass npos to substr, which throws.
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}
}  // namespace

ServiceSettings ServiceSettings::parse(const std::string& text) {
    ServiceSettings s;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const std::string_view l = trimmed(line);
        // The first "=" splits the line, so "probe.url = a?b=c" keeps "a?b=c" as its value.
        const size_t eq = l.find('=');
        if (l.empty() || l.front() == '#' || eq == std::string_view::npos) continue;
        const std::string_view name = trimmed(l.substr(0, eq));
        const std::string value(trimmed(l.substr(eq + 1)));
        if (name == "ads.tablet") s.tabletAdKey = value;
        else if (name == "ads.phoneFirst") s.firstPhoneAdKey = value;
        else if (name == "ads.phone") s.phoneAdKey = value;
        else if (name == "moregames.url") s.moreGamesUrl = value;
        else if (name == "probe.url") s.probeUrl = value;
        else if (name.starts_with(TITLE_PREFIX) && name.size() > TITLE_PREFIX.size()) {
            // "gamecenter.title.x = A | B" stores "A" and "B" under "x"; a repeated ID replaces
            // the earlier entry.
            const size_t bar = value.find('|');
            const std::string id(name.substr(TITLE_PREFIX.size()));
            if (bar == std::string::npos) s.gameCenterTitles[id] = platform::Words(value);
            else
                s.gameCenterTitles[id] = platform::Words(std::string(trimmed(std::string_view(value).substr(0, bar))),
                                                         std::string(trimmed(std::string_view(value).substr(bar + 1))));
        }
    }
    return s;
}

ServiceSettings ServiceSettings::load() {
    try {
        return parse(
            platform::readWholeFile(platform::resolveAsset(FILE), MAX_FILE_BYTES, "the service settings"));
    } catch (const platform::Error& e) {
        platform::trace("[game] Warning: " + e.message());
        return {};
    }
}

}  // namespace game
