// The play screen's head-up displays: the level map's counters and key, the battle's multiplier and
// mark.

#include <gtest/gtest.h>

#include "game/play/PlayFixture.h"

using game::BattleRecord;
using game::RunRecord;
using game::Sysinfo;
using testsupport::PlayFixture;

TEST(HeadUpDisplay, TheLevelMapShowsTheCopiesAndTheKey) {
    PlayFixture f;
    RunRecord run;
    run.food = 87;
    run.level = 12;
    run.steps = 1234;  // more than the counter's three places: the leading digits
    run.keyFound = false;
    f.sys().run = run;
    f.sys().save.gold = 4321;
    f.element("tip").setVisible(false);
    f.button("bag").setEnabled(false);

    f.kit->changeBmapnum(f.sp(), f.sys(), f.img());
    EXPECT_EQ(f.counter("gold3"), "04321");
    EXPECT_EQ(f.counter("food3"), "0087");
    EXPECT_EQ(f.counter("floor"), "12");
    EXPECT_EQ(f.counter("step"), "123");
    EXPECT_TRUE(f.shows("key", Sysinfo::BATTLE_ATLAS, "battle39"));
    EXPECT_TRUE(f.element("tip").visible());
    EXPECT_TRUE(f.button("bag").enabled());
    EXPECT_FALSE(f.element("skill").visible());
    EXPECT_FALSE(f.element("skilltip").visible());

    // Food below zero shows as zeros; the key found shows the key.
    f.sys().run->food = -2;
    f.sys().run->keyFound = true;
    f.kit->changeBmapnum(f.sp(), f.sys(), f.img());
    EXPECT_EQ(f.counter("food3"), "0000");
    EXPECT_TRUE(f.shows("key", Sysinfo::BATTLE_ATLAS, "battle38"));
}

TEST(HeadUpDisplay, MultiplierAndMarkOfAHeroPlace) {
    PlayFixture f;
    BattleRecord battle;
    battle.heroes[0].damageMultiplier = 3;
    battle.heroes[1].damageMultiplier = 1;
    battle.heroes[1].mark = true;
    battle.acting = 0;
    f.sys().battleRecord = battle;

    f.kit->showatknum(f.sp(), f.sys(), f.img());  // the acting hero
    EXPECT_TRUE(f.layer("atknum").visible());
    EXPECT_TRUE(f.element("atkx").visible());
    EXPECT_EQ(f.counter("atknum"), "03");
    EXPECT_FALSE(f.element("skillshow").visible());

    f.kit->showatknum(f.sp(), f.sys(), f.img(), 1);
    EXPECT_FALSE(f.layer("atknum").visible());
    EXPECT_FALSE(f.element("atkx").visible());
    EXPECT_TRUE(f.element("skillshow").visible());

    // A monster acting has neither: the displays stay as they are.
    f.sys().battleRecord->acting = 7;
    f.kit->showatknum(f.sp(), f.sys(), f.img());
    EXPECT_TRUE(f.element("skillshow").visible());
}
