/*
 * Checks touches, the touch events that carry them, and the keyboard and resize events. A touch
 * keeps a current and a previous global position and, when a target is set, a chain of that target
 * and its parents. An event wraps a list of touches, answers queries by matching objects against
 * those chains, and is dispatched along a chain through Access. The event remembers which objects
 * it has reached, so dispatching it again skips them; a test that needs a full second round must
 * build a new event.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lumen/core/Access.h"
#include "lumen/display/DisplayFixtures.h"
#include "lumen/display/Stage.h"
#include "lumen/events/KeyboardEvent.h"
#include "lumen/events/ResizeEvent.h"
#include "lumen/events/Touch.h"
#include "lumen/events/TouchEvent.h"
#include "platform/runtime/Capabilities.h"

using namespace lumen;
using namespace display_test;
using lumen_internal::Access;
using platform::Callback;
using platform::makeRef;
using platform::Point;
using platform::Ref;
using Strings = std::vector<std::string>;

namespace {

// Each coordinate is set only once, so the previous position equals the current one and the touch
// shows no movement. Setting the target takes its chain of parents at that moment, so the display
// tree must be built before this is called.
Ref<Touch> touchAt(int32_t id, double x, double y, const std::string& phase, DisplayObject* target = nullptr,
                   double timestamp = 0) {
    auto t = makeRef<Touch>(id);
    t->setGlobalX(x);
    t->setGlobalY(y);
    t->setPhase(phase);
    t->setTarget(target);
    t->setTimestamp(timestamp);
    return t;
}

// The order of the touches matters: a query for a single touch returns the first match in the
// list.
Ref<TouchEvent> eventWith(std::vector<Ref<Touch>> touches, bool bubbles = true) {
    return makeRef<TouchEvent>(TouchEvent::TOUCH, makeRef<TouchList>(std::move(touches)), false, false, bubbles);
}

// Objects are given from the innermost outwards: the first becomes the event's target and, without
// bubbling, is the only one reached.
std::vector<Ref<EventDispatcher>> chainOf(std::initializer_list<DisplayObject*> objects) {
    std::vector<Ref<EventDispatcher>> chain;
    for (DisplayObject* o : objects) chain.emplace_back(o);
    return chain;
}

// stage > layer (moved, scaled) > button (moved)
struct Tree {
    // A global point maps to the layer as ((x - 100) / 2, y - 50), and to the button by taking
    // another 10 from x. The expected positions in the tests follow from these numbers.
    Ref<Stage> stage = makeRef<Stage>(400, 300);
    Ref<Sprite> layer = sprite("layer");
    Ref<Box> button = box(50, 20, "button");
    Ref<Box> other = box(50, 20, "other");
    Tree() {
        stage->setName("stage");
        layer->setX(100);
        layer->setY(50);
        layer->setScaleX(2);
        button->setX(10);
        stage->addChild(layer);
        layer->addChild(button);
        layer->addChild(other);
    }
};

}  // namespace

TEST(Touch, PositionsStartWithoutMovementAndMeasureInTheGivenSpace) {
    Tree tree;
    auto t = makeRef<Touch>(3);
    // NaN marks a value not set yet. It compares unequal even to itself, so isnan is needed here.
    EXPECT_TRUE(std::isnan(t->globalX()) && std::isnan(t->previousGlobalY()) && std::isnan(t->timestamp()));
    EXPECT_EQ(t->phase(), TouchPhase::HOVER);
    EXPECT_EQ(t->tapCount(), 0);
    EXPECT_EQ(t->pressure(), 1.0);

    t->setGlobalX(140);
    t->setGlobalY(60);
    EXPECT_EQ(t->previousGlobalX(), 140);  // the first value stands for the previous one too
    Point m = t->getMovement(tree.layer.get());
    EXPECT_EQ(m.x, 0);
    EXPECT_EQ(m.y, 0);

    // Each setter moves its own axis's current value into the previous one, so the touch now goes
    // from (140, 60) to (160, 70).
    t->setGlobalX(160);
    t->setGlobalY(70);
    EXPECT_EQ(t->previousGlobalX(), 140);
    EXPECT_EQ(t->previousGlobalY(), 60);
    // Starts at values no result can have, which shows that the call fills the passed point as
    // well as returning one.
    Point result(-1, -1);
    Point at = t->getLocation(tree.button.get(), &result);
    EXPECT_EQ(at.x, 20);  // (160 − 100) / 2 − 10
    EXPECT_EQ(at.y, 20);
    EXPECT_EQ(result.x, 20);
    // The earlier position (140, 60) gives (140 - 100) / 2 = 20 and 60 - 50 = 10.
    Point before = t->getPreviousLocation(tree.layer.get());
    EXPECT_EQ(before.x, 20);
    EXPECT_EQ(before.y, 10);
    // Movement is a difference of two local positions, so the layer's offset cancels out and only
    // its scale counts. Only x is scaled; y stays 70 - 60 = 10.
    m = t->getMovement(tree.layer.get(), &result);
    EXPECT_EQ(m.x, 10);  // 20 stage points at scale 2
    EXPECT_EQ(m.y, 10);
    EXPECT_EQ(result.x, 10);

    EXPECT_THROW(t->getLocation(nullptr), platform::NullReferenceError);
    EXPECT_THROW(t->getMovement(nullptr), platform::NullReferenceError);

    t->setPhase(TouchPhase::BEGAN);
    t->setGlobalX(10);
    t->setGlobalY(20);
    EXPECT_EQ(t->toString(), "Touch 3: globalX=10, globalY=20, phase=began");
}

TEST(Touch, ChainIsTakenWhenTheTargetChanges) {
    Tree tree;
    auto t = makeRef<Touch>(0);
    // No target: no chain, no dispatch.
    EXPECT_FALSE(t->isTouching(tree.stage.get()));
    int heard = 0;
    tree.stage->addEventListener(TouchEvent::TOUCH, Callback([&] { ++heard; }));
    auto event = eventWith({t});
    Access::dispatchTouchEvent(*t, *event);
    EXPECT_EQ(heard, 0);

    t->setTarget(tree.button.get());
    for (DisplayObject* o : {(DisplayObject*)tree.button.get(), (DisplayObject*)tree.layer.get(),
                             (DisplayObject*)tree.stage.get()})
        EXPECT_TRUE(t->isTouching(o)) << o->name();
    EXPECT_FALSE(t->isTouching(tree.other.get()));
    // The target itself is part of the chain: button, layer, stage.
    EXPECT_EQ(Access::bubbleChain(*t).size(), 3u);

    // Moving the target elsewhere leaves the chain as it was, also when the same target is set again.
    tree.stage->addChild(tree.button);
    t->setTarget(tree.button.get());
    EXPECT_TRUE(t->isTouching(tree.layer.get()));
    // A clone builds its chain from the target's current parents, and keeps the previous position.
    t->setGlobalX(5);
    // Two sets in a row leave 5 as the previous value and 7 as the current one, so the clone can
    // be checked for both.
    t->setGlobalX(7);
    t->setPhase(TouchPhase::MOVED);
    t->setCancelled(true);
    Ref<Touch> copy = t->clone();
    EXPECT_FALSE(copy->isTouching(tree.layer.get()));
    EXPECT_TRUE(copy->isTouching(tree.stage.get()));
    EXPECT_EQ(copy->previousGlobalX(), 5);
    EXPECT_EQ(copy->globalX(), 7);
    EXPECT_EQ(copy->phase(), TouchPhase::MOVED);
    EXPECT_TRUE(copy->cancelled());
    EXPECT_EQ(copy->id(), 0);

    t->setTarget(nullptr);
    EXPECT_FALSE(t->isTouching(tree.stage.get()));
    // The clone has its own chain, so clearing the original's target does not affect it.
    EXPECT_TRUE(copy->isTouching(tree.button.get()));
}

TEST(TouchEvent, QueriesFindTouchesOnTargetAndItsAncestors) {
    Tree tree;
    auto mouse = touchAt(0, 1, 1, TouchPhase::STATIONARY, tree.button.get(), 0.5);
    auto finger = touchAt(2, 1, 1, TouchPhase::BEGAN, tree.button.get(), 0.75);
    auto away = touchAt(4, 1, 1, TouchPhase::ENDED, tree.other.get(), std::nan(""));
    auto event = eventWith({mouse, finger, away});
    // The largest of the touches' timestamps counts; the touch with NaN does not displace 0.75.
    // With no touches the result is -1.
    EXPECT_EQ(event->timestamp(), 0.75);
    EXPECT_EQ(event->type(), "touch");
    EXPECT_TRUE(event->bubbles());
    EXPECT_EQ(eventWith({})->timestamp(), -1);

    // An empty phase and an id of -1 each match any touch. The expected touch is a plain pointer,
    // kept alive by the references above.
    struct Case {
        DisplayObject* target;
        std::string phase;
        int32_t id;
        Touch* expected;
    };
    // The conditions must all hold for one touch: id 2 exists and a stationary touch exists, but
    // they are different touches, so that pair finds nothing. Without filters the mouse wins over
    // the finger because it comes first.
    const Case cases[] = {
        {tree.button.get(), "", -1, mouse.get()},
        {tree.layer.get(), "", -1, mouse.get()},
        {tree.button.get(), TouchPhase::BEGAN, -1, finger.get()},
        {tree.button.get(), TouchPhase::MOVED, -1, nullptr},
        {tree.button.get(), "", 2, finger.get()},
        {tree.button.get(), "", 5, nullptr},
        {tree.button.get(), TouchPhase::STATIONARY, 2, nullptr},
        {tree.stage.get(), TouchPhase::ENDED, -1, away.get()},
        {nullptr, "", -1, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(event->getTouch(c.target, c.phase, c.id), c.expected)
            << (c.target ? c.target->name() : "null") << " " << c.phase << " " << c.id;

    // The list starts with an entry to show that matches are appended in event order and nothing
    // is cleared.
    std::vector<Ref<Touch>> list{away};
    event->getTouches(tree.button.get(), "", list);
    EXPECT_EQ(list, (std::vector<Ref<Touch>>{away, mouse, finger}));
    EXPECT_EQ(event->getTouches(tree.stage.get(), TouchPhase::BEGAN), std::vector<Ref<Touch>>{finger});
    EXPECT_EQ(event->touches().size(), 3u);

    // Any touch that has not ended interacts; a hovering mouse too.
    EXPECT_TRUE(event->interactsWith(tree.layer.get()));
    EXPECT_FALSE(event->interactsWith(tree.other.get()));
    auto hover = eventWith({touchAt(0, 1, 1, TouchPhase::HOVER, tree.other.get())});
    EXPECT_TRUE(hover->interactsWith(tree.other.get()));

    EXPECT_THROW(makeRef<TouchEvent>(TouchEvent::TOUCH, Ref<TouchList>()), platform::NullReferenceError);
}

TEST(TouchEvent, DispatchReachesEachObjectOncePerEvent) {
    Tree tree;
    Strings calls;
    // Logs "listener>target". The name is captured by value because the callback outlives this
    // call's argument.
    auto record = [&](const std::string& name) {
        return Callback([&calls, name](Event* e) {
            calls.push_back(name + ">" + static_cast<DisplayObject*>(e->target())->name());
        });
    };
    for (DisplayObject* o : {(DisplayObject*)tree.button.get(), (DisplayObject*)tree.other.get(),
                             (DisplayObject*)tree.layer.get(), (DisplayObject*)tree.stage.get()})
        o->addEventListener(TouchEvent::TOUCH, record(o->name()));

    auto event = eventWith({});
    Access::dispatch(*event, chainOf({tree.button.get(), tree.layer.get(), tree.stage.get()}));
    // The layer and the stage were reached by the first dispatch of this event, so only the other
    // box is new.
    Access::dispatch(*event, chainOf({tree.other.get(), tree.layer.get(), tree.stage.get()}));
    Access::dispatch(*event, std::vector<Ref<EventDispatcher>>{});
    EXPECT_EQ(calls, (Strings{"button>button", "layer>button", "stage>button", "other>other"}));
    EXPECT_EQ(event->target(), nullptr);  // put back after each dispatch

    calls.clear();
    auto flat = eventWith({}, false);
    Access::dispatch(*flat, chainOf({tree.button.get(), tree.layer.get(), tree.stage.get()}));
    EXPECT_EQ(calls, Strings{"button>button"});

    // A stop stays in force: later dispatches end after the first new object that has listeners.
    calls.clear();
    // A new event is needed, since the first has already reached these objects.
    auto stopped = eventWith({});
    auto empty = sprite("empty");
    tree.layer->addEventListener(TouchEvent::TOUCH, Callback([](Event* e) { e->stopPropagation(); }));
    Access::dispatch(*stopped, chainOf({tree.button.get(), tree.layer.get(), tree.stage.get()}));
    // The sprite without listeners is passed over but is still the target, so the log reads
    // "other>empty". The stage is not reached in either dispatch.
    Access::dispatch(*stopped, chainOf({empty.get(), tree.other.get(), tree.stage.get()}));
    EXPECT_EQ(calls, (Strings{"button>button", "layer>button", "other>empty"}));
}

TEST(TouchEvent, HandCursorFollowsInteraction) {
    Tree tree;
    tree.button->setUseHandCursor(true);
    // The cursor is shared by the whole process, so the test sets a known start.
    platform::Mouse::setCursor("auto");
    auto t = touchAt(0, 1, 1, TouchPhase::HOVER, tree.button.get());
    auto event = eventWith({t});
    Access::dispatchTouchEvent(*t, *event);
    EXPECT_EQ(platform::Mouse::cursor(), "button");
    t->setPhase(TouchPhase::ENDED);
    // The first event has already reached the button, so the ended phase needs a new event to get
    // there.
    Access::dispatchTouchEvent(*t, *eventWith({t}));
    EXPECT_EQ(platform::Mouse::cursor(), "auto");
}

TEST(KeyboardAndResizeEvents, CarryTheirValues) {
    auto down = makeRef<KeyboardEvent>(KeyboardEvent::KEY_DOWN, 97, 65);
    EXPECT_EQ(down->data().toUint(), 65u);
    EXPECT_EQ(down->keyCode(), 65u);
    EXPECT_EQ(down->charCode(), 97u);
    EXPECT_EQ(down->keyLocation(), 0u);
    EXPECT_FALSE(down->altKey() || down->ctrlKey() || down->shiftKey() || down->bubbles());
    EXPECT_FALSE(down->isDefaultPrevented());
    down->preventDefault();
    EXPECT_TRUE(down->isDefaultPrevented());

    // The flags after the key location are passed with ctrl before alt, so the single true sets
    // alt.
    auto up = makeRef<KeyboardEvent>(KeyboardEvent::KEY_UP, 0, 16, 0, false, true, false);
    EXPECT_TRUE(up->altKey());
    EXPECT_FALSE(up->ctrlKey());

    auto resize = makeRef<ResizeEvent>(ResizeEvent::RESIZE, 1024, 768);
    EXPECT_EQ(resize->width(), 1024);
    EXPECT_EQ(resize->height(), 768);
    // The size travels in the event's data as a point: width as x, height as y.
    EXPECT_EQ(resize->data().get("x").toNumber(), 1024);
    EXPECT_EQ(resize->data().get("y").toNumber(), 768);
    EXPECT_FALSE(resize->bubbles());
}
