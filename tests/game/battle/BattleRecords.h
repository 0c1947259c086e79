#pragma once
// Hand-made room fights for the battle's tests: an open 7 × 7 (or 9) room and units placed on it.
//
//   BattleRecord b = room();
//   b.heroes[0] = hero(1, {1, 3});
//   b.monsters = {monster(6, {4, 3})};

#include <string>

#include "game/rules/BattleGeneration.h"
#include "game/rules/Records.h"

namespace testsupport {

// Open floor everywhere, the plain wall above, the lamp in the lower right corner, hero place 0
// acting; no units.
inline game::BattleRecord room(int32_t rows = game::ROWS) {
    game::BattleRecord b;
    b.topWall.fill("10a");
    for (auto& column : b.floor) column.assign(static_cast<size_t>(rows), "00");
    b.lamp = {6, rows - 1};
    b.entry = game::Step::Right;
    b.acting = 0;
    return b;
}

// A fresh hero of the type (1 to 6) on the cell.
inline game::HeroRecord hero(int32_t type, game::Cell cell) {
    game::HeroRecord h = game::heroinfo(type);
    h.cell = cell;
    return h;
}

// A monster of the type with the first level's statistics, on the cell; hit points and attack as
// given when not negative.
inline game::MonsterRecord monster(int32_t type, game::Cell cell, int32_t hp = -1, int32_t attack = -1) {
    game::MonsterRecord m = game::levelledMonster(type, 1);
    m.cell = cell;
    if (hp >= 0) m.hp = m.maxHp = hp;
    if (attack >= 0) m.attack = attack;
    return m;
}

}  // namespace testsupport
