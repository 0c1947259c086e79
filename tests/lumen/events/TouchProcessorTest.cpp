#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lumen/display/DisplayFixtures.h"
#include "lumen/display/Stage.h"
#include "lumen/events/KeyboardEvent.h"
#include "lumen/events/TouchEvent.h"
#include "lumen/events/TouchMarker.h"
#include "lumen/events/TouchProcessor.h"
#include "lumen/utils/Functions.h"
#include "platform/native/NativeApplication.h"
#include "support/RenderFixtures.h"

using namespace lumen;
using namespace display_test;
using platform::Callback;
using platform::makeRef;
using platform::Ref;
using Strings = std::vector<std::string>;

namespace {

// An 800 × 600 stage with two 100 × 100 boxes: "a" at (0, 0) and "b" at (200, 0), both in "layer".
// Every listener logs "name:phase" of the event's touch on its object ("-" for none).
struct Scene {
    Ref<Stage> stage = makeRef<Stage>(800, 600);
    Ref<Sprite> layer = sprite("layer");
    Ref<Box> a = box(100, 100, "a");
    Ref<Box> b = box(100, 100, "b");
    Ref<TouchProcessor> processor;
    Strings log;
    std::set<Event*> events;

    Scene() {
        stage->setName("stage");
        b->setX(200);
        stage->addChild(layer);
        layer->addChild(a);
        layer->addChild(b);
        processor = makeRef<TouchProcessor>(stage);
        for (DisplayObject* o : {(DisplayObject*)a.get(), (DisplayObject*)b.get(), (DisplayObject*)stage.get()}) {
            o->addEventListener(TouchEvent::TOUCH, Callback([this, o](TouchEvent* e) {
                events.insert(e);
                Touch* t = e->getTouch(o);
                log.push_back(o->name() + ":" + (t ? t->phase() : "-"));
            }));
        }
    }
    ~Scene() { processor->dispose(); }

    Strings frame(double passedTime = 0.125) {
        log.clear();
        events.clear();
        processor->advanceTime(passedTime);
        return log;
    }
    void key(const std::string& type, uint32_t keyCode) {
        auto event = makeRef<KeyboardEvent>(type, 0, keyCode);
        stage->broadcastEvent(event.get());
    }
};

}  // namespace

TEST(TouchProcessor, OneSamplePerIdAndBatch) {
    Scene s;
    std::vector<double> timestamps;
    s.a->addEventListener(TouchEvent::TOUCH, Callback([&](TouchEvent* e) {
        timestamps.push_back(e->getTouch(s.a.get())->timestamp());
    }));
    s.processor->enqueue(0, TouchPhase::BEGAN, 10, 10);
    s.processor->enqueue(0, TouchPhase::MOVED, 20, 10);
    s.processor->enqueue(0, TouchPhase::MOVED, 30, 10);
    EXPECT_EQ(s.frame(0.25), (Strings{"a:began", "stage:began", "a:moved", "stage:moved", "a:moved", "stage:moved"}));
    EXPECT_EQ(timestamps, (std::vector<double>{0.25, 0.25, 0.25}));

    // Two ids in one frame: one batch, one event; the stage on both chains hears it once.
    s.processor->enqueue(0, TouchPhase::MOVED, 40, 10);
    s.processor->enqueue(1, TouchPhase::BEGAN, 210, 10);
    EXPECT_EQ(s.frame(), (Strings{"a:moved", "stage:moved", "b:began"}));
    EXPECT_EQ(s.events.size(), 1u);
    EXPECT_EQ(s.processor->numCurrentTouches(), 2);
}

TEST(TouchProcessor, TouchKeepsItsTargetAndDecaysOnlyInBatches) {
    Scene s;
    s.processor->enqueue(0, TouchPhase::BEGAN, 50, 50);
    s.frame();
    s.processor->enqueue(0, TouchPhase::MOVED, 250, 50);  // over "b", but the finger stays with "a"
    EXPECT_EQ(s.frame(), (Strings{"a:moved", "stage:moved"}));

    // No input: no batch, no event, and the phase stays.
    EXPECT_EQ(s.frame(), Strings{});
    Ref<TouchEvent> seen;
    s.a->addEventListener(TouchEvent::TOUCH, Callback([&](TouchEvent* e) { seen = Ref<TouchEvent>(e); }));
    // Another id's sample makes it stationary; the first touch does not dispatch again, but the
    // stage, on the other touch's chain, still sees it in the event's list.
    s.processor->enqueue(1, TouchPhase::BEGAN, 700, 500);
    EXPECT_EQ(s.frame(), (Strings{"stage:stationary"}));
    EXPECT_EQ(seen, nullptr);

    s.processor->enqueue(0, TouchPhase::ENDED, 250, 50);
    EXPECT_EQ(s.frame(), (Strings{"a:ended", "stage:ended"}));
    EXPECT_EQ(s.processor->numCurrentTouches(), 1);

    // After the ended touch was dropped, the next sample of its id makes a new touch.
    Touch* hover = nullptr;
    s.stage->addEventListener(TouchEvent::TOUCH, Callback([&](TouchEvent* e) { hover = e->getTouch(s.stage.get(), "", 0); }));
    s.processor->enqueue(0, TouchPhase::HOVER, 250, 50);
    EXPECT_EQ(s.frame(), (Strings{"b:hover", "stage:stationary"}));
    ASSERT_NE(hover, nullptr);
    EXPECT_EQ(hover->tapCount(), 0);
    EXPECT_EQ(hover->previousGlobalX(), 250);
}

TEST(TouchProcessor, CountsTaps) {
    struct Case {
        double gap;       // seconds between the two begins
        double distance;  // points between them
        int32_t second;   // tap count of the second touch
    };
    const Case cases[] = {{0.25, 10, 2}, {0.5, 10, 1}, {0.25, 25, 2}, {0.25, 25.5, 1}};
    for (const Case& c : cases) {
        Scene s;
        std::vector<int32_t> counts;
        s.stage->addEventListener(TouchEvent::TOUCH, Callback([&](TouchEvent* e) {
            if (Touch* t = e->getTouch(s.stage.get(), TouchPhase::BEGAN)) counts.push_back(t->tapCount());
        }));
        s.processor->enqueue(0, TouchPhase::BEGAN, 300, 300);
        s.processor->enqueue(0, TouchPhase::ENDED, 300, 300);
        s.frame(0.125);
        s.frame(c.gap - 0.125);
        s.processor->enqueue(0, TouchPhase::BEGAN, 300 + c.distance, 300);
        s.frame(0);
        EXPECT_EQ(counts, (std::vector<int32_t>{1, c.second})) << c.gap << "s " << c.distance << "pt";
    }

    // Each further close and quick begin counts one more.
    Scene s;
    int32_t last = 0;
    s.stage->addEventListener(TouchEvent::TOUCH, Callback([&](TouchEvent* e) {
        if (Touch* t = e->getTouch(s.stage.get(), TouchPhase::BEGAN)) last = t->tapCount();
    }));
    for (int i = 0; i < 3; ++i) {
        s.processor->enqueue(0, TouchPhase::BEGAN, 100, 300);
        s.processor->enqueue(0, TouchPhase::ENDED, 100, 300);
        s.frame(0.125);
    }
    EXPECT_EQ(last, 3);
}

TEST(TouchProcessor, HoverMovesAndLeavesTheStage) {
    Scene s;
    s.processor->enqueue(0, TouchPhase::HOVER, 50, 50);
    EXPECT_EQ(s.frame(), (Strings{"a:hover", "stage:hover"}));
    // The object that lost the hover hears the event first, without its touch.
    s.processor->enqueue(0, TouchPhase::HOVER, 250, 50);
    EXPECT_EQ(s.frame(), (Strings{"a:-", "stage:hover", "b:hover"}));

    // Leaving through the nearest edge: the hover target is lost, the stage keeps no target.
    s.processor->enqueueMouseLeftStage();
    EXPECT_EQ(s.frame(), (Strings{"b:-", "stage:-"}));
    EXPECT_EQ(s.processor->numCurrentTouches(), 1);

    // Exit points, and nothing while the mouse is pressed.
    struct Case {
        std::string phase;
        double x, y;
        std::string seen;  // where the next batch finds the mouse
    };
    const Case cases[] = {
        {TouchPhase::HOVER, 10, 300, "-1,300"},
        {TouchPhase::HOVER, 400, 590, "400,601"},
        {TouchPhase::HOVER, 795, 300, "801,300"},
        {TouchPhase::HOVER, 400, 3, "400,-1"},
        {TouchPhase::BEGAN, 10, 300, "none"},
    };
    for (const Case& c : cases) {
        Scene t;
        t.processor->enqueue(0, c.phase, c.x, c.y);
        t.frame();
        std::string seen = "none";
        t.stage->addEventListener(TouchEvent::TOUCH, Callback([&](TouchEvent* e) {
            const Touch& touch = *e->touches().at(0);
            seen = formatString("{0},{1}", touch.globalX(), touch.globalY());
        }));
        t.processor->enqueueMouseLeftStage();
        t.frame();
        EXPECT_EQ(seen, c.seen) << c.x << "," << c.y;
    }
}

TEST(TouchProcessor, DeactivationCancelsTouchesThatAreDown) {
    auto previous = platform::NativeApplication::install(makeRef<platform::NativeApplication>());
    {
        Scene s;
        std::vector<bool> cancelled;
        s.a->addEventListener(TouchEvent::TOUCH, Callback([&](TouchEvent* e) {
            cancelled.push_back(e->getTouch(s.a.get())->cancelled());
        }));
        s.processor->enqueue(0, TouchPhase::BEGAN, 50, 50);
        s.processor->enqueue(1, TouchPhase::HOVER, 250, 50);
        s.frame();
        s.processor->enqueue(0, TouchPhase::MOVED, 60, 50);

        s.log.clear();
        platform::NativeApplication::nativeApplication().setActive(false);
        // One event: the finger ended and cancelled, the hovering touch left as it is.
        EXPECT_EQ(s.log, (Strings{"a:ended", "stage:ended", "b:hover"}));
        EXPECT_EQ(cancelled, (std::vector<bool>{false, true}));
        EXPECT_EQ(s.processor->numCurrentTouches(), 0);
        EXPECT_EQ(s.frame(), Strings{});  // the queued move is gone

        // A disposed processor hears no deactivation.
        platform::NativeApplication::nativeApplication().setActive(true);
        s.processor->enqueue(0, TouchPhase::BEGAN, 50, 50);
        s.frame();
        s.processor->dispose();
        s.log.clear();
        platform::NativeApplication::nativeApplication().setActive(false);
        EXPECT_EQ(s.log, Strings{});
    }
    platform::NativeApplication::install(previous);
}

TEST(TouchProcessor, FollowsModifierKeysAndSamplesCarryTheirSize) {
    Scene s;
    std::vector<std::pair<bool, bool>> keys;
    s.stage->addEventListener(TouchEvent::TOUCH, Callback([&](TouchEvent* e) {
        keys.emplace_back(e->shiftKey(), e->ctrlKey());
        const Touch& t = *e->getTouch(s.stage.get());
        EXPECT_EQ(t.pressure(), 0.5);
        EXPECT_EQ(t.width(), 3);
        EXPECT_EQ(t.height(), 4);
    }));
    s.key(KeyboardEvent::KEY_DOWN, 16);
    s.key(KeyboardEvent::KEY_DOWN, 15);
    s.processor->enqueue(0, TouchPhase::BEGAN, 500, 500, 0.5, 3, 4);
    s.frame();
    s.key(KeyboardEvent::KEY_UP, 16);
    s.key(KeyboardEvent::KEY_UP, 17);
    s.key(KeyboardEvent::KEY_DOWN, 65);
    s.processor->enqueue(0, TouchPhase::MOVED, 500, 510, 0.5, 3, 4);
    s.frame();
    EXPECT_EQ(keys, (std::vector<std::pair<bool, bool>>{{true, true}, {false, false}}));

    // Detached on dispose.
    s.processor->dispose();
    EXPECT_FALSE(s.stage->hasEventListener(KeyboardEvent::KEY_DOWN));
    EXPECT_FALSE(s.stage->hasEventListener(KeyboardEvent::KEY_UP));
}

TEST(TouchProcessor, SimulatedSecondFingerMirrorsTheMouse) {
    // The marker draws its picture into a texture.
    render_test::TestHost host;
    Scene s;
    s.processor->setSimulateMultitouch(true);
    s.processor->setSimulateMultitouch(true);
    ASSERT_EQ(s.stage->numChildren(), 2);
    auto* marker = dynamic_cast<TouchMarker*>(s.stage->getChildAt(-1));
    ASSERT_NE(marker, nullptr);
    EXPECT_FALSE(marker->visible());

    std::vector<std::string> fingers;
    s.stage->addEventListener(TouchEvent::TOUCH, Callback([&](TouchEvent* e) {
        for (const Ref<Touch>& t : e->touches())
            fingers.push_back(formatString("{0}:{1}@{2},{3}", t->id(), t->phase(), t->globalX(), t->globalY()));
    }));

    s.processor->enqueue(0, TouchPhase::BEGAN, 300, 200);
    s.frame();
    // Ctrl with the mouse down: the mock finger begins mirrored around the stage centre (400, 300).
    s.key(KeyboardEvent::KEY_DOWN, 17);
    EXPECT_TRUE(marker->visible());
    fingers.clear();
    s.frame();
    EXPECT_EQ(fingers, (Strings{"0:stationary@300,200", "1:began@500,400"}));
    EXPECT_EQ(marker->realX(), 300);
    EXPECT_EQ(marker->mockY(), 400);

    // Mouse moves drive both fingers, in opposite directions; with shift, in parallel.
    fingers.clear();
    s.processor->enqueue(0, TouchPhase::MOVED, 310, 200);
    s.frame();
    EXPECT_EQ(fingers, (Strings{"0:moved@310,200", "1:moved@490,400"}));
    s.key(KeyboardEvent::KEY_DOWN, 16);
    fingers.clear();
    s.processor->enqueue(0, TouchPhase::MOVED, 320, 210);
    s.frame();
    EXPECT_EQ(fingers, (Strings{"0:moved@320,210", "1:moved@500,410"}));

    // Releasing ctrl lifts the mock finger.
    s.key(KeyboardEvent::KEY_UP, 17);
    EXPECT_FALSE(marker->visible());
    fingers.clear();
    s.frame();
    EXPECT_EQ(fingers, (Strings{"0:stationary@320,210", "1:ended@500,410"}));
    EXPECT_EQ(s.processor->numCurrentTouches(), 1);

    s.processor->setSimulateMultitouch(false);
    EXPECT_FALSE(s.processor->simulateMultitouch());
    EXPECT_EQ(s.stage->numChildren(), 1);
}

TEST(TouchProcessor, ListenerErrorLeavesTheRestQueued) {
    Scene s;
    int throws = 1;
    s.a->addEventListener(TouchEvent::TOUCH, Callback([&] {
        if (throws-- > 0) throw platform::ArgumentError("listener failed");
    }));
    s.processor->enqueue(0, TouchPhase::BEGAN, 50, 50);
    s.processor->enqueue(0, TouchPhase::ENDED, 50, 50);
    EXPECT_THROW(s.frame(), platform::ArgumentError);
    EXPECT_EQ(s.frame(), (Strings{"a:ended", "stage:ended"}));
    EXPECT_EQ(s.processor->numCurrentTouches(), 0);
}
