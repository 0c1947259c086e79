/*
 * Drives a Juggler by hand through advanceTime and checks which objects run, in what order, and
 * what its list looks like afterwards. Probes write their calls to a shared log and can run a hook
 * in the middle of a pass, which is how the tests change the list or throw while it is being
 * walked. OpenJuggler shows the slots, so that the holes left by removals can be seen. Other tests
 * use real tweens and delayed calls to check completion, chaining, the removal of listeners and
 * the reuse of pooled objects.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lumen/animation/Juggler.h"
#include "lumen/animation/Sample.h"
#include "lumen/events/Event.h"
#include "platform/core/Error.h"
#include "support/ErrorMessage.h"
#include "platform/core/Numbers.h"

using namespace lumen;
using animation_test::Sample;
using platform::Callback;
using platform::makeRef;
using platform::Ref;
using platform::Value;
using Strings = std::vector<std::string>;
using testsupport::messageOf;

namespace {

// Logs "name:time" after running its hook, so that it must still be alive after the hook.
struct Probe : platform::Object, IAnimatable {
    Probe(std::string n, Strings& l) : name(std::move(n)), log(l) {}
    void advanceTime(double time) override {
        // The hook is emptied before it is called, so it is used up even when it throws, and the
        // function being run lives on in a temporary until the call ends.
        if (hook) std::exchange(hook, nullptr)();  // runs once
        log.push_back(name + ":" + platform::numberToString(time));
    }
    std::string name;
    // Held by reference, so the log must outlive the probe; the tests declare it first.
    Strings& log;
    std::function<void()> hook;
};

struct OpenJuggler : Juggler {
    using Juggler::objects;
    // The names of the objects in the list, "-" for a null slot.
    Strings names() const {
        Strings out;
        // The cast gives null for an object that is no Probe, so names may be called only while
        // the filled slots hold probes alone.
        for (const Slot& slot : objects()) out.push_back(slot.object ? dynamic_cast<Probe*>(slot.object)->name : "-");
        return out;
    }
};

}  // namespace

TEST(Juggler, AddsEachObjectOnceAndNests) {
    Strings log;
    Juggler juggler;
    auto inner = makeRef<Juggler>();
    auto a = makeRef<Probe>("a", log);
    juggler.add(a);
    // Neither the second add of a nor the null may leave a trace: the log below has a single entry
    // for a.
    juggler.add(a);
    juggler.add(nullptr);
    inner->add(makeRef<Probe>("b", log));  // the inner juggler is its only owner
    juggler.add(inner);
    EXPECT_TRUE(juggler.contains(a));
    EXPECT_FALSE(juggler.contains(makeRef<Probe>("c", log)));
    // A juggler can itself be animated: the inner one receives the same 0.5 and hands it on to b,
    // so both clocks read 0.5.
    juggler.advanceTime(0.5);
    EXPECT_EQ(log, (Strings{"a:0.5", "b:0.5"}));
    EXPECT_EQ(juggler.elapsedTime(), 0.5);
    EXPECT_EQ(inner->elapsedTime(), 0.5);
}

TEST(Juggler, ObjectsAddedOrRemovedDuringAPass) {
    Strings log;
    OpenJuggler juggler;
    auto a = makeRef<Probe>("a", log), d = makeRef<Probe>("d", log), e = makeRef<Probe>("e", log);
    juggler.add(a);
    juggler.add(makeRef<Probe>("b", log));  // b and c are owned by the juggler alone
    juggler.add(makeRef<Probe>("c", log));
    juggler.add(d);
    // Plain pointers add no owner. When b removes itself in its hook, only the running pass can
    // keep it alive until its advanceTime has written the log.
    Probe* b = dynamic_cast<Probe*>(juggler.objects()[1].object);
    Probe* c = dynamic_cast<Probe*>(juggler.objects()[2].object);
    // a takes out c (after it in the list) and brings e; b takes out a (already run) and itself.
    a->hook = [&] {
        juggler.remove(c);
        juggler.add(e);
    };
    b->hook = [&] {
        juggler.remove(a);
        juggler.remove(b);
    };

    // The list starts as a b c d. The hook of a makes it a b - d e, and the hook of b makes it - -
    // - d e. The walk then closes the hole of c by moving d and e up one slot. e joined after the
    // pass began, so it does not run yet.
    juggler.advanceTime(0.5);
    EXPECT_EQ(log, (Strings{"a:0.5", "b:0.5", "d:0.5"}));
    // Holes ahead of the walk are closed; those made behind it wait for the next pass.
    EXPECT_EQ(juggler.names(), (Strings{"-", "-", "d", "e"}));

    log.clear();
    // This pass meets the two holes at the front and closes them, and e has its first run.
    juggler.advanceTime(0.25);
    EXPECT_EQ(log, (Strings{"d:0.25", "e:0.25"}));
    EXPECT_EQ(juggler.names(), (Strings{"d", "e"}));
}

TEST(Juggler, AnObjectThatThrowsLeavesTheRestForTheNextPass) {
    Strings log;
    OpenJuggler juggler;
    auto gone = makeRef<Probe>("gone", log), a = makeRef<Probe>("a", log), b = makeRef<Probe>("b", log);
    juggler.add(gone);
    juggler.add(a);
    juggler.add(b);
    // Removed outside a pass, so the next walk begins with a hole at slot 0.
    juggler.remove(gone);
    a->hook = [] { throw platform::Error("boom"); };
    EXPECT_THROW(juggler.advanceTime(1), platform::Error);
    // The walk had already moved a from slot 1 into the hole at slot 0 when a threw, so slot 1 is
    // empty and b was not reached. No object is lost or listed twice.
    EXPECT_EQ(juggler.names(), (Strings{"a", "-", "b"}));
    // The hook of a was used up by the failed pass, so a now runs normally. Its first call threw
    // before logging, which is why the log holds one entry for each probe.
    juggler.advanceTime(1);
    EXPECT_EQ(log, (Strings{"a:1", "b:1"}));
    EXPECT_EQ(juggler.names(), (Strings{"a", "b"}));
}

TEST(Juggler, PurgeLetsGoOfEverything) {
    Strings log;
    OpenJuggler juggler;
    auto s = makeRef<Sample>();
    auto tween = makeRef<Tween>(s, 1.0);
    auto a = makeRef<Probe>("a", log), b = makeRef<Probe>("b", log);
    juggler.add(a);
    juggler.add(tween);
    juggler.add(b);
    a->hook = [&] { juggler.purge(); };
    juggler.advanceTime(1);  // purged from inside the pass: b does not run
    EXPECT_EQ(log, (Strings{"a:1"}));
    // One empty slot is left from the pass that was purged while running. The purge and the pass
    // further down end with no slots at all.
    EXPECT_EQ(juggler.names(), (Strings{"-"}));
    EXPECT_FALSE(juggler.contains(tween));
    // The test still holds the tween, so the purge has to take the juggler's listener off it as
    // well as drop it from the list.
    EXPECT_FALSE(tween->hasEventListener(Event::REMOVE_FROM_JUGGLER));

    juggler.add(b);
    juggler.purge();
    juggler.advanceTime(1);
    EXPECT_EQ(log, (Strings{"a:1"}));
    EXPECT_TRUE(juggler.names().empty());
}

TEST(Juggler, RemovesTweensByTarget) {
    Strings log;
    Juggler juggler;
    auto s1 = makeRef<Sample>(), s2 = makeRef<Sample>();
    auto t1 = makeRef<Tween>(s1, 1.0), t2 = makeRef<Tween>(s1, 2.0), t3 = makeRef<Tween>(s2, 1.0);
    auto probe = makeRef<Probe>("p", log);
    // The probe stands between the two tweens of s1, so removal by target has to step over an
    // object that is no tween.
    for (IAnimatable* object : std::initializer_list<IAnimatable*>{t1.get(), probe.get(), t2.get(), t3.get()})
        juggler.add(object);

    // A null target matches nothing: the tweens of s1 survive this call, and the probe does not
    // count as a tween without a target.
    juggler.removeTweens(nullptr);
    EXPECT_FALSE(juggler.containsTweens(nullptr));
    EXPECT_TRUE(juggler.containsTweens(s1));
    juggler.removeTweens(s1);
    EXPECT_FALSE(juggler.containsTweens(s1));
    EXPECT_FALSE(juggler.contains(t1) || juggler.contains(t2));
    EXPECT_TRUE(juggler.contains(t3) && juggler.contains(probe));
    // Removal by target also takes the listener off, just as a purge does.
    EXPECT_FALSE(t1->hasEventListener(Event::REMOVE_FROM_JUGGLER));
    EXPECT_TRUE(juggler.containsTweens(s2));
}

TEST(Juggler, FinishedTweensLeaveAndStartTheirNextTween) {
    Juggler juggler;
    auto s = makeRef<Sample>();
    auto first = makeRef<Tween>(s, 0.5);
    first->animate("x", 10);
    auto next = makeRef<Tween>(s, 0.5);
    next->animate("y", 20);
    first->setNextTween(next);
    juggler.add(first);

    // The tween needs 0.5 of the 0.75 s, so it ends inside this step, leaves the list and has next
    // added in its place.
    juggler.advanceTime(0.75);  // the leftover 0.25 s stays with the finished tween
    EXPECT_EQ(s->x(), 10);
    EXPECT_FALSE(juggler.contains(first));
    EXPECT_TRUE(juggler.contains(next));
    EXPECT_EQ(s->y(), 0);  // first advanced by the following pass
    juggler.advanceTime(0.25);
    // Half of the 0.5 s has run, so y is half of 20. Had the leftover 0.25 s been passed on, next
    // would already be finished at 20.
    EXPECT_EQ(s->y(), 10);
}

TEST(Juggler, DelayedAndRepeatedCalls) {
    Juggler juggler;
    Strings log;
    auto f = Callback([&] { log.push_back("f"); });

    auto once = juggler.delayCall(f, 1.0);
    juggler.advanceTime(0.5);
    EXPECT_TRUE(log.empty());
    // 0.5 + 0.6 = 1.1 goes past the delay of 1.0 inside the step. The call runs once and leaves
    // the list, so the second that follows adds nothing.
    juggler.advanceTime(0.6);
    EXPECT_EQ(log, (Strings{"f"}));
    EXPECT_FALSE(juggler.contains(once));
    juggler.advanceTime(1.0);
    EXPECT_EQ(log.size(), 1u);

    log.clear();
    auto thrice = juggler.repeatCall(f, 0.1, 3);
    // Runs fall due at 0.1, 0.2 and 0.3 s, so a long step has to catch up on all three. That uses
    // up the count, and the call leaves the list.
    juggler.advanceTime(0.35);  // one step, three runs
    EXPECT_EQ(log.size(), 3u);
    EXPECT_FALSE(juggler.contains(thrice));

    log.clear();
    // Without a count the call repeats until it is removed. 0.125 is exact in binary, so 1.0 s
    // holds exactly 8 periods and the next 0.25 s two more.
    auto endless = juggler.repeatCall(f, 0.125);
    juggler.advanceTime(1.0);
    EXPECT_EQ(log.size(), 8u);
    juggler.advanceTime(0.25);
    EXPECT_EQ(log.size(), 10u);
    EXPECT_TRUE(juggler.contains(endless));
    // Taken out so that its runs do not mix with the log of the checks below.
    juggler.remove(endless);

    log.clear();
    juggler.delayCall(f, 0);  // the delay is raised to 0.0001 s
    juggler.advanceTime(0);
    EXPECT_TRUE(log.empty());
    juggler.advanceTime(0.0001);
    EXPECT_EQ(log, (Strings{"f"}));

    log.clear();
    // The values after the delay are kept with the call and handed to the function when it runs.
    juggler.delayCall(Callback([&](int n, const std::string& s) { log.push_back(std::to_string(n) + s); }), 0.5, 7,
                      "z");
    juggler.advanceTime(0.5);
    EXPECT_EQ(log, (Strings{"7z"}));
    EXPECT_FALSE(juggler.delayCall(nullptr, 1.0));

    log.clear();
    // This call is in no juggler and its 5 s have not passed: complete needs neither.
    auto direct = makeRef<DelayedCall>(f, 5.0);
    direct->complete();  // runs at once
    direct->complete();  // finished: nothing
    EXPECT_EQ(log, (Strings{"f"}));
    EXPECT_TRUE(direct->isComplete());
}

TEST(Juggler, TweensFromAPropertyList) {
    Juggler juggler;
    auto s = makeRef<Sample>();
    Strings log;
    // The list mixes properties to animate on the target with settings of the tween itself, such
    // as its delay and callbacks.
    auto tween = juggler.tween(s, 1.0,
                               {{"x", 100},
                                {"delay", 0.5},
                                {"transition", Transitions::EASE_IN},
                                {"rotation#deg", 90},
                                {"onComplete", [&](int n, const std::string& a) { log.push_back(std::to_string(n) + a); }},
                                {"onCompleteArgs", std::vector<Value>{7, "z"}}});
    EXPECT_EQ(tween->delay(), 0.5);
    EXPECT_EQ(tween->transition(), "easeIn");
    juggler.advanceTime(1.0);
    // The delay takes the first 0.5 s, so progress is 0.5 and the curve gives 0.5 * 0.5 * 0.5 =
    // 0.125 of the way to 100.
    EXPECT_EQ(s->x(), 12.5);  // easeIn(0.5)
    juggler.advanceTime(0.5);
    EXPECT_EQ(s->x(), 100);
    EXPECT_EQ(s->rotation(), 90);
    EXPECT_EQ(log, (Strings{"7z"}));
    EXPECT_FALSE(juggler.containsTweens(s));

    auto custom = juggler.tween(s, 1.0, {{"alpha", 0}, {"transitionFunc", [](double r) { return r * r; }}});
    EXPECT_EQ(custom->transition(), "custom");
    auto open = makeRef<platform::ValueObject>();
    // Only a property that has been set can be animated on this object: depth is accepted, while
    // height is refused further down.
    open->set("depth", 2);
    juggler.tween(open, 1.0, {{"depth", 4}});

    EXPECT_EQ(messageOf<platform::ArgumentError>([&] { juggler.tween(nullptr, 1, {}); }), "target must not be null");
    auto other = makeRef<Sample>();
    // The valid x comes first in each list, so the check after these calls shows that a refused
    // list leaves no half-built tween in the juggler.
    for (const char* bad : {"foo", "width#rad"})
        EXPECT_EQ(messageOf<platform::ArgumentError>([&] { juggler.tween(other, 1, {{"x", 1}, {bad, 1}}); }),
                  std::string("Invalid property: ") + bad);
    EXPECT_EQ(messageOf<platform::ArgumentError>([&] { juggler.tween(open, 1, {{"height", 1}}); }),
              "Invalid property: height");
    EXPECT_FALSE(juggler.containsTweens(other));
    EXPECT_THROW(juggler.tween(other, 1, {{"progress", 0.5}}), platform::ReferenceError);
    // The callback is checked when the list is read, not when the tween ends.
    EXPECT_THROW(juggler.tween(other, 1, {{"onComplete", 3}}), platform::TypeError);
}

TEST(Juggler, PooledObjectsAreNotReusedWhileSomeoneHoldsThem) {
    Juggler juggler;
    auto s = makeRef<Sample>();
    Ref<Tween> first = juggler.tween(s, 0.5, {{"x", 10}, {"onComplete", [] {}}});
    // The tests tell reuse by comparing addresses; a plain pointer does not count as holding the
    // object.
    const Tween* firstAddress = first.get();
    juggler.advanceTime(0.5);
    // Back in the pool, with nothing of its last use left on it.
    EXPECT_EQ(first->target(), nullptr);
    EXPECT_FALSE(first->onComplete());
    EXPECT_FALSE(first->hasEventListener(Event::REMOVE_FROM_JUGGLER));

    Ref<Tween> second = juggler.tween(s, 0.5, {{"x", 20}});
    EXPECT_NE(second.get(), firstAddress);  // first is still held here
    juggler.remove(first);                  // a stale handle reaches nothing
    EXPECT_TRUE(juggler.contains(second));
    // Dropping the last handle outside the pool is what frees the tween for the next request.
    first = nullptr;
    EXPECT_EQ(juggler.tween(s, 0.5, {{"x", 30}}).get(), firstAddress);  // free now

    // A finished tween is still running inside the pass when its onComplete asks for a new one.
    juggler.purge();
    Ref<Tween> fresh;
    // Only the address is kept, so no handle in the test holds the finished tween back from reuse;
    // the pass that is still running it has to.
    const Tween* finished = juggler.tween(s, 0.5, {{"x", 1}, {"onComplete", [&] {
                                                        fresh = juggler.tween(s, 0.5, {{"y", 5}});
                                                    }}}).get();
    // The old tween ends at 0.5 s with 0.25 s to spare. If its object were handed out again at
    // once, that rest could move y already.
    juggler.advanceTime(0.75);
    EXPECT_NE(fresh.get(), finished);
    EXPECT_EQ(s->y(), 0);  // the old tween's leftover time did not reach the new one
    juggler.advanceTime(0.25);
    // Half of the new tween's 0.5 s has passed, so y is half of 5.
    EXPECT_EQ(s->y(), 2.5);

    Strings log;
    // Delayed calls follow the same rule: while call holds the finished one, a request gets
    // another object, and once it lets go the address comes back.
    Ref<DelayedCall> call = juggler.delayCall(Callback([&] { log.push_back("f"); }), 0.5);
    const DelayedCall* callAddress = call.get();
    juggler.advanceTime(0.5);
    EXPECT_NE(juggler.delayCall(Callback([] {}), 1.0).get(), callAddress);
    call = nullptr;
    EXPECT_EQ(juggler.delayCall(Callback([] {}), 1.0).get(), callAddress);
}

TEST(Juggler, ObjectsThatOutliveTheirJugglerForgetIt) {
    auto s = makeRef<Sample>();
    auto tween = makeRef<Tween>(s, 1.0);
    {
        // The inner block ends the juggler's life while the tween lives on, so its destructor has
        // to take its listener off the tween.
        Juggler juggler;
        juggler.add(tween);
        EXPECT_TRUE(tween->hasEventListener(Event::REMOVE_FROM_JUGGLER));
    }
    EXPECT_FALSE(tween->hasEventListener(Event::REMOVE_FROM_JUGGLER));
    tween->advanceTime(1.0);  // completes without reaching the juggler
    EXPECT_TRUE(tween->isComplete());
}
