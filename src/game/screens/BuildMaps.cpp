// The level map and the battle map: both are drawn on the one grid of tiles of the play screen
// ("topwall" + column, "smapland" + cell), which each retextures in its own way.

#include <array>

#include "game/rules/Draws.h"
#include "game/screens/Build.h"
#include "game/view/Frames.h"
#include "game/view/effect.h"
#include "lumen/display/Button.h"
#include "lumen/display/Image.h"
#include "lumen/display/Sprite.h"
#include "platform/core/Error.h"

using platform::makeRef;
using platform::Ref;

namespace game {

namespace {

// Makes the numbered names used for frames, sprites and images alike: key("black", 12) is
// "black12". Drawing and taking down must form the same name to meet the same element.
std::string key(std::string_view kind, int32_t n) { return std::string(kind) + std::to_string(n); }

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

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
    // The odds come from two draws. This one succeeds 20 % of the time, and the second gives 0, 1
    // or 2 with 25, 50 and 25 %. Picture 2 therefore comes up in 20 % × 50 % = 10 % of cases, and
    // picture 4 in 80 % × 50 % = 40 %.
    if (drawNear(5) == 1) return drawNear(2) + 1;
    static constexpr std::array<int32_t, 3> COMMON = {0, 4, 5};
    return COMMON[static_cast<size_t>(drawNear(2))];
}

// Where a floor tile's lamp light goes (column and row offsets in cells), when the tile has one.
struct Light {
    // Matched anywhere in the tile code, not as the whole code.
    std::string_view part;
    double dx, dy;
};
constexpr std::array<Light, 4> LIGHTS = {{{"13", 0.2, 1.2}, {"14", 0.9, 1.2}, {"28a", 0.5, 1.4}, {"27a", 0.5, 1.4}}};

// The first matching entry wins. The pointer leads into the constant table, so it stays valid, and
// null means the tile has no light.
const Light* lightOf(std::string_view tile) {
    for (const Light& l : LIGHTS)
        if (contains(tile, l.part)) return &l;
    return nullptr;
}

}  // namespace

// ---- The level map ----

void Build::changeBmap(SpArr& spArr, Sysinfo& sysinfo, Img& img, const LevelMap& a, int32_t b) {
    lumen::TextureAtlas* map = sysinfo.mapAtlas;
    lumen::TextureAtlas* battle = sysinfo.battleAtlas;
    const PlayElements& e = mPlay.of(img, sysinfo);
    const PlayLayers& layers = mLayers.of(spArr);
    // The two views share this element: the level map gives it one frame and changeSmap another,
    // so each drawing must set it again.
    effect::showFrame(*e.atkInfo, frameFrom(battle, "button27"));
    lumen::Sprite& layer = *layers.levelMap;
    layer.setVisible(true);
    // removeBmap hides only the map layer, so which HUD is visible is settled here and in
    // changeSmap.
    layers.levelHud->setVisible(true);
    layers.battleHud->setVisible(false);

    const double s = sysinfo.scale, cell = sysinfo.cellSize, G = sysinfo.gridTop;
    for (int32_t c = 0; c < COLUMNS; ++c) {
        // The loop follows the rows of the screen's grid, not those of the record. A record with
        // fewer cells makes cellOf throw part way through the drawing; with 7 rows the last index
        // is 6 + 7 × 6 = 48.
        for (int32_t r = 0; r < sysinfo.rows; ++r) {
            const int32_t k = c + COLUMNS * r;
            // The wall row is set back to the plain piece, because a fight may have left lamp
            // pieces on the same tiles.
            if (r == 0) effect::showFrame(*e.topWalls[static_cast<size_t>(c)], frameFrom(map, "map10a"));
            const int32_t p = cellOf(a.rooms, k);
            const bool room = p != RoomCode::NONE;
            // A room with code 5 shows "outmap5"; a cell without a room shows one of "map00" to
            // "map05".
            effect::showFrame(*e.ground[static_cast<size_t>(k)],
                              frameFrom(map, room ? key("outmap", p) : key("map0", groundDigit())));

            // The extra row in y leaves space for the top wall. With cell size 50 and grid top
            // 100, cell (2, 3) lands at x = 101.5 and y = 300 before scaling.
            const double x = (c * cell + 1.5) * s, y = (G + (r + 1) * cell) * s;
            auto fog = makeRef<lumen::Image>(frameFrom(battle, "outmap0a"));
            fog->setScaleX(s);
            fog->setScaleY(s);
            layer.addChild(fog);
            fog->setX(x);
            fog->setY(y);
            // A walked cell gets its fog image too, merely hidden, so "black" + k exists for every
            // cell of the grid.
            fog->setVisible(!cellOf(a.walked, k));
            fog->setAlpha(room ? 0.3 : 0.5);
            img.set(key("black", k), fog);

            const std::optional<int32_t> object = cellOf(a.objects, k);
            // The start cell and empty cells get no image, so "Bthing" + k can be absent and a
            // lookup must allow for that.
            if (object && *object != ObjectCode::START) {
                auto thing = makeRef<lumen::Image>(frameFrom(battle, key("map", *object)));
                thing->setScaleX(s);
                thing->setScaleY(s);
                // Added after the cell's own fog, so a revealed object is drawn over the fog of an
                // unwalked cell.
                layer.addChild(thing);
                thing->setX(x);
                thing->setY(y);
                thing->setVisible(cellOf(a.revealed, k) != 0);
                img.set(key("Bthing", k), thing);
            }
        }
    }

    // Made after the loop so that it lies above all fog and objects. The key "Bstart" is used
    // twice: in SpArr for this sprite and in Img for the figure on it.
    auto marker = makeRef<lumen::Sprite>();
    spArr.set("Bstart", marker);
    layer.addChild(marker);
    // Hero ids 1 to 6 give "map11" to "map16", which fall between the object codes 0 to 10 and the
    // boss's 17, so the names do not collide.
    auto hero = makeRef<lumen::Image>(frameFrom(battle, key("map", b + 10)));
    hero->setScaleX(s);
    hero->setScaleY(s);
    img.set("Bstart", hero);
    marker->setX((a.party.x * cell + 1.5) * s);
    marker->setY((G + (a.party.y + 1) * cell - 10) * s);
    marker->addChild(hero);
}

void Build::removeBmap(SpArr& spArr, Sysinfo& sysinfo, Img& img, const LevelMap& /*a*/) {
    lumen::Sprite& layer = *mLayers.of(spArr).levelMap;
    layer.setVisible(false);
    // Everything on the layer is this view's: it all goes, released, so that no image outlives
    // the view (the next drawing makes every one anew).
    if (lumen::Image* hero = img.get<lumen::Image>("Bstart")) {
        // The figure is a child of the marker, not of the layer, so it is detached and disposed on
        // its own, before its key and the marker go.
        if (lumen::Sprite* marker = spArr.get("Bstart")) marker->removeChild(hero);
        hero->dispose();
    }
    img.erase("Bstart");
    // Index 0 is removed each time because the remaining children move down; the count is read
    // once, so three children take exactly three turns.
    for (int32_t n = layer.numChildren(); n > 0; --n) layer.removeChildAt(0, true);
    spArr.erase("Bstart");
    // Goes over the whole grid, whether or not a cell had an object, so no key is left pointing to
    // a released image.
    for (int32_t k = 0; k < COLUMNS * sysinfo.rows; ++k) {
        img.erase(key("Bthing", k));
        img.erase(key("black", k));
    }
}

// ---- The battle map ----

void Build::changeSmap(SpArr& spArr, Sysinfo& sysinfo, Img& img, const BattleRecord& a) {
    lumen::TextureAtlas* map = sysinfo.mapAtlas;
    effect& kit = platform::deref(sysinfo.kit, "the view kit");
    const PlayElements& e = mPlay.of(img, sysinfo);
    const PlayLayers& layers = mLayers.of(spArr);
    effect::showFrame(*e.atkInfo, frameFrom(sysinfo.battleAtlas, "battle07"));
    layers.levelMap->setVisible(false);
    layers.levelHud->setVisible(false);
    layers.battleHud->setVisible(true);

    const double s = sysinfo.scale, cell = sysinfo.cellSize, G = sysinfo.gridTop;
    for (int32_t c = 0; c < COLUMNS; ++c) {
        for (int32_t r = 0; r < sysinfo.rows; ++r) {
            const int32_t k = c + COLUMNS * r;
            if (r == 0) {
                const std::string& wall = a.topWall[static_cast<size_t>(c)];
                effect::showFrame(*e.topWalls[static_cast<size_t>(c)], frameFrom(map, "map" + wall));
                // The light is indexed by column, while floor lights below use the cell index. The
                // separate kinds keep column 3 and cell 3 apart, and removeSmap must pass the same
                // kind, index and layer.
                if (contains(wall, WALL_LAMP))
                    kit.buildRig(sysinfo, spArr, {.kind = "wallL", .layer = "mobbmStage", .index = c,
                                                  .x = (c + 0.5) * cell, .y = cell * 0.5 + G});
            }
            // tile() is bounds-checked, so a floor with fewer rows than the screen's grid throws
            // here.
            const std::string& tile = a.tile({c, r});
            effect::showFrame(*e.ground[static_cast<size_t>(k)], frameFrom(map, "map" + tile));
            // A tile "14" in cell (3, 2) puts its light 3.9 cells from the left and 3.2 cells
            // below the grid top.
            if (const Light* l = lightOf(tile))
                kit.buildRig(sysinfo, spArr, {.kind = "L", .layer = "mobbmStage", .index = k, .x = (c + l->dx) * cell,
                                              .y = (r + l->dy) * cell + G});
        }
    }

    lumen::Sprite& people = *layers.people;
    // Puts a unit's origin at the middle of its column and 1.4 cells down, that is 0.4 into its
    // own cell once the wall row is counted. The sprite is registered before its rigs are built
    // because they name it as their layer.
    auto unitSprite = [&](const std::string& name, Cell at) {
        auto unit = makeRef<lumen::Sprite>();
        spArr.set(name, unit);
        people.addChild(unit);
        unit->setX((at.x + 0.5) * cell * s);
        unit->setY(((at.y + 1.4) * cell + G) * s);
    };
    const int32_t monsters = static_cast<int32_t>(a.monsters.size());
    for (int32_t u = 0; u < monsters; ++u) {
        const MonsterRecord& M = a.monsters[static_cast<size_t>(u)];
        const std::string stage = key("MobStage", u);
        unitSprite(stage, M.cell);
        kit.buildRig(sysinfo, spArr, {.kind = "mob", .layer = stage, .index = u, .shows = M.type});
        // Here x and y are offsets inside the unit's sprite, so the bar moves along with the unit.
        kit.buildRig(sysinfo, spArr, {.kind = "mobhp", .layer = stage, .index = u, .x = 5, .y = -5, .shows = M.hp});
        kit.buildRig(sysinfo, spArr, {.kind = "mobatk", .layer = stage, .index = u, .x = 5, .y = -25,
                                      .shows = M.attack});
    }
    // The lamp takes the index after the last monster: with three monsters, numbered 0 to 2, it is
    // 3. removeSmap works this out again from the record, so the monster list must keep its length
    // while the fight is drawn.
    const Cell L = a.lamp;
    kit.buildRig(sysinfo, spArr, {.kind = "deng", .layer = "PeopleStage", .index = monsters, .x = (L.x + 0.5) * cell,
                                  .y = (L.y + 1.4) * cell + G});
    kit.buildRig(sysinfo, spArr, {.kind = "dengTX", .layer = "mobbmStage", .index = monsters, .x = (L.x + 0.5) * cell,
                                  .y = (L.y + 1.2) * cell + G});
    for (int32_t k = 0; k < PARTY_PLACES; ++k) {
        const HeroRecord& H = a.heroes[static_cast<size_t>(k)];
        // Names go by party place, not hero id, and empty places leave gaps: heroes in places 0
        // and 2 become "HeroStage0" and "HeroStage2".
        if (H.isEmpty()) continue;
        const std::string stage = key("HeroStage", k);
        unitSprite(stage, H.cell);
        kit.buildRig(sysinfo, spArr, {.kind = "hero", .layer = stage, .index = k});
        kit.buildRig(sysinfo, spArr, {.kind = "herohp", .layer = stage, .index = k, .x = 5, .y = -5, .shows = H.hp});
        // The value shown is that of the next attack: base attack 10 with 3 upgrades and a
        // multiplier of 2 gives 2 × (10 + 12) = 44.
        kit.buildRig(sysinfo, spArr, {.kind = "heroatk", .layer = stage, .index = k, .x = 5, .y = -25,
                                      .shows = H.damageMultiplier * H.attack()});
    }
    kit.buildRig(sysinfo, spArr, {.kind = "dian", .layer = "PeopleStage", .x = 200, .y = 200});
}

// Finds what to remove by repeating the tests of changeSmap on the record, so the walls, floor and
// hero places must still be as they were drawn.
void Build::removeSmap(SpArr& spArr, Sysinfo& sysinfo, Img& img, const BattleRecord& a) {
    effect& kit = platform::deref(sysinfo.kit, "the view kit");
    const PlayElements& e = mPlay.of(img, sysinfo);
    for (int32_t c = 0; c < COLUMNS; ++c) {
        for (int32_t r = 0; r < sysinfo.rows; ++r) {
            const int32_t k = c + COLUMNS * r;
            e.highlights[static_cast<size_t>(k)]->setVisible(false);
            if (r == 0 && contains(a.topWall[static_cast<size_t>(c)], WALL_LAMP))
                kit.RemoveDV(spArr, "wallL", c, "mobbmStage");
            if (lightOf(a.tile({c, r}))) kit.RemoveDV(spArr, "L", k, "mobbmStage");
        }
    }
    lumen::Sprite& people = *mLayers.of(spArr).people;
    auto removeUnit = [&](const std::string& name, std::initializer_list<const char*> kinds, int32_t n) {
        lumen::Sprite* unit = spArr.get(name);
        if (!unit) return;  // taken down already
        // A strike effect still up (a fight left during an action) goes with its unit.
        for (const char* kind : kinds) kit.RemoveDV(spArr, kind, n, name);
        // The unit goes after its rigs, since RemoveDV is given the unit's name as their layer.
        // The name is erased last, once the plain pointer is no longer needed.
        people.removeChild(unit);
        unit->dispose();
        spArr.erase(name);
    };
    const int32_t monsters = static_cast<int32_t>(a.monsters.size());
    for (int32_t u = 0; u < monsters; ++u) removeUnit(key("MobStage", u), {"mob", "mobhp", "mobatk", "mobhit"}, u);
    kit.RemoveDV(spArr, "deng", monsters, "PeopleStage");
    kit.RemoveDV(spArr, "dengTX", monsters, "mobbmStage");
    // Emptiness depends on base hit points, not current ones, so a hero who died in the fight is
    // still taken down.
    for (int32_t k = 0; k < PARTY_PLACES; ++k)
        if (!a.heroes[static_cast<size_t>(k)].isEmpty())
            removeUnit(key("HeroStage", k), {"hero", "herohp", "heroatk", "herohit"}, k);
    kit.RemoveDV(spArr, "dian", "", "PeopleStage");
}

}  // namespace game
