#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lumen/animation/Tween.h"
#include "lumen/animation/Sample.h"
#include "lumen/events/Event.h"
#include "platform/core/Error.h"
#include "support/ErrorMessage.h"
#include "platform/core/Numbers.h"
#include "platform/core/Trace.h"

using namespace lumen;
using animation_test::Sample;
using platform::Callback;
using platform::makeRef;
using platform::Ref;
using platform::Value;
using Strings = std::vector<std::string>;
using testsupport::messageOf;

namespace {

constexpr double kPi = 3.141592653589793;

// A transition that always answers `progress`, to put a tween at an exact point.
Tween::TransitionFunc constant(double progress) {
    return [progress](double) { return progress; };
}

}  // namespace

TEST(Tween, RunsToItsEndThenLeavesAndCompletesOnce) {
    auto s = makeRef<Sample>();
    auto t = makeRef<Tween>(s, 1.0);
    t->animate("x", 100);
    Strings log;
    t->addEventListener(Event::REMOVE_FROM_JUGGLER, Callback([&] { log.push_back("remove"); }));
    t->setOnStart([&] { log.push_back("start"); });
    t->setOnComplete([&] { log.push_back("complete"); });

    t->advanceTime(0);  // does not even start it
    EXPECT_TRUE(log.empty());

    std::vector<double> xs;
    for (int i = 0; i < 5; ++i) {
        t->advanceTime(0.25);
        xs.push_back(s->x());
    }
    EXPECT_EQ(xs, (std::vector<double>{25, 50, 75, 100, 100}));
    EXPECT_EQ(log, (Strings{"start", "remove", "complete"}));
    EXPECT_TRUE(t->isComplete());
    EXPECT_EQ(t->currentTime(), 1.0);
}

TEST(Tween, WaitsForItsDelayAndReadsStartValuesAtTheFirstUpdate) {
    auto s = makeRef<Sample>();
    auto t = makeRef<Tween>(s, 1.0);
    t->animate("x", 100);
    t->setDelay(0.5);
    Strings log;
    t->setOnStart([&] { log.push_back("start at x=" + platform::numberToString(s->x())); });

    t->advanceTime(0.3);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(s->x(), 0);
    s->setX(40);  // changed after animate: the tween starts from here
    t->advanceTime(0.3);
    EXPECT_EQ(log, (Strings{"start at x=40"}));
    EXPECT_NEAR(s->x(), 46, 1e-9);  // 0.1 s into the cycle

    auto fresh = makeRef<Tween>(s, 1.0);
    fresh->setDelay(1);
    fresh->setDelay(0.5);
    EXPECT_EQ(fresh->currentTime(), -0.5);
}

TEST(Tween, RepeatsWithReverseRunningEverySecondCycleBackwards) {
    auto s = makeRef<Sample>();
    auto t = makeRef<Tween>(s, 1.0, Transitions::EASE_IN);
    t->animate("x", 80);
    t->setRepeatCount(2);
    t->setReverse(true);
    Strings log;
    t->setOnRepeat([&] { log.push_back("repeat"); });
    t->setOnComplete([&] { log.push_back("complete"); });

    struct Step {
        double progress, x;
        Strings log;
    };
    const Step steps[] = {
        {0.125, 10, {}},                     // easeIn(0.5)
        {1, 80, {"repeat"}},                 // end of cycle 0
        {0.125, 10, {"repeat"}},             // backwards: easeIn(1 - 0.5)
        {0, 0, {"repeat", "complete"}},      // easeIn(1 - 1): back at the start value
    };
    for (const Step& step : steps) {
        t->advanceTime(0.5);
        EXPECT_EQ(t->progress(), step.progress);
        EXPECT_EQ(s->x(), step.x);
        EXPECT_EQ(log, step.log);
    }
    EXPECT_TRUE(t->isComplete());
}

TEST(Tween, CarriesLeftoverTimeIntoTheNextCycle) {
    auto s = makeRef<Sample>();
    auto once = makeRef<Tween>(s, 1.0);
    once->animate("x", 100);
    int completions = 0;
    once->setOnComplete([&] { ++completions; });
    once->advanceTime(1.5);  // completes; the extra 0.5 s has nowhere to go
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(s->x(), 100);

    auto twice = makeRef<Tween>(s, 1.0);
    twice->animate("x", 0);
    twice->setRepeatCount(2);
    twice->setRepeatDelay(0.2);
    twice->advanceTime(1.5);  // 0.2 s of pause, then 0.3 s of the second cycle
    EXPECT_NEAR(twice->currentTime(), 0.3, 1e-12);
    EXPECT_NEAR(s->x(), 70, 1e-9);
    EXPECT_FALSE(twice->isComplete());

    // Endless tiny cycles and one large step: many cycles in one call, none of them completing.
    auto endless = makeRef<Tween>(s, 0.0001);
    endless->animate("x", 1);
    endless->setRepeatCount(0);
    int repeats = 0;
    endless->setOnRepeat([&] { ++repeats; });
    endless->setOnComplete([&] { ++completions; });
    endless->advanceTime(10.0);
    EXPECT_NEAR(repeats, 100000, 2);
    EXPECT_FALSE(endless->isComplete());
    EXPECT_EQ(completions, 1);
}

TEST(Tween, CallsBackWithItsArgumentListsInOrder) {
    auto s = makeRef<Sample>();
    auto t = makeRef<Tween>(s, 1.0);
    t->animate("x", 10);
    t->setRepeatCount(2);
    Strings log;
    t->setOnStart([&](const std::string& a, int b) { log.push_back("start " + a + " " + std::to_string(b)); });
    t->setOnStartArgs({"s", 1});
    t->setOnUpdate([&](double d) { log.push_back("update " + platform::numberToString(d)); });
    t->setOnUpdateArgs({2.5});
    t->setOnRepeat([&](const Value& missing) { log.push_back("repeat " + missing.toString()); });
    t->setOnComplete([&](int n, const std::string& a) { log.push_back("complete " + std::to_string(n) + " " + a); });
    t->setOnCompleteArgs({1, "a"});
    // What runs is what was set before "removeFromJuggler", whatever its listeners clear.
    t->addEventListener(Event::REMOVE_FROM_JUGGLER, Callback([&] {
                            t->setOnComplete(nullptr);
                            t->setOnCompleteArgs({});
                        }));

    t->advanceTime(1.0);
    t->advanceTime(1.0);
    EXPECT_EQ(log, (Strings{"start s 1", "update 2.5", "repeat null", "update 2.5", "complete 1 a"}));
}

TEST(Tween, BlendsColoursChannelByChannelWithoutClamping) {
    struct Case {
        uint32_t start, end;
        double progress;
        uint32_t expected;
    };
    const Case cases[] = {
        {0xFF0000, 0x0000FF, 0.5, 0x7F007F},
        {0xFF000000, 0x00000000, 0.5, 0x7F000000},
        {0x000000, 0x0000FF, 1.2, 0x000132},    // blue reaches 306 and spills into green
        {0x0000FF, 0x000000, 1.2, 0xFFFFFFCD},  // blue falls to -51, which wraps through every channel
    };
    for (const Case& c : cases) {
        auto s = makeRef<Sample>();
        s->setColor(c.start);
        auto t = makeRef<Tween>(s, 1.0, constant(c.progress));
        t->animate("color", c.end);
        t->advanceTime(0.5);
        EXPECT_EQ(s->color(), c.expected) << std::hex << c.start << " to " << c.end;
    }
    // Any name containing "color" or "Color" blends, on an open object too.
    auto open = makeRef<platform::ValueObject>();
    open->set("tintColor", 0xFF0000u);
    auto t = makeRef<Tween>(open, 1.0, constant(0.5));
    t->animate("tintColor", 0x0000FF);
    t->advanceTime(0.5);
    EXPECT_EQ(open->get("tintColor").toNumber(), 0x7F007F);
}

TEST(Tween, TurnsAnglesTheShorterWay) {
    struct Case {
        const char* type;  // rotateTo's type; empty for a plain animate("rotation")
        double start, end, progress, expected;
    };
    const Case cases[] = {
        {"deg", 170, -170, 0.5, 180},  // the end is taken as 190
        {"deg", 170, -170, 1, 190},
        {"", 170, -170, 0.5, 0},  // no hint: straight through
        {"rad", 3, -3, 1, -3 + 2 * kPi},
        {"rad", 0, kPi, 1, kPi},  // exactly half a turn stays
        {"deg", 0, 810, 1, 90},   // two turns come off
        {"deg", 10, -1e300, 1, 10},
        {"rad", 0, INFINITY, 1, INFINITY},
    };
    for (const Case& c : cases) {
        auto s = makeRef<Sample>();
        s->setRotation(c.start);
        auto t = makeRef<Tween>(s, 1.0, constant(c.progress));
        if (*c.type)
            t->rotateTo(c.end, c.type);
        else
            t->animate("rotation", c.end);
        t->advanceTime(0.5);
        if (std::abs(c.end) > 1e6 && std::isfinite(c.end))
            EXPECT_LE(std::abs(s->rotation() - c.start), 180) << c.end;  // brought near, in few steps
        else
            EXPECT_DOUBLE_EQ(s->rotation(), c.expected) << c.type << " " << c.start << " to " << c.end;
        EXPECT_EQ(t->getEndValue("rotation"), c.end);  // the stored end value is not changed
    }
}

TEST(Tween, RoundsHalvesUp) {
    struct Case {
        double end, progress, expected;
    };
    const Case cases[] = {{5, 0.5, 3}, {-5, 0.5, -2}, {5, 0.3, 2}, {-5, 0.3, -1}, {5, 0.29, 1}, {-5, 0.31, -2}};
    for (const Case& c : cases) {
        auto s = makeRef<Sample>();
        auto t = makeRef<Tween>(s, 1.0, constant(c.progress));
        t->animate("x", c.end);
        t->setRoundToInt(true);
        t->advanceTime(0.5);
        EXPECT_EQ(s->x(), c.expected) << c.end << " at " << c.progress;
    }
}

TEST(Tween, AnimatesByNameWithHints) {
    auto s = makeRef<Sample>();
    auto t = makeRef<Tween>(s, 0);
    EXPECT_EQ(t->totalTime(), 0.0001);

    t = makeRef<Tween>(s, 1.0);
    t->animate("x", 10);
    t->animate("x", 20);  // both run; the later decides
    t->fadeTo(0.5);
    t->rotateTo(1.0);
    EXPECT_EQ(t->getEndValue("alpha"), 0.5);
    EXPECT_EQ(t->getEndValue("rotation"), 1.0);
    EXPECT_EQ(messageOf<platform::ArgumentError>([&] { t->getEndValue("beta"); }), "The property 'beta' is not animated");
    {
        platform::TraceCapture trace;
        t->animate("y#spin", 8);
        EXPECT_EQ(trace.lines(), (Strings{"[Lumen] Ignoring unknown property hint: spin"}));
    }
    t->advanceTime(1.0);
    EXPECT_EQ(s->x(), 20);
    EXPECT_EQ(s->alpha(), 0.5);
    EXPECT_EQ(s->y(), 8);  // an unknown hint animates plainly

    // A property the target lacks fails when it is first read, not when it is animated.
    auto missing = makeRef<Tween>(s, 1.0);
    missing->animate("width", 5);
    EXPECT_EQ(messageOf<platform::ReferenceError>([&] { missing->advanceTime(0.5); }),
              "Property width not found on animation_test::Sample and there is no default value.");

    // An open object has every property: a missing or non-numeric one starts at 0.
    auto open = makeRef<platform::ValueObject>();
    open->set("label", "text");
    auto t2 = makeRef<Tween>(open, 1.0);
    t2->animate("depth", 10);
    t2->animate("label", 4);
    t2->advanceTime(0.5);
    EXPECT_EQ(open->get("depth").toNumber(), 5);
    EXPECT_EQ(open->get("label").toNumber(), 2);

    // A tween of nothing runs and completes without effect.
    auto empty = makeRef<Tween>(nullptr, 1.0);
    empty->animate("x", 1);
    empty->advanceTime(1.0);
    EXPECT_TRUE(empty->isComplete());
}

TEST(Tween, RefusesUnknownTransitionsAndKeepsTheOldOne) {
    auto s = makeRef<Sample>();
    EXPECT_EQ(messageOf<platform::ArgumentError>([&] { Tween(s, 1, "foo"); }), "Invalid transiton: foo");
    EXPECT_EQ(messageOf<platform::ArgumentError>([&] { Tween(s, 1, Tween::TransitionFunc()); }),
              "Transition must be either a string or a function");

    auto t = makeRef<Tween>(s, 1.0, Transitions::EASE_IN);
    EXPECT_EQ(messageOf<platform::ArgumentError>([&] { t->setTransition("easeSideways"); }),
              "Invalid transiton: easeSideways");
    EXPECT_EQ(t->transition(), "easeIn");
    t->animate("x", 8);
    t->advanceTime(0.5);  // still eases, and does not fail
    EXPECT_EQ(s->x(), 1);

    t->setTransitionFunc([](double r) { return r; });
    EXPECT_EQ(t->transition(), "custom");
}

TEST(NumericProperties, ConvertsToTheSetterTypeAndLetsSubclassesOverride) {
    struct Dial : Sample {
        double turn = 0;
    };
    auto plain = makeRef<Sample>();  // Sample's own entries come first, as a base's do
    NumericProperties::add<Dial>("rotation", [](const Dial& d) { return d.turn; },
                                 [](Dial& d, double v) { d.turn = v; });
    auto dial = makeRef<Dial>();
    const NumericProperty* forDial = NumericProperties::find(*dial, "rotation");
    const NumericProperty* forPlain = NumericProperties::find(*plain, "rotation");
    ASSERT_TRUE(forDial && forPlain);
    forDial->set(*dial, "rotation", 2);
    forPlain->set(*plain, "rotation", 3);
    EXPECT_EQ(dial->turn, 2);
    EXPECT_EQ(dial->rotation(), 0);
    EXPECT_EQ(plain->rotation(), 3);
    EXPECT_EQ(NumericProperties::find(*dial, "x"), NumericProperties::find(*plain, "x"));  // inherited

    const NumericProperty* color = NumericProperties::find(*plain, "color");
    color->set(*plain, "color", -1);  // a uint setter wraps, as the original runtime converted
    EXPECT_EQ(plain->color(), 0xFFFFFFFFu);
    color->set(*plain, "color", NAN);
    EXPECT_EQ(plain->color(), 0u);

    EXPECT_FALSE(NumericProperties::find(*plain, "width"));
    EXPECT_FALSE(NumericProperties::has(*plain, "width"));
    auto open = makeRef<platform::ValueObject>();
    open->set("a", 1);
    EXPECT_TRUE(NumericProperties::find(*open, "b"));  // any key can be written
    EXPECT_TRUE(NumericProperties::has(*open, "a"));
    EXPECT_FALSE(NumericProperties::has(*open, "b"));
}
