// CPU cost of the drawing shortcuts and detours: a sprite of N quads drawn from its flattened
// batches against the same sprite walked child by child; an object drawn through a filter of one
// and of two passes; a 3D sprite drawn and hit-tested. Back buffers are tiny so that rasterising
// costs little. Each reports the heap allocations of a steady frame (expected: 0).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "lumen/display/Quad.h"
#include "lumen/display/Sprite.h"
#include "lumen/display/Sprite3D.h"
#include "lumen/filters/FragmentFilter.h"
#include "support/AllocationCounter.h"
#include "support/RenderFixtures.h"

namespace {

using platform::makeRef;
using platform::Ref;

// Runs frame() a few times to settle, then once per iteration, counting allocations.
template <class Frame>
void runFrames(benchmark::State& state, Frame&& frame) {
    for (int i = 0; i < 3; ++i) frame();
    long allocations = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        alloc_count::CountAllocations counter;
        frame();
        allocations += counter.count();
        ++frames;
    }
    state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
}

void DrawSpriteOfQuads(benchmark::State& state) {
    const bool flattened = state.range(1) != 0;
    render_test::TestHost host(8, 8);
    lumen::RenderSupport support;
    auto sprite = makeRef<lumen::Sprite>();
    for (int64_t i = 0; i < state.range(0); ++i) {
        // Two colours and two blend modes in turn: no two neighbours share a batch unless merged.
        auto quad = makeRef<lumen::Quad>(1, 1, i % 2 ? 0xFF0000 : 0x00FF00);
        quad->setX(static_cast<double>(i % 8));
        quad->setBlendMode(i % 4 < 2 ? "normal" : "add");
        sprite->addChild(quad);
    }
    host.stage_->addChild(sprite);
    if (flattened) sprite->flatten(true);
    runFrames(state, [&] {
        host.beginFrame(support);
        host.stage_->render(support, 1.0);
        support.finishQuadBatch();
    });
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["draws_per_frame"] = support.drawCount();
}
BENCHMARK(DrawSpriteOfQuads)
    ->ArgsProduct({{1000}, {0, 1}})
    ->ArgNames({"quads", "flattened"})
    ->Unit(benchmark::kMicrosecond);

// The standard programs in every pass: the cost of the machinery, not of a filter's own maths.
class PlainFilter : public lumen::FragmentFilter {
public:
    explicit PlainFilter(int32_t numPasses) : FragmentFilter(numPasses) {}

protected:
    void createPrograms() override { mProgram = assembleShader(); }
    void activate(int32_t, platform::GpuContext& context, lumen::Texture&) override {
        context.setProgram(mProgram.get());
    }

private:
    Ref<platform::Program3D> mProgram;
};

void DrawThroughAFilter(benchmark::State& state) {
    render_test::TestHost host(64, 64);
    lumen::RenderSupport support;
    auto root = makeRef<lumen::Sprite>();
    auto quad = makeRef<lumen::Quad>(8, 8, 0xFF0000);
    quad->setFilter(makeRef<PlainFilter>(static_cast<int32_t>(state.range(0))));
    root->addChild(quad);
    host.stage_->addChild(root);
    runFrames(state, [&] {
        host.beginFrame(support);
        host.stage_->render(support, 1.0);
        support.finishQuadBatch();
    });
}
BENCHMARK(DrawThroughAFilter)->Arg(1)->Arg(2)->ArgName("passes")->Unit(benchmark::kMicrosecond);

void DrawAndHitTestASprite3D(benchmark::State& state) {
    render_test::TestHost host(8, 8);
    lumen::RenderSupport support;
    auto sprite = makeRef<lumen::Sprite3D>();
    sprite->setX(4);
    sprite->setRotationY(0.5);
    for (int i = 0; i < 100; ++i) sprite->addChild(makeRef<lumen::Quad>(2, 2, 0xFFFFFF));
    host.stage_->addChild(sprite);
    int64_t hits = 0;
    runFrames(state, [&] {
        sprite->setRotationX(sprite->rotationX() + 0.01);
        host.beginFrame(support);
        host.stage_->render(support, 1.0);
        support.finishQuadBatch();
        if (host.stage_->hitTest(platform::Point(4, 1), true) != host.stage_.get()) ++hits;
    });
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(DrawAndHitTestASprite3D)->Unit(benchmark::kMicrosecond);

}  // namespace
