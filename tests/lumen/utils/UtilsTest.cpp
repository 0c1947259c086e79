/*
 * Pins down the results of lumen's small helpers for matrices, rectangles, angles, colours, names,
 * sizes, text and errors. The tests share only the constant PI and call the helpers directly, so
 * their order does not matter. Most results are compared exactly; a tolerance appears where
 * floating-point rounding is expected.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "lumen/errors/Errors.h"
#include "lumen/utils/Color.h"
#include "lumen/utils/Functions.h"
#include "lumen/utils/MathUtil.h"
#include "lumen/utils/MatrixUtil.h"
#include "lumen/utils/RectangleUtil.h"
#include "lumen/utils/ScaleMode.h"

using namespace lumen;
using platform::Matrix;
using platform::Rectangle;

namespace {
const double PI = 3.141592653589793;
}

TEST(MatrixUtil, TwoDimensionalRoundTripAndPrependOperations) {
    Matrix m(1.5, 0.25, -0.5, 2, 10, -20);
    EXPECT_EQ(MatrixUtil::convertTo2D(MatrixUtil::convertTo3D(m)), m);
    // In the sixteen raw values the x translation sits at index 12 and the z scale at 10, which is
    // 1 so that z is left unchanged.
    auto raw = MatrixUtil::convertTo3D(m).rawData();
    EXPECT_EQ(raw[10], 1);
    EXPECT_EQ(raw[12], 10);

    // Prepending acts before the matrix: a translation prepended moves in the matrix's own space.
    Matrix t(2, 0, 0, 2, 5, 5);
    // The step is scaled by the matrix before it is added: 5 + 2 * 1 = 7 on both axes.
    MatrixUtil::prependTranslation(t, 1, 1);
    EXPECT_EQ(t, Matrix(2, 0, 0, 2, 7, 7));

    Matrix base(2, 0, 0, 2, 1, 1), prep(1, 0, 0, 1, 3, 4);
    // The prepended translation passes through base: x is 2 * 3 + 1 = 7 and y is 2 * 4 + 1 = 9.
    MatrixUtil::prependMatrix(base, prep);
    EXPECT_EQ(base, Matrix(2, 0, 0, 2, 7, 9));

    Matrix r;
    // A quarter turn takes (1, 0) to (0, 1). The cosine of this PI is not exactly zero, hence the
    // tolerance.
    MatrixUtil::prependRotation(r, PI / 2);
    auto p = MatrixUtil::transformCoords(r, 1, 0);
    EXPECT_NEAR(p.x, 0, 1e-12);
    EXPECT_NEAR(p.y, 1, 1e-12);
}

TEST(RectangleUtil, IntersectFitNormalizeBounds) {
    // Rectangles that lie apart give an all-zero result, while ones that share an edge keep its
    // position and length, with width 0.
    EXPECT_EQ(RectangleUtil::intersect({0, 0, 10, 10}, {20, 20, 5, 5}), Rectangle(0, 0, 0, 0));
    EXPECT_EQ(RectangleUtil::intersect({0, 0, 10, 10}, {10, 0, 5, 5}), Rectangle(10, 0, 0, 5));
    Rectangle a(0, 0, 10, 10);
    RectangleUtil::intersect(a, {5, 5, 10, 10}, &a);  // the result may be an input
    EXPECT_EQ(a, Rectangle(5, 5, 5, 5));

    Rectangle src(0, 0, 200, 50), into(0, 0, 100, 50);
    // The factors are 100 / 200 = 0.5 and 50 / 50 = 1. "showAll" takes the smaller, giving 100 by
    // 25 centred at y = (50 - 25) / 2 = 12.5; "noBorder" takes the larger, so x is (100 - 200) / 2
    // = -50.
    EXPECT_EQ(RectangleUtil::fit(src, into, "showAll"), Rectangle(0, 12.5, 100, 25));
    EXPECT_EQ(RectangleUtil::fit(src, into, "noBorder"), Rectangle(-50, 0, 200, 50));
    EXPECT_EQ(RectangleUtil::fit(src, into, "none"), Rectangle(-50, 0, 200, 50));
    // A raw factor of 0.7 becomes 0.5 when pixel perfect.
    EXPECT_EQ(RectangleUtil::fit({0, 0, 100, 100}, {0, 0, 70, 70}, "showAll", true).width, 50);
    // "noBorder" must still cover the target, so a pixel-perfect factor goes up: 0.3 becomes 1/3
    // and 2.2 becomes 3.
    EXPECT_EQ(RectangleUtil::fit({0, 0, 100, 100}, {0, 0, 30, 30}, "noBorder", true).width, 100 * (1.0 / 3));
    EXPECT_EQ(RectangleUtil::fit({0, 0, 100, 100}, {0, 0, 220, 220}, "noBorder", true).width, 300);
    // Degenerate sizes used to hang the search; they must return.
    RectangleUtil::fit({0, 0, 100, 100}, {0, 0, 0, 0}, "noBorder", true);
    RectangleUtil::fit({0, 0, 100, 100}, {0, 0, 1e-300, 1e-300}, "showAll", true);
    // Caught by hand rather than with EXPECT_THROW, so that the message can be compared too.
    try {
        RectangleUtil::fit(src, into, "stretch");
        FAIL();
    } catch (const platform::ArgumentError& e) {
        EXPECT_STREQ(e.what(), "Invalid scaleMode: stretch");
    }

    Rectangle n(10, 10, -4, 5);
    // A negative width moves the left edge: x becomes 10 - 4 = 6 and the width 4.
    RectangleUtil::normalize(n);
    EXPECT_EQ(n, Rectangle(6, 10, 4, 5));

    // Only the size counts, not the rectangle's own position: the corners run from (0, 0) to (10,
    // 20). The turn in the next check maps (x, y) to (-y, x).
    EXPECT_EQ(RectangleUtil::getBounds({5, 5, 10, 20}, Matrix()), Rectangle(0, 0, 10, 20));
    EXPECT_EQ(RectangleUtil::getBounds({0, 0, 10, 20}, Matrix(0, 1, -1, 0, 0, 0)), Rectangle(-20, 0, 20, 10));
}

TEST(MathUtil, AnglesAndClamp) {
    EXPECT_NEAR(MathUtil::normalizeAngle(3 * PI / 2), -PI / 2, 1e-15);
    // Both ends of the range stay as they are; PI is not folded onto -PI.
    EXPECT_EQ(MathUtil::normalizeAngle(PI), PI);
    EXPECT_EQ(MathUtil::normalizeAngle(-PI), -PI);
    EXPECT_TRUE(std::isnan(MathUtil::clamp(NAN, 0, 1)));
    EXPECT_EQ(MathUtil::clamp(5, 0, 1), 1);
    // The line crosses z = 0 halfway between -10 and 10, so the point is half of (10, 20).
    auto p = MathUtil::intersectLineWithXYPlane({0, 0, -10}, {10, 20, 10});
    EXPECT_EQ(p, platform::Point(5, 10));
    EXPECT_EQ(rad2deg(PI), 180);
    EXPECT_EQ(deg2rad(180), PI);
}

TEST(Color, PackingLosesBitsPastThirtyOne) {
    EXPECT_EQ(Color::argb(0x1FF, 0, 0, 0), 0xFF000000u);
    // Channels are not masked: the ninth bit of blue spills into green, whereas that of alpha
    // above is shifted out of the 32 bits.
    EXPECT_EQ(Color::rgb(0, 0, 0x1FF), 0x1FFu);
    EXPECT_EQ(Color::getAlpha(0x80FF0000u), 0x80);
    EXPECT_EQ(Color::getGreen(Color::TEAL), 0x80);
    EXPECT_TRUE(HAlign::isValid("center"));
    EXPECT_FALSE(VAlign::isValid("middle"));
    EXPECT_FALSE(ScaleMode::isValid("ShowAll"));
}

TEST(Functions, NextPowerOfTwo) {
    struct Case {
        double in;
        int32_t out;
    };
    // A tiny excess over a power is forgiven (1024.0000000001), half a unit is not. Zero,
    // negatives and NaN give 1.
    for (auto c : {Case{1024, 1024}, Case{1024.0000000001, 1024}, Case{1024.5, 2048}, Case{0, 1}, Case{-5, 1},
                   Case{1, 1}, Case{3, 4}, Case{4.5, 8}, Case{NAN, 1}, Case{1073741824.0, 1073741824}}) {
        EXPECT_EQ(getNextPowerOfTwo(c.in), c.out) << c.in;
    }
    // The next power after 2^30 is 2^31, which does not fit in int32_t, so it throws instead of
    // overflowing.
    EXPECT_THROW(getNextPowerOfTwo(1073741825.0), platform::RangeError);
}

TEST(Functions, FormatStringAppliesArgumentsInOrder) {
    EXPECT_EQ(formatString("{0}-{0}-{2}", "a", 1.5), "a-a-{2}");
    // Replacement runs once per argument over the text so far: "{0}" becomes "{1}", which the
    // second argument then turns into "two".
    EXPECT_EQ(formatString("{0}", "{1}", "two"), "two");
    EXPECT_EQ(formatString("[Event type={0} bubbles={1} data={2}]", "added", false, nullptr),
              "[Event type=added bubbles=false data=null]");
    EXPECT_EQ(formatString("no args"), "no args");
    EXPECT_EQ(cleanMasterString("name"), "name");
}

TEST(Errors, DefaultMessagesAndIds) {
    EXPECT_STREQ(AbstractClassError().what(), "Cannot instantiate abstract class");
    EXPECT_STREQ(AbstractMethodError().what(), "Method needs to be implemented in subclass");
    EXPECT_STREQ(MissingContextError().what(), "Lumen context is missing");
    NotSupportedError ns;
    EXPECT_STREQ(ns.what(), "");
    EXPECT_EQ(ns.errorID(), 0);
}
