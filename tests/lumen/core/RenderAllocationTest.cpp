// A steady frame of a moving scene allocates nothing: enter-frame broadcast, traversal, batching,
// clipping, uploads and draws all reuse what earlier frames made.

#include <gtest/gtest.h>

#include <cmath>

#include "lumen/display/Quad.h"
#include "lumen/display/Sprite.h"
#include "support/AllocationCounter.h"
#include "support/RenderFixtures.h"

using namespace lumen;
using platform::makeRef;

TEST(RenderAllocation, SteadyFrameAllocatesNothing) {
    render_test::TestHost host(64, 64);
    RenderSupport support;
    Stage& stage = *host.stage_;
    auto clipped = makeRef<Sprite>();
    clipped->setClipRect(platform::Rectangle(8, 8, 40, 40));
    stage.addChild(clipped);
    std::vector<platform::Ref<Quad>> quads;
    for (int i = 0; i < 40; ++i) {
        // Odd quads all go into the one clipped sprite, while each even quad gets an unclipped
        // sprite of its own, so the traversal meets both kinds.
        auto layer = i % 2 ? clipped : makeRef<Sprite>();
        if (!(i % 2)) stage.addChild(layer);
        auto q = makeRef<Quad>(4, 4, 0x010203u * i);
        if (i % 5 == 0) q->setBlendMode("add");
        layer->addChild(q);
        quads.push_back(q);
    }
    double t = 0;
    stage.addEventListener(Event::ENTER_FRAME, platform::Callback([&](Event* e) {
        t += e->data().toNumber();
        for (size_t i = 0; i < quads.size(); ++i) {
            // The remainder keeps x in [0, 60) on the 64-wide stage however large t grows: with t
            // near 0, quad 10 gets 70 mod 60 = 10.
            quads[i]->setX(std::fmod(t * 60 + static_cast<double>(i) * 7, 60));
            quads[i]->setRotation(t + static_cast<double>(i));
        }
    }));
    auto frame = [&] {
        stage.advanceTime(1.0 / 60);
        host.beginFrame(support);
        stage.render(support, 1.0);
        support.finishQuadBatch();
    };
    // Three frames run before the counter exists, because the first ones may still grow buffers
    // and pools, which would count as allocations.
    for (int i = 0; i < 3; ++i) frame();

    alloc_count::CountAllocations counter;
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(counter.count(), 0);
    // Keeps the zero above from passing on an empty frame: the blend changes must really have
    // split the work into at least nine draws.
    EXPECT_GT(support.drawCount(), 8);
}
