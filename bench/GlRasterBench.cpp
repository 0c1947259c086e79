// Fill rate of the OpenGL backend on the same scenes as the software device's (FillRateScene.h):
// four whole-screen layers, many small quads in one draw, and the four-layer frame of the tinted
// and untinted program, texel for texel and scaled. Each iteration waits until the GPU has drawn
// everything (GlBackend::finish), so its time is that of the drawing, not of queueing it. Headless
// through EGL; where no context can be made the benchmarks report an error and skip.

#include <benchmark/benchmark.h>

#include "FillRateScene.h"
#include "platform/gpu/gl/GlBackend.h"

namespace {

using namespace fillrate;
using gpu::gl::GlBackend;

bool available(benchmark::State& state) {
    std::string why;
    if (GlBackend::headlessAvailable(&why)) return true;
    state.SkipWithError(("no headless OpenGL context: " + why).c_str());
    return false;
}

// Runs the scene's draws per iteration, layers times the whole index buffer.
void run(benchmark::State& state, Scene& s, int layers) {
    auto& gl = static_cast<GlBackend&>(*s.backend);
    for (int layer = 0; layer < layers; ++layer) s.context->drawTriangles(s.indices.get(), 0, s.quads * 2);
    gl.finish();
    for (auto _ : state) {
        for (int layer = 0; layer < layers; ++layer) s.context->drawTriangles(s.indices.get(), 0, s.quads * 2);
        gl.finish();
    }
}

void GlFullScreenLayers(benchmark::State& state) {
    if (!available(state)) return;
    Scene s(makeRef<GlBackend>());
    s.layout(1, W, H);
    run(state, s, 4);
    state.counters["pixels"] = benchmark::Counter(double(W) * H * 4, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(GlFullScreenLayers)->UseRealTime()->Unit(benchmark::kMillisecond);

void GlManySmallQuads(benchmark::State& state) {
    if (!available(state)) return;
    Scene s(makeRef<GlBackend>());
    const int count = 2400;  // 24 × 24 pixels each: about one screen
    s.layout(count, 24, 24);
    run(state, s, 1);
    state.counters["pixels"] = benchmark::Counter(double(count) * 24 * 24, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["quads"] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(GlManySmallQuads)->UseRealTime()->Unit(benchmark::kMillisecond);

// Argument 0 picks the program (0 untinted, 1 tinted by a colour at alpha 0.75), argument 1 the
// placement (0 texel for texel, 1 scaled by 0.8).
void GlFourLayerFrame(benchmark::State& state) {
    if (!available(state)) return;
    const bool tinted = state.range(0) != 0, scaled = state.range(1) != 0;
    Scene s(makeRef<GlBackend>(), tinted);
    const double tint[4] = {0.8, 0.6, 1, tinted ? 0.75 : 1};
    s.layout(1, W, H, scaled ? 0.8 : 1, tint);
    run(state, s, 4);
    state.counters["pixels"] = benchmark::Counter(double(W) * H * 4, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(GlFourLayerFrame)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"tinted", "scaled"})->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
