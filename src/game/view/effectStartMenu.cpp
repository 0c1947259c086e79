// The view kit's part of the start menu: the level-choice and hero-choice panels drawn from the
// save, and the daily award's date test.

#include <algorithm>
#include <cmath>

#include "game/settings/Settings.h"
#include "game/view/Frames.h"
#include "game/view/effect.h"
#include "lumen/display/Button.h"
#include "lumen/textures/TextureAtlas.h"
#include "platform/runtime/Calendar.h"

using platform::Ref;

namespace game {

void effect::renewlevelstage(SpArr& /*spArr*/, Sysinfo& sysinfo, Img& img) {
    // A page outside the six (an old or edited save) would number levels that do not exist.
    const int32_t p = std::clamp(sysinfo.save.levelPage, 0, LEVEL_PAGES - 1);
    lumen::TextureAtlas& atlas = titleAtlasOf(sysinfo);
    const Ref<lumen::Texture> open = atlas.getTexture("level");
    const Ref<lumen::Texture> closed = atlas.getTexture("closed");
    MenuElements& e = menu(img);
    for (int32_t column = 0; column < LEVEL_COLUMNS; ++column) {
        for (int32_t row = 0; row < LEVEL_ROWS; ++row) {
            const int32_t k = column + LEVEL_COLUMNS * row;
            point(*e.levelNumbers[static_cast<size_t>(k)], k + 1 + LEVELS_PER_PAGE * p);
            const bool reached = k + LEVELS_PER_PAGE * p < sysinfo.save.highestLevel;
            showFrame(*e.levels[static_cast<size_t>(k)], reached ? open : closed);
        }
    }
    lumen::Button& left = *e.levelLeft;
    lumen::Button& right = *e.levelRight;
    left.setEnabled(true);
    right.setEnabled(true);
    if (p == 0)
        left.setEnabled(false);
    else if (p == LEVEL_PAGES - 1)
        right.setEnabled(false);
}

void effect::renewchooseherostage(SpArr& /*spArr*/, Sysinfo& sysinfo, Img& img,
                                  const std::vector<std::optional<int32_t>>& arr) {
    const SaveRecord& save = sysinfo.save;
    MenuElements& e = menu(img);
    // Made of the title atlas's digits, written with the battle atlas's.
    point(*e.gold, save.gold, {.atlas = sysinfo.atlas(Sysinfo::BATTLE_ATLAS), .set = "s"});
    lumen::TextureAtlas& atlas = titleAtlasOf(sysinfo);
    auto entry = [&arr](size_t i) { return i < arr.size() ? arr[i] : std::nullopt; };
    bool anyHero = false;
    for (int32_t i = 0; i < PARTY_PLACES; ++i) {
        const auto place = static_cast<size_t>(i);
        lumen::DisplayObject& portrait = *e.placePortraits[place];
        portrait.setVisible(false);
        if (i < save.partyPlaces) {
            showFrame(*e.places[place], atlas.getTexture("image14"));
            if (std::optional<int32_t> id = entry(static_cast<size_t>(i))) {
                portrait.setVisible(true);
                showFrame(portrait, atlas.getTexture("map" + std::to_string(10 + *id)));
            }
        } else {
            showFrame(*e.places[place], atlas.getTexture("image15"));
        }
        anyHero = anyHero || entry(static_cast<size_t>(i)).has_value();
    }
    for (int32_t j = 0; j < HERO_TYPES; ++j) {
        const bool taken = std::find(arr.begin(), arr.end(), std::optional<int32_t>(j + 1)) != arr.end();
        showFrame(*e.heroCards[static_cast<size_t>(j)],
                  atlas.getTexture(taken ? std::string("image13") : "map" + std::to_string(11 + j)));
    }
    lumen::Button& start = *e.start;
    start.setEnabled(false);
    if (anyHero) start.setEnabled(true);
    e.heroInfo->setVisible(false);
}

bool effect::GetTimeAward() {
    const platform::Value& stored = so->data().get(settings::OLDDATA);
    if (isAbsent(stored)) return true;
    // Anything but three numbers cannot be compared with a date: the award is due, as it is
    // when no date has been stored.
    if (!stored.isArray() || stored.array().length() < 3) return true;
    std::array<double, 3> old{};
    for (size_t i = 0; i < 3; ++i) {
        const platform::Value& v = stored.array().at(i);
        if (!v.isNumeric() || !std::isfinite(v.toNumber())) return true;
        old[i] = v.toNumber();
    }
    const std::array<int32_t, 3> now = gettime();
    if (old[0] < now[0]) return true;
    if (now[0] != old[0]) return false;
    if (old[1] < now[1]) return true;
    if (now[1] != old[1]) return false;
    return old[2] < now[2];
}

std::array<int32_t, 3> effect::gettime() {
    const platform::CalendarDate today = platform::localDate();
    return {today.year, today.month, today.day};
}

}  // namespace game
