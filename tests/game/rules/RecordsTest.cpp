/*
 * Checks the save and run records: their starting numbers, their conversion to nested lists of
 * Values in slot order and back, and their trip through the two stores. toValue and fromValue are
 * the pair under test, and whole records are compared with ==, so a field lost on the way fails a
 * round trip if it differed from its starting value. Loading meets odd input in three ways: other
 * spellings of the same content are accepted, the out-of-range numbers tried here are pulled to
 * the nearest limit, and a wrong shape or unknown code throws RecordError.
 */
#include <gtest/gtest.h>

#include <functional>

#include <memory>

#include "game/rules/LevelGeneration.h"
#include "game/rules/Records.h"
#include "platform/runtime/Random.h"
#include "platform/storage/SharedObject.h"
#include "platform/core/Trace.h"
#include "support/TempDataDir.h"

using namespace game;
using platform::Value;

namespace {

// A seven-row run of plain rooms with nothing on them.
RunRecord plainRun() {
    // 49 is 7 columns × 7 rows, and the lists with one entry per cell must agree on it: a rooms
    // list of another size or a short walked list is refused on loading. Tests change single
    // fields of this valid run.
    RunRecord run;
    run.map.rooms.assign(49, 4);
    run.map.objects.assign(49, std::nullopt);
    run.map.topWall.fill("10a");
    run.map.party = {0, 0};
    run.map.walked.assign(49, 0);
    run.map.revealed.assign(49, 0);
    run.party = {1};
    return run;
}

}  // namespace

TEST(Records, FirstHeroesFollowTheTable) {
    struct Row {
        int32_t id, hp, attack, ap, move, defence, range;
    };
    const Row rows[] = {{1, 50, 6, 2, 2, 1, 1}, {2, 30, 4, 3, 2, 1, 2}, {3, 30, 8, 2, 3, 1, 3}, {4, 30, 4, 3, 3, 1, 3},
                        {5, 40, 4, 3, 2, 1, 2}, {6, 40, 4, 2, 2, 3, 1}, {7, 30, 4, 2, 2, 1, 0}};
    for (const Row& r : rows) {
        const HeroRecord h = heroinfo(r.id);
        // The values stand in field order, which is also the slot order of a stored hero: index 9
        // is the attack upgrades and index 10 the hit-point upgrades. Hit points and action points
        // fill two neighbouring fields each, equal for a fresh hero.
        const HeroRecord expected{Cell{}, r.hp, r.hp, r.attack, r.ap, r.ap, r.move, 1, r.defence, 0, 0, 0, r.range, false, r.id, 0};
        EXPECT_EQ(h, expected) << "hero " << r.id;
        EXPECT_EQ(h.maxHp(), r.hp);
        EXPECT_FALSE(h.isEmpty());
    }
}

TEST(Records, FreshSaveAndEmptyPlaces) {
    const SaveRecord s;
    EXPECT_EQ(s.gold, 100);
    EXPECT_EQ(s.unlocked, (std::array<bool, 6>{true, false, false, false, false, false}));
    for (int32_t id = 1; id <= 6; ++id) EXPECT_EQ(s.hero(id), heroinfo(id));
    EXPECT_EQ(s.firstFreeBagPlace(), 0);
    EXPECT_EQ(s.highestLevel, 1);
    EXPECT_EQ(s.partyPlaces, 2);
    EXPECT_EQ(s.pendingEvent, -1);
    // heroinfo has a row for id 7, but the save holds heroes 1 to 6, so asking it for 7 must
    // throw.
    EXPECT_THROW(s.hero(7), platform::RangeError);

    // The empty hero place counts as empty, never as dead; a hero at 0 hit points is dead.
    const HeroRecord empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isDead());
    // Column and row -1 lie outside the map, so an empty place never shares a cell with a real
    // hero.
    EXPECT_EQ(empty.cell, (Cell{-1, -1}));
    HeroRecord fallen = heroinfo(2);
    fallen.hp = 0;
    EXPECT_FALSE(fallen.isEmpty());
    EXPECT_TRUE(fallen.isDead());
}

TEST(Records, ConvertToSlotOrderAndBack) {
    SaveRecord save;
    save.gold = 1234;
    save.unlocked[3] = true;
    save.hero(4).attackUps = 18;
    save.hero(4).hp = 0;
    save.bag[0] = 12;
    save.bag[14] = 7;
    save.kills = 40;
    const Value sv = save.toValue();
    ASSERT_EQ(sv.array().length(), 16u);
    EXPECT_EQ(sv[0].toInt(), 1234);
    // Slot 8 is the bag, after the heroes in slots 2 to 7, where hero n sits at n + 1. A free
    // place is written as null.
    EXPECT_TRUE(sv[8][1].isNull());
    EXPECT_EQ(sv[5][9].toInt(), 18);  // hero 4, attack upgrades
    EXPECT_EQ(SaveRecord::fromValue(sv), save);

    // Both map sizes go through: 7 × 7 = 49 cells and 7 × 9 = 63. The party stands in the last row
    // and the boss in the last cell, so a limit fixed at seven rows would break the larger map.
    for (bool nineRows : {false, true}) {
        RunRecord run;
        const size_t cells = nineRows ? 63 : 49;
        run.map.rooms.assign(cells, -1);
        run.map.rooms[12] = 14;
        run.map.objects.assign(cells, std::nullopt);
        run.map.objects[12] = ObjectCode::KEY;
        run.map.objects[cells - 1] = ObjectCode::BOSS;
        run.map.topWall = {"10a", "12a", "10a", "10a", "12a", "10a", "10a"};
        run.map.party = {5, nineRows ? 8 : 6};
        run.map.walked.assign(cells, 0);
        run.map.walked[3] = 1;
        run.map.revealed.assign(cells, 1);
        run.party = {2, std::nullopt, 5};
        // A negative food count must come back as it is; gold below zero, by contrast, is raised
        // to 0.
        run.food = -3;
        run.level = 90;
        run.keyFound = true;
        const Value rv = run.toValue();
        // The key's code is 0, so a loader must not take a zero in the object list for an empty
        // cell.
        EXPECT_EQ(rv[1][2][12].toInt(), 0);
        EXPECT_TRUE(rv[2][1].isNull());
        EXPECT_EQ(RunRecord::fromValue(rv), run);
    }
}

TEST(Records, StoredFormsThatMeanTheSame) {
    // Free bag places as nothing, "", an empty list or null; a short bag list.
    Value sv = SaveRecord().toValue();
    // Four spellings of a free place stand before the 3, which must land at index 4. The ten
    // places after the end of the list count as free.
    sv.array().items[8] = Value::newArray({Value(), "", Value::newArray(), Value(nullptr), 3});
    SaveRecord expected;
    expected.bag[4] = 3;
    EXPECT_EQ(SaveRecord::fromValue(sv), expected);

    // An object list shorter than the map, with undefined holes; numbers stored as doubles.
    RunRecord run = plainRun();
    Value rv = run.toValue();
    rv.array().items[0] = Value(60.0);
    // Index 0 is a hole and index 1 holds 5.0, the code for food; the other 47 cells are not
    // listed and must read as empty.
    rv.array().items[1].array().items[2] = Value::newArray({Value(), 5.0});
    run.map.objects[1] = ObjectCode::FOOD;
    EXPECT_EQ(RunRecord::fromValue(rv), run);
}

TEST(Records, OutOfRangeNumbersAreClampedAndLogged) {
    Value sv = SaveRecord().toValue();
    sv.array().items[9] = 0;     // highest level
    sv.array().items[10] = 9;    // party places
    sv.array().items[0] = -50;   // gold
    sv.array().items[2].array().items[10] = 40;  // hero 1's hit-point upgrades
    sv.array().items[2].array().items[1] = 999;  // hero 1's hit points
    // The capture has to exist before fromValue runs, or the message about slot 9 would be missed.
    platform::TraceCapture log;
    const SaveRecord s = SaveRecord::fromValue(sv);
    EXPECT_EQ(s.highestLevel, 1);
    EXPECT_EQ(s.partyPlaces, 5);
    EXPECT_EQ(s.gold, 0);
    EXPECT_EQ(s.hero(1).hpUps, 18);
    // The limit for hit points depends on the upgrades, so these must be clamped first: 40 becomes
    // 18, each is worth 10, and 999 drops to 50 + 180 = 230. Using the stored 40 would allow 450.
    EXPECT_EQ(s.hero(1).hp, 50 + 180);
    EXPECT_TRUE(log.contains("save[9]"));
}

TEST(Records, ValuesOfTheWrongShapeAreRefused) {
    using Change = std::function<void(platform::Array& save, platform::Array& run)>;
    // Returns a reference into the nested list, so a case's assignment changes the Value that is
    // about to be loaded.
    auto item = [](platform::Array& a, size_t i) -> platform::Array& { return a.items[i].array(); };
    // Each case damages one thing in valid lists. In the run, slot 1 is the map, holding top wall,
    // rooms, objects, party cell and walked marks in that order, and slot 2 is the party. Flags
    // must be true booleans: 0 and 1 are refused.
    const std::pair<const char*, Change> cases[] = {
        {"save too short", [](auto& s, auto&) { s.items.pop_back(); }},
        {"gold not whole", [](auto& s, auto&) { s.items[0] = 2.5; }},
        {"gold a text", [](auto& s, auto&) { s.items[0] = "100"; }},
        {"unlocked flag a number", [&](auto& s, auto&) { item(s, 1).items[0] = 1; }},
        {"hero in the wrong slot", [](auto& s, auto&) { std::swap(s.items[2], s.items[3]); }},
        {"hero cell not a pair", [&](auto& s, auto&) { item(s, 2).items[0] = Value::newArray({1}); }},
        {"bag too long", [&](auto& s, auto&) { item(s, 8).items.resize(16); }},
        {"bag holds gold", [&](auto& s, auto&) { item(s, 8).items = {Value(10)}; }},
        {"run not a list", [](auto&, auto& r) { r.items[1] = Value::newObject(); }},
        {"map of 8 rows", [&](auto&, auto& r) { item(item(r, 1), 1).items.resize(56, -1); }},
        {"room code unknown", [&](auto&, auto& r) { item(item(r, 1), 1).items[3] = 15; }},
        {"object code unknown", [&](auto&, auto& r) { item(item(r, 1), 2).items[3] = 11; }},
        {"wall tile unknown", [&](auto&, auto& r) { item(item(r, 1), 0).items[3] = "13"; }},
        {"party off the map", [&](auto&, auto& r) { item(item(r, 1), 3).items[1] = 7; }},
        {"walked list short", [&](auto&, auto& r) { item(item(r, 1), 4).items.pop_back(); }},
        {"party of six", [&](auto&, auto& r) { item(r, 2).items.resize(6); }},
        {"party without a hero", [&](auto&, auto& r) { item(r, 2).items = {Value(nullptr)}; }},
        {"hero id 7 in the party", [&](auto&, auto& r) { item(r, 2).items[0] = 7; }},
        {"key flag a number", [](auto&, auto& r) { r.items[5] = 0; }},
    };
    RunRecord run = plainRun();
    // Row 6 is the last legal row of a 49-cell map, so the case that writes 7 goes exactly one
    // step too far.
    run.map.party = {0, 6};
    run.party = {1, 2};
    for (const auto& [what, change] : cases) {
        // Both Values are built anew for each case, so no damage carries over to the next.
        Value sv = SaveRecord().toValue(), rv = run.toValue();
        change(sv.array(), rv.array());
        EXPECT_THROW(
            {
                (void)SaveRecord::fromValue(sv);
                (void)RunRecord::fromValue(rv);
            },
            RecordError)
            << what;
    }
}

TEST(Records, RoundTripExactlyThroughAStore) {
    testsupport::TempDataDir dir;
    SaveRecord save;
    save.bag[2] = ItemCode::REVIVE;  // places 0, 1 and 3 on stay free
    save.hero(6).hp = 0;
    save.pendingEvent = 4;

    // The leading nullopt stands for having no run in progress, which is stored as null and must
    // not reach RunRecord::fromValue.
    std::vector<std::optional<RunRecord>> runs = {std::nullopt};
    for (bool nineRows : {false, true}) {
        // Fixed seeds, 1 for seven rows and 2 for nine, make BuildBmap draw the same maps each
        // time, so a failure can be repeated.
        platform::RandomScope scope(std::make_unique<platform::SeededRandom>(nineRows ? 2 : 1));
        RunRecord run;
        run.map = BuildBmap(7, nineRows);
        run.map.objects[static_cast<size_t>(run.map.party.index())] = ObjectCode::KEY;
        run.party = {std::nullopt, 3, std::nullopt, 1};
        run.level = 7;
        runs.push_back(run);
    }
    for (const auto& run : runs) {
        {
            // These references end with the block, so the test holds neither store when reload is
            // called and the stores are fetched again.
            auto settings = platform::SharedObject::getLocal("Gloamreachsysinfo");
            auto game = platform::SharedObject::getLocal("Gloamreachgame");
            settings->data().set("gamesave", save.toValue());
            game->data().set("gamesave", run ? run->toValue() : Value(nullptr));
            ASSERT_TRUE(settings->flush());
            ASSERT_TRUE(game->flush());
        }
        testsupport::TempDataDir::reload();
        EXPECT_EQ(SaveRecord::fromValue(platform::SharedObject::getLocal("Gloamreachsysinfo")->data().get("gamesave")), save);
        const Value& stored = platform::SharedObject::getLocal("Gloamreachgame")->data().get("gamesave");
        if (run) {
            EXPECT_EQ(RunRecord::fromValue(stored), *run);
        } else {
            EXPECT_TRUE(stored.isNull());
        }
    }
}
