// A save to disk as the rules do it on every change: open the store, copy the save out, change it,
// write it back and flush (temporary file, sync, rename).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "game/rules/BattleGeneration.h"
#include "game/rules/LevelGeneration.h"
#include "game/rules/Records.h"
#include "platform/runtime/Random.h"
#include "platform/storage/SharedObject.h"

namespace {

// Ties the data directory of SharedObject to the life of a fresh temporary folder. Declare it
// before any store in a function: locals are destroyed in reverse order, so the folder then goes
// last.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "gloamreach-bench-XXXXXX").string();
        // mkdtemp overwrites the six X's in place, so it needs a writable string; mPath takes the
        // finished name only on success.
        if (::mkdtemp(pattern.data())) mPath = pattern;
        platform::SharedObject::setDataDirectory(mPath);
    }
    ~TempFolder() {
        platform::SharedObject::setDataDirectory("");
        std::error_code ec;
        // The error_code overload reports a failed removal without throwing out of the destructor.
        std::filesystem::remove_all(mPath, ec);
    }

private:
    std::string mPath;
};

void SaveAndFlushTheSettingsStore(benchmark::State& state) {
    TempFolder folder;
    game::SaveRecord first;
    first.bag[0] = 4;
    auto settings = platform::SharedObject::getLocal("Gloamreachsysinfo");
    settings->data().set("chn", "eng");
    // Seeds the entry that the first pass of the loop reads back through fromValue.
    settings->data().set("gamesave", first.toValue());
    settings->flush();
    for (auto _ : state) {
        auto store = platform::SharedObject::getLocal("Gloamreachsysinfo");
        game::SaveRecord save = game::SaveRecord::fromValue(store->data().get("gamesave"));
        // Each pass adds one kill to what the previous pass stored, so successive flushes carry
        // different saves.
        save.kills += 1;
        store->data().set("gamesave", save.toValue());
        benchmark::DoNotOptimize(store->flush());
        store->close();
    }
}
BENCHMARK(SaveAndFlushTheSettingsStore)->Unit(benchmark::kMicrosecond);

void GenerateALevelMap(benchmark::State& state) {
    // Seeded once, outside the loop: passes continue one random sequence instead of restarting it.
    platform::RandomScope scope(std::make_unique<platform::SeededRandom>(1));
    for (auto _ : state) benchmark::DoNotOptimize(game::BuildBmap(5, state.range(0) != 0));
}
// Runs twice, as nineRows:0 (false) and nineRows:1 (true).
BENCHMARK(GenerateALevelMap)->Arg(0)->Arg(1)->ArgName("nineRows");

void GenerateABossFight(benchmark::State& state) {
    platform::RandomScope scope(std::make_unique<platform::SeededRandom>(1));
    // Run and save are built before the loop, which keeps their construction out of the measured
    // time.
    game::RunRecord run;
    run.level = 40;
    run.party = {1, 2, 3, 4, 5};
    const game::SaveRecord save;
    const bool nineRows = state.range(0) != 0;
    for (auto _ : state) benchmark::DoNotOptimize(game::GetSmapData(run, save, true, game::Step::Right, nineRows));
}
BENCHMARK(GenerateABossFight)->Arg(0)->Arg(1)->ArgName("nineRows");

}  // namespace
