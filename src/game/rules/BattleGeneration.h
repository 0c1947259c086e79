#pragma once
// Battle-room generation: the record of one room fight, with a fresh floor, the level's monsters,
// copies of the party's heroes, every unit's starting cell and the lamp cell.

#include <array>
#include <cstdint>
#include <vector>

#include "game/rules/Records.h"

namespace game {

// Base values of a monster type before level scaling, and the level from which it is drawn.
struct MonsterType {
    int32_t type;
    int32_t hp;
    int32_t range;
    int32_t ap;
    int32_t move;
    int32_t attack;
    int32_t fromLevel;  // 0: never drawn (the boss)
};

// The nine types in pool order, the boss last.
const std::array<MonsterType, 9>& monsterTypes();
// The types drawn on a level, in pool order.
std::vector<int32_t> monsterPool(int32_t lv);
// A monster of the type with the level's statistics, at no cell.
MonsterRecord levelledMonster(int32_t type, int32_t lv);

// Floor tiles that can hold a unit entering from the left or the right.
bool isEdgeLine(std::string_view tile) noexcept;

// The wall above the room (the level map's algorithm).
TopWall BuildSmaptopwall();
// A new floor of 7 or 9 rows.
Floor BuildSmapData(bool nineRows = false);

// Starting cells: the five hero cells, and a cell per monster followed by the lamp cell.
struct Sites {
    std::vector<Cell> heroes;
    std::vector<Cell> monsters;
};
// The heroes start on the side the party came in by entry, the monsters across the room; the room's
// row count comes from the floor. RangeError for Step::None.
Sites rndsite(const Floor& land, int32_t mobmob, Step entry);
// One monster for every cell of site but the last (the lamp); with Boss the first is the boss.
std::vector<MonsterRecord> rndmob(bool Boss, const std::vector<Cell>& site, int32_t lv);

// The record of a room fight of the run, entered by the step entry (not Step::None). A party with no
// living hero gives a fight that is over at once (acting unit FIGHT_OVER).
BattleRecord GetSmapData(const RunRecord& run, const SaveRecord& save, bool Boss, Step entry, bool nineRows = false);

}  // namespace game
