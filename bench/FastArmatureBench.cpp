// CPU cost of the fast armature family per frame: N fast armatures of the packed hero playing the
// looping walk, advanced together by one world clock, either computing their bones and slots or
// playing from an animation cache recorded once at 60 frames a second (every user bound to the
// one cache). Reports armatures per millisecond and the heap allocations of a steady frame.

#include <benchmark/benchmark.h>

#include <vector>

#include "devodeVuder/animation/WorldClock.h"
#include "devodeVuder/cache/AnimationCacheManager.h"
#include "devodeVuder/factories/LumenFactory.h"
#include "devodeVuder/fast/FastArmature.h"
#include "devodeVuder/fast/animation/FastAnimation.h"
#include "platform/runtime/Completions.h"
#include "support/AllocationCounter.h"
#include "support/HeroPackage.h"
#include "support/LumenFixture.h"

namespace {

using platform::makeRef;
using platform::Ref;

void AdvanceFastArmatures(benchmark::State& state, bool cached) {
    const auto count = static_cast<size_t>(state.range(0));
    testsupport::HeadlessLumen app({.width = 8, .height = 8});
    auto factory = makeRef<devodeVuder::LumenFactory>();
    factory->parseData(herotest::heroPackage().get());
    platform::CompletionQueue::instance().runPending();
    auto clock = makeRef<devodeVuder::WorldClock>(0.0);
    Ref<devodeVuder::FastArmature> generator = factory->buildFastArmature("Hero");
    Ref<devodeVuder::AnimationCacheManager> manager = cached ? generator->enableAnimationCache(60) : nullptr;
    std::vector<Ref<devodeVuder::FastArmature>> armatures;
    for (size_t i = 0; i < count; ++i) {
        Ref<devodeVuder::FastArmature> armature = factory->buildFastArmature("Hero");
        if (manager) {
            manager->bindCacheUserArmature(armature.get());
            armature->setEnableCache(true);
        }
        armature->animation()->gotoAndPlay("walk");
        armature->advanceTime(0.001 * static_cast<double>(i % 100));
        clock->add(armature.get());
        armatures.push_back(armature);
    }
    for (int i = 0; i < 120; ++i) clock->advanceTime(1.0 / 60);

    long allocations = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        alloc_count::CountAllocations counter;
        clock->advanceTime(1.0 / 60);
        allocations += counter.count();
        ++frames;
    }
    state.SetItemsProcessed(frames * static_cast<int64_t>(count));
    state.counters["armatures_per_ms"] =
        benchmark::Counter(static_cast<double>(frames * static_cast<int64_t>(count)) / 1000,
                           benchmark::Counter::kIsRate);
    state.counters["allocations_per_frame"] = frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0;
}

void FastComputed(benchmark::State& state) { AdvanceFastArmatures(state, false); }
void FastCached(benchmark::State& state) { AdvanceFastArmatures(state, true); }

}  // namespace

BENCHMARK(FastComputed)->Arg(1)->Arg(60)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FastCached)->Arg(1)->Arg(60)->Arg(1000)->Unit(benchmark::kMicrosecond);
