#include <gtest/gtest.h>

#include <cmath>

#include "DisplayFixtures.h"
#include "lumen/display/Stage.h"
#include "lumen/events/EnterFrameEvent.h"

using namespace lumen;
using namespace display_test;
using platform::Callback;
using platform::makeRef;
using platform::Point;
using platform::Ref;
using Strings = std::vector<std::string>;

namespace {

// Logs the name of every object whose enter-frame listener runs.
struct FrameLog {
    Strings calls;
    std::vector<Event*> events;
    std::vector<double> times;
    Callback listener(DisplayObject& o) {
        const std::string name = o.name();
        // Event, not EnterFrameEvent: broadcastEventWith sends a plain event.
        return Callback([this, name](Event* e) {
            calls.push_back(name);
            events.push_back(e);
            times.push_back(e->data().toNumber());
        });
    }
    Strings frame(Stage& stage, double passedTime = 0.016) {
        calls.clear();
        stage.advanceTime(passedTime);
        return calls;
    }
};

}  // namespace

TEST(Stage, CameraFollowsWidthFieldOfViewAndOffset) {
    auto stage = makeRef<Stage>(320, 480);
    const double focal = 320 / (2 * std::tan(0.5));
    EXPECT_NEAR(stage->focalLength(), 292.878, 1e-3);
    EXPECT_DOUBLE_EQ(stage->focalLength(), focal);
    const platform::Vector3D& cam = stage->cameraPosition();
    EXPECT_DOUBLE_EQ(cam.x, 160);
    EXPECT_DOUBLE_EQ(cam.y, 240);
    EXPECT_DOUBLE_EQ(cam.z, -focal);
    EXPECT_EQ(&stage->cameraPosition(), &cam);  // the stage's own vector

    stage->setFocalLength(focal);
    EXPECT_NEAR(stage->fieldOfView(), 1.0, 1e-12);
    stage->projectionOffset().x = 10;
    EXPECT_DOUBLE_EQ(stage->cameraPosition().x, 170);
    stage->setProjectionOffset(Point(0, 5));
    EXPECT_DOUBLE_EQ(stage->cameraPosition().y, 245);
    stage->setStageWidth(640);
    EXPECT_DOUBLE_EQ(stage->focalLength(), 2 * focal);
    EXPECT_EQ(stage->fieldOfView(), 1.0);

    // In the space of a child the camera moves the other way.
    auto child = sprite();
    stage->addChild(child);
    child->setX(100);
    EXPECT_DOUBLE_EQ(stage->getCameraPosition(child.get()).x, 320 - 100);
}

TEST(Stage, HitTestCoversTheStageAreaWithItselfAsFallback) {
    auto stage = makeRef<Stage>(320, 480);
    auto b = box(10, 10);
    stage->addChild(b);
    struct Case {
        Point p;
        DisplayObject* expected;
    };
    for (const Case& c : {Case{{5, 5}, b.get()}, Case{{320, 480}, stage.get()}, Case{{100, 100}, stage.get()},
                          Case{{-0.5, 10}, nullptr}, Case{{10, 480.5}, nullptr}})
        EXPECT_EQ(stage->hitTest(c.p), c.expected) << c.p.toString();
    stage->setTouchable(false);
    EXPECT_EQ(stage->hitTest(Point(5, 5), true), nullptr);
    EXPECT_EQ(stage->hitTest(Point(5, 5), false), b.get());
}

TEST(Stage, RefusesPlacementSizeAndFilter) {
    auto stage = makeRef<Stage>(100, 100);
    struct Case {
        void (*set)(Stage&);
        const char* message;
    };
    const Case cases[] = {
        {[](Stage& s) { s.setWidth(100); }, "Cannot set width of stage"},
        {[](Stage& s) { s.setHeight(100); }, "Cannot set height of stage"},
        {[](Stage& s) { s.setX(0); }, "Cannot set x-coordinate of stage"},
        {[](Stage& s) { s.setY(1); }, "Cannot set y-coordinate of stage"},
        {[](Stage& s) { s.setScaleX(2); }, "Cannot scale stage"},
        {[](Stage& s) { s.setScaleY(1); }, "Cannot scale stage"},
        {[](Stage& s) { s.setSkewX(1); }, "Cannot skew stage"},
        {[](Stage& s) { s.setSkewY(1); }, "Cannot skew stage"},
        {[](Stage& s) { s.setRotation(1); }, "Cannot rotate stage"},
        {[](Stage& s) { s.setFilter(nullptr); }, "Cannot add filter to stage. Add it to 'root' instead!"},
    };
    for (const Case& c : cases) {
        try {
            c.set(*stage);
            ADD_FAILURE() << c.message;
        } catch (const platform::IllegalOperationError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    platform::Matrix identity;
    EXPECT_EQ(stage->transformationMatrix(), identity);
}

TEST(Stage, EnterFrameReachesExactlyTheRegisteredObjectsInOrder) {
    auto stage = makeRef<Stage>(100, 100);
    stage->setName("stage");
    auto a = box(1, 1, "a"), b = box(1, 1, "b");
    auto holder = sprite("holder");
    auto unlistened = sprite("quiet");
    stage->addChild(unlistened);
    stage->addChild(holder);
    holder->addChild(a);
    FrameLog log;
    Callback la = log.listener(*a), lb = log.listener(*b);

    a->addEventListener(Event::ENTER_FRAME, la);  // on stage: registered at once
    a->addEventListener(Event::ENTER_FRAME, log.listener(*a));  // a second listener: not registered again
    b->addEventListener(Event::ENTER_FRAME, lb);  // off stage: registered when added
    EXPECT_EQ(log.frame(*stage), (Strings{"a", "a"}));
    holder->addChild(b);
    EXPECT_EQ(log.frame(*stage), (Strings{"a", "a", "b"}));

    // Leaving and coming back moves an object to the end; an ancestor's move counts too.
    stage->removeChild(holder.get());
    EXPECT_EQ(log.frame(*stage), Strings{});
    stage->addChild(holder);
    holder->removeChild(a.get());
    holder->addChild(a);
    EXPECT_EQ(log.frame(*stage), (Strings{"b", "a", "a"}));

    // The stage itself listens through the same list.
    stage->addEventListener(Event::ENTER_FRAME, log.listener(*stage));
    b->removeEventListener(Event::ENTER_FRAME, lb);
    EXPECT_EQ(log.frame(*stage), (Strings{"a", "a", "stage"}));
    a->removeEventListeners();
    EXPECT_EQ(log.frame(*stage, 0.25), (Strings{"stage"}));

    // One event object for every frame, carrying the time step.
    EXPECT_EQ(log.events.front(), log.events.back());
    EXPECT_NE(dynamic_cast<EnterFrameEvent*>(log.events.back()), nullptr);
    EXPECT_EQ(log.times.back(), 0.25);
    EXPECT_EQ(log.times.front(), 0.016);

    // Broadcasting "enterFrame" from the stage uses the list; from a container it walks the subtree.
    a->addEventListener(Event::ENTER_FRAME, la);
    unlistened->addEventListener(Event::ENTER_FRAME, log.listener(*unlistened));
    stage->removeChild(unlistened.get());
    log.calls.clear();
    stage->broadcastEventWith(Event::ENTER_FRAME);
    EXPECT_EQ(log.calls, (Strings{"stage", "a"}));
    log.calls.clear();
    unlistened->broadcastEventWith(Event::ENTER_FRAME);
    EXPECT_EQ(log.calls, (Strings{"quiet"}));
}

TEST(Stage, EnterFrameListenersChangingTheStageDuringTheBroadcast) {
    auto stage = makeRef<Stage>(100, 100);
    auto first = box(1, 1, "first"), later = box(1, 1, "later"), fresh = box(1, 1, "fresh");
    stage->addChild(first);
    stage->addChild(later);
    FrameLog log;
    bool once = false;
    first->addEventListener(Event::ENTER_FRAME, Callback([&] {
        if (std::exchange(once, true)) return;
        later->removeFromParent();  // collected already: still called in this frame
        stage->addChild(fresh);     // registered now: called from the next frame
    }));
    later->addEventListener(Event::ENTER_FRAME, log.listener(*later));
    fresh->addEventListener(Event::ENTER_FRAME, log.listener(*fresh));
    EXPECT_EQ(log.frame(*stage), (Strings{"later"}));
    EXPECT_EQ(log.frame(*stage), (Strings{"fresh"}));

    // A listener that drops the last Ref to an object still to be called, and to itself.
    Ref<DisplayObject> doomed = box(1, 1, "doomed");
    stage->addChild(doomed);
    doomed->addEventListener(Event::ENTER_FRAME, log.listener(*doomed));
    fresh->addEventListener(Event::ENTER_FRAME, Callback([&] {
        fresh->removeFromParent();
        fresh = nullptr;
        doomed->removeFromParent();
        doomed = nullptr;
    }));
    EXPECT_EQ(log.frame(*stage), (Strings{"fresh", "doomed"}));
    EXPECT_EQ(log.frame(*stage), Strings{});
}

TEST(Stage, RegistrationNeedsNoCurrentInstanceAndPicksTheObjectsOwnStage) {
    // Two stages at once: each object registers with the stage it is on.
    auto one = makeRef<Stage>(10, 10), two = makeRef<Stage>(10, 10);
    auto a = box(1, 1, "a");
    FrameLog log;
    Callback la = log.listener(*a);
    a->addEventListener(Event::ENTER_FRAME, la);
    two->addChild(a);
    EXPECT_EQ(log.frame(*one), Strings{});
    EXPECT_EQ(log.frame(*two), (Strings{"a"}));
    // Off stage, removing the last listener is a no-op for every stage.
    two->removeChild(a.get());
    a->removeEventListener(Event::ENTER_FRAME, la);
    two->addChild(a);
    EXPECT_EQ(log.frame(*two), Strings{});
}
