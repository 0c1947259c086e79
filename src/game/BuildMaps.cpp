// The level map and the battle map: both are drawn on the one grid of tiles of the play screen
// ("topwall" + column, "smapland" + cell), which each retextures in its own way.

#include <array>

#include "game/Build.h"
#include "game/Draws.h"
#include "game/Frames.h"
#include "game/effect.h"
#include "lumen/display/Button.h"
#include "lumen/display/Image.h"
#include "lumen/display/Sprite.h"
#include "platform/Error.h"

using platform::makeRef;
using platform::Ref;

namespace game {

namespace {

std::string key(std::string_view kind, int32_t n) { return std::string(kind) + std::to_string(n); }

// Checked cell access: a map with fewer cells than the grid is refused, not read past its end.
template <class T>
const T& cellOf(const std::vector<T>& cells, int32_t k) {
    if (k < 0 || k >= static_cast<int32_t>(cells.size()))
        throw platform::RangeError("the level map has no cell " + std::to_string(k));
    return cells[static_cast<size_t>(k)];
}

// The bare-ground picture of a cell without a room, drawn afresh at every drawing: 0 (20 %), 1 (5 %),
// 2 (10 %), 3 (5 %), 4 (40 %) or 5 (20 %).
int32_t groundDigit() {
    if (drawNear(5) == 1) return drawNear(2) + 1;
    static constexpr std::array<int32_t, 3> COMMON = {0, 4, 5};
    return COMMON[static_cast<size_t>(drawNear(2))];
}

}  // namespace

// ---- The level map ----

void Build::changeBmap(SpArr& spArr, Sysinfo& sysinfo, Img& img, const LevelMap& a, int32_t b) {
    lumen::TextureAtlas* map = sysinfo.mapAtlas;
    lumen::TextureAtlas* battle = sysinfo.battleAtlas;
    effect::showFrame(img.at("atkinfo"), frameFrom(battle, "button27"));
    lumen::Sprite& layer = spArr.at("Bmapstage");
    layer.setVisible(true);
    spArr.at("Bmaplanduistage").setVisible(true);
    spArr.at("Smaplanduistage").setVisible(false);

    const double s = sysinfo.scale, cell = sysinfo.cellSize, G = sysinfo.gridTop;
    for (int32_t c = 0; c < COLUMNS; ++c) {
        for (int32_t r = 0; r < sysinfo.rows; ++r) {
            const int32_t k = c + COLUMNS * r;
            if (r == 0) effect::showFrame(img.at(key("topwall", c)), frameFrom(map, "map10a"));
            const int32_t p = cellOf(a.rooms, k);
            const bool room = p != RoomCode::NONE;
            effect::showFrame(img.at(key("smapland", k)),
                              frameFrom(map, room ? key("outmap", p) : key("map0", groundDigit())));

            const double x = (c * cell + 1.5) * s, y = (G + (r + 1) * cell) * s;
            auto fog = makeRef<lumen::Image>(frameFrom(battle, "outmap0a"));
            fog->setScaleX(s);
            fog->setScaleY(s);
            layer.addChild(fog);
            fog->setX(x);
            fog->setY(y);
            fog->setVisible(!cellOf(a.walked, k));
            fog->setAlpha(room ? 0.3 : 0.5);
            img.set(key("black", k), fog);

            const std::optional<int32_t> object = cellOf(a.objects, k);
            if (object && *object != ObjectCode::START) {
                auto thing = makeRef<lumen::Image>(frameFrom(battle, key("map", *object)));
                thing->setScaleX(s);
                thing->setScaleY(s);
                layer.addChild(thing);
                thing->setX(x);
                thing->setY(y);
                thing->setVisible(cellOf(a.revealed, k) != 0);
                img.set(key("Bthing", k), thing);
            }
        }
    }

    auto marker = makeRef<lumen::Sprite>();
    spArr.set("Bstart", marker);
    layer.addChild(marker);
    auto hero = makeRef<lumen::Image>(frameFrom(battle, key("map", b + 10)));
    hero->setScaleX(s);
    hero->setScaleY(s);
    img.set("Bstart", hero);
    marker->setX((a.party.x * cell + 1.5) * s);
    marker->setY((G + (a.party.y + 1) * cell - 10) * s);
    marker->addChild(hero);
}

void Build::removeBmap(SpArr& spArr, Sysinfo& sysinfo, Img& img, const LevelMap& /*a*/) {
    lumen::Sprite& layer = spArr.at("Bmapstage");
    layer.setVisible(false);
    // Everything on the layer is this view's: it all goes, released, so that no image outlives
    // the view (the next drawing makes every one anew).
    if (lumen::Image* hero = img.get<lumen::Image>("Bstart")) {
        if (lumen::Sprite* marker = spArr.get("Bstart")) marker->removeChild(hero);
        hero->dispose();
    }
    img.erase("Bstart");
    for (int32_t n = layer.numChildren(); n > 0; --n) layer.removeChildAt(0, true);
    spArr.erase("Bstart");
    for (int32_t k = 0; k < COLUMNS * sysinfo.rows; ++k) {
        img.erase(key("Bthing", k));
        img.erase(key("black", k));
    }
}

// ---- The battle map ----

void Build::changeSmap(SpArr&, Sysinfo&, Img&, const BattleRecord&) {}

void Build::removeSmap(SpArr&, Sysinfo&, Img&, const BattleRecord&) {}

}  // namespace game
