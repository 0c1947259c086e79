/*
 * Drives Data's operations against a save and a run stored in a temporary directory. A test
 * usually puts the stored records into a known state with changeSave and changeRun, calls one
 * operation on data, and reads the records back from storage instead of relying on the return
 * value alone. Refused operations are checked by comparing raw file bytes before and after. Random
 * results are pinned by a fixed seed or by scripted draws, so expected amounts are exact. The last
 * test plays a generated level from start to clear and compares its own tally with what was
 * stored.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "game/rules/Data.h"
#include "platform/native/Notice.h"
#include "platform/runtime/Random.h"
#include "platform/storage/SharedObject.h"
#include "platform/core/Trace.h"
#include "support/TempDataDir.h"

using namespace game;
using platform::RandomScope;
using platform::ScriptedRandom;
using platform::SeededRandom;
using testsupport::TempDataDir;

namespace {

// The helpers read and write through Data's static functions, so a test can set up states that
// would take many operations to reach. They work on whole records, and a field that the callback
// leaves alone goes back as it was read.
class DataTest : public ::testing::Test {
protected:
    // A seven-row run on level 5 with heroes 1 and 2, from a fixed seed.
    RunRecord startRun(int32_t level = 5, std::vector<std::optional<int32_t>> party = {1, 2}, bool nineRows = false) {
        // The seeded source lasts until this function returns. An operation that draws later in
        // the test is outside it and needs its own source, which is what Draws is for.
        RandomScope scope(std::make_unique<SeededRandom>(11));
        // value() throws when NewGame refuses the level or the party, so a bad setup ends the test
        // here instead of failing later checks.
        return data.NewGame(party, level, nineRows).value();
    }
    static RunRecord run() { return Data::readRun().value(); }
    template <class F>
    static void changeRun(F f) {
        // Needs a stored run: run() calls value(), which throws when there is none.
        RunRecord r = run();
        f(r);
        Data::writeRun(r);
    }
    template <class F>
    static void changeSave(F f) {
        // Unlike readRun, readSave returns a plain record: with no usable save it gives a default
        // one, so this also works before anything was stored.
        SaveRecord s = Data::readSave();
        f(s);
        Data::writeSave(s);
    }
    // Comparing bytes catches a change to a field that the test does not name, which comparing
    // chosen fields would miss.
    std::vector<uint8_t> saveFile() const { return TempDataDir::bytes(dir.file("Gloamreachsysinfo.store")); }
    std::vector<uint8_t> runFile() const { return TempDataDir::bytes(dir.file("Gloamreachgame.store")); }

    // Must stay declared before data. Members are built in declaration order and destroyed in
    // reverse, so the directory is set up before Data is constructed and is removed after Data is
    // gone.
    TempDataDir dir;
    Data data;
};

// Installs scripted draws; the test fails if an operation draws more, or fewer, than given.
class Draws {
public:
    explicit Draws(std::vector<double> d) {
        auto s = std::make_unique<ScriptedRandom>(std::move(d));
        // Taken before the script is moved into the scope, because the unique_ptr is empty
        // afterwards. The scope owns the script; this pointer just observes it.
        mDraws = s.get();
        mScope = std::make_unique<RandomScope>(std::move(s));
    }
    // A destructor's body runs before the members are destroyed, so mScope still owns the script
    // and mDraws is valid here.
    ~Draws() { EXPECT_EQ(mDraws->remaining(), 0u); }

private:
    ScriptedRandom* mDraws;
    std::unique_ptr<RandomScope> mScope;
};

}  // namespace

TEST_F(DataTest, NewGameStoresTheRunHealsAndClearsTheWaitingEvent) {
    // Heroes 1 and 5 are hurt but are not in the party started below, so the check at the end
    // shows that a new game heals heroes who stay behind as well.
    changeSave([](SaveRecord& s) {
        s.hero(1).hp = 0;
        s.hero(5).hp = 3;
        s.pendingEvent = 2;
    });
    // Level 1 starts with 90 food, the two later levels with 60. Level 90 is the highest one
    // accepted.
    for (auto [level, food] : {std::pair{1, 90}, std::pair{5, 60}, std::pair{90, 60}}) {
        const RunRecord r = startRun(level, {std::nullopt, 4, 2});
        EXPECT_EQ(r.food, food);
        EXPECT_EQ(r.level, level);
        EXPECT_EQ(r.steps, 0);
        EXPECT_FALSE(r.keyFound);
        EXPECT_EQ(r.party, (std::vector<std::optional<int32_t>>{std::nullopt, 4, 2}));
        TempDataDir::reload();
        // The returned record and the one loaded after the reload must be equal in full, map
        // included, so nothing in the run may live in memory alone.
        EXPECT_EQ(data.loadgame(), r);
    }
    const SaveRecord s = Data::readSave();
    for (const HeroRecord& h : s.heroes) EXPECT_EQ(h.hp, h.maxHp());
    EXPECT_EQ(s.pendingEvent, -1);
    // Nine rows of seven columns give 63 cells.
    EXPECT_EQ(startRun(3, {1}, true).map.cells(), 63);
}

TEST_F(DataTest, NewGameRefusesWhatIsNotARun) {
    // Each entry breaks one rule: levels 0 and 91 lie just outside 1 to 90, a party needs at least
    // one hero, hero numbers run from 1 to 6, and the last party has six places where five is the
    // limit.
    const std::pair<int32_t, std::vector<std::optional<int32_t>>> refused[] = {
        {0, {1}}, {91, {1}}, {1, {}}, {1, {std::nullopt, std::nullopt}}, {1, {7}}, {1, {0}}, {1, {1, 2, 3, 4, 5, 6}},
    };
    platform::TraceCapture log;
    for (const auto& [level, party] : refused) EXPECT_FALSE(data.NewGame(party, level).has_value());
    // The save file must not even be created, so the checks have to come before the healing and
    // the clearing of the waiting event that NewGame also writes.
    EXPECT_FALSE(std::filesystem::exists(dir.file("Gloamreachsysinfo.store")));
    EXPECT_FALSE(data.loadgame().has_value());
}

TEST_F(DataTest, LevelclearEndsTheRunAndUnlocksTheNextLevelOnce) {
    struct Case {
        int32_t highest, runLevel;
        bool b;
        int32_t after;
    };
    // The highest level moves only when the run was on it and the argument is true: 3 cleared at 3
    // gives 4, while clearing level 2 leaves 3. With false the run still ends but nothing is
    // unlocked, and 90 stays 90 because there is no level 91.
    for (const Case& c : {Case{3, 3, true, 4}, Case{3, 2, true, 3}, Case{3, 3, false, 3}, Case{90, 90, true, 90}}) {
        changeSave([&](SaveRecord& s) { s.highestLevel = c.highest; });
        startRun(c.runLevel);
        EXPECT_TRUE(data.levelclear(c.b));
        TempDataDir::reload();
        EXPECT_FALSE(data.loadgame().has_value());
        EXPECT_EQ(Data::readSave().highestLevel, c.after);
    }
}

TEST_F(DataTest, WalkingOpensRoomsForFood) {
    const RunRecord r = startRun();
    // The remainder keeps the column inside 0 to 6: a party in column 6 gets column 0. The cell is
    // always different from the party's own, which is walked already and would cost nothing.
    const int32_t x = (r.map.party.x + 1) % 7, y = r.map.party.y;
    ASSERT_TRUE(data.openwalk(x, y));
    EXPECT_EQ(run().food, r.food - 1);
    // Opening a room marks it both walked and revealed. The second call below finds it open and
    // takes no food.
    EXPECT_TRUE(run().map.walked[static_cast<size_t>(Cell{x, y}.index())]);
    EXPECT_TRUE(run().map.revealed[static_cast<size_t>(Cell{x, y}.index())]);
    ASSERT_TRUE(data.openwalk(x, y));  // opened already: free
    EXPECT_EQ(run().food, r.food - 1);
    ASSERT_TRUE(data.changewalk(x, y));
    // Moving to the cell where the party already stands still counts, so steps is the number of
    // moves, not of different cells.
    ASSERT_TRUE(data.changewalk(x, y));
    EXPECT_EQ(run().map.party, (Cell{x, y}));
    EXPECT_EQ(run().steps, 2);
}

TEST_F(DataTest, CellsOutsideTheMapAndMissingRunsAreRefusedWithNoChange) {
    using Op = std::function<bool(Data&)>;
    // A seven-row map has cells 0 to 48 and coordinates 0 to 6. Column and row have to be tested
    // separately: (7, 0) would give index 7 + 7 × 0 = 7, which is a real cell, namely (0, 1).
    const std::pair<const char*, Op> ops[] = {
        {"openwalk(7, 0)", [](Data& d) { return d.openwalk(7, 0); }},
        {"openwalk(0, 7)", [](Data& d) { return d.openwalk(0, 7); }},
        {"changewalk(-1, 0)", [](Data& d) { return d.changewalk(-1, 0); }},
        {"getkey(49)", [](Data& d) { return d.getkey(49); }},
        {"getfood(-1)", [](Data& d) { return d.getfood(-1); }},
        {"getfullhp(49)", [](Data& d) { return d.getfullhp(49); }},
        {"openallmap(100)", [](Data& d) { return d.openallmap(100); }},
        {"getbox(49)", [](Data& d) { return d.getbox(49) != 0; }},
        {"everyaward(3, 49)", [](Data& d) { return d.everyaward(Data::AWARD_EVENT, 49) != 0; }},
        {"GetSmapData(no step)", [](Data& d) { return d.GetSmapData(false, Step::None).has_value(); }},
    };
    platform::TraceCapture log;
    startRun();
    // Taken after startRun, because starting a run writes both files.
    const auto save = saveFile(), game = runFile();
    for (const auto& [what, op] : ops) {
        EXPECT_FALSE(op(data)) << what;
        EXPECT_EQ(saveFile(), save) << what;
        EXPECT_EQ(runFile(), game) << what;
    }

    // With no run stored, everything that needs one does nothing and gives its neutral value.
    data.levelclear();
    // The baseline is taken after levelclear has removed the run. These bytes are what each
    // refused call has to leave behind.
    const auto noRunSave = saveFile(), noRun = runFile();
    // The arguments here are valid on a real map, so the missing run is the one reason left for
    // refusing.
    const std::pair<const char*, Op> needRun[] = {
        {"levelclear", [](Data& d) { return d.levelclear(); }},
        {"changewalk", [](Data& d) { return d.changewalk(0, 0); }},
        {"openwalk", [](Data& d) { return d.openwalk(0, 0); }},
        {"getkey", [](Data& d) { return d.getkey(0); }},
        {"getfood", [](Data& d) { return d.getfood(0); }},
        {"getfullhp", [](Data& d) { return d.getfullhp(0); }},
        {"openallmap", [](Data& d) { return d.openallmap(0); }},
        {"getrndthing", [](Data& d) { return d.getrndthing(); }},
        {"getbox", [](Data& d) { return d.getbox(0) != 0; }},
        {"endfight", [](Data& d) { return d.endfight({}); }},
        {"GetSmapData", [](Data& d) { return d.GetSmapData(false, Step::Up).has_value(); }},
        {"everyaward 1", [](Data& d) { return d.everyaward(Data::AWARD_EXIT_BOX) != 0; }},
        {"everyaward 2", [](Data& d) { return d.everyaward(Data::AWARD_LOST_BOX) != 0; }},
        {"everyaward 3", [](Data& d) { return d.everyaward(Data::AWARD_EVENT, 0) != 0; }},
    };
    for (const auto& [what, op] : needRun) {
        EXPECT_FALSE(op(data)) << what;
        EXPECT_EQ(saveFile(), noRunSave) << what;
        EXPECT_EQ(runFile(), noRun) << what;
    }
    EXPECT_TRUE(log.contains("Data.getbox refused: no run is stored"));
}

TEST_F(DataTest, MapPickUps) {
    startRun();
    // Fixes the food count so that the sums below do not depend on the level's starting amount.
    changeRun([](RunRecord& r) { r.food = 15; });

    EXPECT_TRUE(data.getkey(10));
    EXPECT_TRUE(run().keyFound);
    EXPECT_FALSE(run().map.objects[10].has_value());

    struct Food {
        bool m, f;
        int32_t foodBefore, foodAfter;
        std::optional<int32_t> cell;
    };
    // In these cases the last argument of getfood picks gain or loss of 10. A loss stops at 1, so
    // 15 becomes 5, but 5 becomes 1 and not -5. The middle argument decides what is left in the
    // cell: object code 10 when true, nothing when false.
    for (const Food& c : {Food{true, true, 15, 25, 10}, Food{false, true, 15, 25, std::nullopt},
                          Food{true, false, 15, 5, 10}, Food{true, false, 5, 1, 10}}) {
        // The food object is put back for each case, since the previous call replaced or removed
        // it.
        changeRun([&](RunRecord& r) {
            r.food = c.foodBefore;
            r.map.objects[11] = ObjectCode::FOOD;
        });
        EXPECT_TRUE(data.getfood(11, c.m, c.f));
        EXPECT_EQ(run().food, c.foodAfter);
        EXPECT_EQ(run().map.objects[11], c.cell);
    }

    // Full heal or hurt: all six heroes, the party or not; a hurt fallen hero comes back at 1.
    changeSave([](SaveRecord& s) {
        s.hero(1).hp = 0;
        s.hero(4).hp = 7;
        // Raising the upgrade count directly lifts hero 6's maximum but not the current 40 hit
        // points, so a loss of 10 leaves 30. The full heal further down must then reach the raised
        // maximum.
        s.hero(6).hpUps = 2;
    });
    // The hurt takes 10 from each hero with a floor of 1: hero 4 goes from 7 to 1, not to -3. Hero
    // 1, at 0, also ends at 1.
    EXPECT_TRUE(data.getfullhp(12, false, false));
    EXPECT_EQ(Data::readSave().hero(1).hp, 1);
    EXPECT_EQ(Data::readSave().hero(4).hp, 1);
    EXPECT_EQ(Data::readSave().hero(6).hp, 30);
    EXPECT_FALSE(run().map.objects[12].has_value());
    EXPECT_TRUE(data.getfullhp(12));
    for (const HeroRecord& h : Data::readSave().heroes) EXPECT_EQ(h.hp, h.maxHp());
    EXPECT_EQ(run().map.objects[12], ObjectCode::USED_HEAL);

    changeRun([](RunRecord& r) { r.map.objects[13] = ObjectCode::RANDOM_EVENT; });
    EXPECT_TRUE(data.openallmap(13));
    EXPECT_FALSE(run().map.objects[13].has_value());
    const RunRecord opened = run();
    EXPECT_EQ(std::count(opened.map.revealed.begin(), opened.map.revealed.end(), 1), 49);
    // Revealing the whole map must leave walked alone: just the starting cell is marked there,
    // although all 49 are revealed.
    EXPECT_EQ(std::count(opened.map.walked.begin(), opened.map.walked.end(), 1), 1);

    // The price is 5 food and at least 1 must remain. From 6 that leaves 1 and is paid; from 5 it
    // would leave 0, so the call refuses and the food stays.
    for (auto [before, paid, after] : {std::tuple{6, true, 1}, std::tuple{5, false, 5}}) {
        changeRun([&](RunRecord& r) { r.food = before; });
        EXPECT_EQ(data.getrndthing(), paid);
        EXPECT_EQ(run().food, after);
    }
}

TEST_F(DataTest, GetboxFillsTheFirstFreePlaceOrPaysGold) {
    startRun();
    struct Case {
        double draw;
        int bagUsed;  // places filled before
        int32_t code, goldGain;
        std::optional<int32_t> place;
    };
    // Index near(r × 27) of the chest table; with a full bag near(r) + 10.
    const Case cases[] = {
        {0.99, 0, ItemCode::REVIVE, 0, 0},  {0.0, 2, ItemCode::AP_3, 0, 2},   {0.47, 0, ItemCode::GOLD_5, 5, {}},
        {0.6, 0, ItemCode::GOLD_10, 10, {}}, {0.7, 0, ItemCode::GOLD_20, 20, {}}, {0.2, 15, ItemCode::GOLD_5, 5, {}},
        {0.7, 15, ItemCode::GOLD_10, 10, {}},
    };
    for (const Case& c : cases) {
        changeSave([&](SaveRecord& s) {
            s.bag = {};
            // The bag has 15 places, so bagUsed 15 leaves no free place and the result has to be
            // gold.
            for (int i = 0; i < c.bagUsed; ++i) s.bag[static_cast<size_t>(i)] = ItemCode::FOOD_20;
            s.gold = 100;
        });
        changeRun([](RunRecord& r) { r.map.objects[20] = ObjectCode::CHEST; });
        {
            // The inner block ends the script right after the call, so its check for unused draws
            // belongs to this case alone.
            Draws d({c.draw});
            EXPECT_EQ(data.getbox(20), c.code) << c.draw;
        }
        const SaveRecord s = Data::readSave();
        EXPECT_EQ(s.gold, 100 + c.goldGain);
        if (c.place) {
            EXPECT_EQ(s.bag[static_cast<size_t>(*c.place)], c.code);
        }
        // Gold must not take up a place in the bag. The full-bag cases are left out because their
        // place 0 holds the filler item.
        if (!c.place && c.bagUsed < 15) {
            EXPECT_FALSE(s.bag[0].has_value());
        }
        EXPECT_EQ(run().map.objects[20], ObjectCode::OPENED_CHEST);
    }
}

TEST_F(DataTest, EndfightWritesHitPointsAndTheRunAtOnce) {
    startRun(5, {2, std::nullopt, 6});
    changeRun([](RunRecord& r) {
        // endfight is not told a cell; it clears the object where the party stands. Column 3, row
        // 3 is index 3 + 7 × 3 = 24.
        r.map.party = {3, 3};
        r.map.objects[24] = ObjectCode::MONSTER;
    });
    // A waiting event of 1 is cleared when the fight ends, whereas 3 stays stored for later.
    for (auto [pending, after] : {std::pair{1, -1}, std::pair{3, 3}}) {
        changeSave([&](SaveRecord& s) { s.pendingEvent = pending; });
        std::array<HeroRecord, PARTY_PLACES> places;
        // Places match the party given to startRun: hero 2 in place 0, nobody in place 1, hero 6
        // in place 2. endfight has to follow that order when it copies hit points to the save.
        places[0] = Data::readSave().hero(2);
        places[0].hp = 0;  // fell in the fight
        places[1].hp = 99;  // an empty place: no hero behind it
        places[2] = Data::readSave().hero(6);
        places[2].hp = 17;
        EXPECT_TRUE(data.endfight(places));
        TempDataDir::reload();  // as after a crash right away
        const SaveRecord s = Data::readSave();
        EXPECT_EQ(s.hero(2).hp, 0);
        EXPECT_EQ(s.hero(6).hp, 17);
        // Hero 1 was not in the fight and keeps full hit points, so the 99 from the empty place
        // did not land there.
        EXPECT_EQ(s.hero(1).hp, s.hero(1).maxHp());
        EXPECT_EQ(s.pendingEvent, after);
        EXPECT_FALSE(run().map.objects[24].has_value());
    }
}

TEST_F(DataTest, SmallSaveChanges) {
    // The new total is the larger of kills + 1 and the held count: 4 and 0 give 5, 4 and 9 give 9,
    // 9 and 4 give 10. The held count is reset to 0 each time, so it cannot be applied twice.
    for (auto [kills, held, total] : {std::tuple{4, 0, 5}, std::tuple{4, 9, 9}, std::tuple{9, 4, 10}}) {
        changeSave([&](SaveRecord& s) {
            s.kills = kills;
            s.heldKills = held;
        });
        EXPECT_EQ(data.countKill(), total);
        EXPECT_EQ(Data::readSave().kills, total);
        EXPECT_EQ(Data::readSave().heldKills, 0);
    }
    using Setter = bool (Data::*)(int32_t);
    // Pairs a setter with the save field it must write, so a setter that stores into a
    // neighbouring field fails.
    struct Case {
        Setter set;
        int32_t SaveRecord::*slot;
        int32_t lo, hi;
    };
    platform::TraceCapture log;
    for (const Case& c : {Case{&Data::setPendingEvent, &SaveRecord::pendingEvent, -1, 6},
                          Case{&Data::setLevelPage, &SaveRecord::levelPage, 0, 5},
                          Case{&Data::setBookPage, &SaveRecord::bookPage, 0, 10}}) {
        // Both ends of the range are accepted, and one step beyond either end is refused below
        // with the file unchanged.
        for (int32_t v : {c.lo, c.hi}) {
            EXPECT_TRUE((data.*c.set)(v));
            EXPECT_EQ(Data::readSave().*c.slot, v);
        }
        const auto before = saveFile();
        EXPECT_FALSE((data.*c.set)(c.lo - 1));
        EXPECT_FALSE((data.*c.set)(c.hi + 1));
        EXPECT_EQ(saveFile(), before);
    }
}

TEST_F(DataTest, PricesAndPurchases) {
    // The codes 10, 11 and 13 are the gold found in chests. Like code 0 and an empty place they
    // have no price.
    const std::pair<std::optional<int32_t>, int32_t> prices[] = {
        {7, 10}, {2, 20}, {3, 20}, {8, 20}, {1, 30}, {5, 40}, {6, 40}, {9, 40}, {4, 60}, {12, 80},
        {10, 0}, {11, 0}, {13, 0}, {0, 0}, {std::nullopt, 0},
    };
    for (auto [code, price] : prices) EXPECT_EQ(Data::cost(code), price);

    struct Case {
        int32_t position, gold, bagUsed, result, goldAfter;
    };
    // Buying costs twice what cost returns: item 12 is 2 × 80 = 160 and item 1 is 2 × 30 = 60. A
    // result of 0 or more is the bag place that was filled; the refusals are negative. The list
    // has positions 0 to 7, so 8 is the first one refused.
    const Case cases[] = {
        {3, 160, 0, 0, 0},                     // item 12 for exactly its price
        {0, 100, 2, 2, 40},                    // item 1 for 60 into the first free place
        {3, 159, 15, Data::NOT_ENOUGH_GOLD, 159},  // gold is tested before the bag
        {0, 100, 15, Data::BAG_FULL, 100},
        {8, 999, 0, Data::INVALID, 999}, {9, 999, 0, Data::INVALID, 999}, {-1, 999, 0, Data::INVALID, 999},
    };
    platform::TraceCapture log;
    for (const Case& c : cases) {
        changeSave([&](SaveRecord& s) {
            s.gold = c.gold;
            s.bag = {};
            for (int i = 0; i < c.bagUsed; ++i) s.bag[static_cast<size_t>(i)] = ItemCode::FOOD_20;
        });
        const auto before = saveFile();
        EXPECT_EQ(data.buy(c.position), c.result) << c.position;
        if (c.result < 0) {
            EXPECT_EQ(saveFile(), before);
        }
        EXPECT_EQ(Data::readSave().gold, c.goldAfter);
        if (c.result >= 0) {
            // The result is used as the bag index, which shows that buy reports the place it
            // really filled.
            EXPECT_EQ(Data::readSave().bag[static_cast<size_t>(c.result)], Data::PURCHASE_LIST[static_cast<size_t>(c.position)]);
        }
    }

    // A sold place is the next one filled; an empty place sells for 0.
    changeSave([](SaveRecord& s) {
        s.gold = 0;
        s.bag = {};
        s.bag[0] = ItemCode::HEAL_60;
        s.bag[1] = ItemCode::FOOD_20;
    });
    EXPECT_TRUE(data.sellbag(0));
    // Selling an empty place succeeds and pays nothing, while place 15 does not exist and is
    // refused.
    EXPECT_TRUE(data.sellbag(5));
    EXPECT_FALSE(data.sellbag(15));
    EXPECT_EQ(Data::readSave().gold, 60);
    // The 60 gold from the sale covers the price of 40. Place 0 is free again and comes before the
    // still filled place 1, so the new item goes there.
    EXPECT_EQ(data.buy(4), 0);  // item 8 for 40
    EXPECT_EQ(Data::readSave().bag[0], ItemCode::FOOD_40);
}

TEST_F(DataTest, UsebagOutsideAndInAFight) {
    startRun();
    // Leaves a single item in place 3 and sets the run's food to 10, so that each case starts
    // alike whatever the previous one used up.
    auto withBag = [&](int32_t code) {
        changeSave([&](SaveRecord& s) {
            s.bag = {};
            s.bag[3] = code;
        });
        changeRun([](RunRecord& r) { r.food = 10; });
    };
    platform::TraceCapture log;
    // Outside a fight only food is used.
    withBag(ItemCode::HEAL_20);
    EXPECT_FALSE(data.usebag(nullptr, 3, false));
    EXPECT_EQ(Data::readSave().bag[3], ItemCode::HEAL_20);
    withBag(ItemCode::FOOD_40);
    EXPECT_TRUE(data.usebag(nullptr, 3, false));
    EXPECT_EQ(run().food, 50);
    EXPECT_FALSE(Data::readSave().bag[3].has_value());

    BattleRecord fight;
    // heroinfo supplies the hero's number and maximum; only the current hit points and action
    // points are overridden.
    auto place = [](int32_t id, int32_t hp, int32_t ap) {
        HeroRecord h = heroinfo(id);
        h.hp = hp;
        h.ap = ap;
        return h;
    };
    struct Case {
        int32_t item, acting;
        bool used;
        std::array<int32_t, 3> hp, ap, multiplier;
        int32_t food;
    };
    // Places: hero 1 (max 50) at 45 hp, hero 2 (max 30) fallen at 0 hp and 0 ap, hero 6 (max 40) at 10.
    const Case cases[] = {
        {ItemCode::HEAL_20, 0, true, {50, 0, 18}, {1, 0, 2}, {1, 1, 1}, 10},
        {ItemCode::HEAL_60, 0, true, {50, 0, 34}, {1, 0, 2}, {1, 1, 1}, 10},
        {ItemCode::REVIVE, 0, true, {50, 6, 18}, {1, 3, 2}, {1, 1, 1}, 10},
        {ItemCode::AP_3, 2, true, {45, 0, 10}, {1, 0, 5}, {1, 1, 1}, 10},
        {ItemCode::AP_8, 0, true, {45, 0, 10}, {9, 0, 2}, {1, 1, 1}, 10},
        {ItemCode::DAMAGE_8, 2, true, {45, 0, 10}, {1, 0, 2}, {1, 1, 8}, 10},
        {ItemCode::FOOD_80, 7, true, {45, 0, 10}, {1, 0, 2}, {1, 1, 1}, 90},
        // An item for the acting hero while a monster acts, or when the fight is over: kept.
        {ItemCode::DAMAGE_4, 6, false, {45, 0, 10}, {1, 0, 2}, {1, 1, 1}, 10},
        {ItemCode::AP_3, FIGHT_OVER, false, {45, 0, 10}, {1, 0, 2}, {1, 1, 1}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("item " + std::to_string(c.item));
        withBag(c.item);
        fight = BattleRecord{};
        fight.heroes = {place(1, 45, 1), place(2, 0, 0), place(6, 10, 2), HeroRecord{}, HeroRecord{}};
        // Action point and damage items go to the hero in this place, so they need a hero's turn.
        // Food goes to the run and is used even with 7 here: 10 + 80 = 90.
        fight.acting = c.acting;
        const auto before = saveFile();
        EXPECT_EQ(data.usebag(&fight, 3, true), c.used);
        EXPECT_EQ(Data::readSave().bag[3].has_value(), !c.used);
        if (!c.used) {
            EXPECT_EQ(saveFile(), before);
        }
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(fight.heroes[i].hp, c.hp[i]) << i;
            EXPECT_EQ(fight.heroes[i].ap, c.ap[i]) << i;
            EXPECT_EQ(fight.heroes[i].damageMultiplier, c.multiplier[i]) << i;
        }
        // Healing the party must not give hit points to a place without a hero.
        EXPECT_TRUE(fight.heroes[3].isEmpty());
        EXPECT_EQ(fight.heroes[3].hp, 0);
        EXPECT_EQ(run().food, c.food);
    }
    // No fight record, an empty place, or no place: nothing is used.
    withBag(ItemCode::HEAL_20);
    EXPECT_FALSE(data.usebag(nullptr, 3, true));
    EXPECT_FALSE(data.usebag(&fight, 4, true));
    EXPECT_FALSE(data.usebag(&fight, 15, true));
    EXPECT_EQ(Data::readSave().bag[3], ItemCode::HEAL_20);
}

TEST_F(DataTest, UpgradesTestGoldThenTheLimit) {
    struct Case {
        int32_t kind, hero, count, gold, result, countAfter, goldAfter;
    };
    // The gold test comes first: at the limit of 18, a player with 100 gold hears of the gold and
    // one with 5000 hears of the limit. Prices rise with the count: the first action point upgrade
    // costs 200, the third 3 × 200 = 600.
    const Case cases[] = {
        {0, 1, 17, 1260, Data::DONE, 18, 0},
        {0, 1, 18, 5000, Data::AT_MAXIMUM, 18, 5000},
        {0, 1, 18, 100, Data::NOT_ENOUGH_GOLD, 18, 100},
        {1, 3, 0, 59, Data::NOT_ENOUGH_GOLD, 0, 59},
        {3, 6, 2, 600, Data::DONE, 3, 0},
        {4, 1, 0, 999, Data::INVALID, 0, 999},
        {0, 0, 0, 999, Data::INVALID, 0, 999},
        {0, 7, 0, 999, Data::INVALID, 0, 999},
    };
    // The order is that of the upgrade kinds, because kind is used as the index.
    int32_t HeroRecord::*counts[] = {&HeroRecord::attackUps, &HeroRecord::defenceUps, &HeroRecord::hpUps, &HeroRecord::apUps};
    platform::TraceCapture log;
    for (const Case& c : cases) {
        // The invalid cases use kinds and heroes that have no field. Clamping picks a real field
        // to set up and check, while upgrade itself still gets the unclamped values.
        const int32_t hero = std::clamp(c.hero, 1, 6);
        const auto slot = counts[std::clamp(c.kind, 0, 3)];
        changeSave([&](SaveRecord& s) {
            // Starts from a default save so that counts and gold of earlier cases do not carry
            // over.
            s = SaveRecord();
            s.gold = c.gold;
            s.hero(hero).*slot = c.count;
        });
        const auto before = saveFile();
        EXPECT_EQ(data.upgrade(c.kind, c.hero), c.result) << c.kind << " " << c.hero;
        if (c.result != Data::DONE) {
            EXPECT_EQ(saveFile(), before);
        }
        EXPECT_EQ(Data::readSave().hero(hero).*slot, c.countAfter);
        EXPECT_EQ(Data::readSave().gold, c.goldAfter);
    }
    // Hit points raise maximum and current (a fallen hero's too); action points refill.
    changeSave([](SaveRecord& s) {
        s.gold = 1000;
        s.hero(2).hp = 0;
        s.hero(2).ap = 0;
    });
    EXPECT_EQ(data.upgrade(Data::UPGRADE_HP, 2), Data::DONE);
    EXPECT_EQ(data.upgrade(Data::UPGRADE_AP, 2), Data::DONE);
    const HeroRecord h = Data::readSave().hero(2);
    EXPECT_EQ(h.maxHp(), 40);
    // The upgrade adds 10 to the current value as well as to the maximum, so hero 2 goes from 0 to
    // 10 of 40. Action points are different: they are filled to the new maximum, from 0 to 4.
    EXPECT_EQ(h.hp, 10);
    EXPECT_EQ(h.ap, 4);
    EXPECT_EQ(Data::readSave().gold, 1000 - 40 - 200);
}

TEST_F(DataTest, LockOpensPlacesUpToFive) {
    struct Case {
        int32_t places, gold;
        bool opened;
        int32_t goldAfter;
    };
    platform::TraceCapture log;
    // The third, fourth and fifth places cost 200, 400 and 800: with 450 gold the fourth leaves
    // 50. One gold short is refused, and so is a sixth place however much gold there is.
    for (const Case& c : {Case{2, 200, true, 0}, Case{3, 450, true, 50}, Case{4, 800, true, 0}, Case{4, 799, false, 799},
                          Case{5, 5000, false, 5000}}) {
        changeSave([&](SaveRecord& s) {
            s.partyPlaces = c.places;
            s.gold = c.gold;
        });
        const auto before = saveFile();
        EXPECT_EQ(data.lock(), c.opened);
        if (!c.opened) {
            EXPECT_EQ(saveFile(), before);
        }
        EXPECT_EQ(Data::readSave().partyPlaces, c.places + (c.opened ? 1 : 0));
        EXPECT_EQ(Data::readSave().gold, c.goldAfter);
    }
}

TEST_F(DataTest, GoldAwards) {
    startRun(1);
    struct Case {
        int32_t kind, level, walked;
        double draw;
        int32_t amount;
    };
    // The daily award runs from 30 to 50 with the draw. The exit box also grows with the run's
    // level: the lowest draw gives 20 on level 1, 22 on level 4 and 80 on level 90. The lost box
    // depends on the number of rooms walked and draws nothing, which -1 marks.
    const Case cases[] = {
        {Data::AWARD_DAILY, 1, 1, 0.0, 30},     {Data::AWARD_DAILY, 1, 1, 0.99, 50},
        {Data::AWARD_ADVERT, 1, 1, 0.5, 40},    {Data::AWARD_EXIT_BOX, 1, 1, 0.0, 20},
        {Data::AWARD_EXIT_BOX, 1, 1, 0.99, 30}, {Data::AWARD_EXIT_BOX, 90, 1, 0.0, 80},
        {Data::AWARD_EXIT_BOX, 4, 1, 0.0, 22},  {Data::AWARD_LOST_BOX, 1, 14, -1, 3},
        {Data::AWARD_LOST_BOX, 1, 4, -1, 1},    {Data::AWARD_EVENT, 1, 1, 0.99, 40},
    };
    for (const Case& c : cases) {
        changeRun([&](RunRecord& r) {
            r.level = c.level;
            std::fill(r.map.walked.begin(), r.map.walked.end(), 0);
            // Marks exactly the first so many cells as walked, because the lost box counts them;
            // 14 give 3 gold and 4 give 1.
            std::fill(r.map.walked.begin(), r.map.walked.begin() + c.walked, 1);
            r.map.objects[30] = ObjectCode::RANDOM_EVENT;
        });
        changeSave([](SaveRecord& s) { s.gold = 0; });
        {
            Draws d(c.draw < 0 ? std::vector<double>{} : std::vector<double>{c.draw});
            EXPECT_EQ(data.everyaward(c.kind, 30), c.amount) << c.kind;
        }
        EXPECT_EQ(Data::readSave().gold, c.amount);
        // A cell is passed with every kind, but only the event award may clear it.
        EXPECT_EQ(run().map.objects[30].has_value(), c.kind != Data::AWARD_EVENT);
    }
    platform::TraceCapture log;
    EXPECT_EQ(data.everyaward(5), 0);
    // The last case above left 40 gold, so an unknown kind has added nothing.
    EXPECT_EQ(Data::readSave().gold, 40);
}

TEST_F(DataTest, AnUnusableStoredSaveOrRunIsKeptAsideAndReplaced) {
    startRun();
    changeSave([](SaveRecord& s) { s.gold = 77; });
    // The settings store holds other values beside the save. The language entry is written to show
    // that replacing a bad save leaves its neighbours alone.
    auto settings = platform::SharedObject::getLocal(Data::SETTINGS_STORE);
    settings->data().set("chn", "eng");
    settings->data().set(Data::SAVE_KEY, platform::Value::newArray({1, 2, 3}));
    settings->flush();
    auto game = platform::SharedObject::getLocal(Data::RUN_STORE);
    game->data().set(Data::SAVE_KEY, "not a run");
    game->flush();
    TempDataDir::reload();

    platform::TraceCapture log;
    // Drops earlier notices so that the count below covers just the two reads that follow.
    platform::clearNoticesShown();
    // The save is read before the run, and the notices are checked in that order further down.
    EXPECT_EQ(Data::readSave(), SaveRecord());
    EXPECT_FALSE(data.loadgame().has_value());
    EXPECT_TRUE(log.contains("Gloamreachsysinfo is unusable"));
    const auto savesAside = dir.filesStartingWith("Gloamreachsysinfo.store.damaged-");
    const auto runsAside = dir.filesStartingWith("Gloamreachgame.store.damaged-");
    ASSERT_EQ(savesAside.size(), 1u);
    ASSERT_EQ(runsAside.size(), 1u);
    // The player hears of each, with where it was kept.
    const auto& notices = platform::noticesShown();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_NE(notices[0].text.find(dir.file(savesAside[0]).string()), std::string::npos);
    EXPECT_NE(notices[1].text.find(dir.file(runsAside[0]).string()), std::string::npos);
    TempDataDir::reload();
    EXPECT_EQ(platform::SharedObject::getLocal(Data::SETTINGS_STORE)->data().get("chn").string(), "eng");
    EXPECT_EQ(Data::readSave(), SaveRecord());
    // The bad run is removed, not replaced by a default one: having no run is a valid state,
    // whereas a save is always needed.
    EXPECT_TRUE(platform::SharedObject::getLocal(Data::RUN_STORE)->data().get(Data::SAVE_KEY).isNull());
}

// A short run through the rules alone: a new game, walking room by room (each newly opened room
// costs food), every pick-up on the way, the fights ended by endfight, and the level cleared.
TEST_F(DataTest, AWholeShortRun) {
    // Lasts for the whole test, unlike the source in startRun, because chests, events and fights
    // draw while the level is being walked.
    RandomScope scope(std::make_unique<SeededRandom>(2024));
    const RunRecord start = data.NewGame({1, 3}, 1).value();
    const LevelMap& map = start.map;
    // The test's own tally, compared with the stored records at the end. Gold begins at 100
    // because that is what a new save holds.
    int32_t opened = 0, foodGained = 0, kills = 0, gold = 100, itemsFound = 0;

    auto roomAt = [&](int32_t x, int32_t y) {
        return x < 0 || x > 6 || y < 0 || y >= map.rows() ? RoomCode::NONE : map.rooms[static_cast<size_t>(x + 7 * y)];
    };
    struct Way {
        uint8_t side;
        Step step;
    };
    const Way ways[] = {
        {SIDE_UP, Step::Up}, {SIDE_DOWN, Step::Down}, {SIDE_LEFT, Step::Left}, {SIDE_RIGHT, Step::Right}};
    std::vector<uint8_t> visited(static_cast<size_t>(map.cells()), 0);

    // Walks the rooms depth first. entry is the direction of the last move, which GetSmapData
    // needs to set up a fight. The lambda returns nothing because ASSERT_TRUE can only be used in
    // a function without a result.
    std::function<void(Cell, Step)> visit = [&](Cell c, Step entry) {
        visited[static_cast<size_t>(c.index())] = 1;
        ASSERT_TRUE(data.changewalk(c.x, c.y));
        for (const Way& w : ways) {
            if (!(roomOpenings(roomAt(c.x, c.y)) & w.side)) continue;
            const Cell next = moved(c, w.step);
            // Has to be counted before openwalk, which marks the room as walked; afterwards a paid
            // opening and a free one look the same.
            if (!run().map.walked[static_cast<size_t>(next.index())]) ++opened;
            ASSERT_TRUE(data.openwalk(next.x, next.y));
        }
        const int32_t n = c.index();
        const std::optional<int32_t> object = run().map.objects[static_cast<size_t>(n)];
        if (object == ObjectCode::KEY) {
            ASSERT_TRUE(data.getkey(n));
        } else if (object == ObjectCode::FOOD) {
            ASSERT_TRUE(data.getfood(n));
            foodGained += 10;
        } else if (object == ObjectCode::FULL_HEAL) {
            ASSERT_TRUE(data.getfullhp(n));
        } else if (object == ObjectCode::CHEST) {
            const int32_t code = data.getbox(n);
            gold += code == 10 ? 5 : code == 11 ? 10 : code == 13 ? 20 : 0;
            // Adds 1 for an item and 0 for gold. A level has few chests against the bag's 15
            // places, so the bag does not fill up.
            itemsFound += isBagItem(code);
        } else if (object == ObjectCode::RANDOM_EVENT) {
            gold += data.everyaward(Data::AWARD_EVENT, n);
        } else if (object == ObjectCode::MONSTER || object == ObjectCode::BOSS) {
            BattleRecord fight = data.GetSmapData(object == ObjectCode::BOSS, entry).value();
            EXPECT_EQ(fight.acting, 0);
            fight.heroes[0].hp -= 7;  // the fight itself is the battle's; here it is won
            // One call for each monster. countKill returns the running total, so the last value is
            // the tally.
            for (size_t i = 0; i < fight.monsters.size(); ++i) kills = data.countKill();
            ASSERT_TRUE(data.endfight(fight.heroes));
        }
        for (const Way& w : ways) {
            const Cell next = moved(c, w.step);
            // visited is tested afresh for each side, since a visit to an earlier neighbour may
            // have come round to this one by a loop. The exit is opened but not entered.
            if ((roomOpenings(roomAt(c.x, c.y)) & w.side) && !visited[static_cast<size_t>(next.index())] &&
                run().map.objects[static_cast<size_t>(next.index())] != ObjectCode::EXIT) {
                visit(next, w.step);
                // Brings the party back before the next side is tried. The return costs no food,
                // as the room is open already.
                ASSERT_TRUE(data.changewalk(c.x, c.y));
            }
        }
    };
    // The direction is arbitrary here: the starting cell holds no fight that would use it.
    visit(map.party, Step::Up);

    TempDataDir::reload();  // everything so far is on disk
    const RunRecord end = data.loadgame().value();
    EXPECT_TRUE(end.keyFound);
    // Level 1 starts with 90 food, each newly opened room took 1 and each food object gave 10.
    EXPECT_EQ(end.food, 90 - opened + foodGained);
    for (const auto& o : end.map.objects) {
        if (!o) continue;
        // Apart from start and exit, just the codes from OPENED_CHEST up may remain, which stand
        // for things already used. The boss is tested separately because its code also lies in
        // that range.
        EXPECT_TRUE(*o == ObjectCode::START || *o == ObjectCode::EXIT || *o >= ObjectCode::OPENED_CHEST) << *o;
        EXPECT_NE(*o, ObjectCode::BOSS);
    }
    const SaveRecord save = Data::readSave();
    EXPECT_EQ(save.gold, gold);
    EXPECT_EQ(save.kills, kills);
    EXPECT_GE(kills, 2 * 5);
    EXPECT_EQ(std::count_if(save.bag.begin(), save.bag.end(), [](auto p) { return p.has_value(); }), itemsFound);
    // Holds for this seed's map: a full heal picked up after the last fight would have restored
    // hero 1.
    EXPECT_LT(save.hero(1).hp, save.hero(1).maxHp());

    ASSERT_TRUE(data.levelclear(true));
    TempDataDir::reload();
    EXPECT_FALSE(data.loadgame().has_value());
    EXPECT_EQ(Data::readSave().highestLevel, 2);
}
