/*
 * Runs EventDispatcher on small trees of nodes and checks which listeners are called, in what
 * order and with what event state. Most tests register callbacks that append to a list of strings,
 * dispatch an event and compare the whole list, so an extra call fails just as a missing or
 * misplaced one does. The callbacks hold test locals by reference, so those locals must outlive
 * the dispatch. The later tests cover what a dispatch has to keep intact while listeners
 * interfere: its chain, its listener list, the pooled event and the objects themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumen/core/Access.h"
#include "lumen/events/EnterFrameEvent.h"
#include "lumen/events/EventDispatcher.h"

using namespace lumen;
using platform::Callback;
using platform::makeRef;
using platform::Ref;
using platform::Value;

namespace {

// A dispatcher with a parent, standing in for a display object in a tree.
struct Node : EventDispatcher {
    explicit Node(std::string n, Node* p = nullptr) : name(std::move(n)), parent(p) {}
    std::string name;
    // A plain pointer that does not keep the parent alive, so a test must hold a Ref to each
    // ancestor itself. It stays writable so that a listener can move a node during a dispatch.
    Node* parent;
    // Null ends the chain, so a node built without a parent acts as a root.
    EventDispatcher* bubbleParent() const override { return parent; }
};

// The cast is unchecked: pass only dispatchers that are a Node. A missing target gives "null", so
// it shows up as a readable mismatch.
std::string nameOf(EventDispatcher* d) { return d ? static_cast<Node*>(d)->name : "null"; }

// Records "listener@currentTarget" for every call.
struct Log {
    std::vector<std::string> calls;
    // The tag is copied into the callback but the log is reached through its pointer, so the Log
    // must outlive every dispatch that can call the listener. Logging currentTarget, not target,
    // makes the path of a bubbling event visible.
    Callback listener(const std::string& tag) {
        return Callback([this, tag](Event* e) { calls.push_back(tag + "@" + nameOf(e->currentTarget())); });
    }
};

}  // namespace

TEST(EventDispatcher, ListsAddOnceAndRemove) {
    auto n = makeRef<Node>("n");
    Log log;
    Callback a = log.listener("a"), b = log.listener("b");
    n->addEventListener("t", a);
    // Adding the same callback again neither duplicates nor moves it: the log below has a single
    // "a@n", still ahead of "b@n".
    n->addEventListener("t", a);
    n->addEventListener("t", b);
    n->dispatchEventWith("t");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a@n", "b@n"}));

    n->removeEventListener("t", log.listener("x"));  // not in the list: nothing changes
    n->removeEventListener("t", a);
    log.calls.clear();
    n->dispatchEventWith("t");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"b@n"}));

    // A default string_view has a null data pointer, while "" points at a terminator. Both have
    // length zero and must clear the lists of every type. The lists are filled again in each round
    // because the round before emptied them.
    for (std::string_view all : {std::string_view(), std::string_view("")}) {
        n->addEventListener("t", a);
        n->addEventListener("u", b);
        n->removeEventListeners(all);
        EXPECT_FALSE(n->hasEventListener("t"));
        EXPECT_FALSE(n->hasEventListener("u"));
    }
    n->addEventListener("t", a);
    n->addEventListener("u", b);
    n->removeEventListeners("t");
    EXPECT_FALSE(n->hasEventListener("t"));
    EXPECT_TRUE(n->hasEventListener("u"));
}

TEST(EventDispatcher, ListenersGetAsManyArgumentsAsTheyDeclare) {
    auto n = makeRef<Node>("n");
    std::vector<std::string> seen;
    n->addEventListener("t", Callback([&] { seen.push_back("none"); }));
    n->addEventListener("t", Callback([&](Event* e) { seen.push_back("event " + e->type()); }));
    n->addEventListener("t", Callback([&](Event* e, double d) { seen.push_back(e->type() + " " + std::to_string(d)); }));
    // The arguments are the event, its data and then padding: with data 2.5, a is a reference, b
    // converts to 2.5 and c, for which the dispatcher has nothing, is null.
    n->addEventListener("t", Callback([&](const Value& a, const Value& b, const Value& c) {
        seen.push_back(a.isReference() && b.toNumber() == 2.5 && c.isNull() ? "three" : "wrong");
    }));
    n->dispatchEventWith("t", false, 2.5);
    EXPECT_EQ(seen, (std::vector<std::string>{"none", "event t", "t 2.500000", "three"}));

    // A listener declaring a subclass gets it, and refuses an event of another class.
    double passed = 0;
    n->addEventListener("enterFrame", Callback([&](EnterFrameEvent* e) { passed = e->passedTime(); }));
    n->dispatchEvent(makeRef<EnterFrameEvent>("enterFrame", 0.25).get());
    EXPECT_EQ(passed, 0.25);
    // This dispatch builds a plain Event. The matching type string is not enough; the class of the
    // object decides.
    EXPECT_THROW(n->dispatchEventWith("enterFrame"), platform::TypeError);
}

TEST(EventDispatcher, RemovalAndAdditionDuringDispatch) {
    auto n = makeRef<Node>("n");
    Log log;
    Callback later = log.listener("later");
    Callback added = log.listener("added");
    Callback first([&](Event*) {
        log.calls.push_back("first");
        n->removeEventListener("t", later);  // still runs in this dispatch
        n->addEventListener("t", added);     // first runs in the next one
    });
    n->addEventListener("t", first);
    n->addEventListener("t", later);
    n->dispatchEventWith("t");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"first", "later@n"}));
    log.calls.clear();
    // In this second round "first" repeats its changes, but "later" is already gone and "added" is
    // already listed, so the list stays at two entries.
    n->dispatchEventWith("t");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"first", "added@n"}));

    // A listener that removes itself, and one that drops every list while they are walked.
    auto m = makeRef<Node>("m");
    int selfCalls = 0, afterCalls = 0;
    // withSelf passes the callback to its own body, which gives removeEventListener the very
    // callback that was registered.
    m->addEventListener("t", Callback::withSelf([&](const Callback& self) {
        ++selfCalls;
        m->removeEventListener("t", self);
    }));
    m->addEventListener("t", Callback([&] {
        ++afterCalls;
        m->removeEventListeners();
    }));
    m->addEventListener("t", Callback([&] { ++afterCalls; }));
    // The first dispatch still calls all three listeners, taking selfCalls to 1 and afterCalls to
    // 2, although the second one clears the lists. The second dispatch finds nobody, so both
    // counts stay.
    m->dispatchEventWith("t");
    m->dispatchEventWith("t");
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(afterCalls, 2);
}

TEST(EventDispatcher, TargetIsSetOnlyWhenDispatchedAndRestoredOnRedispatch) {
    auto a = makeRef<Node>("a"), b = makeRef<Node>("b");
    auto e = makeRef<Event>("t");
    a->dispatchEvent(e.get());  // nobody ever listened: the target is not touched
    EXPECT_EQ(e->target(), nullptr);

    // An entry whose list became empty still counts.
    Callback l([] {});
    a->addEventListener("t", l);
    a->removeEventListener("t", l);
    EXPECT_FALSE(a->hasEventListener("t"));
    // The event had no target before this dispatch, so there is none to put back and "a" remains
    // set afterwards.
    a->dispatchEvent(e.get());
    EXPECT_EQ(nameOf(e->target()), "a");

    std::string seenTarget;
    b->addEventListener("t", Callback([&](Event* ev) { seenTarget = nameOf(ev->target()); }));
    b->dispatchEvent(e.get());
    EXPECT_EQ(seenTarget, "b");
    EXPECT_EQ(nameOf(e->target()), "a");  // the earlier target is put back
}

TEST(EventDispatcher, BubblingFollowsAChainFixedBeforeListenersRun) {
    auto root = makeRef<Node>("root");
    auto mid = makeRef<Node>("mid", root.get());
    auto leaf = makeRef<Node>("leaf", mid.get());
    auto other = makeRef<Node>("other");
    Log log;
    // mid re-parents itself under another tree while the event is on its way up.
    mid->addEventListener("t", Callback([&](Event* e) {
        log.calls.push_back("move@" + nameOf(e->currentTarget()) + " target " + nameOf(e->target()));
        mid->parent = other.get();
    }));
    root->addEventListener("t", log.listener("r"));
    other->addEventListener("t", log.listener("o"));
    leaf->dispatchEventWith("t", true);  // the leaf itself has no listener
    EXPECT_EQ(log.calls, (std::vector<std::string>{"move@mid target leaf", "r@root"}));

    // A bubbling event on a dispatcher without a bubble parent reaches only that dispatcher.
    log.calls.clear();
    other->dispatchEventWith("t", true);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"o@other"}));
}

TEST(EventDispatcher, StopPropagationAndStopImmediatePropagation) {
    // The member pointer lets one listener body exercise both stop methods. Neither case may reach
    // "r@root"; the immediate one also skips the remaining listener on mid.
    struct Case {
        const char* name;
        void (Event::*stop)();
        std::vector<std::string> calls;
    };
    for (const Case& c : {Case{"stop", &Event::stopPropagation, {"s@mid", "after@mid"}},
                          Case{"immediate", &Event::stopImmediatePropagation, {"s@mid"}}}) {
        auto root = makeRef<Node>("root");
        auto mid = makeRef<Node>("mid", root.get());
        auto leaf = makeRef<Node>("leaf", mid.get());
        Log log;
        mid->addEventListener("t", Callback([&](Event* e) {
            log.calls.push_back("s@" + nameOf(e->currentTarget()));
            (e->*c.stop)();
        }));
        mid->addEventListener("t", log.listener("after"));
        root->addEventListener("t", log.listener("r"));
        leaf->dispatchEventWith("t", true);
        EXPECT_EQ(log.calls, c.calls) << c.name;

        // A constructed event keeps its stop flags for a second dispatch: it then ends at the first
        // object with listeners (after the first listener for the immediate stop).
        auto e = makeRef<Event>("t", true);
        leaf->dispatchEvent(e.get());
        log.calls.clear();
        leaf->dispatchEvent(e.get());
        if (c.stop == &Event::stopImmediatePropagation)
            EXPECT_EQ(log.calls, (std::vector<std::string>{"s@mid"}));
        else
            EXPECT_EQ(log.calls, (std::vector<std::string>{"s@mid", "after@mid"}));
    }
}

TEST(EventDispatcher, NestedBubblingDispatchesUseTheirOwnChains) {
    auto root = makeRef<Node>("root");
    auto a = makeRef<Node>("a", root.get());
    auto b = makeRef<Node>("b", root.get());
    auto b1 = makeRef<Node>("b1", b.get());
    Log log;
    int depth = 0;
    a->addEventListener("t", Callback([&](Event* e) {
        log.calls.push_back("a:" + e->type());
        if (depth++ == 0) b1->dispatchEventWith("u", true);  // a second chain while the first is in use
    }));
    root->addEventListener("t", log.listener("rt"));
    root->addEventListener("u", log.listener("ru"));
    b->addEventListener("u", log.listener("bu"));
    // The outer chain is a, root. While a is being called, the inner dispatch walks b1, b, root
    // for "u", and only then does the outer one go on to root. If both shared one chain buffer,
    // the final "rt@root" could be lost or misdirected.
    a->dispatchEventWith("t", true);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a:t", "bu@b", "ru@root", "rt@root"}));
}

TEST(EventDispatcher, PooledEventsAreReusedAlsoAfterAListenerThrows) {
    auto n = makeRef<Node>("n");
    Event* seen = nullptr;
    bool fail = true;
    int laterCalls = 0;
    n->addEventListener("t", Callback([&](Event* e) {
        // Keeps only the address, without a reference. Reading it after the dispatch relies on the
        // pool keeping the event alive.
        seen = e;
        if (fail) throw platform::Error("boom");
    }));
    n->addEventListener("t", Callback([&] { ++laterCalls; }));
    EXPECT_THROW(n->dispatchEventWith("t", false, 7), platform::Error);
    EXPECT_EQ(laterCalls, 0);  // the exception ends the dispatch
    Event* first = seen;
    EXPECT_EQ(first->target(), nullptr);  // given back to the pool, cleared
    EXPECT_TRUE(first->data().isNull());

    fail = false;
    // Flag and data differ from the first dispatch, yet the address must be the same: the failed
    // dispatch has also returned its event.
    n->dispatchEventWith("t", true, 8);
    EXPECT_EQ(seen, first);
    EXPECT_EQ(laterCalls, 1);

    // The pool hands out its last event, reset.
    auto taken = lumen_internal::Access::fromPool<Event>("x", true, Value(3));
    EXPECT_EQ(taken.get(), first);
    EXPECT_EQ(taken->type(), "x");
    EXPECT_TRUE(taken->bubbles());
    EXPECT_EQ(taken->data().toNumber(), 3);
    // Moving gives up the test's own reference, so the event goes back for later dispatches to
    // reuse.
    lumen_internal::Access::toPool<Event>(std::move(taken));
}

TEST(EventDispatcher, AListenerMayReleaseTheObjectsOnItsChain) {
    auto root = makeRef<Node>("root");
    auto leaf = makeRef<Node>("leaf", root.get());
    Node* rootRaw = root.get();
    std::vector<std::string> calls;
    leaf->addEventListener("t", Callback([&] {
        calls.push_back("leaf");
        root.reset();  // the chain still holds the root until the dispatch is over
        // This drops the test's reference to the object whose dispatch is running. Since leaf's
        // parent pointer owns nothing, only the dispatch itself keeps both nodes alive until
        // root's listener has read its name. After the dispatch neither node may be used.
        leaf.reset();
    }));
    rootRaw->addEventListener("t", Callback([&](Event* e) { calls.push_back(nameOf(e->currentTarget())); }));
    leaf->dispatchEventWith("t", true);
    EXPECT_EQ(calls, (std::vector<std::string>{"leaf", "root"}));
}

TEST(Event, ToStringNamesClassTypeAndBubbles) {
    // The class name follows the object's actual class, and the passed time of 0.5 does not appear
    // in the text.
    EXPECT_EQ(makeRef<EnterFrameEvent>(Event::ENTER_FRAME, 0.5)->toString(),
              "[EnterFrameEvent type=\"enterFrame\" bubbles=false]");
    EXPECT_EQ(makeRef<Event>("triggered", true)->toString(), "[Event type=\"triggered\" bubbles=true]");
    // Listeners can register with the literal text, as an earlier test does with "enterFrame", so
    // changing a constant's value would cut them off.
    EXPECT_EQ(EnterFrameEvent::ENTER_FRAME, "enterFrame");
    EXPECT_EQ(Event::GPU_CONTEXT_CREATE, "gpuContextCreate");
}
