// The events of the level map's cells: what each object does to the stores, the map and the head-up
// display when the party steps on it.

#include <gtest/gtest.h>

#include "game/play/PlayFixture.h"

using game::Cell;
namespace ObjectCode = game::ObjectCode;
using game::Sysinfo;
using testsupport::PlayFixture;

namespace {

constexpr Cell TARGET{4, 3};
// The same index addresses the cell in the map's objects and revealed arrays, so the object placed
// and the flag set below belong to one cell.
const size_t TARGET_INDEX = static_cast<size_t>(TARGET.index());

// A level whose corridor holds the object right of the party.
game::LevelMap withObject(std::optional<int32_t> object) {
    game::LevelMap map = testsupport::corridor();
    map.objects[TARGET_INDEX] = object;
    map.revealed[TARGET_INDEX] = 1;
    return map;
}

}  // namespace

// Each case starts its own level, taps the object's cell once, and then compares the stored run
// and save with copies taken before the tap. It also checks the cell's image, the head-up display
// and the pick-up sound.
TEST(CellEvents, PickUpsChangeTheStoresAndTheThingImage) {
    struct Case {
        const char* name;
        int32_t object;
        std::vector<double> draws;
        std::optional<int32_t> after;  // the object code left in the cell
        const char* frame;             // the thing image's frame afterwards; null: image gone
    };
    // The draw selects what the chest gives: 0.0 ends in an item, 13/27 (about 0.48) in five gold.
    // The other cases queue no draws.
    const Case cases[] = {
        {"key", ObjectCode::KEY, {}, std::nullopt, nullptr},
        {"chest with an item", ObjectCode::CHEST, {0.0}, ObjectCode::OPENED_CHEST, "map8"},
        {"chest with gold", ObjectCode::CHEST, {13.0 / 27}, ObjectCode::OPENED_CHEST, "map8"},
        {"full heal", ObjectCode::FULL_HEAL, {}, ObjectCode::USED_HEAL, "map9"},
        {"food", ObjectCode::FOOD, {}, ObjectCode::EATEN_FOOD, "map10"},
        {"opened chest", ObjectCode::OPENED_CHEST, {}, ObjectCode::OPENED_CHEST, "map8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayFixture f;
        f.startLevel(withObject(c.object), {1}, 50);
        // Three hit points leave room for the full heal to show, and give the opened chest a value
        // that must stay as it is.
        f.changeSave([](game::SaveRecord& s) { s.heroes[0].hp = 3; });
        const game::RunRecord before = f.storedRun();
        const game::SaveRecord saved = game::Data::readSave();
        // Queued only after the level has started, so that setting it up cannot use up the chest's
        // draw.
        f.draws->push(c.draws);
        // Drops the sounds of the setup, so that the checks below hear only the tap.
        f.clearLog();
        f.tap(f.cellPoint(TARGET));
        f.step(100);  // every fade and flight has landed

        const game::RunRecord after = f.storedRun();
        const game::SaveRecord save = game::Data::readSave();
        EXPECT_EQ(after.map.objects[TARGET_INDEX], c.after);
        const auto* thing = f.img().get("Bthing" + std::to_string(TARGET.index()));
        if (c.frame) {
            EXPECT_TRUE(thing && f.shows("Bthing" + std::to_string(TARGET.index()), Sysinfo::BATTLE_ATLAS, c.frame));
        } else {
            EXPECT_EQ(thing, nullptr);
        }
        switch (c.object) {
            case ObjectCode::KEY:
                EXPECT_TRUE(after.keyFound);
                EXPECT_TRUE(f.shows("key", Sysinfo::BATTLE_ATLAS, "battle38"));
                break;
            case ObjectCode::CHEST:
                // Only the chest cases may read draws[0], as the list is empty in the others.
                if (c.draws[0] == 0) {
                    EXPECT_EQ(save.bag[0], 2);
                    EXPECT_EQ(save.gold, saved.gold);
                    EXPECT_TRUE(f.shows("thing0", Sysinfo::BATTLE_ATLAS, "potion2"));
                } else {
                    EXPECT_EQ(save.gold, saved.gold + 5);
                    // The expected text is two zeros and then the sum, so 0 gold before gives
                    // "005"; a starting gold that takes the sum to two digits would lengthen it.
                    EXPECT_EQ(f.counter("gold3"), "00" + std::to_string(saved.gold + 5));
                }
                break;
            case ObjectCode::FULL_HEAL: EXPECT_EQ(save.heroes[0].hp, save.heroes[0].maxHp()); break;
            // Ten gained less one spent during the same tap, a net gain of 9 over the run stored
            // before it.
            case ObjectCode::FOOD: EXPECT_EQ(after.food, before.food + 10 - 1); break;  // (5, 3) opened too
            // Only the already opened chest gets here: no healing and no pick-up sound.
            default:  // nothing happens
                EXPECT_EQ(save.heroes[0].hp, 3);
                EXPECT_FALSE(f.played("res/sound/get.mp3"));
        }
        if (c.object != ObjectCode::OPENED_CHEST) {
            EXPECT_TRUE(f.played("res/sound/get.mp3"));
        }
    }
}

// Taps the same door twice in one level, first without the key and then with it, so the second tap
// falls on the cell where the party already stands.
TEST(CellEvents, TheExitDoorOpensOnlyWithTheKey) {
    PlayFixture f;
    f.startLevel(withObject(ObjectCode::EXIT));
    f.clearLog();
    f.tap(f.cellPoint(TARGET));
    EXPECT_TRUE(f.played("res/sound/error.mp3"));
    EXPECT_FALSE(f.played("res/sound/unlock.mp3"));
    // Gives the ending panel the same 40 frames as the successful try below, so that its absence
    // means something.
    f.step(40);
    EXPECT_FALSE(f.layer("endingstage").visible());
    // Without the key the party stays on the door; the rooms beyond it open as usual.
    EXPECT_EQ(f.gp->level()->walking().fff.size(), 2u);

    // Starts from the run as the first tap left it, and puts the key into both the stored run and
    // the live copy so that the two agree.
    game::RunRecord run = f.storedRun();
    run.keyFound = true;
    game::Data::writeRun(run);
    f.sys().run = run;
    f.clearLog();
    f.tap(f.cellPoint(TARGET));
    // Compares the whole list, so order, the repeated win sound and the absence of any other sound
    // all count.
    EXPECT_EQ(f.sounds(), (std::vector<std::string>{"res/sound/walk2.mp3", "res/sound/unlock.mp3",
                                                    "res/sound/win.mp3", "res/sound/win.mp3"}));
    f.step(40);
    EXPECT_TRUE(f.layer("endingstage").visible());
    EXPECT_TRUE(f.shows("endinggoldlogo", Sysinfo::TITLE_ATLAS, "image04"));
    for (const char* box : {"endingbox0", "endingbox1", "endingbox2"}) EXPECT_TRUE(f.element(box).visible());
}

TEST(CellEvents, MonsterAndBossCellsStartAFightBehindTheCurtain) {
    for (int32_t object : {ObjectCode::MONSTER, ObjectCode::BOSS}) {
        PlayFixture f;
        f.startLevel(withObject(object));
        // Set beforehand so that the check after the tap shows that entering a fight clears it.
        f.sys().gaveUp = true;
        f.clearLog();
        f.tap(f.cellPoint(TARGET));
        EXPECT_FALSE(f.sys().gaveUp);
        EXPECT_TRUE(f.played("res/sound/door.mp3"));
        EXPECT_TRUE(f.layer("fightstage").visible());
        // The rooms around a monster open only after the fight.
        EXPECT_FALSE(f.storedRun().map.walked[static_cast<size_t>((Cell{5, 3}).index())]);
        f.step(32);  // the curtain has closed: the fight is set up behind it
        // An assertion rather than an expectation, because the next lines dereference the record.
        ASSERT_TRUE(f.sys().battleRecord.has_value());
        // Checks both ways: a boss cell must bring at least one monster of the boss type, an
        // ordinary monster cell none.
        const bool boss = std::any_of(f.sys().battleRecord->monsters.begin(), f.sys().battleRecord->monsters.end(),
                                      [](const game::MonsterRecord& m) { return m.type == game::BOSS_TYPE; });
        EXPECT_EQ(boss, object == ObjectCode::BOSS);
        EXPECT_FALSE(f.layer("Bmapstage").visible());
        // With the 32 frames above this makes 110 since the tap, after which the curtain layer is
        // hidden and the battle view remains.
        f.step(46 + 32);  // 46 frames closed, then it opens
        EXPECT_FALSE(f.layer("fightstage").visible());
        EXPECT_TRUE(f.sys().battleView);
    }
}
