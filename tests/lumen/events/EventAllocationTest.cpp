// A steady dispatch must not allocate.

#include <gtest/gtest.h>

#include "lumen/events/EventDispatcher.h"
#include "support/AllocationCounter.h"

using alloc_count::CountAllocations;

using namespace lumen;
using platform::Callback;
using platform::makeRef;
using platform::Ref;

namespace {
struct Node : EventDispatcher {
    explicit Node(Node* p = nullptr) : parent(p) {}
    Node* parent;
    EventDispatcher* bubbleParent() const override { return parent; }
};
}  // namespace

TEST(EventAllocation, SteadyDispatchEventWithAllocatesNothing) {
    std::vector<Ref<Node>> chain{makeRef<Node>()};
    for (int i = 0; i < 11; ++i) chain.push_back(makeRef<Node>(chain.back().get()));
    Node& leaf = *chain.back();
    double sum = 0;
    int selfRemoved = 0;
    chain[0]->addEventListener("removeFromJuggler", Callback([&](Event*, double d) { sum += d; }));
    chain[5]->addEventListener("removeFromJuggler", Callback([&] { sum += 1; }));
    leaf.addEventListener("tick", Callback([&](Event* e) { sum += e->data().toNumber(); }));

    // Nobody listens and the event does not bubble: nothing is taken, not even the first time.
    {
        CountAllocations counter;
        leaf.dispatchEventWith("nobodyListensToThisLongTypeName", false, 1.0);
        EXPECT_EQ(counter.count(), 0);
    }

    auto frame = [&] {
        leaf.dispatchEventWith("removeFromJuggler", true, 0.5);  // a type longer than short-string storage
        leaf.dispatchEventWith("tick", false, 2.0);
    };
    frame();  // warm-up fills the event and chain pools
    // A listener that removes itself installs a new list; that is a change, not a steady frame.
    leaf.addEventListener("once", Callback::withSelf([&](const Callback& self) {
        ++selfRemoved;
        chain.back()->removeEventListener("once", self);
    }));
    leaf.dispatchEventWith("once");

    CountAllocations counter;
    ::operator delete(::operator new(8));  // the counter sees allocations
    EXPECT_EQ(counter.count(), 1);
    for (int i = 0; i < 1000; ++i) frame();
    EXPECT_EQ(counter.count(), 1);
    EXPECT_EQ(sum, 1000 * 3.5 + 3.5);
    EXPECT_EQ(selfRemoved, 1);
}
