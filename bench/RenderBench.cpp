// CPU cost of drawing N moving quads per frame: moving them, walking the tree, batching (vertices
// transformed while copied), uploading and issuing the draws on the software device. The back
// buffer is tiny so that rasterising costs next to nothing. Reports quads per millisecond and the
// heap allocations of a steady frame (expected: 0).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "lumen/display/Quad.h"
#include "lumen/display/QuadBatch.h"
#include "lumen/display/Sprite.h"
#include "support/AllocationCounter.h"
#include "support/RenderFixtures.h"

namespace {

using platform::makeRef;
using platform::Ref;

void BatchMovingQuads(benchmark::State& state) {
    const auto count = static_cast<size_t>(state.range(0));
    render_test::TestHost host(8, 8);
    lumen::RenderSupport support;
    lumen::Stage& stage = *host.stage_;
    std::vector<Ref<lumen::Quad>> quads;
    // Twenty layers, as a screen has; one state, so every frame is one draw per 16383 quads.
    std::vector<Ref<lumen::Sprite>> layers;
    for (int i = 0; i < 20; ++i) layers.push_back(makeRef<lumen::Sprite>());
    for (auto& layer : layers) stage.addChild(layer);
    for (size_t i = 0; i < count; ++i) {
        quads.push_back(makeRef<lumen::Quad>(1, 1, 0xFFFFFF));
        layers[i % layers.size()]->addChild(quads.back());
    }

    double t = 0;
    auto frame = [&] {
        t += 1.0 / 60;
        for (size_t i = 0; i < count; ++i) {
            const double phase = t + static_cast<double>(i) * 0.01;
            quads[i]->setX(4 + 3 * std::sin(phase));
            quads[i]->setY(4 + 3 * std::cos(phase));
        }
        host.beginFrame(support);
        stage.render(support, 1.0);
        support.finishQuadBatch();
    };
    for (int i = 0; i < 3; ++i) frame();

    long allocations = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        alloc_count::CountAllocations counter;
        frame();
        allocations += counter.count();
        ++frames;
    }
    state.SetItemsProcessed(frames * static_cast<int64_t>(count));
    state.counters["quads_per_ms"] =
        benchmark::Counter(static_cast<double>(frames) * static_cast<double>(count) / 1000.0, benchmark::Counter::kIsRate);
    state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
    state.counters["draws_per_frame"] = support.drawCount();
}
BENCHMARK(BatchMovingQuads)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The batching alone, without the tree and the device: quads merged into one batch, each
// transformed by its own matrix as its vertices are copied.
void AddQuadsToABatch(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    auto batch = makeRef<lumen::QuadBatch>();
    auto quad = makeRef<lumen::Quad>(10, 10, 0xFFFFFF);
    platform::Matrix matrix;
    for (auto _ : state) {
        batch->reset();
        for (int i = 0; i < count; ++i) {
            matrix.setTo(std::cos(i), std::sin(i), -std::sin(i), std::cos(i), i, i);
            batch->addQuad(quad.get(), 1.0, nullptr, {}, &matrix, "normal");
        }
        benchmark::DoNotOptimize(batch->numQuads());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(AddQuadsToABatch)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
