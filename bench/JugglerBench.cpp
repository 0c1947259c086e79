// Per-frame costs of the juggler: many running tweens moving x, y and alpha, and the steady churn
// of short pooled tweens made through the juggler's helper.

#include <benchmark/benchmark.h>

#include <vector>

#include "lumen/animation/Juggler.h"

namespace {

struct Target : platform::Object {
    Target() {
        // The initialiser of a static local runs once, when the first Target is constructed. The
        // accessors are therefore registered before a tween can be given a Target, and later
        // Targets skip the work.
        static const bool registered = [] {
            using lumen::NumericProperties;
            NumericProperties::add<Target>("x", &Target::x, [](Target& t, double v) { t.x = v; });
            NumericProperties::add<Target>("y", &Target::y, [](Target& t, double v) { t.y = v; });
            NumericProperties::add<Target>("alpha", &Target::alpha, [](Target& t, double v) { t.alpha = v; });
            return true;
        }();
        (void)registered;
    }
    double x = 0, y = 0, alpha = 1;
};

void RunningTweensOfXYAlpha(benchmark::State& state) {
    const auto count = static_cast<size_t>(state.range(0));
    lumen::Juggler juggler;
    std::vector<platform::Ref<Target>> targets;
    for (size_t i = 0; i < count; ++i) {
        targets.push_back(platform::makeRef<Target>());
        // Durations run from 1 to 7 seconds (i % 7 gives 0 to 6), so the tweens don't all reach
        // their ends in the same frame.
        auto tween = platform::makeRef<lumen::Tween>(targets.back(), 1.0 + static_cast<double>(i % 7),
                                                     lumen::Transitions::EASE_IN_OUT);
        tween->moveTo(100, 200);
        tween->fadeTo(0);
        // Repeating without end, back and forth, keeps the number of running tweens at count
        // however many iterations the benchmark takes.
        tween->setRepeatCount(0);
        tween->setReverse(true);
        juggler.add(tween);
    }
    for (auto _ : state) juggler.advanceTime(1.0 / 60);
    benchmark::DoNotOptimize(targets.front()->x);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}
BENCHMARK(RunningTweensOfXYAlpha)->Arg(100)->Arg(10000);

void PooledTweenChurn(benchmark::State& state) {
    lumen::Juggler juggler;
    auto target = platform::makeRef<Target>();
    for (auto _ : state) {
        // At 1/60 second a frame, 0.05 seconds last about three frames. After the first few
        // iterations about three tweens overlap on the same x, and each iteration starts one while
        // an older one finishes.
        juggler.tween(target, 0.05, {{"x", 10}, {"transition", lumen::Transitions::EASE_OUT_BACK}});
        juggler.advanceTime(1.0 / 60);
    }
    benchmark::DoNotOptimize(target->x);
}
BENCHMARK(PooledTweenChurn);

}  // namespace
