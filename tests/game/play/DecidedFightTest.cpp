// A fight that is decided takes no more actions. Once the area attack has cleared the room the skill
// button stays off, and whatever the player does in the won fight's last frames (the skill pressed
// again, a potion drunk, giving up) leaves the way back to the map, and into the next fight, open.

#include <gtest/gtest.h>

#include <string>

#include "game/battle/BattleFixture.h"
#include "game/battle/BattleRecords.h"

using game::BattleRecord;
using game::Cell;
using testsupport::BattleFixture;

namespace {

constexpr Cell FIRST{4, 3}, NEXT{5, 3};
// Curtain closed (0.5 s), 46 frames, curtain open (0.5 s), and a little.
constexpr int64_t INTO_FIGHT = 30 + 46 + 34;
// Calls of the area attack's wait.
constexpr int32_t AREA_WAIT = 71;

enum class Late { Skill, Potion, GiveUp };

const char* nameOf(Late late) {
    switch (late) {
        case Late::Skill: return "the skill pressed again";
        case Late::Potion: return "a potion drunk";
        case Late::GiveUp: return "giving up";
    }
    return "?";
}

// The level started on map, the party walked into the fight on FIRST, and that fight's units taken
// off, for the test to set its own.
void intoFightOnFirst(BattleFixture& f, const game::LevelMap& map) {
    f.drawOnlyTouchFrames();
    f.startLevel(map);
    f.tap(f.cellPoint(FIRST));
    f.step(INTO_FIGHT);
    ASSERT_TRUE(f.sys().battleView);
    f.stepUntil([&] { return f.battle->canwalk; });
    f.build->removeSmap(f.sp(), f.sys(), f.img(), f.record());
}

// A level with a monster on FIRST and another on NEXT beyond it, a healing potion in the bag, and the
// party in the fight on FIRST: hero 0 of the area-attack type with 6 action points (two uses of
// its skill), every monster at 1 hit point.
void intoClearableFight(BattleFixture& f) {
    game::LevelMap map = testsupport::corridor();
    map.objects[static_cast<size_t>(FIRST.index())] = game::ObjectCode::MONSTER;
    map.objects[static_cast<size_t>(NEXT.index())] = game::ObjectCode::MONSTER;
    f.changeSave([](game::SaveRecord& s) { s.bag[0] = game::ItemCode::HEAL_20; });
    intoFightOnFirst(f, map);
    BattleRecord b = testsupport::room();
    b.heroes[0] = testsupport::hero(2, {1, 3});
    b.monsters = {testsupport::monster(6, {4, 3}, 1), testsupport::monster(1, {6, 6}, 1)};
    f.startFight(b);
    f.stepUntil([&] { return f.battle->canwalk; });
    ASSERT_EQ(f.record().acting, 0);
    f.record().heroes[0].ap = 6;
    f.clearLog();
}

// The errors that ended a frame or an input event, as the host logs them.
std::string errors(BattleFixture& f) {
    std::string out;
    for (const std::string& line : f.f.app.trace.lines())
        if (line.find("Error") != std::string::npos) out += line + "\n";
    return out;
}

bool mapIsBack(BattleFixture& f) {
    return !f.sys().battleView && f.layer("Bmapstage").visible() && f.layer("totgamestage").alpha() == 1;
}

// The second action comes d frames after the moment the skill button used to light up again.
void lateAction(Late late, int32_t d) {
    BattleFixture f;
    intoClearableFight(f);
    f.tap(f.center("skill"));
    f.step(AREA_WAIT - 1 + d);
    switch (late) {
        case Late::Skill: f.tap(f.center("skill")); break;
        case Late::Potion:
            f.tap(f.center("bag"));
            f.step(32);
            f.tap(f.center("thing0"));
            f.tap(f.center("baguse"));
            break;
        case Late::GiveUp:
            f.tap(f.center("setting"));
            f.step(40);
            f.tap(f.center("fail"));
            break;
    }
    EXPECT_EQ(f.record().heroes[0].ap, 3) << "no second skill";
    EXPECT_EQ(game::Data::readSave().bag[0], game::ItemCode::HEAL_20) << "the potion stays in the bag";
    EXPECT_FALSE(f.sys().gaveUp) << "a won fight is not given up";
    // What the late action left open closes as the player closes it.
    f.step(40);
    if (f.layer("bagpackstage").y() == 0) f.tap(f.center("bagback"));
    if (f.layer("settingstage").visible()) f.tap(f.center("close"));
    f.stepUntil([&] { return mapIsBack(f); }, 600);
    ASSERT_TRUE(mapIsBack(f)) << errors(f);
    EXPECT_EQ(errors(f), "");

    f.step(40);
    f.tap(f.cellPoint(NEXT));
    f.step(INTO_FIGHT);
    EXPECT_TRUE(f.sys().battleView) << "the next fight opens";
    EXPECT_FALSE(f.layer("fightstage").visible());
    EXPECT_LT(f.stepUntil([&] { return f.battle->canwalk; }, 200), 200);
    EXPECT_EQ(errors(f), "");
}

// A fight whose one hero, at 1 hit point, falls to the monster beside it on the monsters' first
// turn: the blow comes some 20 frames in, the end of its animation ends the fight.
void intoLosingFight(BattleFixture& f) {
    game::LevelMap map = testsupport::corridor();
    map.objects[static_cast<size_t>(FIRST.index())] = game::ObjectCode::MONSTER;
    intoFightOnFirst(f, map);
    BattleRecord b = testsupport::room();
    b.heroes[0] = testsupport::hero(1, {1, 3});
    b.heroes[0].hp = 1;
    b.monsters = {testsupport::monster(6, {2, 3}, 30, 50)};
    b.acting = game::PARTY_PLACES;
    f.startFight(b);
    f.clearLog();
}

// For every d across the won fight's last second and its fade.
void lateActions(Late late) {
    for (int32_t d = 0; d <= 70; ++d) {
        SCOPED_TRACE(std::string(nameOf(late)) + ", " + std::to_string(d) + " frames after the wait");
        lateAction(late, d);
    }
}

enum class LostTap { Skill, Bag, Monster, GiveUp };

// Whatever the player taps in the lost fight's last frames, from its start to the ending panel, the
// level ends through the ending panel and the level choice comes.
void tapsInALostFight(LostTap tap) {
    for (int32_t d = 0; d <= 150; d += 6) {
        SCOPED_TRACE("the tap at frame " + std::to_string(d));
        BattleFixture f;
        intoLosingFight(f);
        f.step(d);
        switch (tap) {
            case LostTap::Skill: f.tap(f.center("skill")); break;
            case LostTap::Bag: f.tap(f.center("bag")); break;
            case LostTap::Monster: f.tap(f.cellPoint({2, 3})); break;
            case LostTap::GiveUp:
                f.tap(f.center("setting"));
                f.step(40);
                f.tap(f.center("fail"));
                break;
        }
        f.step(40);
        if (f.layer("bagpackstage").y() == 0) f.tap(f.center("bagback"));
        if (f.layer("settingstage").visible() && f.layer("settingstage").alpha() == 1) f.tap(f.center("close"));
        f.stepUntil([&] { return f.layer("endingstage").visible() && f.layer("endingstage").alpha() == 1; }, 400);
        ASSERT_TRUE(f.layer("endingstage").visible()) << errors(f);
        f.step(40);  // the panel settles and takes its buttons
        f.tap(f.center("endingbox1"));
        f.step(62);
        f.tap(f.center("endingyes"));
        f.step(125);
        EXPECT_FALSE(game::Data::readRun().has_value());
        EXPECT_TRUE(f.layer("levelstage").visible());
        EXPECT_TRUE(f.gp->clear);
        EXPECT_EQ(errors(f), "");
    }
}

}  // namespace

TEST(DecidedFight, TheSkillButtonStaysOffOnceTheAreaAttackHasClearedTheRoom) {
    BattleFixture f;
    intoClearableFight(f);
    f.tap(f.center("skill"));
    EXPECT_EQ(f.record().heroes[0].ap, 3) << "enough left for a second use";
    for (int32_t frame = 0; frame < AREA_WAIT + 61; ++frame) {
        f.step();
        ASSERT_FALSE(f.button("skill").enabled()) << "frame " << frame << " of the won fight";
    }
    EXPECT_EQ(f.record().heroes[0].ap, 3);
}

// The reproduction of the frozen game: the second press started a skill whose end came after the
// battle map had gone.
TEST(DecidedFight, TheSkillPressedAgainInAWonFightLeavesTheWayToTheMapAndTheNextFightOpen) {
    lateActions(Late::Skill);
}

TEST(DecidedFight, APotionInAWonFightStaysInTheBagAndTheWayOnStaysOpen) { lateActions(Late::Potion); }

TEST(DecidedFight, AWonFightIsNotGivenUpAndTheWayOnStaysOpen) { lateActions(Late::GiveUp); }

TEST(DecidedFight, TheSkillTappedInALostFightLeavesTheWayOut) { tapsInALostFight(LostTap::Skill); }
TEST(DecidedFight, TheBagTappedInALostFightLeavesTheWayOut) { tapsInALostFight(LostTap::Bag); }
TEST(DecidedFight, TheMonsterTappedInALostFightLeavesTheWayOut) { tapsInALostFight(LostTap::Monster); }
TEST(DecidedFight, GivingUpInALostFightLeavesTheWayOut) { tapsInALostFight(LostTap::GiveUp); }
