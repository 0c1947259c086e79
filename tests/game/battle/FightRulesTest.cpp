// The battle's rules on hand-made fights: reach, turn order and action points, damage, kills,
// skills and the monsters' choices.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "game/battle/BattleRecords.h"
#include "game/battle/fight.h"
#include "game/rules/Data.h"
#include "game/settings/Settings.h"
#include "game/view/Sysinfo.h"
#include "support/TempDataDir.h"

using game::ActionResult;
using game::BattleRecord;
using game::Cell;
using game::fight;
using game::FIGHT_OVER;
using testsupport::hero;
using testsupport::monster;
using testsupport::room;

namespace {

using Cells = std::vector<Cell>;
using Arrange = std::function<void(BattleRecord&)>;

// Runs the rules without a display: Data works on a temporary directory, and sys holds the one
// battle record that the fight's methods change. A test fills b(), makes a call and reads b()
// again.
class FightRulesTest : public ::testing::Test {
protected:
    FightRulesTest() {
        sys->rules = data.get();
        sys->battleRecord = room();
    }
    BattleRecord& b() { return *sys->battleRecord; }

    // Members are built from the top down and destroyed from the bottom up, so the directory is
    // there before Data is made and goes after it. It has to stay above data.
    testsupport::TempDataDir dir;
    platform::Ref<game::Data> data = platform::makeRef<game::Data>();
    platform::Ref<game::Sysinfo> sys = platform::makeRef<game::Sysinfo>();
    platform::Ref<fight> battle = platform::makeRef<fight>();
};

// Cells become one string such as (1,0)(0,1), so a comparison covers their order as well as their
// content, and a failure prints readable lists.
std::string text(const Cells& cells) {
    std::string s;
    for (Cell c : cells) s += "(" + std::to_string(c.x) + "," + std::to_string(c.y) + ")";
    return s;
}

}  // namespace

TEST(BattleReach, MoveCellsInRingOrderWithoutBlockedCells) {
    struct Case {
        const char* what;
        int32_t move;
        Cell at;
        Arrange setup;
        Cells moves;
    };
    // In the corner 4 of the 9 cells of range 2 are on the grid. In the last case range 3 has 13
    // cells: (3, 4) is the wall itself, (3, 7) lies below the seven rows, and 11 stay. (3, 3) is
    // among them, so reach goes by offsets and asks for no open path.
    const Case cases[] = {
        {"range 2 in the top-left corner", 2, {0, 0}, [](BattleRecord&) {}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {"a wall and the lamp",
         1,
         {3, 3},
         [](BattleRecord& b) {
             // The floor is indexed by column, then row, so this is cell (2, 3). With the lamp on
             // (4, 3) both sides are closed, and up and down remain.
             b.floor[2][3] = "16a";
             b.lamp = {4, 3};
         },
         {{3, 3}, {3, 2}, {3, 4}}},
        {"a living monster and a fallen hero block, a dead monster does not",
         1,
         {3, 3},
         [](BattleRecord& b) {
             b.monsters = {monster(1, {2, 3}), monster(1, {3, 2}, 0)};
             b.heroes[1] = hero(2, {3, 4});
             b.heroes[1].hp = 0;
         },
         {{3, 3}, {4, 3}, {3, 2}}},
        {"behind a wall the cell two steps away is reachable",
         3,
         {3, 5},
         [](BattleRecord& b) { b.floor[3][4] = "15a"; },
         {{3, 5}, {2, 5}, {4, 5}, {3, 6}, {2, 4}, {4, 4}, {2, 6}, {4, 6}, {1, 5}, {5, 5}, {3, 3}}},
    };
    for (const Case& c : cases) {
        BattleRecord b = room();
        b.heroes[0] = hero(1, c.at);
        b.heroes[0].move = c.move;
        c.setup(b);
        EXPECT_EQ(text(game::reachOf(b, 0, game::ROWS).moves), text(c.moves)) << c.what;
    }
}

TEST(BattleReach, MoveRangesGrowByRingsUpToFive) {
    // From one range to the next 4, 4, 4, 8 and 8 cells are added. Above 5 nothing more comes, so
    // range 8 gives the same 29 cells as range 5.
    const std::pair<int32_t, size_t> cases[] = {{0, 1}, {1, 5}, {2, 9}, {3, 13}, {4, 21}, {5, 29}, {8, 29}};
    for (auto [move, count] : cases) {
        BattleRecord b = room();
        b.monsters = {monster(1, {3, 3})};
        b.monsters[0].move = move;
        EXPECT_EQ(game::reachOf(b, 5, game::ROWS).moves.size(), count) << "move range " << move;
    }
    // On nine rows the lower rows are on the grid.
    BattleRecord tall = room(game::NINE_ROWS);
    // The lamp moves from (6, 8) to the far corner. The hero stands in the lower left one, where
    // the cells to the left and below fall off the grid and (1, 8) and (0, 7) remain.
    tall.lamp = {0, 0};
    tall.heroes[0] = hero(1, {0, 8});
    tall.heroes[0].move = 1;
    EXPECT_EQ(text(game::reachOf(tall, 0, game::NINE_ROWS).moves), text({{0, 8}, {1, 8}, {0, 7}}));
}

TEST(BattleReach, TargetsAreLivingEnemiesWithinGridDistanceInEnemyOrder) {
    struct Case {
        const char* what;
        bool monsterActs;
        int32_t range;
        Arrange setup;
        Cells targets;
    };
    const Case cases[] = {
        {"range 1: side neighbours only",
         false,
         1,
         [](BattleRecord& b) {
             // Distance is columns plus rows: from (3, 3) the cell (4, 4) is 1 + 1 = 2 away and
             // (4, 3) is 1, so range 1 takes just the second.
             b.monsters = {monster(1, {4, 4}), monster(1, {4, 3})};
         },
         {{4, 3}}},
        {"range 2: diagonals too, listed by monster index",
         false,
         2,
         [](BattleRecord& b) {
             // The farther monster comes first because the list follows the monster index, not the
             // distance. The order matters to callers that pick a target by its index in the list.
             b.monsters = {monster(1, {4, 4}), monster(1, {4, 3})};
         },
         {{4, 4}, {4, 3}}},
        {"walls and units do not shield",
         false,
         2,
         [](BattleRecord& b) {
             b.floor[4][3] = "16a";
             b.monsters = {monster(1, {5, 3}), monster(1, {3, 4})};
             b.heroes[1] = hero(2, {3, 5});
         },
         {{5, 3}, {3, 4}}},
        {"a dead monster is no target",
         false,
         3,
         [](BattleRecord& b) {
             b.monsters = {monster(1, {3, 2}, 0)};
         },
         {}},
        {"a monster's range above 3 counts as 3",
         true,
         4,
         [](BattleRecord& b) {
             b.heroes[1] = hero(2, {0, 3});  // distance 3
             b.heroes[2] = hero(3, {0, 2});  // distance 4
         },
         {{0, 3}}},
        {"fallen heroes and empty places are no targets",
         true,
         3,
         [](BattleRecord& b) {
             b.heroes[1] = hero(2, {3, 2});
             b.heroes[1].hp = 0;
         },
         {}},
    };
    for (const Case& c : cases) {
        BattleRecord b = room();
        b.heroes[0] = hero(1, {3, 3});
        b.heroes[0].range = c.range;
        c.setup(b);
        int32_t unit = 0;
        // The acting monster goes in front of those the case added and so becomes monsters[0],
        // unit 5. Hero 0 has to leave, since it would share the cell (3, 3) with it and count as a
        // living enemy.
        if (c.monsterActs) {
            b.heroes[0] = {};
            b.monsters.insert(b.monsters.begin(), monster(1, {3, 3}));
            b.monsters[0].range = c.range;
            unit = 5;
        }
        EXPECT_EQ(text(game::reachOf(b, unit, game::ROWS).targets), text(c.targets)) << c.what;
    }
}

TEST_F(FightRulesTest, HeroActionsPassTheTurnWhenTheirActionPointsAreSpent) {
    struct Case {
        const char* what;
        Arrange setup;
        Cell tap;
        bool attack;
        int32_t acting;
        Arrange check;
    };
    auto none = [](BattleRecord&) {};
    const Case cases[] = {
        {"a hero with points left keeps the turn",
         none,
         {1, 0},
         false,
         0,
         [](BattleRecord& b) {
             // A living monster stands on (1, 0) and the hero still goes there: changeherosite
             // takes the cell as given, and the attack flag alone decides between a walk and a
             // blow. Which cells may be chosen is settled before the call, by the reach.
             EXPECT_EQ(b.heroes[0].cell, (Cell{1, 0}));
             EXPECT_EQ(b.heroes[0].ap, 1);
         }},
        {"staying put ends the turn; fallen heroes and empty places are passed over",
         [](BattleRecord& b) {
             // The search goes up from place 0: place 1 has fallen, place 2 is empty, place 3
             // acts. Staying costs both points of hero 0, where a walk costs 1.
             b.heroes[1] = hero(2, {0, 2});
             b.heroes[1].hp = 0;
             b.heroes[3] = hero(3, {0, 4});
         },
         {0, 0},
         false,
         3,
         [](BattleRecord& b) { EXPECT_EQ(b.heroes[0].ap, 0); }},
        {"after the last hero the living monsters are refilled, a marked one by half, and the first able one acts",
         [](BattleRecord& b) {
             // The last point of the only hero ends the phase. The marked monster gets 3 / 2 = 1,
             // rounded down, and loses its mark. All living monsters are refilled as the phase
             // starts, not one by one as their turns come. Slot 0 is dead, so slot 1, unit 6,
             // begins.
             b.heroes[0].ap = 1;
             b.monsters[0].hp = 0;
             b.monsters[0].ap = 0;
             b.monsters[1].baseAp = 3;
             b.monsters[1].ap = 0;
             b.monsters[1].marked = true;
             b.monsters[2].ap = 0;
         },
         {1, 0},
         false,
         6,
         [](BattleRecord& b) {
             EXPECT_EQ(b.monsters[0].ap, 0) << "a dead monster is not refilled";
             EXPECT_EQ(b.monsters[1].ap, 1);
             EXPECT_FALSE(b.monsters[1].marked);
             EXPECT_EQ(b.monsters[2].ap, b.monsters[2].baseAp);
         }},
        {"a marked monster of one base point sits the phase out",
         [](BattleRecord& b) {
             // Half of 1 rounds down to 0, so this monster has no point to act with, and unit 6
             // begins in its place.
             b.heroes[0].ap = 1;
             b.monsters[0].baseAp = 1;
             b.monsters[0].marked = true;
         },
         {1, 0},
         false,
         6,
         [](BattleRecord& b) { EXPECT_EQ(b.monsters[0].ap, 0); }},
        {"killing the last monster with points left ends the fight",
         [](BattleRecord& b) {
             // An attack of 6 kills the monster with 5 hit points, and the other one is already
             // dead. Two points are left, yet the fight is over: having no living enemy outranks
             // points in hand.
             b.monsters = {monster(1, {1, 0}, 5), monster(1, {4, 4}, 0)};
             b.heroes[0].ap = 3;
         },
         {1, 0},
         true,
         FIGHT_OVER,
         none},
        {"killing the last monster with the last point ends it too",
         [](BattleRecord& b) {
             b.monsters = {monster(1, {1, 0}, 5)};
             b.heroes[0].ap = 1;
         },
         {1, 0},
         true,
         FIGHT_OVER,
         none},
        {"killing one of two keeps the turn",
         [](BattleRecord& b) { b.monsters[0].hp = b.monsters[0].maxHp = 1; },
         {1, 0},
         true,
         0,
         none},
    };
    for (const Case& c : cases) {
        // The whole record is replaced, the acting unit included, so no case sees what the one
        // before it left behind.
        b() = room();
        b().heroes[0] = hero(1, {0, 0});  // 2 action points, attack 6
        b().monsters = {monster(1, {1, 0}, 50), monster(6, {5, 5}), monster(2, {5, 6})};
        c.setup(b());
        battle->changeherosite(*sys, c.tap, c.attack);
        EXPECT_EQ(b().acting, c.acting) << c.what;
        c.check(b());
    }
}

TEST_F(FightRulesTest, MonsterActionsPassTheTurnAndStartANewCycle) {
    struct Case {
        const char* what;
        Arrange setup;
        int32_t acting;
        Cell to;
        bool attack;
        int32_t expected;
        Arrange check;
    };
    auto none = [](BattleRecord&) {};
    const Case cases[] = {
        {"a monster with points left keeps the turn",
         none,
         5,
         {2, 2},
         false,
         5,
         [](BattleRecord& b) {
             EXPECT_EQ(b.monsters[0].cell, (Cell{2, 2}));
             EXPECT_EQ(b.monsters[0].ap, 1);
         }},
        {"the next able monster follows; dead ones and spent ones are passed over",
         [](BattleRecord& b) {
             // Slot 1 is passed over for its hit points and slot 2 for its action points, which
             // leaves slot 3: unit 5 + 3 = 8.
             b.monsters[0].ap = 1;
             b.monsters[1].hp = 0;
             b.monsters[2].ap = 0;
         },
         5,
         {2, 2},
         false,
         8,
         none},
        {"after the last monster a new cycle refills the living heroes and starts at the first able one",
         [](BattleRecord& b) {
             // Slot 4 is the last unit, so its spent point closes the cycle although slots 0 and 1
             // still have points: the search only goes forward. An action point upgrade is worth
             // 1, so hero 1 starts with its base plus 2.
             b.heroes[0].hp = 0;
             b.heroes[0].ap = 0;
             b.heroes[1].ap = 0;
             b.heroes[1].apUps = 2;
             b.monsters[4].ap = 1;
         },
         9,
         {3, 6},
         false,
         1,
         [](BattleRecord& b) {
             EXPECT_EQ(b.heroes[0].ap, 0) << "a fallen hero gets nothing";
             EXPECT_EQ(b.heroes[1].ap, b.heroes[1].baseAp + 2);
         }},
        {"a blow that fells the last hero ends the fight",
         [](BattleRecord& b) {
             // A blow deals at least 1, so 1 hit point is enough for the hero to fall whatever the
             // attack of the monster's type.
             b.heroes[1] = {};
             b.heroes[0].hp = 1;
         },
         5,
         {0, 0},
         true,
         FIGHT_OVER,
         none},
        {"a blow that fells one of two heroes does not",
         [](BattleRecord& b) { b.heroes[0].hp = 1; },
         5,
         {0, 0},
         true,
         5,
         none},
    };
    for (const Case& c : cases) {
        b() = room();
        b().heroes[0] = hero(1, {0, 0});
        b().heroes[1] = hero(6, {0, 2});
        b().monsters = {monster(1, {1, 0}), monster(1, {3, 3}), monster(6, {4, 4}), monster(6, {5, 5}),
                        monster(2, {3, 5})};
        c.setup(b());
        b().acting = c.acting;
        // The method takes an index into the monsters, not a unit number, so the five hero places
        // are taken off.
        battle->changemobsite(*sys, c.acting - 5, c.to, c.attack);
        EXPECT_EQ(b().acting, c.expected) << c.what;
        c.check(b());
    }
}

TEST_F(FightRulesTest, AMonsterBlowTakesDefenceOffAndDealsAtLeastOne) {
    struct Case {
        // A defence upgrade takes off 2: 4 against 1 + 1 × 2 deals 1, and 20 against 1 + 2 × 2
        // deals 15. An attack of 3 against 3 would deal 0 and is raised to 1. The damage reported
        // may exceed the hit points left: 9 against a hero with 5, whose hit points stop at 0.
        int32_t attack, defence, defenceUps, hp;
        Cell from;
        // The name follows the direction from the attacker to its target. Rows count downwards, so
        // a monster on (2, 1) strikes down at (2, 2) and one on (2, 3) strikes up.
        const char* animation;
        int32_t damage, hpAfter;
        const char* reaction;
    };
    const Case cases[] = {
        {4, 1, 1, 30, {3, 2}, "atk", 1, 29, "def"},     {3, 3, 0, 30, {3, 2}, "atk", 1, 29, "def"},
        {7, 2, 0, 30, {2, 1}, "atkdown", 5, 25, "def"}, {10, 1, 0, 5, {2, 3}, "atkup", 9, 0, "dead"},
        {20, 1, 2, 15, {3, 2}, "atk", 15, 0, "dead"},
    };
    for (const Case& c : cases) {
        b() = room();
        b().heroes[0] = hero(1, {2, 2});
        b().heroes[0].baseDefence = c.defence;
        b().heroes[0].defenceUps = c.defenceUps;
        b().heroes[0].hp = c.hp;
        b().heroes[1] = hero(1, {0, 6});
        b().monsters = {monster(1, c.from, 10, c.attack)};
        b().acting = 5;
        const ActionResult r = battle->changemobsite(*sys, 0, {2, 2}, true);
        EXPECT_EQ(r.animation, c.animation);
        EXPECT_EQ(r.slot, 0);
        EXPECT_EQ(r.damage, c.damage) << c.attack << " against " << c.defence << "+" << c.defenceUps;
        EXPECT_EQ(b().heroes[0].hp, c.hpAfter);
        EXPECT_EQ(game::poseOf(r.reaction), c.reaction);
    }
}

TEST_F(FightRulesTest, AHeroBlowIsItsAttackTimesTheMultiplierAgainstNoDefence) {
    struct Case {
        // An attack upgrade is worth 4, and the multiplier covers the sum: (8 + 2 × 4) × 3 = 48,
        // which kills a monster of 48 hit points and leaves one of 49 with 1. Type 4 with one
        // upgrade deals 4 + 4 = 8.
        int32_t type, attack, attackUps, multiplier, monsterHp;
        Cell target;
        // A difference in rows decides before one in columns: (2, 4) lies to the left of the hero
        // and also below it, and gives shootdown. The name without a direction is left for targets
        // in the same row.
        const char* animation;
        int32_t damage, hpAfter;
        const char* reaction;
    };
    // The hero stands on (3, 3).
    const Case cases[] = {
        {1, 8, 2, 3, 48, {4, 3}, "atk", 48, 0, "dead"},       {1, 8, 2, 3, 49, {4, 3}, "atk", 48, 1, "def"},
        {3, 4, 0, 1, 10, {3, 1}, "shootup", 4, 6, "def"},     {4, 4, 1, 1, 10, {2, 4}, "shootdown", 8, 2, "def"},
        {5, 4, 0, 4, 10, {3, 4}, "magicdown", 16, 0, "dead"}, {2, 4, 0, 1, 10, {2, 3}, "magic", 4, 6, "def"},
        {6, 4, 0, 8, 10, {3, 2}, "atkup", 32, 0, "dead"},
    };
    for (const Case& c : cases) {
        b() = room();
        b().heroes[0] = hero(c.type, {3, 3});
        b().heroes[0].baseAttack = c.attack;
        b().heroes[0].attackUps = c.attackUps;
        b().heroes[0].damageMultiplier = c.multiplier;
        // The slot in the result is an index into all the monsters, dead ones included, so the
        // middle one is slot 1. The living monster in slot 2 keeps a kill from ending the fight.
        b().monsters = {monster(1, {0, 0}, 0), monster(1, c.target, c.monsterHp), monster(1, {6, 0})};
        const ActionResult r = battle->changeherosite(*sys, c.target, true);
        EXPECT_EQ(r.animation, c.animation) << "type " << c.type;
        EXPECT_EQ(r.slot, 1) << "the dead monster of slot 0 is passed over";
        EXPECT_EQ(r.damage, c.damage);
        EXPECT_EQ(b().monsters[1].hp, c.hpAfter);
        EXPECT_EQ(game::poseOf(r.reaction), c.reaction);
        EXPECT_EQ(b().heroes[0].damageMultiplier, 1) << "a boost lasts one blow";
        EXPECT_EQ(b().heroes[0].ap, b().heroes[0].baseAp - 1);
    }
}

TEST_F(FightRulesTest, AMarkPassesToTheMonsterHitAndActionPointsStopAtZero) {
    for (int32_t hp : {3, 30}) {
        b() = room();
        b().heroes[0] = hero(4, {3, 3});
        b().heroes[0].mark = true;
        b().heroes[0].ap = 0;  // a hero at 0 still acts once (a tap on its highlight) and pays nothing more
        b().heroes[1] = hero(1, {0, 0});
        // The mark must pass on whatever the blow leaves of the monster, so few and many hit
        // points are tried. The second monster lives on; without it a kill would end the fight
        // instead of handing the turn to hero 1.
        b().monsters = {monster(1, {4, 3}, hp), monster(1, {6, 0})};
        battle->changeherosite(*sys, {4, 3}, true);
        EXPECT_TRUE(b().monsters[0].marked) << hp;
        EXPECT_FALSE(b().heroes[0].mark);
        EXPECT_EQ(b().heroes[0].ap, 0);
        EXPECT_EQ(b().acting, 1);
    }
}

TEST_F(FightRulesTest, EveryKillRaisesTheStoredKillTotalAndPostsIt) {
    game::SaveRecord stored = game::Data::readSave();
    // A total of 1 with 5 held gives 5 after the first kill, not 7, so the merge is no plain sum.
    // The held count is then 0, and the second kill simply adds 1 to make 6.
    stored.kills = 1;
    stored.heldKills = 5;
    stored.gold = 777;
    game::Data::writeSave(stored);
    sys->save = stored;
    sys->save.gold = 0;  // a stale copy: the kill must not write it back
    b().heroes[0] = hero(1, {3, 3});
    b().heroes[0].ap = 5;
    // The third monster stays alive, so the fight is not over between the two kills, and the
    // hero's five points let it strike both times.
    b().monsters = {monster(1, {4, 3}, 1), monster(1, {2, 3}, 1), monster(1, {0, 0})};

    auto so = game::openSettings();
    const std::pair<Cell, int32_t> kills[] = {{{4, 3}, 5}, {{2, 3}, 6}};
    for (auto [cell, total] : kills) {
        // Lowered before each blow, so that a raised flag afterwards can come only from that kill
        // and not from the one before it.
        so->data().set(game::settings::SCOREUPDATA, false);
        battle->changeherosite(*sys, cell, true);
        const game::SaveRecord now = game::Data::readSave();
        EXPECT_EQ(now.kills, total) << "the held count is merged into the first kill";
        EXPECT_EQ(now.heldKills, 0);
        EXPECT_EQ(now.gold, 777);
        EXPECT_EQ(sys->save.kills, total);
        EXPECT_EQ(so->data().get(game::settings::SCORENUM).toInt(), total);
        EXPECT_EQ(so->data().get(game::settings::SCOREID).toString(), "KillMobID");
        EXPECT_TRUE(game::flagOf(*so, game::settings::SCOREUPDATA));
    }
}

TEST_F(FightRulesTest, SkillsCostActionPointsAndActOnTheRecords) {
    struct Case {
        const char* what;
        int32_t type;
        int32_t ap;
        Arrange setup;
        int32_t result;
        // The prices follow from ap and apAfter: 3 points for the area attack, 1 for triple damage
        // or the mark, 2 for either heal. Type 1 pays 10 hit points for one action point: 11
        // become 1, while 10 are refused, so the skill cannot fell its own user.
        int32_t apAfter;
        Arrange check;
    };
    const Case cases[] = {
        {"area attack without 3 points", 2, 2, [](BattleRecord&) {}, fight::SKILL_NO_AP, 2,
         [](BattleRecord& b) { EXPECT_EQ(b.monsters[0].hp, 10); }},
        {"area attack: every living monster loses the attack, down to 0", 2, 3,
         [](BattleRecord& b) {
             // The attack is 8 + 2 × 4 = 16, so 10 hit points go to 0 and 20 to 4. With the
             // multiplier it would be 48 and the second monster would be dead too.
             b.heroes[0].baseAttack = 8;
             b.heroes[0].attackUps = 2;
             b.heroes[0].damageMultiplier = 3;
         },
         fight::SKILL_USED, 0,
         [](BattleRecord& b) {
             EXPECT_EQ(b.monsters[0].hp, 0);
             EXPECT_EQ(b.monsters[1].hp, 0) << "a dead monster stays as it was";
             EXPECT_EQ(b.monsters[2].hp, 4);
             EXPECT_EQ(b.heroes[0].damageMultiplier, 3) << "no boost applied or spent";
         }},
        {"hit points for action points, refused at p or less", 1, 2, [](BattleRecord& b) { b.heroes[0].hp = 10; },
         fight::SKILL_NO_HP, 2, [](BattleRecord& b) { EXPECT_EQ(b.heroes[0].hp, 10); }},
        {"hit points for action points", 1, 2, [](BattleRecord& b) { b.heroes[0].hp = 11; }, fight::SKILL_USED, 3,
         [](BattleRecord& b) { EXPECT_EQ(b.heroes[0].hp, 1); }},
        {"triple damage is set, not multiplied", 3, 2, [](BattleRecord& b) { b.heroes[0].damageMultiplier = 3; },
         fight::SKILL_USED, 1, [](BattleRecord& b) { EXPECT_EQ(b.heroes[0].damageMultiplier, 3); }},
        {"mark", 4, 1, [](BattleRecord&) {}, fight::SKILL_USED, 0,
         [](BattleRecord& b) { EXPECT_TRUE(b.heroes[0].mark); }},
        {"party heal: a fifth of the maximum, capped, the fallen left", 5, 2,
         [](BattleRecord& b) {
             // 50 / 5 = 10, so 1 becomes 11. Hero 1 lacks 3 and gets no more than that, and the
             // heal does not bring back hero 2.
             b.heroes[0].hp = 1;
             b.heroes[0].hpUps = 1;  // maximum 50
             b.heroes[1].hp = b.heroes[1].maxHp() - 3;
             b.heroes[2].hp = 0;
         },
         fight::SKILL_USED, 0,
         [](BattleRecord& b) {
             EXPECT_EQ(b.heroes[0].hp, 11);
             EXPECT_EQ(b.heroes[1].hp, b.heroes[1].maxHp());
             EXPECT_EQ(b.heroes[2].hp, 0);
         }},
        {"self heal: two fifths, at least 1", 6, 2,
         [](BattleRecord& b) {
             // The amount is taken from the base hit points: two fifths of 2 are 0.8, raised to 1,
             // so 1 becomes 2. Two fifths of the maximum of 12 would have given 4.
             b.heroes[0].baseHp = 2;
             b.heroes[0].hp = 1;
             b.heroes[0].hpUps = 1;  // maximum 12, but a fifth of 2 is below 1
             b.heroes[1].hp = 1;
         },
         fight::SKILL_USED, 0,
         [](BattleRecord& b) {
             EXPECT_EQ(b.heroes[0].hp, 2);
             EXPECT_EQ(b.heroes[1].hp, 1) << "only the acting hero";
         }},
        {"a type without a skill costs nothing", 7, 0, [](BattleRecord&) {}, fight::SKILL_USED, 0,
         [](BattleRecord&) {}},
    };
    for (const Case& c : cases) {
        b() = room();
        b().heroes[0] = hero(c.type, {3, 3});
        b().heroes[0].ap = c.ap;
        b().heroes[1] = hero(1, {0, 0});
        b().heroes[2] = hero(3, {0, 2});
        b().monsters = {monster(1, {5, 5}, 10), monster(1, {5, 6}, 0), monster(6, {6, 5}, 20)};
        c.setup(b());
        EXPECT_EQ(battle->useskill(*sys), c.result) << c.what;
        EXPECT_EQ(b().heroes[0].ap, c.apAfter) << c.what;
        EXPECT_EQ(b().acting, 0) << "a skill never passes the turn";
        c.check(b());
    }
    // Nothing to use while no hero is acting.
    b().acting = 5;
    EXPECT_EQ(battle->useskill(*sys), fight::SKILL_NO_AP);
}

TEST(BattleChoices, MonstersWalkToTheCellNearestTheNearestHero) {
    BattleRecord b = room();
    b.heroes[0] = hero(1, {0, 0});
    // From (1, 1) this hero would be the nearest, 2 steps away. Being fallen it is passed over,
    // and (0, 3) at 1 + 2 = 3 wins against (6, 3) at 5 + 2 = 7.
    b.heroes[0].hp = 0;  // fallen: never a goal
    b.heroes[2] = hero(2, {6, 3});
    b.heroes[3] = hero(3, {0, 3});
    EXPECT_EQ(game::nearestHero(b, {3, 3}), (Cell{6, 3})) << "equally near: the lower place";
    EXPECT_EQ(game::nearestHero(b, {1, 1}), (Cell{0, 3}));

    EXPECT_EQ(game::walkTarget({{3, 3}, {2, 3}, {4, 3}, {3, 2}}, {3, 0}), (Cell{3, 2}));
    EXPECT_EQ(game::walkTarget({{3, 3}, {2, 2}, {4, 2}}, {3, 0}), (Cell{2, 2})) << "equally near: the earlier cell";
    // (3, 4) is 4 steps from the goal and the monster's own cell, first in the list, is 3, yet the
    // monster leaves it. Its own cell does not compete with the others, so a walk may lead away
    // from the hero.
    EXPECT_EQ(game::walkTarget({{3, 3}, {3, 4}}, {3, 0}), (Cell{3, 4})) << "its own cell only when nothing else";
    EXPECT_EQ(game::walkTarget({{3, 3}}, {3, 0}), (Cell{3, 3}));
}

TEST(BattleEffects, StrikeOffsetsByUnitTypeAnimationAndFacing) {
    struct Case {
        const char* animation;
        double facing;
        int32_t type;
        double x, y;
    };
    const Case cases[] = {
        {"atkup", 1, -1, 30, 0},       {"atkup", -1, -1, -30, 0},     {"magicup", 1, -1, 36, -43},
        {"magic", -1, -1, -53, -29},   {"magicdown", 0, -1, -36, -16}, {"shoot", 1, -1, 0, 0},
        {"atk", 1, 1, -53, -29},       {"atk", -1, 1, 53, -29},       {"atkup", -1, 5, 36, -43},
        {"atkdown", 1, 3, -30, 0},     {"atkdown", 1, 4, 0, 10},      {"atkdown", -1, 4, 0, 10},
        {"atkup", 1, 6, 10, -10},      {"atk", 1, 7, -40, 0},         {"atkdown", -1, 7, 40, 10},
        {"atkup", 1, 9, 32, -60},      {"atk", 1, 2, 30, 0},          {"magic", 1, 1, 0, 0},
    };
    // Turning round changes the sign of x and leaves y alone: 30 becomes -30 for atkup at type -1,
    // and -53 becomes 53 for atk at type 1. Type 4 has x 0 for atkdown and so looks the same both
    // ways. Shoot at type -1 and magic at type 1 get no offset at all.
    for (const Case& c : cases) {
        const platform::Point p = fight::gethitpoint(c.animation, c.facing, c.type);
        EXPECT_EQ(p, platform::Point(c.x, c.y)) << c.animation << " " << c.facing << " " << c.type;
    }
}
