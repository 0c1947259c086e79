// The game's start-up on the headless host with the software device and the real assets of res/:
// from the first frame until the start menu runs (the loading layer has faded out). Reports the
// whole time, the frames it took and the longest single frame, which is what a player sees as a
// freeze of the loading screen.
//
// StartUpToTheStartMenu is the headless host as it is: each image's decoding is waited for in its
// turn, so that every run sees the same frames. AsInAWindow lets frames go on meanwhile and takes
// each decoded image in the first frame after it is done, as the window host does.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "game/shell/World.h"
#include "lumen/core/Lumen.h"
#include "platform/runtime/Completions.h"
#include "platform/core/ScopeExit.h"
#include "support/LaunchFixture.h"

namespace {

game::World* worldOf(const testsupport::Launch& launch) {
    lumen::Lumen* framework = launch.main->worldstage();
    return framework ? dynamic_cast<game::World*>(framework->root()) : nullptr;
}

void startUp(benchmark::State& state, bool waitForWork) {
    platform::CompletionQueue& queue = platform::CompletionQueue::instance();
    queue.setWaitsForWork(waitForWork);
    platform::ScopeExit restore([&] { queue.setWaitsForWork(true); });
    // Of all runs, the first one of the process (as a player's start-up is) among them: the longest
    // frame, and the most frames over 50 ms in one run.
    double longest = 0, frames = 0, slow = 0;
    for (auto _ : state) {
        testsupport::TempDataDir dir;
        testsupport::Launch launch({.assets = GLOAMREACH_SOURCE_DIR});
        frames = 0;
        double slowHere = 0;
        for (int i = 0; i < 5000; ++i) {
            const auto start = std::chrono::steady_clock::now();
            launch.host.step();
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            longest = std::max(longest, took.count());
            slow = std::max(slow, slowHere += took.count() > 50);
            if (std::getenv("STARTUP_TRACE") && took.count() > 20) std::fprintf(stderr, "frame %d: %.1f ms\n", i + 1, took.count());
            ++frames;
            const game::World* world = worldOf(launch);
            if (world && world->phase() == game::World::Phase::Running) break;
        }
    }
    state.counters["frames"] = frames;
    state.counters["longest_frame_ms"] = longest;
    state.counters["frames_over_50ms"] = slow;
}

void StartUpToTheStartMenu(benchmark::State& state) { startUp(state, true); }
BENCHMARK(StartUpToTheStartMenu)->Unit(benchmark::kMillisecond)->Iterations(3);

void StartUpToTheStartMenuAsInAWindow(benchmark::State& state) { startUp(state, false); }
BENCHMARK(StartUpToTheStartMenuAsInAWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
