/*
 * Covers containers and sprites of the display tree: event order, edits of the child list,
 * disposal, sorting, broadcasts, hit tests and clipping. Many results are compared as text, either
 * the children's names in index order or a log of "type@name" entries; take() empties the log, so
 * a comparison sees just what happened since the last one. Several tests let a listener, a compare
 * function or a dispose override change the tree or drop its Refs while a container is still
 * walking it, and then check what is left.
 */
#include <gtest/gtest.h>

#include "DisplayFixtures.h"
#include "lumen/display/Stage.h"

using namespace lumen;
using namespace display_test;
using platform::Callback;
using platform::makeRef;
using platform::Point;
using platform::Rectangle;
using platform::Ref;
using Strings = std::vector<std::string>;

namespace {

// Joins the names in index order with single spaces, so one string comparison checks both the
// order and the number of children. An empty container gives an empty string.
std::string names(const DisplayObjectContainer& c) {
    std::string out;
    for (int32_t i = 0; i < c.numChildren(); ++i) out += (i ? " " : "") + c.getChildAt(i)->name();
    return out;
}

Ref<Sprite> withChildren(const Strings& childNames, const std::string& name = "p") {
    auto s = sprite(name);
    for (const std::string& n : childNames) s->addChild(box(1, 1, n));
    return s;
}

const Strings kTreeEvents{Event::ADDED, Event::ADDED_TO_STAGE, Event::REMOVED, Event::REMOVED_FROM_STAGE};

}  // namespace

TEST(DisplayObjectContainer, EventOrderOfAddingRemovingAndMoving) {
    auto stage = makeRef<Stage>(100, 100);
    stage->setName("stage");
    auto onStage = sprite("on"), onStage2 = sprite("on2"), offStage = sprite("off");
    stage->addChild(onStage);
    stage->addChild(onStage2);
    auto s = sprite("s");
    auto c1 = box(1, 1, "c1"), c2 = box(1, 1, "c2");
    s->addChild(c1);
    s->addChild(c2);

    // The log starts listening after the tree is set up, so the events of the first addChild calls
    // are not in it.
    EventLog log;
    for (DisplayObject* o : std::initializer_list<DisplayObject*>{stage.get(), onStage.get(), onStage2.get(),
                                                                  offStage.get(), s.get(), c1.get(), c2.get()})
        log.listen(*o, kTreeEvents);
    // While "removedFromStage" runs, every object still reaches the stage.
    bool linkedWhileRemoved = true;
    // This runs at each removal from the stage; with &= a single failure sticks until the check at
    // the end.
    c2->addEventListener(Event::REMOVED_FROM_STAGE, Callback([&] { linkedWhileRemoved &= c2->stage() != nullptr; }));

    // "added" bubbles from s to its new parent and does not go down to c1 and c2. With no stage
    // above, nothing else is sent.
    offStage->addChild(s);
    EXPECT_EQ(log.take(), (Strings{"added@s", "added@off"}));

    // Leaving an off-stage parent sends only the bubbling "removed". Arriving on stage first
    // bubbles "added" up to the stage, then sends "addedToStage" down through s and its children.
    onStage->addChild(s);  // taken from the off-stage parent first
    EXPECT_EQ(log.take(), (Strings{"removed@s", "removed@off", "added@s", "added@on", "added@stage",
                                   "addedToStage@s", "addedToStage@c1", "addedToStage@c2"}));

    // Going from one on-stage parent to another still counts as leaving and arriving: the whole
    // removal, with "removedFromStage" for the subtree, ends before the first "added".
    onStage2->addChild(s);
    EXPECT_EQ(log.take(),
              (Strings{"removed@s", "removed@on", "removed@stage", "removedFromStage@s", "removedFromStage@c1",
                       "removedFromStage@c2", "added@s", "added@on2", "added@stage", "addedToStage@s",
                       "addedToStage@c1", "addedToStage@c2"}));

    // Moving inside one container sends nothing.
    s->addChild(c1);
    // The call above turned "c1 c2" into "c2 c1". This one changes nothing, the next gives "c1
    // c2", and the swap ends at "c2 c1".
    s->addChildAt(c2, 0);
    s->setChildIndex(c2.get(), 1);
    s->swapChildren(c1.get(), c2.get());
    EXPECT_EQ(log.take(), Strings{});
    EXPECT_EQ(names(*s), "c2 c1");

    onStage2->removeChild(s.get());
    EXPECT_EQ(log.take(), (Strings{"removed@s", "removed@on2", "removed@stage", "removedFromStage@s",
                                   "removedFromStage@c2", "removedFromStage@c1"}));  // index order
    EXPECT_TRUE(linkedWhileRemoved);
    EXPECT_EQ(s->parent(), nullptr);
    EXPECT_EQ(c1->stage(), nullptr);

    // A detached object ignores a "removedFromStage" dispatched on it.
    c1->dispatchEventWith(Event::REMOVED_FROM_STAGE);
    EXPECT_EQ(log.take(), Strings{});
}

TEST(DisplayObjectContainer, ChildListOperations) {
    auto p = withChildren({"a", "b", "c", "d", "e"});
    EXPECT_EQ(p->getChildAt(-1)->name(), "e");
    // Negative indices count from the end, so with five children -5 is the first one and -6 is out
    // of range.
    EXPECT_EQ(p->getChildAt(-5)->name(), "a");
    EXPECT_EQ(p->getChildByName("c"), p->getChildAt(2));
    EXPECT_EQ(p->getChildByName("zz"), nullptr);
    auto stranger = box(1, 1, "x");
    EXPECT_EQ(p->getChildIndex(stranger.get()), -1);
    // Removing an object that is not a child is no error: it is handed back and the list stays as
    // it was.
    EXPECT_EQ(p->removeChild(stranger.get()), stranger);
    EXPECT_EQ(names(*p), "a b c d e");

    // Reading and swapping accept negative indices, so their low bad case is -6; inserting and
    // removing refuse -1 already.
    for (const auto& bad : std::vector<std::function<void(DisplayObjectContainer&)>>{
             [](DisplayObjectContainer& c) { c.getChildAt(-6); },
             [](DisplayObjectContainer& c) { c.getChildAt(5); },
             [](DisplayObjectContainer& c) { c.addChildAt(box(1, 1), 6); },
             [](DisplayObjectContainer& c) { c.addChildAt(box(1, 1), -1); },
             [](DisplayObjectContainer& c) { c.removeChildAt(5); },
             [](DisplayObjectContainer& c) { c.removeChildAt(-1); },
             [](DisplayObjectContainer& c) { c.swapChildrenAt(0, 5); },
             [](DisplayObjectContainer& c) { c.swapChildrenAt(-6, 0); },
         }) {
        try {
            bad(*p);
            ADD_FAILURE() << "no error";
        } catch (const platform::RangeError& e) {
            EXPECT_EQ(e.message(), "Invalid child index");
        }
        // A refused index must leave the list as it was, so one list serves all the cases.
        EXPECT_EQ(names(*p), "a b c d e");
    }

    // setChildIndex applies the index to the list without the child.
    p->setChildIndex(p->getChildAt(0), 100);
    EXPECT_EQ(names(*p), "b c d e a");
    // Without b the list is "c d e a"; -1 points at a, and b goes in before it, which gives "c d e
    // b a". The 100 above went past the end and simply meant last.
    p->setChildIndex(p->getChildAt(0), -1);
    EXPECT_EQ(names(*p), "c d e b a");
    try {
        p->setChildIndex(stranger.get(), 0);
        ADD_FAILURE();
    } catch (const platform::ArgumentError& e) {
        EXPECT_EQ(e.message(), "Not a child of this container");
    }
    EXPECT_THROW(p->swapChildren(p->getChildAt(0), stranger.get()), platform::ArgumentError);

    // Negative indices of a swap count from the end, and the swap is whole.
    p->swapChildrenAt(0, -1);
    EXPECT_EQ(names(*p), "a d e b c");
    // In "a d e b c" index -2 is b and index 1 is d, so the two trade places.
    p->swapChildrenAt(-2, 1);
    EXPECT_EQ(names(*p), "a b e d c");

    // The end index is included: positions 1 and 2, b and e, both go.
    p->removeChildren(1, 2);
    EXPECT_EQ(names(*p), "a d c");
    p->addChild(Ref<DisplayObject>(p->getChildAt(0)));  // already a child: moves to the end
    EXPECT_EQ(names(*p), "d c a");
    p->removeChildren();
    EXPECT_EQ(p->numChildren(), 0);

    // A container counts as containing itself, and the search below goes deeper than direct
    // children: stranger sits inside inner.
    EXPECT_TRUE(p->contains(p.get()));
    EXPECT_FALSE(p->contains(nullptr));
    auto inner = sprite();
    p->addChild(inner);
    inner->addChild(stranger);
    EXPECT_TRUE(p->contains(stranger.get()));
}

TEST(DisplayObjectContainer, RemovalWithDisposeUnlinksFirst) {
    auto p = withChildren({"a"});
    Ref<DisplayObject> a(p->getChildAt(0));
    // Starts as a non-null pointer, so finding null later proves that the spy's dispose ran and
    // saw no parent.
    DisplayObjectContainer* parentWhenDisposed = p.get();
    int listeners = 0;
    a->addEventListener("x", Callback([&] { ++listeners; }));
    struct Spy : Box {
        using Box::Box;
        // A local class cannot use the test's local variables, so the spy gets the address of the
        // one it should write to.
        DisplayObjectContainer** seen = nullptr;
        void dispose() override {
            *seen = parent();
            Box::dispose();
        }
    };
    auto spy = makeRef<Spy>(1, 1);
    spy->seen = &parentWhenDisposed;
    p->addChild(spy);
    EXPECT_EQ(p->removeChildAt(1, true), spy);
    EXPECT_EQ(parentWhenDisposed, nullptr);
    p->removeChildAt(0, true);
    // The Ref kept above lets the test still use the object; a count of 0 shows that disposing
    // dropped its listener.
    a->dispatchEventWith("x");
    EXPECT_EQ(listeners, 0);

    // Disposing a container disposes the children last to first and leaves them linked.
    struct Recorder : Box {
        Recorder(const std::string& n, Strings& o) : Box(1, 1, n), order(o) {}
        Strings& order;
        void dispose() override {
            order.push_back(name());
            Box::dispose();
        }
    };
    Strings order;
    auto q = sprite();
    for (const char* n : {"a", "b", "c"}) q->addChild(makeRef<Recorder>(n, order));
    q->dispose();
    EXPECT_EQ(order, (Strings{"c", "b", "a"}));
    EXPECT_EQ(q->numChildren(), 3);
    EXPECT_EQ(q->getChildAt(0)->parent(), q.get());
}

TEST(DisplayObjectContainer, SortIsStableAndSurvivesNestingAndChanges) {
    auto p = sprite();
    // b and d tie at 1, a and e at 3. A stable sort keeps each pair in its earlier order, which
    // gives "b d c a e".
    const double ys[] = {3, 1, 2, 1, 3};
    const char* n[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; ++i) {
        auto b = box(1, 1, n[i]);
        b->setY(ys[i]);
        p->addChild(b);
    }
    // A negative result puts the left object first, so this difference sorts by rising y.
    auto byY = [](DisplayObject* l, DisplayObject* r) { return l->y() - r->y(); };
    p->sortChildren([](DisplayObject*, DisplayObject*) { return 0.0; });
    EXPECT_EQ(names(*p), "a b c d e");

    // A compare function that sorts another container: each sort keeps its own buffer.
    auto other = withChildren({"z", "y", "x"}, "other");
    p->sortChildren([&](DisplayObject* l, DisplayObject* r) {
        other->sortChildren([](DisplayObject* a, DisplayObject* b) { return a->name() < b->name() ? -1.0 : 1.0; });
        return byY(l, r);
    });
    EXPECT_EQ(names(*p), "b d c a e");
    EXPECT_EQ(names(*other), "x y z");

    // A compare function that removes a child: the list stays whole and holds what it left.
    bool removed = false;
    p->sortChildren([&](DisplayObject* l, DisplayObject* r) {
        if (!removed) {
            removed = true;
            p->removeChildAt(0);
        }
        return -byY(l, r);
    });
    // This is the list from before the sort, "b d c a e", less the removed b. Sorted by falling y
    // it would read "a e c d", so the result of a sort is not applied once the list has changed
    // under it.
    EXPECT_EQ(names(*p), "d c a e");
    for (int32_t i = 0; i < p->numChildren(); ++i) EXPECT_EQ(p->getChildAt(i)->parent(), p.get());
}

TEST(DisplayObjectContainer, BroadcastsCollectFirstAndNest) {
    auto p = withChildren({"a", "b", "c"});
    EventLog log;
    log.listen(*p, {"x"});
    for (int32_t i = 0; i < 3; ++i) log.listen(*p->getChildAt(i), {"x"});
    // "a" removes "c" and adds "d" (listening): c is still called, d is not.
    bool changed = false;
    p->getChildAt(0)->addEventListener("x", Callback([&] {
        // The listener stays registered and runs again in the next broadcast; the flag limits the
        // change to the first one.
        if (!std::exchange(changed, true)) {
            p->removeChildAt(2);
            auto d = box(1, 1, "d");
            log.listen(*d, {"x"});
            p->addChild(d);
        }
    }));
    p->broadcastEventWith("x");
    EXPECT_EQ(log.take(), (Strings{"x@p", "x@a", "x@b", "x@c"}));

    // A nested broadcast from inside a listener.
    auto q = withChildren({"q1"}, "q");
    log.listen(*q->getChildAt(0), {"y"});
    p->getChildAt(1)->addEventListener("x", Callback([&] { q->broadcastEventWith("y"); }));
    // The recorder of b was registered before the nesting listener, so "x@b" comes ahead of
    // "y@q1". The outer broadcast then goes on to d, which is a child by now.
    p->broadcastEventWith("x");
    EXPECT_EQ(log.take(), (Strings{"x@p", "x@a", "x@b", "y@q1", "x@d"}));

    // The second argument makes the event bubble, and that alone gets the broadcast refused.
    auto bubbling = makeRef<Event>("x", true);
    try {
        p->broadcastEvent(bubbling.get());
        ADD_FAILURE();
    } catch (const platform::ArgumentError& e) {
        EXPECT_EQ(e.message(), "Broadcast of bubbling events is prohibited");
    }
}

TEST(DisplayObjectContainer, AThrowingListenerLeavesNoCollectedObjectsBehind) {
    platform::WeakRef<DisplayObject> watched;
    {
        auto p = withChildren({"a", "b"});
        watched = platform::WeakRef<DisplayObject>(p->getChildAt(1));
        // Gives b a part in the broadcast, so that it is still waiting for its turn when the
        // listener of a throws.
        p->getChildAt(1)->addEventListener("x", Callback([] {}));
        p->getChildAt(0)->addEventListener("x", Callback([] { throw platform::Error("boom"); }));
        EXPECT_THROW(p->broadcastEventWith("x"), platform::Error);
    }
    // The container is gone here, so b can only be alive if the aborted broadcast kept a Ref to
    // it.
    EXPECT_TRUE(watched.expired());
}

TEST(DisplayObjectContainer, RemovalDuringWalksNeverReadsPastTheEnd) {
    auto stage = makeRef<Stage>(100, 100);
    auto p = withChildren({"a", "b", "c"});
    stage->addChild(p);
    EventLog log;
    for (int32_t i = 0; i < 3; ++i) log.listen(*p->getChildAt(i), {Event::REMOVED_FROM_STAGE});
    // "a" takes its later siblings off stage while they are collected for the same broadcast: they
    // get the event once, from their own removal.
    p->getChildAt(0)->addEventListener(Event::REMOVED_FROM_STAGE, Callback([&] {
        while (p->numChildren() > 1) p->removeChildAt(1);
    }));
    // The event reaches a first, whose listener then removes b and c, and each is told by its own
    // removal. When the outer broadcast comes to them they are already off the stage, so it must
    // not tell them again.
    stage->removeChild(p.get());
    EXPECT_EQ(log.take(), (Strings{"removedFromStage@a", "removedFromStage@b", "removedFromStage@c"}));
    EXPECT_EQ(names(*p), "a");

    // A child whose dispose empties its parent, and a hit test on what is left.
    struct Emptier : Box {
        using Box::Box;
        void dispose() override {
            // This drops the parent's Ref to this very object, so the caller of dispose has to
            // hold another until Box::dispose has returned.
            if (parent()) parent()->removeChildren();
            Box::dispose();
        }
    };
    auto q = withChildren({"a", "b"});
    q->addChild(makeRef<Emptier>(1, 1));
    q->addChild(box(1, 1, "d"));
    // Disposal runs from the last child: d goes first, then the third child empties the list. The
    // positions of a and b no longer exist when the loop moves on, so it has to look at the
    // current length.
    q->dispose();
    EXPECT_EQ(q->numChildren(), 0);
    EXPECT_EQ(q->hitTest(Point(0, 0)), nullptr);
}

TEST(DisplayObjectContainer, ObjectsReleasedWhileListenersRun) {
    // The container's only Ref is dropped while its child is being added: the child outlives it and
    // loses the link to it.
    auto holder = sprite("holder");
    Ref<Sprite> p = sprite("p");
    holder->addChild(p);
    Ref<DisplayObject> child = box(1, 1, "c");
    child->addEventListener(Event::ADDED, Callback([&] {
        holder->removeChild(p.get());
        p = nullptr;
    }));
    child->addEventListener(Event::ADDED_TO_STAGE, Callback([] { ADD_FAILURE(); }));
    // The listener clears p while this call is still running on the container, so addChild has to
    // keep the container alive until it is done.
    p->addChild(child);
    EXPECT_EQ(child->parent(), nullptr);

    // Both Refs are dropped while the child is being removed.
    Ref<Sprite> q = sprite("q");
    Ref<DisplayObject> child2 = box(1, 1, "c2");
    q->addChild(child2);
    child2->addEventListener(Event::REMOVED, Callback([&] {
        q = nullptr;
        child2 = nullptr;
    }));
    // The listener sets q to null during the call, so the test goes through a raw pointer. With
    // child2 cleared as well, the child lives on only through the value that removeChildAt
    // returns.
    DisplayObjectContainer* raw = q.get();
    EXPECT_EQ(raw->removeChildAt(0)->parent(), nullptr);
    EXPECT_EQ(q, nullptr);

    // A broadcast whose listeners let go of the whole subtree.
    Ref<Sprite> tree = withChildren({"a", "b"});
    // The first listener already lets go of the tree, yet the broadcast still has b to call, so it
    // must hold the collected objects itself.
    for (int32_t i = 0; i < 2; ++i)
        tree->getChildAt(i)->addEventListener("x", Callback([&] { tree = nullptr; }));
    DisplayObjectContainer* rawTree = tree.get();
    rawTree->broadcastEventWith("x");
    EXPECT_EQ(tree, nullptr);
}

TEST(DisplayObjectContainer, HitTestFrontToBackWithTouchGroups) {
    auto p = sprite();
    auto back = box(10, 10, "back"), front = box(10, 10, "front");
    p->addChild(back);
    p->addChild(front);
    // front now spans x 5 to 15 above back at 0 to 10: x 7 lies in both and goes to front, x 2
    // only in back, and x 20 in neither.
    front->setX(5);
    EXPECT_EQ(p->hitTest(Point(7, 1)), front.get());
    EXPECT_EQ(p->hitTest(Point(2, 1)), back.get());
    EXPECT_EQ(p->hitTest(Point(20, 1)), nullptr);

    auto mask = box(10, 10);
    // The mask lies on top and covers the same area as back, so it would win at (2, 1) if it took
    // part in the hit test.
    p->addChild(mask);
    back->setMask(mask);
    EXPECT_EQ(p->hitTest(Point(2, 1)), back.get());  // the mask is skipped, not hit

    // As a touch group the container answers in place of its children, but only when the second
    // argument asks for a touch; other hit tests still find the child.
    p->setTouchGroup(true);
    EXPECT_EQ(p->hitTest(Point(7, 1), true), p.get());
    EXPECT_EQ(p->hitTest(Point(7, 1), false), front.get());
}

TEST(Sprite, ClipRectBoundsHitsAndFlattenSwitches) {
    auto s = sprite();
    s->addChild(box(100, 100));
    Rectangle clip(10, 10, 20, 30);
    s->setClipRect(clip);
    clip.x = 50;  // the sprite keeps its own copy
    EXPECT_EQ(*s->clipRect(), Rectangle(10, 10, 20, 30));
    s->clipRect()->x = 0;  // its own rectangle is live
    // The write above changed the sprite's clip, so it is set back before the bounds are compared.
    s->setClipRect(Rectangle(10, 10, 20, 30));
    // The child measures 100 × 100; the clip cuts the bounds down to its own rectangle.
    EXPECT_EQ(s->getBounds(s.get()), Rectangle(10, 10, 20, 30));

    auto parent = sprite();
    parent->addChild(s);
    s->setRotation(std::numbers::pi / 2);
    // A quarter turn takes (x, y) to (-y, x). The clip spans x 10 to 30 and y 10 to 40, so in the
    // parent it spans x -40 to -10 and y 10 to 30, which makes it 30 wide and 20 high.
    const auto clipInParent = s->getClipRect(parent.get());
    ASSERT_TRUE(clipInParent.has_value());
    EXPECT_NEAR(clipInParent->x, -40, 1e-9);
    EXPECT_NEAR(clipInParent->y, 10, 1e-9);
    EXPECT_NEAR(clipInParent->width, 30, 1e-9);
    EXPECT_NEAR(clipInParent->height, 20, 1e-9);

    // Points are given in the sprite's own space, so the rotation set above plays no part in these
    // hits.
    EXPECT_NE(s->hitTest(Point(15, 15)), nullptr);
    EXPECT_EQ(s->hitTest(Point(5, 15)), nullptr);  // inside the child, outside the clip
    s->setClipRect(std::nullopt);
    EXPECT_FALSE(s->getClipRect(nullptr).has_value());
    // The same point that missed before now hits, because only the clip kept it out.
    EXPECT_NE(s->hitTest(Point(5, 15)), nullptr);

    int flattenEvents = 0;
    // Listening on the child rather than on the sprite shows that flatten() sends its event down
    // the tree.
    s->getChildAt(0)->addEventListener(Event::FLATTEN, Callback([&] { ++flattenEvents; }));
    EXPECT_FALSE(s->isFlattened());
    s->flatten();
    EXPECT_TRUE(s->isFlattened());
    EXPECT_EQ(flattenEvents, 1);
    s->unflatten();
    EXPECT_FALSE(s->isFlattened());
}
