/*
 * Tests in which order listeners run, how they stop or prevent an event, and how long their
 * connections last. Most tests register callbacks that append to a log, dispatch events, and
 * compare the whole log, so a call too many shows up as well as a missing one. Watcher ties a
 * listener to the life of an object through a ScopedConnection. The last test covers callbacks
 * that expect a certain event class, and the cloning of events.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/native/NativeEventDispatcher.h"

using namespace platform;

namespace {
Ref<NativeEvent> event(const std::string& type, bool cancelable = false) {
    return makeRef<NativeEvent>(type, false, cancelable);
}

// An object that listens while it lives, through a scoped connection.
struct Watcher : Object {
    // The members are built in the order of their declaration, so name and out are ready before
    // the listener is added. The connection comes last and is therefore destroyed first, while
    // name still exists.
    Watcher(NativeEventDispatcher& d, std::vector<std::string>& log, std::string n)
        : name(std::move(n)), out(log), connection(d.addEventListener("t", Callback(this, &Watcher::onEvent))) {}
    void onEvent() { out.push_back(name); }
    std::string name;
    std::vector<std::string>& out;
    ScopedConnection connection;
};
}  // namespace

TEST(NativeEventDispatcher, PriorityThenInsertionOrder) {
    auto d = makeRef<NativeEventDispatcher>();
    std::vector<std::string> log;
    struct Reg {
        const char* name;
        int32_t priority;
    };
    // Higher priorities run first, and equal ones in the order they were added: b10 before f10, a0
    // before c0. The returned connections are dropped here, which leaves the listeners in place.
    for (const Reg& r : {Reg{"a0", 0}, Reg{"b10", 10}, Reg{"c0", 0}, Reg{"d100", 100}, Reg{"e-5", -5}, Reg{"f10", 10}})
        d->addEventListener("t", Callback([&log, n = std::string(r.name)] { log.push_back(n); }), r.priority);
    d->dispatchEvent(event("t").get());
    EXPECT_EQ(log, (std::vector<std::string>{"d100", "b10", "f10", "a0", "c0", "e-5"}));
}

TEST(NativeEventDispatcher, TargetStopImmediateAndPreventDefault) {
    auto d = makeRef<NativeEventDispatcher>();
    std::vector<std::string> log;
    // Kept in a variable so that the very same callback can be added a second time and removed
    // later.
    Callback first([&](NativeEvent& e) {
        log.push_back(e.target() == d.get() && e.currentTarget() == d.get() ? "first" : "wrong target");
        e.preventDefault();
        e.stopImmediatePropagation();
    });
    d->addEventListener("t", first, 1);
    d->addEventListener("t", first, 5);  // already there: stays at its first priority
    d->addEventListener("t", Callback([&] { log.push_back("second"); }));
    EXPECT_TRUE(d->dispatchEvent(event("t").get()));       // not cancelable: cannot be prevented
    EXPECT_FALSE(d->dispatchEvent(event("t", true).get()));
    EXPECT_EQ(log, (std::vector<std::string>{"first", "first"}));

    // An event dispatched again starts with fresh stop flags.
    d->removeEventListener("t", first);
    auto e = event("t");
    // Sets the stop flag before the dispatch. If it were kept, "second" would not be called.
    e->stopImmediatePropagation();
    d->dispatchEvent(e.get());
    EXPECT_EQ(log.back(), "second");
    EXPECT_FALSE(d->hasEventListener("other"));
    EXPECT_TRUE(d->hasEventListener("t"));
}

TEST(NativeEventDispatcher, ScopedConnectionsEndWithTheirOwner) {
    auto d = makeRef<NativeEventDispatcher>();
    std::vector<std::string> log;
    auto a = makeRef<Watcher>(*d, log, "a");
    auto b = makeRef<Watcher>(*d, log, "b");
    d->dispatchEvent(event("t").get());
    // Drops the last reference to a, and its connection goes with it, so the second dispatch
    // reaches b alone.
    a.reset();
    d->dispatchEvent(event("t").get());
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "b"}));

    // An owner destroyed by an earlier listener of the same dispatch is not called any more, and a
    // listener added during a dispatch waits for the next one.
    log.clear();
    auto c = makeRef<Watcher>(*d, log, "c");
    std::unique_ptr<ScopedConnection> late;
    // Priority 1 puts this ahead of the watchers, so c is gone before its turn comes. The check of
    // late keeps the second dispatch from adding another listener. That dispatch calls "late"
    // after b, as it has the same priority and was added later.
    ScopedConnection killer = d->addEventListener(
        "t", Callback([&] {
            log.push_back("killer");
            c.reset();
            if (!late) late = std::make_unique<ScopedConnection>(d->addEventListener("t", Callback([&] { log.push_back("late"); })));
        }),
        1);
    d->dispatchEvent(event("t").get());
    d->dispatchEvent(event("t").get());
    EXPECT_EQ(log, (std::vector<std::string>{"killer", "b", "killer", "b", "late"}));

    // A connection that outlives its dispatcher disconnects quietly.
    ScopedConnection orphan = [&] {
        auto gone = makeRef<NativeEventDispatcher>();
        ScopedConnection s = gone->addEventListener("t", Callback([] {}));
        EXPECT_TRUE(s.connected());
        return s;
    }();
    EXPECT_FALSE(orphan.connected());
    orphan.disconnect();
    killer.disconnect();
    EXPECT_FALSE(killer.connected());
}

TEST(NativeEventDispatcher, ListenersDeclareTheEventClassTheyExpect) {
    auto d = makeRef<NativeEventDispatcher>();
    double x = 0;
    // The parameter type of the lambda tells which class is expected. An event of the same name
    // but another class throws TypeError instead of being passed on as the wrong type.
    d->addEventListener("mouseDown", Callback([&](NativeMouseEvent* e) { x = e->stageX(); }));
    d->dispatchEvent(makeRef<NativeMouseEvent>("mouseDown", 12.5, 3).get());
    EXPECT_EQ(x, 12.5);
    EXPECT_THROW(d->dispatchEvent(event("mouseDown").get()), TypeError);

    auto key = makeRef<NativeKeyboardEvent>("keyDown", 97, 65, 0, false, true, false);
    // The clone must still be a keyboard event, or the cast gives null. It carries the codes and
    // the alt key over.
    auto copy = refCast<NativeKeyboardEvent>(key->clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->keyCode(), 65u);
    EXPECT_EQ(copy->charCode(), 97u);
    EXPECT_TRUE(copy->altKey());
    EXPECT_TRUE(copy->cancelable());
}
