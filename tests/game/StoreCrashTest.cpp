// The two stores under kills at random moments: a game that writes its save and its run over and
// over is killed with SIGKILL a few hundred times, and after every kill both stores open with a
// whole record, the one before the last write or the one after it.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <thread>

#include "game/Data.h"
#include "platform/Notice.h"
#include "platform/Random.h"
#include "platform/SharedObject.h"
#include "support/ChildProcess.h"
#include "support/TempDataDir.h"

using namespace game;
using testsupport::TempDataDir;

namespace {

// The k-th save and run: every part of them follows k, so a record put together from two writes
// does not pass for either.
SaveRecord saveNumber(int32_t k) {
    SaveRecord s;
    s.gold = k;
    s.kills = k;
    s.heldKills = k % 7;
    for (HeroRecord& hero : s.heroes) {
        hero.hp = k % 30 + 1;  // within every hero's maximum
        hero.attackUps = k % 19;
    }
    s.bag[static_cast<size_t>(k) % s.bag.size()] = k % 9 + 1;
    return s;
}

RunRecord runNumber(const RunRecord& first, int32_t k) {
    RunRecord r = first;
    r.food = k;
    r.steps = k;
    const int32_t opened = k % r.map.cells();
    for (int32_t i = 0; i < r.map.cells(); ++i) r.map.walked[static_cast<size_t>(i)] = i <= opened;
    return r;
}

// The save first, then the run: a kill between them leaves the save one ahead.
void writeNumber(const RunRecord& first, int32_t k) {
    Data::writeSave(saveNumber(k));
    Data::writeRun(runNumber(first, k));
}

}  // namespace

TEST(StoreCrash, EveryKillLeavesTheOldOrTheNewRecordNeverAMixOrAReset) {
    using Clock = std::chrono::steady_clock;
    constexpr int32_t FIRST = 1000;
    constexpr int KILLS = 300;
    constexpr auto TIME_LIMIT = std::chrono::seconds(6);

    TempDataDir dir;
    RunRecord first;
    {
        platform::RandomScope scope(std::make_unique<platform::SeededRandom>(5));
        first = Data().NewGame({1, 2}, 3, true).value();
    }
    // Kills land anywhere in a few writes of both records, however fast the disk syncs.
    const auto timed = Clock::now();
    for (int32_t k = FIRST - 10; k < FIRST; ++k) writeNumber(first, k);
    writeNumber(first, FIRST);
    const auto onePair = (Clock::now() - timed) / 11;
    const auto longest = std::clamp<Clock::duration>(onePair * 3, std::chrono::microseconds(300), std::chrono::milliseconds(15));

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int64_t> delay(0, std::chrono::duration_cast<std::chrono::microseconds>(longest).count());
    platform::clearNoticesShown();

    int32_t last = FIRST;
    int kills = 0;
    const auto start = Clock::now();
    for (; kills < KILLS && Clock::now() - start < TIME_LIMIT; ++kills) {
        const pid_t pid = testsupport::startChild([&] {
            platform::SharedObject::unloadAll();
            // Go on from the run, the record written last.
            for (int32_t k = Data::readRun().value().food + 1;; ++k) writeNumber(first, k);
        });
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);

        TempDataDir::reload();
        const SaveRecord save = Data::readSave();
        const std::optional<RunRecord> run = Data::readRun();
        ASSERT_EQ(platform::SharedObject::getLocal(Data::SETTINGS_STORE)->opened(), platform::SharedObject::Opened::Read);
        ASSERT_EQ(platform::SharedObject::getLocal(Data::RUN_STORE)->opened(), platform::SharedObject::Opened::Read);
        ASSERT_TRUE(run.has_value()) << "kill " << kills;
        ASSERT_EQ(save, saveNumber(save.gold)) << "kill " << kills;
        ASSERT_EQ(*run, runNumber(first, run->food)) << "kill " << kills;
        ASSERT_GE(run->food, last) << "kill " << kills << ": the run went back";
        ASSERT_TRUE(save.gold == run->food || save.gold == run->food + 1) << save.gold << " " << run->food;
        last = run->food;
    }
    EXPECT_GE(kills, 50);
    // Some kills came after whole writes, so records did change under them.
    EXPECT_GT(last, FIRST);
    EXPECT_TRUE(platform::noticesShown().empty());
    EXPECT_TRUE(dir.filesStartingWith(Data::SETTINGS_STORE + ".store.damaged").empty());
    EXPECT_TRUE(dir.filesStartingWith(Data::RUN_STORE + ".store.damaged").empty());
}
