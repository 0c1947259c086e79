/*
 * Checks how display objects turn their placement fields into matrices, and how bounds, hit tests,
 * masks, tree lookups and camera conversions build on those matrices. Most tests make small boxes
 * and sprites from the shared fixtures, set fields or link a tree, then compare the result with
 * values worked out by hand or by a second route through the API. Several run a table of cases or
 * a list of lambdas, so a new case is one more row. Each test builds its own objects. The hand
 * cursor test also replaces a hook that lives outside them and puts it back at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "DisplayFixtures.h"
#include "lumen/animation/NumericProperties.h"
#include "lumen/display/Stage.h"
#include "lumen/errors/Errors.h"
#include "lumen/utils/MatrixUtil.h"

using namespace lumen;
using namespace display_test;
using platform::Matrix;
using platform::Matrix3D;
using platform::Point;
using platform::Rectangle;
using platform::Ref;
using std::numbers::pi;

namespace {

// Compares component by component with a tolerance, since sines and cosines rarely come out exact.
// The text in what is added to a failure, so a looping test can tell which row or pair of objects
// broke.
void expectNear(const Matrix& actual, const Matrix& expected, const std::string& what = "") {
    constexpr double e = 1e-9;
    EXPECT_NEAR(actual.a, expected.a, e) << what;
    EXPECT_NEAR(actual.b, expected.b, e) << what;
    EXPECT_NEAR(actual.c, expected.c, e) << what;
    EXPECT_NEAR(actual.d, expected.d, e) << what;
    EXPECT_NEAR(actual.tx, expected.tx, e) << what;
    EXPECT_NEAR(actual.ty, expected.ty, e) << what;
}

void expectNear(const Rectangle& actual, const Rectangle& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
    EXPECT_NEAR(actual.width, expected.width, 1e-9);
    EXPECT_NEAR(actual.height, expected.height, 1e-9);
}

}  // namespace

// The expected translation is (x, y) minus the pivot sent through the linear part: tx = x −
// (a·pivotX + c·pivotY), and likewise ty with b and d. For "pivot and scale" that is 10 − 2·5 = 0;
// for "turn about the pivot" ty is 50 − 1·10 = 40.
TEST(DisplayObject, MatrixIsBuiltFromTheFields) {
    struct Case {
        const char* name;
        double x, y, pivotX, pivotY, scaleX, scaleY, skewX, skewY, rotation;
        Matrix expected;
    };
    const double s3 = std::sin(0.3), c3 = std::cos(0.3);
    const Case cases[] = {
        {"default", 0, 0, 0, 0, 1, 1, 0, 0, 0, Matrix()},
        {"pivot and scale", 10, 0, 5, 0, 2, 1, 0, 0, 0, Matrix(2, 0, 0, 1, 0, 0)},
        {"quarter turn", 0, 0, 0, 0, 1, 1, 0, 0, pi / 2, Matrix(0, 1, -1, 0, 0, 0)},
        // The pivot is the point placed at (x, y), rotation included.
        {"turn about the pivot", 100, 50, 10, 0, 1, 1, 0, 0, pi / 2, Matrix(0, 1, -1, 0, 100, 40)},
        // Equal skews are a rotation, built through the general path.
        {"skew as rotation", 0, 0, 0, 0, 1, 1, 0.3, 0.3, 0, Matrix(c3, s3, -s3, c3, 0, 0)},
        {"skew with pivot", 7, 3, 2, 1, 2, 3, 0.3, 0.3, 0,
         Matrix(2 * c3, 2 * s3, -3 * s3, 3 * c3, 7 - 2 * c3 * 2 + 3 * s3, 3 - 2 * s3 * 2 - 3 * c3)},
    };
    // A fresh box for each row keeps the fields of one case from leaking into the next.
    for (const Case& c : cases) {
        auto b = box(1, 1);
        b->setX(c.x);
        b->setY(c.y);
        b->setPivotX(c.pivotX);
        b->setPivotY(c.pivotY);
        b->setScaleX(c.scaleX);
        b->setScaleY(c.scaleY);
        b->setSkewX(c.skewX);
        b->setSkewY(c.skewY);
        b->setRotation(c.rotation);
        expectNear(b->transformationMatrix(), c.expected, c.name);
    }
}

TEST(DisplayObject, AMovingObjectsMatrixFollowsEveryTurn) {
    // One object moved and turned in turn, as a sprite is from frame to frame: the matrix always
    // holds the angle of the moment, also when it comes back to an earlier one.
    auto b = box(1, 1);
    // With a pivot the angle also enters the translation, so a stale sine or cosine would show up
    // in tx and ty as well as in the linear part.
    b->setPivotX(2);
    // The steps change x alone (0.3 at 0, then at 5), the angle alone (0.3 to 0.7 at 5) and both
    // together (0.0 at 6, then 0.3 again at 9). The last one turns to a negative angle without
    // moving.
    for (auto [rotation, x] : {std::pair{0.3, 0.0}, {0.3, 5.0}, {0.7, 5.0}, {0.0, 6.0}, {0.3, 9.0}, {-1.2, 9.0}}) {
        b->setRotation(rotation);
        b->setX(x);
        const double c = std::cos(rotation), s = std::sin(rotation);
        expectNear(b->transformationMatrix(), Matrix(c, s, -s, c, x - 2 * c, -2 * s), "turned");
    }
}

TEST(DisplayObject, SettersNormaliseClampAndKeepTheCacheWhenNothingChanges) {
    auto b = box(1, 1);
    // Angles are brought into the range −π to π by whole turns: 3π/2 becomes −π/2, and a skew of
    // 2π + 0.5 becomes 0.5.
    b->setRotation(3 * pi / 2);
    EXPECT_NEAR(b->rotation(), -pi / 2, 1e-12);
    b->setSkewX(2 * pi + 0.5);
    EXPECT_NEAR(b->skewX(), 0.5, 1e-12);

    // A value equal to the stored one (after normalising) does not make the matrix stale: what a
    // caller wrote into the cached instance survives.
    b->transformationMatrix().tx = 123;
    b->setRotation(b->rotation() + 2 * pi);
    b->setX(0);
    EXPECT_EQ(b->transformationMatrix().tx, 123);
    // A real change drops the 123 written by hand. The pivot is zero, so the rebuilt tx is x
    // itself and can be compared exactly.
    b->setX(1);
    EXPECT_EQ(b->transformationMatrix().tx, 1);

    for (auto [in, out] : {std::pair{1.5, 1.0}, {-0.2, 0.0}, {0.25, 0.25}}) {
        b->setAlpha(in);
        EXPECT_EQ(b->alpha(), out);
    }
    // NaN passes through the clamp to 0..1 unchanged. It is checked with isnan because NaN never
    // equals itself.
    b->setAlpha(std::nan(""));
    EXPECT_TRUE(std::isnan(b->alpha()));
}

// The setter splits a matrix into scales and skews, and equal skews are stored as a rotation with
// both skews at 0. In the "skew" row, c = tan 0.4 and d = 1 give skewX = atan(−c / d) = −0.4 and
// scaleY = d / cos(−0.4). In the "scale" row the negative d stays a negative scaleY and does not
// turn into a half turn.
TEST(DisplayObject, MatrixSetterDecomposesAndRebuildsTheSameTransform) {
    struct Case {
        const char* name;
        Matrix m;
        double scaleX, scaleY, skewX, skewY, rotation;
    };
    const double t = 0.7;
    const Case cases[] = {
        {"rotation", Matrix(std::cos(t), std::sin(t), -std::sin(t), std::cos(t), 5, 6), 1, 1, 0, 0, t},
        // a and d are 0: the sine branch gives the scales.
        {"quarter turn", Matrix(0, 1, -1, 0, 0, 0), 1, 1, 0, 0, pi / 2},
        {"scale", Matrix(2, 0, 0, -3, 1, 2), 2, -3, 0, 0, 0},
        {"skew", Matrix(1, 0, std::tan(0.4), 1, 0, 0), 1, 1 / std::cos(-0.4), -0.4, 0, 0},
    };
    for (const Case& c : cases) {
        auto b = box(1, 1);
        // A pivot set beforehand must be cleared by the setter: tx and ty become x and y directly,
        // and a leftover pivot of 3 would shift the rebuilt matrix.
        b->setPivotX(3);
        b->setTransformationMatrix(c.m);
        EXPECT_EQ(b->x(), c.m.tx) << c.name;
        EXPECT_EQ(b->y(), c.m.ty) << c.name;
        EXPECT_EQ(b->pivotX(), 0) << c.name;
        EXPECT_NEAR(b->scaleX(), c.scaleX, 1e-9) << c.name;
        EXPECT_NEAR(b->scaleY(), c.scaleY, 1e-9) << c.name;
        EXPECT_NEAR(b->skewX(), c.skewX, 1e-9) << c.name;
        EXPECT_NEAR(b->skewY(), c.skewY, 1e-9) << c.name;
        EXPECT_NEAR(b->rotation(), c.rotation, 1e-9) << c.name;
        // Rebuilt from the fields, the matrix is the one given.
        b->setX(b->x() + 1);
        // Going one step away and back leaves x as it was but makes the cached matrix stale, so
        // the comparison below tests the decomposed fields and not a kept copy of the input.
        b->setX(b->x() - 1);
        expectNear(b->transformationMatrix(), c.m, c.name);
    }
}

TEST(DisplayObject, TransformationsBetweenAnyTwoObjectsAgreeWithGlobalCoordinates) {
    // root ─┬─ a ── a1
    //       └─ b ─┬─ b1
    //             └─ b2
    auto root = sprite("root"), a = sprite("a"), b = sprite("b");
    auto a1 = box(4, 4, "a1"), b1 = box(4, 4, "b1"), b2 = box(4, 4, "b2");
    root->addChild(a);
    root->addChild(b);
    a->addChild(a1);
    b->addChild(b1);
    b->addChild(b2);
    root->setX(3);
    root->setRotation(0.2);
    a->setX(10);
    a->setScaleX(2);
    a1->setY(5);
    a1->setSkewX(0.3);
    b->setRotation(pi / 3);
    b->setPivotY(2);
    b1->setScaleY(0.5);
    b2->setX(-4);
    b2->setRotation(1.1);

    std::vector<DisplayObject*> all{root.get(), a.get(), b.get(), a1.get(), b1.get(), b2.get()};
    // Both coordinates are nonzero and differ, so the linear part of each matrix matters to the
    // result and not only its translation.
    const Point p(1.5, -2.5);
    // Every ordered pair is tried, which covers an object with itself, parent and child in both
    // directions, siblings, and objects in different branches.
    for (DisplayObject* from : all) {
        for (DisplayObject* to : all) {
            const Matrix m = from->getTransformationMatrix(to);
            // The reference route climbs from one object to the top of the tree and descends to
            // the other, whatever common ancestor the two have.
            const Point expected = to->globalToLocal(from->localToGlobal(p));
            const Point actual = m.transformPoint(p);
            EXPECT_NEAR(actual.x, expected.x, 1e-9) << from->name() << " → " << to->name();
            EXPECT_NEAR(actual.y, expected.y, 1e-9) << from->name() << " → " << to->name();
            // The 3D form is the same transform.
            expectNear(MatrixUtil::convertTo2D(from->getTransformationMatrix3D(to)), m,
                       from->name() + " → " + to->name() + " (3D)");
        }
    }

    expectNear(a1->getTransformationMatrix(a1.get()), Matrix());
    expectNear(a1->getTransformationMatrix(a.get()), a1->transformationMatrix());
    // This is a copy on purpose: the getter hands out the cached instance, and inverting that
    // would corrupt b1's own placement.
    Matrix inverse = b1->transformationMatrix();
    inverse.invert();
    expectNear(b->getTransformationMatrix(b1.get()), inverse);
    // Null is the space above the top of the tree; the result object is filled too.
    Matrix result(9, 9, 9, 9, 9, 9);
    // The 9s in result differ from the right answer, so an output argument left unfilled would
    // fail the next check.
    const Matrix toTop = a1->getTransformationMatrix(nullptr, &result);
    expectNear(result, toTop);
    Matrix viaRoot = a1->getTransformationMatrix(root.get());
    // The order matters: concat applies root's matrix after the one already held, taking a1's
    // space to root's and then to the space above root.
    viaRoot.concat(root->transformationMatrix());
    expectNear(toTop, viaRoot);

    auto stranger = box(1, 1);
    // The unary plus turns each lambda into a plain function pointer, giving both list entries the
    // same type so that one loop can run them.
    for (auto call : {+[](DisplayObject* x, DisplayObject* y) { x->getTransformationMatrix(y); },
                      +[](DisplayObject* x, DisplayObject* y) { x->getTransformationMatrix3D(y); }}) {
        try {
            call(a1.get(), stranger.get());
            // Reached only if the call returns normally; without it a missing exception would go
            // unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const platform::ArgumentError& e) {
            EXPECT_EQ(e.message(), "Object not connected to target");
        }
    }
}

TEST(DisplayObject, BoundsOfRotatedAndNestedObjects) {
    auto parent = sprite();
    auto child = sprite();
    auto turned = box(10, 20);
    parent->addChild(child);
    child->addChild(turned);
    child->setX(100);
    turned->setRotation(pi / 2);  // covers x −20..0, y 0..10 in the child's space
    expectNear(turned->bounds(), Rectangle(-20, 0, 20, 10));
    // The child adds only its x of 100 here, so −20..0 becomes 80..100.
    expectNear(child->getBounds(parent.get()), Rectangle(80, 0, 20, 10));

    auto other = box(5, 5);
    other->setX(10);
    other->setY(-30);
    child->addChild(other);
    child->setScaleY(2);
    // In the child's space the two boxes together cover x −20..15 and y −30..10. The shift by 100
    // and the vertical scale of 2 turn that into x 80..115 and y −60..20, hence 35 by 80. Asked
    // for its own space, as below, the child leaves out its placement.
    expectNear(child->getBounds(parent.get()), Rectangle(80, -60, 35, 80));
    expectNear(child->getBounds(child.get()), Rectangle(-20, -30, 35, 40));

    // An empty container is a point at its origin.
    auto empty = sprite();
    parent->addChild(empty);
    empty->setX(10);
    empty->setY(20);
    expectNear(empty->getBounds(parent.get()), Rectangle(10, 20, 0, 0));

    auto plain = sprite();
    auto big = box(50, 10);
    plain->addChild(big);
    big->setScaleX(3);
    big->setWidth(100);  // measured at scale 1, whatever the scale was
    EXPECT_DOUBLE_EQ(big->scaleX(), 2);
    auto flat = box(0, 10);
    plain->addChild(flat);
    flat->setScaleX(5);
    // A width of 0 gives nothing to divide by, so the scale stays at the 1 it was reset to for
    // measuring and the 5 is lost.
    flat->setWidth(100);
    EXPECT_EQ(flat->scaleX(), 1);

    // The qualified name bypasses the virtual override and reaches the base implementation, which
    // throws. The stage serves only as a concrete object to call it on.
    EXPECT_THROW(platform::makeRef<Stage>(10, 10)->DisplayObject::getBounds(nullptr), AbstractMethodError);
}

TEST(DisplayObject, HitTestsWithEdgesTouchFlagsAndMasks) {
    auto b = box(10, 10);
    EXPECT_EQ(b->hitTest(Point(0, 0)), b.get());
    EXPECT_EQ(b->hitTest(Point(10, 5)), nullptr);  // right and bottom edges miss
    EXPECT_EQ(b->hitTest(Point(5, 10)), nullptr);

    // With true as the second argument the test is made for touches and skips invisible or
    // untouchable objects; with false both flags are ignored.
    for (auto hide : {+[](DisplayObject& o) { o.setVisible(false); },
                      +[](DisplayObject& o) { o.setTouchable(false); }}) {
        auto o = box(10, 10);
        hide(*o);
        EXPECT_EQ(o->hitTest(Point(1, 1), true), nullptr);
        EXPECT_EQ(o->hitTest(Point(1, 1), false), o.get());
    }

    // A mask off stage counts as a child of the masked object.
    auto masked = box(100, 100);
    auto mask = box(10, 10);
    // The mask now covers x 50..60 and y 0..10 in the masked box's own space, so (55, 5) passes
    // and (5, 5) does not.
    mask->setX(50);
    masked->setMask(mask);
    EXPECT_EQ(masked->hitTest(Point(55, 5)), masked.get());
    EXPECT_EQ(masked->hitTest(Point(5, 5)), nullptr);
    mask->setVisible(false);  // an invisible mask lets no point through
    EXPECT_EQ(masked->hitTest(Point(55, 5)), nullptr);

    // A mask on stage is reached through the stage.
    auto stage = platform::makeRef<Stage>(200, 200);
    auto holder = sprite();
    stage->addChild(holder);
    holder->addChild(masked);
    auto stageMask = box(10, 10);
    stage->addChild(stageMask);
    stageMask->setX(30);
    // The stage mask covers x 30..40 on the stage. With the masked box at 20 that is 10..20 in
    // local terms, which is why 15 hits and 25 misses.
    masked->setX(20);
    masked->setMask(stageMask);
    EXPECT_EQ(masked->hitTest(Point(15, 5)), masked.get());
    EXPECT_EQ(masked->hitTest(Point(25, 5)), nullptr);
    // The stage is asked, and a mask is never a hit itself.
    EXPECT_EQ(stage->hitTest(Point(35, 5)), masked.get());
    // Stage x 45 is 25 inside the masked box and so outside its mask; no child takes the point and
    // the stage returns itself.
    EXPECT_EQ(stage->hitTest(Point(45, 5)), stage.get());
}

// Being used as a mask takes away an object's visible area. Clearing the mask on any user resets
// that state, even while another object still refers to the same mask.
TEST(DisplayObject, MaskFlagIsOneFlagNotACount) {
    auto a = box(1, 1), b = box(1, 1), c = box(1, 1);
    b->setMask(a);
    c->setMask(a);
    EXPECT_FALSE(a->hasVisibleArea());
    c->setMask(nullptr);
    EXPECT_TRUE(a->hasVisibleArea());  // although b still uses it
    EXPECT_EQ(b->mask(), a.get());

    // dispose disposes the mask, drops listeners and clears the mask.
    int calls = 0;
    // The listener sits on the mask, not on b, so a count of 0 after b is disposed shows that
    // disposal reached the mask.
    a->addEventListener("x", platform::Callback([&] { ++calls; }));
    b->dispose();
    a->dispatchEventWith("x");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(b->mask(), nullptr);
}

TEST(DisplayObject, TreeNavigationAndCycles) {
    auto stage = platform::makeRef<Stage>(100, 100);
    auto top = sprite(), mid = sprite();
    auto leaf = box(1, 1);
    stage->addChild(top);
    top->addChild(mid);
    mid->addChild(leaf);
    // root() is the topmost object below a stage and is null without one, while base() is the
    // topmost object of any tree, the stage included. Removing top from the stage below therefore
    // changes all three answers for leaf.
    EXPECT_EQ(leaf->root(), top.get());
    EXPECT_EQ(top->root(), top.get());
    EXPECT_EQ(leaf->stage(), stage.get());
    EXPECT_EQ(leaf->base(), stage.get());

    top->removeFromParent();
    EXPECT_EQ(leaf->root(), nullptr);
    EXPECT_EQ(leaf->stage(), nullptr);
    EXPECT_EQ(leaf->base(), top.get());

    try {
        mid->addChild(top);
        ADD_FAILURE() << "no error";
    } catch (const platform::ArgumentError& e) {
        EXPECT_EQ(e.message(),
                  "An object cannot be added as a child to itself or one of its children (or children's "
                  "children, etc.)");
    }
    EXPECT_THROW(top->addChild(top), platform::ArgumentError);
    // A refused call must leave the tree as it was: top still has no parent and mid still holds
    // only leaf.
    EXPECT_EQ(top->parent(), nullptr);
    EXPECT_EQ(mid->numChildren(), 1);
}

TEST(DisplayObject, AlignPivotAndItsErrors) {
    auto b = box(10, 20);
    // Without arguments the pivot goes to the centre, (5, 10) for a box of 10 by 20.
    b->alignPivot();
    EXPECT_EQ(b->pivotX(), 5);
    EXPECT_EQ(b->pivotY(), 10);
    b->alignPivot("right", "top");
    EXPECT_EQ(b->pivotX(), 10);
    EXPECT_EQ(b->pivotY(), 0);
    EXPECT_EQ(b->transformationMatrix().tx, -10);

    try {
        b->alignPivot("middle");
        ADD_FAILURE();
    } catch (const platform::ArgumentError& e) {
        EXPECT_EQ(e.message(), "Invalid horizontal alignment: middle");
    }
    try {
        // The horizontal part is applied before the vertical name is checked, so the failing call
        // still moves pivotX from 10 to 0.
        b->alignPivot("left", "middle");
        ADD_FAILURE();
    } catch (const platform::ArgumentError& e) {
        EXPECT_EQ(e.message(), "Invalid vertical alignment: middle");
    }
    EXPECT_EQ(b->pivotX(), 0);  // already changed
}

TEST(DisplayObject, ConversionsThroughTheStageCamera) {
    auto stage = platform::makeRef<Stage>(320, 480);
    auto s = sprite();
    stage->addChild(s);
    s->setX(10);
    s->setY(20);
    // In the stage plane (z = 0) the camera projection changes nothing.
    const Point g = s->local3DToGlobal(platform::Vector3D(5, 6, 0));
    EXPECT_NEAR(g.x, 15, 1e-9);
    EXPECT_NEAR(g.y, 26, 1e-9);
    const platform::Vector3D l = s->globalToLocal3D(Point(15, 26));
    EXPECT_NEAR(l.x, 5, 1e-9);
    EXPECT_NEAR(l.y, 6, 1e-9);
    // A point behind the plane appears pulled towards the camera's axis.
    const Point far = s->local3DToGlobal(platform::Vector3D(200, 20, stage->focalLength()));
    // The local point lies at (210, 40) on the stage, one focal length behind its plane. That
    // doubles its distance from the camera and halves its offset from the stage centre (160, 240),
    // giving (185, 140).
    EXPECT_NEAR(far.x, 160 + (210 - 160) / 2.0, 1e-9);
    EXPECT_NEAR(far.y, 240 + (40 - 240) / 2.0, 1e-9);

    auto off = box(1, 1);
    for (auto call : {+[](DisplayObject& o) { o.local3DToGlobal(platform::Vector3D()); },
                      +[](DisplayObject& o) { o.globalToLocal3D(Point()); }}) {
        try {
            call(*off);
            ADD_FAILURE();
        } catch (const platform::IllegalOperationError& e) {
            EXPECT_EQ(e.message(), "Object not connected to stage");
        }
    }
}

TEST(DisplayObject, HandCursorKeepsOneTouchListener) {
    // Static storage lets the lambda below count calls without a capture.
    static int calls = 0;
    // The hook is shared by all display objects, so it is saved here and restored at the end;
    // otherwise later tests would call this counter.
    const auto previous = lumen_internal::DisplayHooks::handCursorTouch;
    lumen_internal::DisplayHooks::handCursorTouch = [](DisplayObject&, Event&) { ++calls; };
    auto b = box(1, 1);
    b->setUseHandCursor(true);
    // Enabling the cursor twice must not add a second listener, or the single touch event below
    // would be counted twice.
    b->setUseHandCursor(true);
    b->dispatchEventWith("touch");
    EXPECT_EQ(calls, 1);
    b->setUseHandCursor(false);
    EXPECT_FALSE(b->hasEventListener("touch"));
    lumen_internal::DisplayHooks::handCursorTouch = previous;
}

TEST(DisplayObject, PlacementIsTweenableByName) {
    auto b = box(10, 20);
    auto parent = sprite();
    parent->addChild(b);
    for (const char* name : {"x", "y", "pivotX", "pivotY", "scaleX", "scaleY", "skewX", "skewY", "rotation", "alpha"}) {
        // The assertion ends the test when a name is unknown, before the pointer is used.
        const NumericProperty* property = NumericProperties::find(*b, name);
        ASSERT_NE(property, nullptr) << name;
        // 0.5 lies inside the alpha and angle ranges and is exact in binary, so neither clamping
        // nor normalising alters it and the read can be compared exactly.
        property->set(*b, name, 0.5);
        EXPECT_EQ(property->get(*b, name), 0.5) << name;
    }
    // The loop left a scale, skews and a rotation that would distort the measured size. An
    // identity matrix clears them, so a width of 30 over 10 gives a scale of 3 and the height
    // stays 20.
    b->setTransformationMatrix(Matrix());
    NumericProperties::find(*b, "width")->set(*b, "width", 30);
    EXPECT_DOUBLE_EQ(b->scaleX(), 3);
    EXPECT_DOUBLE_EQ(NumericProperties::find(*b, "height")->get(*b, "height"), 20);
}
