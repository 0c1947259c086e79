// The two stores under kills at random moments: a game that writes its save and its run over and
// over is killed with SIGKILL a few hundred times, and after every kill both stores open with a
// whole record, the one before the last write or the one after it.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <random>
#include <thread>

#include "game/rules/Data.h"
#include "platform/native/Notice.h"
#include "platform/runtime/Random.h"
#include "platform/storage/SharedObject.h"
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
    // Kills land anywhere in the first two writes of both records, however fast the disk syncs:
    // the longest delay starts at two writes as timed here and follows how far the children get.
    const auto timed = Clock::now();
    for (int32_t k = FIRST - 10; k < FIRST; ++k) writeNumber(first, k);
    writeNumber(first, FIRST);
    double longestUs = 2 * std::chrono::duration<double, std::micro>(Clock::now() - timed).count() / 11;

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    platform::clearNoticesShown();

    int32_t last = FIRST;
    int kills = 0;
    const auto start = Clock::now();
    for (; kills < KILLS && Clock::now() - start < TIME_LIMIT; ++kills) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = testsupport::startChild([&] {
            platform::SharedObject::unloadAll();
            // Go on from the run, the record written last.
            const int32_t next = Data::readRun().value().food + 1;
            // The delay counts from here, however long a busy machine takes to get here.
            ::close(ready[0]);
            ::close(ready[1]);
            for (int32_t k = next;; ++k) writeNumber(first, k);
        });
        ASSERT_GT(pid, 0);
        ::close(ready[1]);
        char none;
        while (::read(ready[0], &none, 1) < 0 && errno == EINTR) {
        }
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::duration<double, std::micro>(
            std::uniform_real_distribution<double>(0, longestUs)(random)));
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
        const int32_t writes = run->food - last;
        longestUs = std::clamp(writes == 0 ? longestUs * 1.25 : writes > 2 ? longestUs * 0.8 : longestUs, 300.0, 200000.0);
        last = run->food;
    }
    // A few hundred on an idle machine; a loaded one runs out of time first.
    EXPECT_GE(kills, 20);
    // Some kills came after whole writes, so records did change under them.
    EXPECT_GT(last, FIRST);
    EXPECT_TRUE(platform::noticesShown().empty());
    EXPECT_TRUE(dir.filesStartingWith(Data::SETTINGS_STORE + ".store.damaged").empty());
    EXPECT_TRUE(dir.filesStartingWith(Data::RUN_STORE + ".store.damaged").empty());
}
