// The random-event panel: the offer paid with food, the outcome that waits in the save until it is
// used, and what each outcome does.

#include <gtest/gtest.h>

#include "game/play/PlayFixture.h"

using game::Cell;
using game::Sysinfo;
using testsupport::PlayFixture;

namespace ObjectCode = game::ObjectCode;

namespace {

constexpr Cell EVENT{4, 3};
constexpr Cell SECOND{2, 3};

game::LevelMap eventMap() {
    game::LevelMap map = testsupport::corridor();
    for (Cell c : {EVENT, SECOND}) {
        map.objects[static_cast<size_t>(c.index())] = ObjectCode::RANDOM_EVENT;
        map.revealed[static_cast<size_t>(c.index())] = 1;
    }
    map.objects[static_cast<size_t>((Cell{6, 3}).index())] = ObjectCode::CHEST;  // far, unrevealed
    return map;
}

// Steps onto the event with the outcome drawn as k, and waits for the offer.
void stepOnEvent(PlayFixture& f, Cell at, int32_t k) {
    f.draws->push({k / 6.0});
    f.tap(f.cellPoint(at));
    f.step(40);
}

}  // namespace

TEST(RandomEvent, TheOutcomeWaitsInTheSaveThroughADecline) {
    PlayFixture f;
    f.startLevel(eventMap(), {1}, 40);
    stepOnEvent(f, EVENT, 4);
    EXPECT_TRUE(f.layer("rndthingstage").visible());
    EXPECT_TRUE(f.layer("rndthingstage0").visible());
    EXPECT_FALSE(f.layer("rndthingstage1").visible());
    EXPECT_EQ(game::Data::readSave().pendingEvent, 4);
    EXPECT_EQ(f.counter("rndthingfood"), "0037");  // 40, less the rooms opened at the start

    // While the panel is up the map does not walk.
    const int32_t steps = f.run().steps;
    f.tap(f.cellPoint({3, 3}));
    EXPECT_EQ(f.run().steps, steps);

    f.tap(f.center("loserndthing"));
    f.step(35);
    EXPECT_FALSE(f.layer("rndthingstage").visible());
    EXPECT_FALSE(f.element("settingbg").visible());
    EXPECT_EQ(f.storedRun().map.objects[static_cast<size_t>(EVENT.index())], ObjectCode::RANDOM_EVENT);
    EXPECT_EQ(f.storedRun().food, 36);

    // The next event offers the same outcome, whatever is drawn now.
    stepOnEvent(f, SECOND, 0);
    EXPECT_EQ(game::Data::readSave().pendingEvent, 4);
    f.tap(f.center("getrndthing"));
    f.step(35);
    EXPECT_TRUE(f.shows("rndthingevent", Sysinfo::TITLE_ATLAS, "rnd4"));
    EXPECT_TRUE(f.shows("rndthingtip2", Sysinfo::TITLE_ATLAS, "rnds4"));
    EXPECT_EQ(f.storedRun().food, 30);
}

TEST(RandomEvent, TheOfferNeedsMoreThanFiveFood) {
    for (int32_t food : {5, 6}) {
        PlayFixture f;
        f.startLevel(eventMap(), {1}, food + 4);  // the rooms on the way cost 4
        stepOnEvent(f, EVENT, 2);
        ASSERT_EQ(f.storedRun().food, food);
        f.clearLog();
        f.tap(f.center("getrndthing"));
        f.step(35);
        EXPECT_EQ(f.layer("rndthingstage1").visible(), food == 6);
        EXPECT_EQ(f.storedRun().food, food == 6 ? 1 : 5);
        EXPECT_EQ(f.played("res/sound/error.mp3"), food == 5);
    }
}

TEST(RandomEvent, EachOutcomeAppliesItsRulesAndClearsTheCell) {
    for (int32_t k = 0; k <= 6; ++k) {
        SCOPED_TRACE(k);
        PlayFixture f;
        f.startLevel(eventMap(), {1}, 40);
        f.changeSave([](game::SaveRecord& s) { s.heroes[0].hp = 5; });
        stepOnEvent(f, EVENT, k);
        f.tap(f.center("getrndthing"));
        f.step(35);
        const int32_t gold = game::Data::readSave().gold;
        const int32_t food = f.storedRun().food;
        f.clearLog();
        f.draws->push({0.5});  // the gold box: 10 + near(0.5 × 30) = 25
        f.tap(f.center("rndthingevent"));
        f.step(70);

        const game::RunRecord run = f.storedRun();
        const game::SaveRecord save = game::Data::readSave();
        const std::optional<int32_t> cell = run.map.objects[static_cast<size_t>(EVENT.index())];
        if (k == 1) {
            // The fight starts; the cell and the outcome wait for its end.
            EXPECT_EQ(cell, ObjectCode::RANDOM_EVENT);
            EXPECT_EQ(save.pendingEvent, 1);
            EXPECT_TRUE(f.layer("fightstage").visible());
            continue;
        }
        EXPECT_EQ(cell, std::nullopt);
        EXPECT_EQ(save.pendingEvent, -1);
        EXPECT_EQ(f.img().get("Bthing" + std::to_string(EVENT.index())), nullptr);
        EXPECT_EQ(save.gold, gold + (k == 0 ? 25 : 0));
        EXPECT_EQ(run.food, food + (k == 2 ? 10 : k == 4 ? -10 : 0));
        EXPECT_EQ(save.heroes[0].hp, k == 3 ? save.heroes[0].maxHp() : k == 5 ? 1 : 5);
        EXPECT_EQ(f.img().get("Bthing" + std::to_string((Cell{6, 3}).index()))->visible(), k == 6);
        if (k == 0) {
            // The gold box stays open until its close button, which shows once the coin has landed.
            EXPECT_TRUE(f.layer("rndthingstage").visible());
            EXPECT_EQ(f.counter("rndgold"), "25");
            EXPECT_TRUE(f.element("rndthingyes").visible());
            f.tap(f.center("rndthingevent"));  // an opened box gives nothing more
            EXPECT_EQ(game::Data::readSave().gold, gold + 25);
            f.tap(f.center("rndthingyes"));
            f.step(35);
        }
        EXPECT_FALSE(f.layer("rndthingstage").visible());
        EXPECT_EQ(f.played("res/sound/error.mp3"), k == 4 || k == 5);
    }
}
