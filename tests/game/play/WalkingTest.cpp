// Walking the level map: taps and swipes, food and the rooms that open, the marker, and the end of
// the food.

#include <gtest/gtest.h>

#include "game/play/PlayFixture.h"

using game::Cell;
using game::PlayLevel;
using game::Step;
using game::Sysinfo;
using platform::Point;
using testsupport::PlayFixture;

namespace {

bool walked(const game::RunRecord& run, Cell c) { return run.map.walked[static_cast<size_t>(c.index())] != 0; }

}  // namespace

TEST(Walking, TheStartOpensTheRoomsAroundThePartyForAFoodEach) {
    PlayFixture f;
    PlayLevel& level = f.startLevel(testsupport::corridor(), {1}, 90);
    // The middle of the corridor leads left, right and up: three rooms, three food.
    EXPECT_EQ(level.walking().fff, (std::vector<Cell>{{2, 3}, {4, 3}, {3, 2}}));
    EXPECT_EQ(f.storedRun().food, 87);
    for (Cell c : level.walking().fff) EXPECT_TRUE(walked(f.storedRun(), c));
    EXPECT_FALSE(walked(f.storedRun(), {1, 3}));
    // Their fog lifts; a room not yet reached keeps it.
    f.step(31);
    EXPECT_FALSE(f.element("black17").visible());
    EXPECT_TRUE(f.element("black22").visible());
}

TEST(Walking, ATapWalksToANeighbourOrAnyWalkedRoom) {
    PlayFixture f;
    PlayLevel& level = f.startLevel(testsupport::corridor(), {1}, 90);
    f.clearLog();

    f.tap(f.cellPoint({4, 3}));
    EXPECT_EQ(f.run().map.party, (Cell{4, 3}));
    EXPECT_EQ(f.run().steps, 1);
    EXPECT_EQ(level.walking().direct, Step::Right);
    EXPECT_EQ(f.run().food, 86);  // the room on the right opened
    EXPECT_EQ(level.walking().fff, (std::vector<Cell>{{3, 3}, {5, 3}}));
    EXPECT_EQ(f.counter("step"), "001");
    EXPECT_EQ(f.counter("food3"), "0086");
    EXPECT_TRUE(f.played("res/sound/walk2.mp3"));
    // The marker slides there in 0.3 seconds.
    f.step(20);
    const double s = f.sys().scale;
    EXPECT_NEAR(f.layer("Bstart").x(), (4 * 91 + 1.5) * s, 1e-6);
    EXPECT_NEAR(f.layer("Bstart").y(), (f.sys().gridTop + 4 * 91 - 10) * s, 1e-6);

    // Not a neighbour and never walked: nothing, silently.
    f.clearLog();
    f.tap(f.cellPoint({0, 3}));
    EXPECT_EQ(f.run().steps, 1);
    EXPECT_TRUE(f.sounds().empty());

    // A walked room two rooms away: one step there; going left turns the marker round.
    f.tap(f.cellPoint({2, 3}));
    EXPECT_EQ(f.run().map.party, (Cell{2, 3}));
    EXPECT_EQ(f.run().steps, 2);
    EXPECT_EQ(level.walking().direct, Step::Left);
    EXPECT_DOUBLE_EQ(f.element("Bstart").scaleX(), -s);

    // The party's own cell is a step too.
    f.tap(f.cellPoint({2, 3}));
    EXPECT_EQ(f.run().steps, 3);
    EXPECT_EQ(level.walking().direct, Step::Left);
}

TEST(Walking, ASwipeStepsPastSixtyPixelsAndRepeatsWhileHeld) {
    PlayFixture f;
    PlayLevel& level = f.startLevel(testsupport::corridor(), {1}, 90);

    // Exactly 60 pixels is no swipe: the touch ends as a tap where it ended, the room on the left.
    Point from = f.cellPoint({3, 3});
    f.touch("began", from);
    f.touch("moved", {from.x - 60, from.y});
    EXPECT_FALSE(level.walking().ontouchtime);
    f.touch("ended", {from.x - 60, from.y});
    EXPECT_EQ(f.run().map.party, (Cell{2, 3}));
    EXPECT_EQ(f.run().steps, 1);

    // 61 pixels to the left: a step left on the next frame, then one every 21 frames.
    from = f.cellPoint({2, 3});
    f.touch("began", from);
    f.touch("moved", {from.x - 61, from.y});
    EXPECT_EQ(level.walking().ontouchdirect, Step::Left);
    EXPECT_TRUE(level.walking().swipeWaits);
    EXPECT_EQ(f.run().map.party, (Cell{1, 3}));
    EXPECT_EQ(f.run().steps, 2);
    f.step(20);
    EXPECT_EQ(f.run().map.party, (Cell{1, 3}));
    f.step(1);
    EXPECT_EQ(f.run().map.party, (Cell{0, 3}));
    // Further movement of the same finger changes nothing; against the edge no step is taken.
    f.touch("moved", {from.x + 200, from.y + 200});
    EXPECT_EQ(level.walking().ontouchdirect, Step::Left);
    EXPECT_TRUE(level.walking().swipeWaits);
    f.step(21);
    f.touch("ended", {from.x + 200, from.y + 200});
    EXPECT_EQ(level.walking().ontouchdirect, Step::None);
    EXPECT_FALSE(level.walking().ontouchtime);
    EXPECT_EQ(f.run().map.party, (Cell{0, 3}));
    EXPECT_EQ(f.run().steps, 3);

    // A swipe towards a walked room the party's room does not lead to is refused, though a tap
    // would go there: from the corridor's middle up is open, from (2, 3) it is not.
    f.tap(f.cellPoint({2, 3}));
    EXPECT_EQ(f.run().steps, 4);
    from = f.cellPoint({2, 3});
    f.touch("began", from);
    f.touch("moved", {from.x, from.y - 80});
    f.touch("ended", {from.x, from.y - 80});
    EXPECT_EQ(f.run().map.party, (Cell{2, 3}));
    EXPECT_EQ(f.run().steps, 4);
}

TEST(Walking, LowFoodWarnsAndNoFoodEndsTheLevelBeforeTheCellsEvent) {
    game::LevelMap map = testsupport::corridor();
    map.objects[(game::Cell{4, 3}).index()] = game::ObjectCode::FOOD;
    map.objects[(game::Cell{2, 3}).index()] = game::ObjectCode::FOOD;
    {
        PlayFixture f;
        f.startLevel(map, {1}, 11);  // 8 once the three rooms have opened
        f.clearLog();
        f.tap(f.cellPoint({2, 3}));  // food +10 there, then the room (1, 3) opens
        EXPECT_EQ(f.storedRun().food, 17);
        EXPECT_TRUE(f.played("res/sound/error.mp3"));  // the warning at 8, before the food
        EXPECT_TRUE(f.sys().busy("battle24"));
    }
    // A level whose food is gone ends on the next step, before the cell's event.
    PlayFixture g;
    g.startLevel(map, {1}, 3);  // 0 once the three rooms have opened
    g.tap(g.cellPoint({4, 3}));
    EXPECT_EQ(g.storedRun().map.objects[(game::Cell{4, 3}).index()], game::ObjectCode::FOOD);
    EXPECT_TRUE(g.played("res/sound/fail.mp3"));
    g.step(40);
    EXPECT_TRUE(g.layer("endingstage").visible());
    EXPECT_TRUE(g.shows("endinggoldlogo", Sysinfo::TITLE_ATLAS, "image02"));
    EXPECT_FALSE(g.element("endingbox0").visible());
    EXPECT_TRUE(g.element("endingbox1").visible());
}
