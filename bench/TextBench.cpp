// Laying out and batching a long text in the built-in font: wrapping a 1,000-character paragraph
// into a box, with and without shrinking to fit. Reports characters per millisecond and the heap
// allocations of a steady layout (expected: 0).

#include <benchmark/benchmark.h>

#include <string>

#include "lumen/display/QuadBatch.h"
#include "lumen/text/BitmapFont.h"
#include "support/AllocationCounter.h"
#include "support/RenderFixtures.h"

namespace {

void FillQuadBatchWithWrappedText(benchmark::State& state) {
    const bool autoScale = state.range(0) != 0;
    render_test::TestHost host(8, 8);
    auto font = platform::makeRef<lumen::BitmapFont>();
    auto batch = platform::makeRef<lumen::QuadBatch>();
    std::string text;
    while (text.size() < 1000) text += "The quick brown fox jumps over the lazy dog. ";
    text.resize(1000);
    // Shrinking takes a few passes before the paragraph fits the box.
    const double width = 240, height = autoScale ? 100 : 400;

    auto layout = [&] {
        batch->reset();
        font->fillQuadBatch(*batch, width, height, text, 8, 0xFFFFFF, "center", "center", autoScale);
    };
    layout();

    long allocations = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        alloc_count::CountAllocations counter;
        layout();
        allocations += counter.count();
        ++runs;
    }
    state.counters["chars_per_ms"] =
        benchmark::Counter(static_cast<double>(runs) * static_cast<double>(text.size()) / 1000.0,
                           benchmark::Counter::kIsRate);
    state.counters["allocs_per_layout"] = runs ? static_cast<double>(allocations) / static_cast<double>(runs) : 0.0;
    state.counters["quads"] = batch->numQuads();
}
BENCHMARK(FillQuadBatchWithWrappedText)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
