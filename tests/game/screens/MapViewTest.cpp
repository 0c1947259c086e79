// The level map and the battle map drawn on the play screen's grid, and taken down again.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "devodeVuder/Bone.h"
#include "devodeVuder/animation/WorldClock.h"
#include "game/battle/BattleFixture.h"
#include "game/battle/BattleRecords.h"
#include "game/battle/fight.h"
#include "lumen/display/Image.h"
#include "platform/runtime/Random.h"

using game::BattleRecord;
using game::Cell;
using game::LevelMap;
using game::Sysinfo;
using testsupport::BattleFixture;

namespace {

// A level map of rows rows without rooms or objects, nothing walked or revealed.
LevelMap emptyMap(int32_t rows = game::ROWS) {
    LevelMap m;
    m.topWall.fill("10a");
    // One entry per cell in each list: 7 × 7 = 49 or 7 × 9 = 63. The row count passed in should
    // match the rows of the screen the map is drawn on.
    const size_t cells = static_cast<size_t>(game::COLUMNS * rows);
    m.rooms.assign(cells, game::RoomCode::NONE);
    m.objects.assign(cells, std::nullopt);
    m.walked.assign(cells, 0);
    m.revealed.assign(cells, 0);
    m.party = {0, 0};
    return m;
}

// Builds the key of a numbered element: k("black", 9) gives "black9".
std::string k(const char* kind, int32_t n) { return kind + std::to_string(n); }

}  // namespace

TEST(LevelMapView, FogThingsAndTheMarkerFollowTheMap) {
    BattleFixture f;
    LevelMap m = emptyMap();
    // Cells are numbered row by row, index = row × 7 + column. Index 8 is therefore column 1 of
    // row 1, and the party at {1, 0} stands on cell 1.
    m.rooms[0] = 14;  // walked room
    m.walked[0] = 1;
    m.revealed[0] = 1;
    m.rooms[1] = 5;  // room not walked, its chest revealed
    m.objects[1] = game::ObjectCode::CHEST;
    m.revealed[1] = 1;
    m.objects[8] = game::ObjectCode::BOSS;  // a hidden boss in a cell without a room
    m.rooms[3] = 4;                         // the start cell has no picture
    m.objects[3] = game::ObjectCode::START;
    m.walked[3] = 1;
    m.party = {1, 0};
    f.build->changeBmap(f.sp(), f.sys(), f.img(), m, 3);

    EXPECT_TRUE(f.layer("Bmapstage").visible());
    EXPECT_TRUE(f.layer("Bmaplanduistage").visible());
    EXPECT_FALSE(f.layer("Smaplanduistage").visible());
    EXPECT_TRUE(f.shows("atkinfo", Sysinfo::BATTLE_ATLAS, "button27"));
    EXPECT_TRUE(f.shows("topwall4", Sysinfo::MAP_ATLAS, "map10a"));
    EXPECT_TRUE(f.shows("smapland0", Sysinfo::MAP_ATLAS, "outmap14"));
    EXPECT_TRUE(f.shows("smapland1", Sysinfo::MAP_ATLAS, "outmap5"));
    EXPECT_TRUE(f.shows("downwall2", Sysinfo::MAP_ATLAS, "map11a")) << "the bottom wall is left alone";

    struct Fog {
        int32_t cell;
        bool visible;
        double alpha;
    };
    // The walked cells 0 and 3 hide their fog, although cell 3 is not marked as revealed. Cell 1
    // has a room that is not walked and keeps thin fog at 0.3. Cell 2, with no room and no mark,
    // gets the thicker 0.5.
    for (const Fog& fog : {Fog{0, false, 0.3}, Fog{1, true, 0.3}, Fog{2, true, 0.5}, Fog{3, false, 0.3}}) {
        EXPECT_EQ(f.element(k("black", fog.cell)).visible(), fog.visible) << fog.cell;
        EXPECT_DOUBLE_EQ(f.element(k("black", fog.cell)).alpha(), fog.alpha) << fog.cell;
    }
    EXPECT_TRUE(f.shows("Bthing1", Sysinfo::BATTLE_ATLAS, "map2"));
    EXPECT_TRUE(f.element("Bthing1").visible());
    EXPECT_TRUE(f.shows("Bthing8", Sysinfo::BATTLE_ATLAS, "map17"));
    // The boss's picture is made together with the map and merely hidden, so it can be shown later
    // without building it.
    EXPECT_FALSE(f.element("Bthing8").visible());
    EXPECT_FALSE(f.img().has("Bthing3")) << "the start cell";
    EXPECT_FALSE(f.img().has("Bthing2")) << "no object";

    // Column by column, each cell's thing over its fog, the marker last.
    lumen::Sprite& layer = f.layer("Bmapstage");
    // 49 fog tiles, two things (the chest and the boss) and the marker make 52; the start object
    // adds no child.
    ASSERT_EQ(layer.numChildren(), 49 + 2 + 1);
    EXPECT_EQ(layer.getChildAt(1), &f.element("black7"));
    // Column 0 fills children 0 to 6 with black0, black7 and so on to black42. Column 1 then
    // begins at child 7 with black1, and the chest of cell 1 follows directly at child 8.
    EXPECT_EQ(layer.getChildAt(7), &f.element("black1"));
    EXPECT_EQ(layer.getChildAt(8), &f.element("Bthing1"));
    EXPECT_EQ(layer.getChildAt(layer.numChildren() - 1), f.sp().get("Bstart"));

    const double s = f.sys().scale, G = f.sys().gridTop;
    // The frame follows the last argument of changeBmap: 3 gives map13 here, and 0 gives map10 in
    // the nine-row test.
    EXPECT_TRUE(f.shows("Bstart", Sysinfo::BATTLE_ATLAS, "map13"));
    EXPECT_DOUBLE_EQ(f.sp().get("Bstart")->x(), (91 + 1.5) * s);
    EXPECT_DOUBLE_EQ(f.sp().get("Bstart")->y(), (G + 91 - 10) * s);
    // Cell 9 is column 2 of row 1. A cell is 91 units wide and high before scaling, and row 0
    // starts one cell below gridTop, so row 1 starts at G + 2 × 91.
    EXPECT_DOUBLE_EQ(f.element("black9").x(), (2 * 91 + 1.5) * s);
    EXPECT_DOUBLE_EQ(f.element("black9").y(), (G + 2 * 91) * s);

    f.build->removeBmap(f.sp(), f.sys(), f.img(), m);
    EXPECT_FALSE(layer.visible());
    // The layer is emptied but stays in the tree, so the reference taken earlier can still be
    // used. The keys are dropped too, which lets the next map reuse them.
    EXPECT_EQ(layer.numChildren(), 0);
    EXPECT_FALSE(f.img().has("Bstart"));
    EXPECT_FALSE(f.img().has("black2"));
    EXPECT_FALSE(f.img().has("Bthing1"));
    EXPECT_TRUE(f.shows("smapland1", Sysinfo::MAP_ATLAS, "outmap5")) << "the tiles keep the map";
}

TEST(LevelMapView, BareGroundIsDrawnAfreshForEveryEmptyCell) {
    BattleFixture f;
    LevelMap m = emptyMap();
    // With a room in all other cells, cell 0 alone uses random numbers, so the two scripted draws
    // reach it and nothing else.
    for (int32_t& room : m.rooms) room = 5;
    m.rooms[0] = game::RoomCode::NONE;  // the one cell that draws
    struct Case {
        double r1, r2;
        const char* frame;
    };
    // With a first draw of 0.1 the second one chooses: 0.24 gives map01, 0.25 already map02, and
    // 0.75 map03, so a limit belongs to the upper choice. First draws of 0.5, 0.0 and 0.95 lead to
    // map00, map04 and map05.
    const Case cases[] = {{0.1, 0.24, "map01"}, {0.1, 0.25, "map02"}, {0.1, 0.75, "map03"},
                          {0.5, 0.2, "map00"},  {0.0, 0.5, "map04"},  {0.95, 0.9, "map05"}};
    for (const Case& c : cases) {
        {
            // The inner block keeps the scripted draws to changeBmap alone; the take-down further
            // on runs outside it.
            platform::RandomScope draws(std::make_unique<platform::ScriptedRandom>(std::vector<double>{c.r1, c.r2}));
            f.build->changeBmap(f.sp(), f.sys(), f.img(), m, 1);
        }
        EXPECT_TRUE(f.shows("smapland0", Sysinfo::MAP_ATLAS, c.frame)) << c.r1 << " " << c.r2;
        f.build->removeBmap(f.sp(), f.sys(), f.img(), m);
    }
}

TEST(LevelMapView, NineRowsDrawSixtyThreeCells) {
    BattleFixture f({.width = 640, .height = 1136});
    // The map below is built for nine rows, so stop here if this screen size yields another
    // number.
    ASSERT_EQ(f.sys().rows, 9);
    LevelMap m = emptyMap(9);
    m.party = {6, 8};
    f.build->changeBmap(f.sp(), f.sys(), f.img(), m, 0);
    // One fog tile for each of the 63 cells and the marker. The party at {6, 8} stands on the last
    // cell, 8 × 7 + 6 = 62.
    EXPECT_EQ(f.layer("Bmapstage").numChildren(), 63 + 1);
    EXPECT_TRUE(f.img().has("black62"));
    EXPECT_TRUE(f.shows("Bstart", Sysinfo::BATTLE_ATLAS, "map10")) << "no hero in party place 0";
}

namespace {

// A fight whose wall has lamps in columns 1 and 4, lights on three floor tiles, three monsters,
// and heroes in places 0 and 3 only.
BattleRecord litRoom() {
    BattleRecord b = testsupport::room();
    b.topWall[1] = b.topWall[4] = "12a";
    // The floor is indexed by column and then row, while keys use the cell number. {0, 2} is 2 × 7
    // + 0 = 14, {6, 3} is 27 and {3, 5} is 38, which gives the lights L14, L27 and L38.
    b.floor[0][2] = "13";
    b.floor[6][3] = "14";
    b.floor[3][5] = "27a";
    // The second monster has 0 hit points, to show that the dead are drawn too.
    b.monsters = {testsupport::monster(1, {4, 1}), testsupport::monster(6, {5, 2}, 0), testsupport::monster(2, {5, 4})};
    b.heroes[0] = testsupport::hero(1, {0, 3});
    b.heroes[0].baseAttack = 12;
    b.heroes[0].attackUps = 2;
    b.heroes[3] = testsupport::hero(6, {1, 5});
    b.heroes[3].damageMultiplier = 3;
    b.lamp = {5, 1};
    return b;
}

}  // namespace

TEST(BattleMapView, TilesLampsUnitsAndTheMarker) {
    BattleFixture f;
    f.sys().battleRecord = litRoom();
    const BattleRecord& b = f.record();
    f.build->changeSmap(f.sp(), f.sys(), f.img(), b);
    const double s = f.sys().scale, G = f.sys().gridTop;

    EXPECT_FALSE(f.layer("Bmapstage").visible());
    EXPECT_TRUE(f.layer("Smaplanduistage").visible());
    EXPECT_TRUE(f.shows("atkinfo", Sysinfo::BATTLE_ATLAS, "battle07"));
    EXPECT_TRUE(f.shows("topwall1", Sysinfo::MAP_ATLAS, "map12a"));
    EXPECT_TRUE(f.shows("smapland14", Sysinfo::MAP_ATLAS, "map13"));
    EXPECT_TRUE(f.shows("smapland0", Sysinfo::MAP_ATLAS, "map00"));

    for (const char* lamp : {"wallL1", "wallL4", "L14", "L27", "L38", "deng3", "dengTX3", "dian"})
        EXPECT_NE(f.display(lamp), nullptr) << lamp;
    EXPECT_EQ(f.display("wallL0"), nullptr);
    struct Light {
        const char* key;
        double x, y;
    };
    // Each kind of light has its own spot within its cell, and floor rows start one cell below
    // gridTop. L14 in row 2 is at 2 + 1 + 0.2 = 3.2 cells down, L38 in row 5 at 5 + 1 + 0.4 = 6.4.
    // The wall lamp sits in the middle of column 4, half a cell down.
    for (const Light& l : {Light{"wallL4", 4.5 * 91, 0.5 * 91 + G}, Light{"L14", 0.2 * 91, 3.2 * 91 + G},
                           Light{"L27", 6.9 * 91, 4.2 * 91 + G}, Light{"L38", 3.5 * 91, 6.4 * 91 + G}}) {
        EXPECT_DOUBLE_EQ(f.display(l.key)->x(), l.x * s) << l.key;
        EXPECT_DOUBLE_EQ(f.display(l.key)->y(), l.y * s) << l.key;
    }

    // Every monster is drawn, the dead one too; empty hero places are skipped and the others keep
    // their numbers.
    lumen::Sprite& people = f.layer("PeopleStage");
    // The null keeps index 3 free in the list, because deng3 stands there and is not a unit's
    // sprite; it is checked separately after the loop. With dian last, the layer has seven
    // children.
    const char* order[] = {"MobStage0", "MobStage1", "MobStage2", nullptr, "HeroStage0", "HeroStage3"};
    ASSERT_EQ(people.numChildren(), 7);
    for (int32_t i = 0; i < 6; ++i) {
        if (order[i]) {
            EXPECT_EQ(people.getChildAt(i), f.sp().get(order[i])) << order[i];
        }
    }
    EXPECT_EQ(people.getChildAt(3), f.display("deng3"));
    EXPECT_EQ(people.getChildAt(6), f.display("dian"));
    EXPECT_EQ(f.sp().get("HeroStage1"), nullptr);
    EXPECT_NE(f.armature("hero3"), nullptr);
    EXPECT_NE(f.armature("mob1"), nullptr);
    const platform::Point at = game::fight::unitPosition(f.sys(), {5, 4});
    EXPECT_DOUBLE_EQ(f.sp().get("MobStage2")->x(), at.x);
    EXPECT_DOUBLE_EQ(f.sp().get("MobStage2")->y(), at.y);
    // Works out the height without the helper: row 4 gives 5.4 × 91 = 491.4 units below gridTop.
    // An error in unitPosition would pass the two checks above, since drawing may use the same
    // function.
    EXPECT_DOUBLE_EQ(at.y, ((4 + 1.4) * 91 + G) * s);

    // The attack bars show the multiplier times the attack with its upgrades, and start hidden.
    auto barDigit = [&](const std::string& key, int32_t place) {
        // Reads a digit back from the bar by comparing the bone's texture with the pictures num0w
        // to num9w. A missing image or an unknown texture gives '?', which makes the string
        // comparison fail.
        auto* image = dynamic_cast<lumen::Image*>(f.armature(key)->getBone("num" + std::to_string(place))->display());
        for (char d = '0'; d <= '9'; ++d) {
            // The std::string is needed: adding a char to a bare literal would move the pointer
            // instead of appending the digit.
            auto picture =
                platform::refCast<lumen::Image>(f.f.human->getTextureDisplay(std::string("Img/num") + d + "w"));
            if (image && picture && image->texture() == picture->texture()) return d;
        }
        return '?';
    };
    // Place 0 is the hundreds digit. Hero 0 has attack 12 and two upgrades worth 4 each, which
    // makes 20 and reads "020".
    EXPECT_EQ(std::string({barDigit("heroatk0", 0), barDigit("heroatk0", 1), barDigit("heroatk0", 2)}), "020");
    EXPECT_EQ(std::string({barDigit("heroatk3", 0), barDigit("heroatk3", 1), barDigit("heroatk3", 2)}), "012");
    EXPECT_FALSE(f.display("heroatk0")->visible());

    // Taken down by the same record: nothing of the view stays on the layers or on the clock.
    devodeVuder::Armature* figure = f.armature("mob0");
    // Switched on by hand, so that finding the tile hidden afterwards shows that removeSmap did
    // it.
    f.tile({2, 2}).setVisible(true);
    f.build->removeSmap(f.sp(), f.sys(), f.img(), b);
    EXPECT_EQ(people.numChildren(), 0);
    EXPECT_EQ(f.layer("mobbmStage").numChildren(), 0);
    EXPECT_FALSE(f.tile({2, 2}).visible());
    EXPECT_FALSE(devodeVuder::WorldClock::clock()->contains(figure));
    for (const char* key : {"mob0", "mobhp2", "hero3", "heroatk0", "deng3", "dengTX3", "L14", "wallL4", "dian"})
        EXPECT_EQ(f.display(key), nullptr) << key;
    EXPECT_EQ(f.sp().get("MobStage0"), nullptr);
    // A second take-down finds nothing left to take.
    f.build->removeSmap(f.sp(), f.sys(), f.img(), b);
}
