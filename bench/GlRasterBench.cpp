// Fill rate of the OpenGL backend on the same scenes as the software device's (FillRateScene.h):
// four whole-screen layers, many small quads in one draw, and the four-layer frame of the tinted
// and untinted program, texel for texel and scaled; and the same small quads as sixty batches
// uploaded again before each draw, as the framework draws batches that changed. Each iteration
// waits until the GPU has drawn everything (GlBackend::finish), so its time is that of the
// drawing, not of queueing it. Headless through EGL; where no context can be made the benchmarks
// report an error and skip.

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

// Sixty batches of forty 24 × 24 quads, each batch's vertices uploaded again just before it is
// drawn, as the framework does with batches that changed.
void GlBatchesUploadedEachFrame(benchmark::State& state) {
    if (!available(state)) return;
    Scene s(makeRef<GlBackend>());
    const int batches = 60, perBatch = 40;
    s.layout(batches * perBatch, 24, 24);
    std::vector<Ref<VertexBuffer3D>> buffers;
    std::vector<std::vector<double>> data(batches);
    for (int b = 0; b < batches; ++b) {
        buffers.push_back(s.context->createVertexBuffer(perBatch * 4, 8));
        data[size_t(b)].assign(size_t(perBatch) * 4 * 8, 0.0);
        for (int q = 0; q < perBatch; ++q) {
            const double x = (q % 20) * 24 + b % 7, y = (q / 20) * 24 + (b * 13) % 900;
            const double corners[4][4] = {{x, y, 0, 0}, {x + 24, y, 0.02, 0}, {x, y + 24, 0, 0.02}, {x + 24, y + 24, 0.02, 0.02}};
            for (int k = 0; k < 4; ++k) {
                double* v = &data[size_t(b)][size_t(q * 4 + k) * 8];
                v[0] = corners[k][0], v[1] = corners[k][1], v[2] = v[3] = v[4] = v[5] = 1, v[6] = corners[k][2], v[7] = corners[k][3];
            }
        }
    }
    auto& gl = static_cast<GlBackend&>(*s.backend);
    for (auto _ : state) {
        for (int b = 0; b < batches; ++b) {
            VertexBuffer3D& vb = *buffers[size_t(b)];
            vb.uploadFromVector(data[size_t(b)], 0, perBatch * 4);
            s.context->setVertexBufferAt(0, &vb, 0, "float2");
            s.context->setVertexBufferAt(2, &vb, 6, "float2");
            s.context->drawTriangles(s.indices.get(), 0, perBatch * 2);
        }
        gl.finish();
    }
    state.counters["draws"] = benchmark::Counter(batches, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(GlBatchesUploadedEachFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
