/*
 * Checks how a fight is generated and how monsters get their type and strength. One test feeds
 * hand-picked draws to the generator and compares the whole record, so it also pins the order in
 * which draws are used. A second runs thousands of seeded rooms and checks only the rules that
 * hold whatever was drawn. The remaining tests cover a party with nobody alive, the monster
 * statistics, and the pool of types for a level. The random source is installed by a scope object,
 * which must exist before the generator is called.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

#include "game/rules/BattleGeneration.h"
#include "platform/runtime/Random.h"

using namespace game;
using platform::RandomScope;
using platform::ScriptedRandom;
using platform::SeededRandom;

namespace {

// Sets only the level and the party and leaves the rest of the run at its defaults. The party's
// order matters: place i fills heroes[i] of the fight, and an empty optional keeps that place
// empty.
RunRecord runOn(int32_t level, std::vector<std::optional<int32_t>> party) {
    RunRecord run;
    run.level = level;
    run.party = std::move(party);
    return run;
}

}  // namespace

// Every draw of one fight worked out by hand: seven rows, entry from the left, level 4.
TEST(GetSmapData, ScriptedDrawsGiveTheRoomWorkedOutByHand) {
    std::vector<double> d = {0.0, 0.5};  // top wall: lamps at 0 and 3
    // Inner floor cells, column by column: (1,1) becomes "05" then "02", (1,2) "04", the rest stay
    // "00" (near(r × 2) = 2, then near(r × 5) = 0).
    for (int column = 1; column <= 5; ++column) {
        // The number of draws differs by cell: 4 for (1,1), 3 for (1,2) and 2 for each of the
        // other 23, 53 in all. One draw too many or too few here shifts the meaning of everything
        // after it.
        for (int row = 1; row <= 5; ++row) {
            if (column == 1 && row == 1) d.insert(d.end(), {0.0, 0.6, 0.2, 0.3});
            else if (column == 1 && row == 2) d.insert(d.end(), {0.0, 0.0, 0.0});
            else d.insert(d.end(), {0.9, 0.0});
        }
    }
    // A taken place costs further draws. The second "13" first gets 0.5, which is row 3 again, and
    // only then 0.99 for row 5.
    d.insert(d.end(), {0.5, 0.0,               // lights "13" row 3, "14" row 1
                       0.7, 0.5, 0.99,         // a second "13": row 3 again, then row 5
                       0.1,                    // no second "14"
                       0.0, 0.5, 0.0,          // block at column 0, row 2, "27a"
                       0.6,                    // three monsters
                       0.0, 0.0, 0.0, 0.0, 0.5, 0.9, 0.5, 0.0, 0.0, 0.0,  // heroes
                       0.5, 0.0, 0.5, 0.0, 0.99, 0.9,                      // monsters
                       0.0, 0.0, 0.0, 0.25, 0.5, 0.5, 0.5, 0.0,            // lamp, fourth try
                       0.0, 0.5, 0.99});                                   // monster types
    auto script = std::make_unique<ScriptedRandom>(d);
    // The scope takes ownership of the script, so a plain pointer is kept to ask it later how many
    // draws are left.
    ScriptedRandom* draws = script.get();
    RandomScope scope(std::move(script));

    SaveRecord save;
    save.hero(1).hp = 0;  // a dead hero keeps place and cell
    const BattleRecord b = GetSmapData(runOn(4, {3, std::nullopt, 1}), save, false, Step::Right, false);
    // Exactly every scripted draw must be used; a leftover means that the generator took another
    // path than the one worked out.
    EXPECT_EQ(draws->remaining(), 0u);

    EXPECT_EQ(b.topWall, (TopWall{"12a", "10a", "10a", "12a", "10a", "10a", "10a"}));
    // Each inner list is a column read from top to bottom, not a row. The block covers columns 0
    // and 1 in rows 2 and 3, so it has replaced the first "13" at (0,3) and the "04" at (1,2).
    const Floor floor = {{
        {"22", "07", "16a", "18a", "22", "13", "19"},
        {"06", "02", "15a", "27a", "06", "00", "09"},
        {"06", "00", "23", "07", "25", "00", "09"},
        {"06", "00", "00", "00", "00", "00", "09"},
        {"06", "00", "00", "00", "00", "00", "09"},
        {"06", "00", "00", "00", "00", "00", "09"},
        {"21", "14", "08", "08", "08", "08", "20"},
    }};
    EXPECT_EQ(b.floor, floor);

    auto monster = [](Cell c, int32_t type, int32_t hp, int32_t range, int32_t ap, int32_t move, int32_t attack) {
        return MonsterRecord{c, hp, hp, range, ap, ap, move, attack, type, false};
    };
    // Type 1 on level 4 has 4 + (29 × 3 + 50) / 5 = 31 hit points and attack 4 + 4 × 3 / 5 = 6,
    // divisions rounded down. The type draws 0.0, 0.5 and 0.99 pick the three entries of the pool
    // {1, 6, 2} in turn.
    EXPECT_EQ(b.monsters, (std::vector<MonsterRecord>{monster({5, 3}, 1, 31, 2, 2, 2, 6),
                                                      monster({6, 3}, 6, 37, 1, 2, 3, 3),
                                                      monster({6, 6}, 2, 34, 3, 2, 2, 4)}));
    HeroRecord h3 = save.hero(3), h1 = save.hero(1);
    h3.cell = {1, 0};
    h1.cell = {0, 5};
    EXPECT_EQ(b.heroes, (std::array<HeroRecord, 5>{h3, HeroRecord{}, h1, HeroRecord{}, HeroRecord{}}));
    EXPECT_EQ(b.entry, Step::Right);
    EXPECT_EQ(b.lamp, (Cell{3, 1}));
    EXPECT_EQ(b.acting, 0);
    EXPECT_EQ(b.slot7, 0);
}

TEST(GetSmapData, SeededRoomsKeepTheirPromises) {
    for (int seed = 0; seed < 4000; ++seed) {
        RandomScope scope(std::make_unique<SeededRandom>(static_cast<uint64_t>(seed)));
        // The divisors are chosen so that the settings vary independently: 24 seeds in a row cover
        // each mix of room height, boss and entry. As 7 and 90 share no factor, the levels run
        // through all of 1 to 90.
        const bool nineRows = seed % 2 == 1, boss = seed % 3 == 0;
        const Step entry = std::array{Step::Up, Step::Down, Step::Right, Step::Left}[(seed / 2) % 4];
        const int32_t level = 1 + (seed * 7) % 90;
        SaveRecord save;
        save.hero(2).hp = 0;
        const BattleRecord b = GetSmapData(runOn(level, {2, 1, std::nullopt, 4}), save, boss, entry, nineRows);
        SCOPED_TRACE("seed " + std::to_string(seed));

        const int32_t rows = nineRows ? 9 : 7;
        ASSERT_EQ(b.rows(), rows);
        // These are assertions, not expectations, because the tile lookups below rely on full
        // columns.
        for (const auto& column : b.floor) ASSERT_EQ(static_cast<int32_t>(column.size()), rows);
        EXPECT_EQ(std::count(b.topWall.begin(), b.topWall.end(), "12a"), 2);
        // The block lies in rows 1 to rows − 3; lights are in rows 1 to rows − 2.
        for (int32_t x = 0; x < COLUMNS; ++x) {
            for (int32_t y = 0; y < rows; ++y) {
                const std::string& t = b.tile({x, y});
                // "16a" is the block's upper left tile and the block is two rows high, hence y +
                // 1. With seven rows it may start in rows 1 to 3.
                if (t == "16a") {
                    EXPECT_GE(y, 1);
                    EXPECT_LE(y + 1, rows - 3);
                }
                if (t == "13" || t == "14") {
                    EXPECT_EQ(x, t == "13" ? 0 : COLUMNS - 1);
                    EXPECT_GE(y, 1);
                    EXPECT_LE(y, rows - 2);
                }
                if (y == 0 || y == rows - 1) {
                    EXPECT_FALSE(isWall(t));
                }
            }
        }

        std::vector<Cell> units;
        // The entry is the direction of the party's step, so the heroes stand on the opposite
        // side: a step up brings them in on the bottom two rows.
        auto onHeroSide = [&](Cell c) {
            switch (entry) {
                case Step::Up: return c.y >= rows - 2;
                case Step::Down: return c.y <= 1;
                case Step::Right: return c.x <= 1;
                default: return c.x >= 5;
            }
        };
        for (size_t i = 0; i < 5; ++i) {
            const HeroRecord& h = b.heroes[i];
            // Place 2 is empty in the party and place 4 lies past its end; both must give an empty
            // record with the default cell.
            if (i == 2 || i == 4) {
                EXPECT_TRUE(h.isEmpty());
                EXPECT_EQ(h.cell, Cell{});
                continue;
            }
            EXPECT_FALSE(h.isEmpty());
            EXPECT_TRUE(onHeroSide(h.cell));
            units.push_back(h.cell);
        }
        const int32_t minMonsters = level <= 5 ? 2 : level <= 10 ? 3 : 4;
        EXPECT_GE(static_cast<int32_t>(b.monsters.size()), minMonsters);
        EXPECT_LE(static_cast<int32_t>(b.monsters.size()), minMonsters + 1);
        const std::vector<int32_t> pool = monsterPool(level);
        for (size_t i = 0; i < b.monsters.size(); ++i) {
            const MonsterRecord& m = b.monsters[i];
            // A boss takes the first monster's place and is not an extra one, so the limits on the
            // count above still hold.
            if (i == 0 && boss) {
                EXPECT_EQ(m.type, BOSS_TYPE);
            } else {
                EXPECT_NE(std::find(pool.begin(), pool.end(), m.type), pool.end());
            }
            EXPECT_FALSE(onHeroSide(m.cell));
            units.push_back(m.cell);
        }
        for (size_t i = 0; i < units.size(); ++i) {
            EXPECT_FALSE(isWall(b.tile(units[i])));
            // A count of exactly 1 means that no two units share a cell, dead heroes included.
            EXPECT_EQ(std::count(units.begin(), units.end(), units[i]), 1);
        }
        EXPECT_EQ(std::count(units.begin(), units.end(), b.lamp), 0);
        EXPECT_FALSE(isWall(b.tile(b.lamp)));
        EXPECT_TRUE(b.lamp.x >= 1 && b.lamp.x <= 5 && b.lamp.y >= 1 && b.lamp.y <= 5);
        // Place 0 holds the dead hero 2: hero 1 in place 1 acts first.
        EXPECT_EQ(b.acting, 1);
        EXPECT_EQ(b.entry, entry);
    }
}

// The room and its monsters are still made when nobody can act; only the acting place tells that
// the fight is over.
TEST(GetSmapData, APartyWithNoLivingHeroGivesAFightThatIsOver) {
    RandomScope scope(std::make_unique<SeededRandom>(7));
    SaveRecord save;
    save.hero(1).hp = 0;
    const BattleRecord b = GetSmapData(runOn(3, {1}), save, true, Step::Up, false);
    EXPECT_EQ(b.acting, FIGHT_OVER);
    EXPECT_EQ(b.monsters.at(0).type, BOSS_TYPE);
}

TEST(LevelledMonster, StatisticsOfAllTypesAndLevels) {
    // The examples the rules give.
    struct Example {
        int32_t type, level, hp, attack;
    };
    for (const Example& e : {Example{1, 1, 7, 2}, Example{1, 2, 13, 2}, Example{1, 3, 25, 5}, Example{1, 10, 66, 11},
                             Example{9, 10, 111, 14}, Example{9, 90, 831, 94}}) {
        const MonsterRecord m = levelledMonster(e.type, e.level);
        EXPECT_EQ(m.hp, e.hp) << e.type << " on " << e.level;
        EXPECT_EQ(m.attack, e.attack) << e.type << " on " << e.level;
    }
    // Every type on every level against the same rules in exact integer arithmetic:
    // (hp × 0.2 + 5) × (lv − 1) + 10 = ((hp + 25) × (lv − 1) + 50) / 5.
    struct Base {
        int32_t type, hp, range, ap, move, attack;
    };
    const Base bases[] = {{1, 4, 2, 2, 2, 4}, {6, 8, 1, 2, 3, 2}, {2, 6, 3, 2, 2, 3}, {3, 8, 1, 3, 4, 3}, {4, 4, 2, 3, 2, 5},
                          {8, 6, 3, 3, 2, 4}, {5, 6, 2, 4, 2, 5}, {7, 10, 1, 4, 3, 4}, {9, 20, 2, 4, 2, 5}};
    for (const Base& t : bases) {
        for (int32_t lv = 1; lv <= 90; ++lv) {
            // The sum is divided once, at the end, so rounding down happens in a single step. Type
            // 1 on level 2 gives 4 + (29 + 50) / 5 = 19.
            int64_t hp = t.hp + ((t.hp + 25) * (lv - 1) + 50) / 5;
            int64_t attack = t.attack + t.attack * (lv - 1) / 5;
            // The cuts for the first two levels apply to the finished values and round down again:
            // 19 becomes 19 × 7 / 10 = 13, and on level 1 type 1 goes from 14 to 7.
            if (lv == 1) hp /= 2, attack /= 2;
            if (lv == 2) hp = hp * 7 / 10, attack = attack * 7 / 10;
            const MonsterRecord m = levelledMonster(t.type, lv);
            ASSERT_EQ(m, (MonsterRecord{Cell{}, int32_t(hp), int32_t(hp), t.range, t.ap, t.ap, t.move, int32_t(attack), t.type,
                                        false}))
                << "type " << t.type << " level " << lv;
        }
    }
}

// The order of a pool is compared too, since a type draw picks by position. Levels 13 and 90 share
// a pool: it no longer grows between them.
TEST(MonsterPool, GrowsWithTheLevel) {
    const std::pair<int32_t, std::vector<int32_t>> cases[] = {
        {1, {1, 6}}, {2, {1, 6}}, {3, {1, 6, 2}}, {4, {1, 6, 2}}, {5, {1, 6, 2, 3}}, {7, {1, 6, 2, 3, 4}},
        {10, {1, 6, 2, 3, 4, 8}}, {11, {1, 6, 2, 3, 4, 8, 5}}, {13, {1, 6, 2, 3, 4, 8, 5, 7}}, {90, {1, 6, 2, 3, 4, 8, 5, 7}},
    };
    for (const auto& [level, pool] : cases) EXPECT_EQ(monsterPool(level), pool) << "level " << level;
}
