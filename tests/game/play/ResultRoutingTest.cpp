// The routing of level results: into a fight behind the curtain, back to the map after a win, and
// to the start menu's level choice after a loss or a give-up.

#include <gtest/gtest.h>

#include "game/play/PlayFixture.h"

using game::Cell;
using game::PlayLevel;
using game::Sysinfo;
using testsupport::PlayFixture;

namespace ObjectCode = game::ObjectCode;

namespace {

constexpr Cell MONSTER{4, 3};
// Curtain closed (0.5 s), 46 frames, curtain open (0.5 s), and a little.
constexpr int64_t INTO_FIGHT = 30 + 46 + 34;

game::LevelMap monsterMap() {
    game::LevelMap map = testsupport::corridor();
    map.objects[static_cast<size_t>(MONSTER.index())] = ObjectCode::MONSTER;
    return map;
}

// Steps onto the monster and waits until the fight is up.
void intoFight(PlayFixture& f) {
    f.tap(f.cellPoint(MONSTER));
    f.step(INTO_FIGHT);
    ASSERT_TRUE(f.sys().battleView);
}

}  // namespace

TEST(ResultRouting, AWonFightLeadsBackToTheMapWithItsRoomsOpened) {
    PlayFixture f;
    f.startLevel(monsterMap());
    intoFight(f);
    EXPECT_EQ(f.sys().battleRecord->entry, game::Step::Right);
    EXPECT_EQ(f.gp->level()->walking().direct, game::Step::None);
    // The rooms beyond the monster are still closed.
    EXPECT_FALSE(f.storedRun().map.walked[static_cast<size_t>((Cell{5, 3}).index())]);

    // The fight's rules clear the monster's cell; the play screen sees the win.
    f.sys().rules->endfight(f.sys().battleRecord->heroes);
    f.sys().battle->complete = game::fight::Outcome::Won;
    f.step();
    EXPECT_EQ(f.sys().battle->complete, game::fight::Outcome::None);
    f.step(65);  // fade out, the map drawn again, fade in
    EXPECT_FALSE(f.sys().battleView);
    EXPECT_DOUBLE_EQ(f.layer("totgamestage").alpha(), 1);
    EXPECT_TRUE(f.layer("Bmapstage").visible());
    EXPECT_TRUE(f.storedRun().map.walked[static_cast<size_t>((Cell{5, 3}).index())]);
    EXPECT_EQ(f.gp->level()->walking().fff, (std::vector<Cell>{{3, 3}, {5, 3}}));
    f.tap(f.cellPoint({5, 3}));
    EXPECT_EQ(f.run().map.party, (Cell{5, 3}));
}

TEST(ResultRouting, ALostFightEndsTheLevel) {
    PlayFixture f;
    f.startLevel(monsterMap());
    intoFight(f);
    f.sys().battle->complete = game::fight::Outcome::Lost;
    f.step(40);
    EXPECT_TRUE(f.layer("endingstage").visible());
    EXPECT_TRUE(f.shows("endinggoldlogo2", Sysinfo::TITLE_ATLAS, "image37"));
    f.tap(f.center("endingbox1"));
    f.step(62);
    f.tap(f.center("endingyes"));
    f.step(125);
    EXPECT_FALSE(game::Data::readRun().has_value());
    EXPECT_TRUE(f.layer("levelstage").visible());
    EXPECT_TRUE(f.gp->clear);
}

TEST(ResultRouting, GivingUpInAFightEndsTheLevelThroughTheEndingPanel) {
    PlayFixture f;
    f.startLevel(monsterMap());
    intoFight(f);
    f.tap(f.center("setting"));
    EXPECT_TRUE(f.shows("fail", Sysinfo::TITLE_ATLAS, "button19"));
    f.step(40);
    f.clearLog();
    f.tap(f.center("fail"));
    EXPECT_TRUE(f.sys().gaveUp);
    EXPECT_TRUE(f.played("res/sound/fail.mp3"));
    f.step(40);
    EXPECT_FALSE(f.layer("settingstage").visible());
    EXPECT_TRUE(f.layer("endingstage").visible());
    EXPECT_FALSE(f.element("endingbox0").visible());

    // A result the fight publishes meanwhile is not read by this level, nor by the next.
    f.sys().battle->complete = game::fight::Outcome::Won;
    f.tap(f.center("endingbox1"));
    f.step(62);
    f.tap(f.center("endingyes"));
    f.step(125);
    EXPECT_FALSE(game::Data::readRun().has_value());
    EXPECT_EQ(game::Data::readSave().highestLevel, 2);
    EXPECT_TRUE(f.layer("levelstage").visible());
    ASSERT_TRUE(f.gp->clear);

    f.gp->clear = false;
    f.startLevel(testsupport::corridor());
    f.step(70);
    EXPECT_FALSE(f.layer("endingstage").visible());
    EXPECT_FALSE(f.sys().battleView);
    f.tap(f.cellPoint({4, 3}));
    EXPECT_EQ(f.run().steps, 1);
}

TEST(ResultRouting, ALevelThatStartsOnAMonsterGoesIntoTheFightAtOnce) {
    PlayFixture f;
    game::LevelMap map = testsupport::corridor();
    map.objects[static_cast<size_t>(map.party.index())] = ObjectCode::MONSTER;
    f.changeSave([](game::SaveRecord& s) { s.highestLevel = 1; });
    f.keepSave();
    f.sys().gaveUp = true;
    f.drawsAtStart = {0.9};  // the side: near(0.9 × 3) + 1 = 4, left
    f.startLevel(map);
    // The rooms around were opened before the fight.
    EXPECT_EQ(f.storedRun().food, 87);
    EXPECT_FALSE(f.sys().gaveUp);
    EXPECT_TRUE(f.layer("fightstage").visible());
    f.step(INTO_FIGHT);
    EXPECT_EQ(f.sys().battleRecord->entry, game::Step::Left);
    // No book at the level's start; the first fight of a first level opens it at page 1.
    EXPECT_TRUE(f.layer("bookstage").visible());
    EXPECT_EQ(f.counter("bookpage"), "02");
    f.step(40);
    f.tap(f.center("bookback"));
    f.step(40);
    EXPECT_FALSE(f.layer("bookstage").visible());
    EXPECT_TRUE(f.sys().battleView);
}
