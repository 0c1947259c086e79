// CPU cost of the skeleton runtime per frame: N armatures built through the factory from a packed
// hero (two bones, two image slots, a looping walk with a translation tween, a held turn, a
// display swap, a colour tween and a z-order change), advanced together by one world clock, with
// or without drawing them on the software device (a tiny back buffer, so that rasterising costs
// next to nothing). Reports armatures per millisecond and the heap allocations of a steady frame.

#include <benchmark/benchmark.h>

#include <vector>

#include "devodeVuder/Armature.h"
#include "devodeVuder/animation/WorldClock.h"
#include "devodeVuder/factories/LumenFactory.h"
#include "lumen/display/Sprite.h"
#include "platform/runtime/Completions.h"
#include "support/AllocationCounter.h"
#include "support/HeroPackage.h"
#include "support/LumenFixture.h"

namespace {

using platform::makeRef;
using platform::Ref;

void AdvanceArmatures(benchmark::State& state, bool render) {
    const auto count = static_cast<size_t>(state.range(0));
    testsupport::HeadlessLumen app({.width = 8, .height = 8});
    auto factory = makeRef<devodeVuder::LumenFactory>();
    factory->parseData(herotest::heroPackage().get());
    platform::CompletionQueue::instance().runPending();
    auto clock = makeRef<devodeVuder::WorldClock>(0.0);
    auto layer = makeRef<lumen::Sprite>();
    if (render) app.stage().addChild(layer);
    std::vector<Ref<devodeVuder::Armature>> armatures;
    for (size_t i = 0; i < count; ++i) {
        Ref<devodeVuder::Armature> armature = factory->buildArmature("Hero");
        layer->addChild(Ref<lumen::DisplayObject>(dynamic_cast<lumen::DisplayObject*>(armature->display())));
        armature->animation()->gotoAndPlay("walk");
        armature->advanceTime(0.001 * static_cast<double>(i % 100));
        clock->add(armature.get());
        armatures.push_back(armature);
    }
    auto frame = [&] {
        clock->advanceTime(1.0 / 60);
        if (render) app.step();
    };
    for (int i = 0; i < 120; ++i) frame();

    long allocations = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        alloc_count::CountAllocations counter;
        frame();
        allocations += counter.count();
        ++frames;
    }
    state.SetItemsProcessed(frames * static_cast<int64_t>(count));
    state.counters["armatures_per_ms"] =
        benchmark::Counter(static_cast<double>(frames * static_cast<int64_t>(count)) / 1000,
                           benchmark::Counter::kIsRate);
    state.counters["allocations_per_frame"] = frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0;
}

void AdvanceOnly(benchmark::State& state) { AdvanceArmatures(state, false); }
void AdvanceAndRender(benchmark::State& state) { AdvanceArmatures(state, true); }

}  // namespace

BENCHMARK(AdvanceOnly)->Arg(1)->Arg(60)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(AdvanceAndRender)->Arg(1)->Arg(60)->Arg(1000)->Unit(benchmark::kMicrosecond);
