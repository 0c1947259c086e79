// Fill rate of the software GPU on the framework's own image programs (bilinear, mip-mapped,
// normal premultiplied blending): whole-screen layers of a 640 × 960 screen, and many small quads
// in one draw. FullScreenLayers and ManySmallQuads run the untinted program with the fast paths
// (argument 1) and interpreted (0); the "pixels" rate is the covered pixels per second.
// FourLayerFrame is the aim itself: four full layers per iteration, so its time is that of a
// frame, to stay under a third of a 60 Hz frame (about 5.5 ms); for the untinted and the tinted
// program, with the texture shown texel for texel (as sprites usually are) and scaled by 0.8 at a
// fractional offset (every lookup a true bilinear mix).

#include <benchmark/benchmark.h>

#include "FillRateScene.h"
#include "platform/gpu/soft/SoftBackend.h"

namespace {

using namespace fillrate;

Ref<gpu::Backend> softBackend(bool fast) {
    auto backend = makeRef<gpu::soft::SoftBackend>();
    backend->setFastPaths(fast);
    return backend;
}

struct Scene : fillrate::Scene {
    explicit Scene(bool fast, bool tinted = false) : fillrate::Scene(softBackend(fast), tinted) {}
};

void FullScreenLayers(benchmark::State& state) {
    Scene s(state.range(0) != 0);
    s.layout(1, W, H);
    for (auto _ : state) {
        for (int layer = 0; layer < 4; ++layer) s.context->drawTriangles(s.indices.get(), 0, 2);
    }
    state.counters["pixels"] = benchmark::Counter(double(W) * H * 4, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(FullScreenLayers)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void ManySmallQuads(benchmark::State& state) {
    Scene s(state.range(0) != 0);
    const int count = 2400;  // 24 × 24 pixels each: about one screen
    s.layout(count, 24, 24);
    for (auto _ : state) s.context->drawTriangles(s.indices.get(), 0, count * 2);
    state.counters["pixels"] = benchmark::Counter(double(count) * 24 * 24, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["quads"] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(ManySmallQuads)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Four full-screen layers as one frame: argument 0 picks the program (0 untinted, 1 tinted by a
// colour at alpha 0.75), argument 1 the placement (0 texel for texel, 1 scaled by 0.8).
void FourLayerFrame(benchmark::State& state) {
    const bool tinted = state.range(0) != 0, scaled = state.range(1) != 0;
    Scene s(true, tinted);
    const double tint[4] = {0.8, 0.6, 1, tinted ? 0.75 : 1};
    s.layout(1, W, H, scaled ? 0.8 : 1, tint);
    for (auto _ : state) {
        for (int layer = 0; layer < 4; ++layer) s.context->drawTriangles(s.indices.get(), 0, 2);
    }
    state.counters["pixels"] = benchmark::Counter(double(W) * H * 4, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(FourLayerFrame)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"tinted", "scaled"})->Unit(benchmark::kMillisecond);

}  // namespace
