// Dispatch costs of the framework's event core: a bubbling event through a deep chain, and the
// frame broadcast pattern of many objects each running one listener.

#include <benchmark/benchmark.h>

#include <vector>

#include "lumen/events/EventDispatcher.h"

namespace {
struct Node : lumen::EventDispatcher {
    explicit Node(Node* p = nullptr) : parent(p) {}
    // Not owning: each parent must outlive its children, which the vectors of Refs in the
    // benchmarks see to. A null parent marks the top of a chain, where bubbling ends.
    Node* parent;
    lumen::EventDispatcher* bubbleParent() const override { return parent; }
};

void BubblingDispatchDepth12(benchmark::State& state) {
    std::vector<platform::Ref<Node>> chain{platform::makeRef<Node>()};
    // One root plus eleven descendants make the depth of 12. Each new node takes the previous one
    // as its parent, so chain[0] is the root and chain.back() the deepest node.
    for (int i = 0; i < 11; ++i) chain.push_back(platform::makeRef<Node>(chain.back().get()));
    double sum = 0;
    // Only the root listens, so an event dispatched at the deepest node has to bubble past eleven
    // nodes without listeners before it adds 1.0 to the sum.
    chain[0]->addEventListener("triggered", platform::Callback([&](lumen::Event* e) { sum += e->data().toNumber(); }));
    for (auto _ : state) chain.back()->dispatchEventWith("triggered", true, 1.0);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BubblingDispatchDepth12);

void ListenerPerObject(benchmark::State& state) {
    std::vector<platform::Ref<Node>> nodes;
    int calls = 0;
    for (int i = 0; i < 1000; ++i) {
        nodes.push_back(platform::makeRef<Node>());
        nodes.back()->addEventListener("enterFrame", platform::Callback([&](lumen::Event*, double) { ++calls; }));
    }
    for (auto _ : state)
        for (auto& n : nodes) n->dispatchEventWith("enterFrame", false, 0.016);
    benchmark::DoNotOptimize(calls);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(ListenerPerObject);
}  // namespace
