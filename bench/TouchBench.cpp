// The cost of turning input into touch events: a mouse hovering across a deep screen tree (a hit
// test and a hover change per sample) and a finger pressing and moving with a listener that asks
// for its touch and location, as the game's handlers do.

#include <benchmark/benchmark.h>

#include <vector>

#include "lumen/display/Sprite.h"
#include "lumen/display/Stage.h"
#include "lumen/events/TouchEvent.h"
#include "lumen/events/TouchProcessor.h"
#include "lumen/utils/RectangleUtil.h"

namespace {

using platform::makeRef;
using platform::Ref;

class Box : public lumen::DisplayObject {
public:
    platform::Rectangle getBounds(lumen::DisplayObject* space, platform::Rectangle* result = nullptr) override {
        return lumen::RectangleUtil::getBounds(platform::Rectangle(0, 0, 20, 20), getTransformationMatrix(space), result);
    }
};

// 1,000 boxes in chains of sprites eight deep, spread over an 800 × 600 stage.
Ref<lumen::Stage> screenTree(double& sink) {
    auto stage = makeRef<lumen::Stage>(800, 600);
    const platform::Callback listener([&sink](lumen::TouchEvent* e) {
        auto* self = static_cast<lumen::DisplayObject*>(e->currentTarget());
        if (lumen::Touch* touch = e->getTouch(self)) {
            platform::Point p;
            touch->getLocation(self, &p);
            sink += p.x;
        }
    });
    for (int column = 0; column < 125; ++column) {
        lumen::DisplayObjectContainer* parent = stage.get();
        for (int depth = 0; depth < 7; ++depth) {
            auto level = makeRef<lumen::Sprite>();
            if (depth == 0) level->setX((column % 25) * 32);
            if (depth == 0) level->setY((column / 25) * 120);
            parent->addChild(level);
            parent = level.get();
        }
        parent->addEventListener(lumen::TouchEvent::TOUCH, listener);
        for (int i = 0; i < 8; ++i) {
            auto leaf = makeRef<Box>();
            leaf->setY(i * 12);
            leaf->addEventListener(lumen::TouchEvent::TOUCH, listener);
            parent->addChild(leaf);
        }
    }
    return stage;
}

void HoverAcrossDeepTree(benchmark::State& state) {
    double sink = 0;
    auto stage = screenTree(sink);
    auto processor = makeRef<lumen::TouchProcessor>(stage);
    double x = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            x = x >= 790 ? 0 : x + 7.5;
            processor->enqueue(0, lumen::TouchPhase::HOVER, x, 50 + i);
            processor->advanceTime(1.0 / 60);
        }
    }
    processor->dispose();
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(HoverAcrossDeepTree);

void PressAndDrag(benchmark::State& state) {
    double sink = 0;
    auto stage = screenTree(sink);
    auto processor = makeRef<lumen::TouchProcessor>(stage);
    for (auto _ : state) {
        processor->enqueue(0, lumen::TouchPhase::BEGAN, 10, 10);
        for (int i = 0; i < 30; ++i) processor->enqueue(0, lumen::TouchPhase::MOVED, 10 + i, 10);
        processor->enqueue(0, lumen::TouchPhase::ENDED, 40, 10);
        processor->advanceTime(1.0 / 60);
    }
    processor->dispose();
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * 32);
}
BENCHMARK(PressAndDrag);

}  // namespace
