/*
 * Checks the arithmetic under the skeleton animation: angle ranges, easing, sampled curves,
 * conversion between transforms and matrices, and the combining of transforms and colours.
 * Expected values are mostly worked out in the tests from the formula concerned, so a change of
 * formula shows as a numeric difference. Transforms are tested both directly, field by field, and
 * by way of matrices, and the two routes are compared where they should agree. Several cases pin
 * down results that are NaN or not finite, which the code lets through to its caller.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "devodeVuder/objects/CurveData.h"
#include "devodeVuder/utils/ColorTransformUtil.h"
#include "devodeVuder/utils/MathUtil.h"
#include "devodeVuder/utils/TransformUtil.h"
#include "platform/core/Error.h"

using namespace devodeVuder;
using platform::Matrix;
using std::numbers::pi;

namespace {

void expectNear(const DVTransform& actual, const DVTransform& expected, double eps = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.skewX, expected.skewX, eps);
    EXPECT_NEAR(actual.skewY, expected.skewY, eps);
    EXPECT_NEAR(actual.scaleX, expected.scaleX, eps);
    EXPECT_NEAR(actual.scaleY, expected.scaleY, eps);
}

// Takes the two skews separately, so that sheared transforms can be written as well as plain
// rotations, where both are equal.
DVTransform make(double x, double y, double skewX, double skewY, double scaleX, double scaleY) {
    DVTransform t;
    t.x = x;
    t.y = y;
    t.skewX = skewX;
    t.skewY = skewY;
    t.scaleX = scaleX;
    t.scaleY = scaleY;
    return t;
}

Matrix matrixOf(const DVTransform& t) {
    Matrix m;
    TransformUtil::transformToMatrix(t, m);
    return m;
}

}  // namespace

TEST(TransformUtil, AnglesAreBroughtIntoRange) {
    // The two functions differ at the edge and in reach. normalizeRotation maps -pi to pi and
    // takes off as many turns as needed, so 10 becomes about -2.57; formatRadian leaves -pi alone
    // and corrects by a single turn, so 10 becomes about 3.72.
    struct Case {
        double in, normalized, formatted;
    } cases[] = {
        {pi, pi, pi},
        {-pi, pi, -pi},
        {3 * pi / 2, -pi / 2, 3 * pi / 2 - 2 * pi},
        {7, 7 - 2 * pi, 7 - 2 * pi},
        {0, 0, 0},
        {4, 4 - 2 * pi, 4 - 2 * pi},
        {-4, -4 + 2 * pi, -4 + 2 * pi},
        // One turn at most: 10 stays above pi.
        {10, 10 - 4 * pi, 10 - 2 * pi},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(TransformUtil::normalizeRotation(c.in), c.normalized, 1e-12) << c.in;
        EXPECT_NEAR(TransformUtil::formatRadian(c.in), c.formatted, 1e-12) << c.in;
    }
    EXPECT_TRUE(std::isnan(TransformUtil::normalizeRotation(NAN)));
}

TEST(MathUtil, EaseValues) {
    // The result is value + (eased - value) * weight. Up to 1 the weight is the size of the
    // easing, towards a quadratic curve: 0.5 at easing 0.5 goes halfway to 0.75, giving 0.625.
    // Above 1 the curve is a cosine and the weight is easing - 1, which is not capped: easing 3
    // overshoots the cosine with weight 2.
    struct Case {
        double value, easing, expected;
    } cases[] = {
        {0.5, 1, 0.75},   {0.5, -1, 0.25},       {0.5, 0.5, 0.625}, {0.25, 0, 0.25},
        {0.25, 1.5, 0.198223}, {0.25, -0.5, 0.15625}, {0.5, 2, 0.5},  {0.25, 2, 0.5 * (1 - std::cos(pi / 4))},
        {0.25, 3, 0.25 + (0.5 * (1 - std::cos(pi / 4)) - 0.25) * 2},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(MathUtil::getEaseValue(c.value, c.easing), c.expected, 1e-6) << c.value << " " << c.easing;
    EXPECT_TRUE(std::isnan(MathUtil::getEaseValue(0.5, NAN)));
}

TEST(CurveData, SamplesOnceAndInterpolatesBetweenTheEnds) {
    CurveData straight;
    // With the control points on the ends, x equals y all along the curve, so progress comes back
    // unchanged.
    straight.setPointList({{0, 0}, {1, 1}});
    EXPECT_FALSE(straight.isCurve());
    for (double p : {0.01, 0.3, 0.5, 0.97}) EXPECT_NEAR(straight.getValueByProgress(p), p, 1e-12);

    CurveData curve;
    curve.setPointList({{0.25, 0.1}, {0.25, 1}});
    EXPECT_TRUE(curve.isCurve());
    // The samples are filled in by the first request for a value, so this call has to come before
    // they are read below.
    double below = curve.getValueByProgress(0.01);  // samples now
    const auto& s = curve.sampling();
    // Sample 0 is the curve point at t = 0.05, sample 18 the one at t = 0.95.
    double t = 0.05, u = 0.95;
    // A cubic Bezier curve from (0, 0) to (1, 1): the start point adds nothing and the end point
    // adds t * t * t.
    EXPECT_DOUBLE_EQ(s[0].x, 3 * 0.25 * t * u * u + 3 * 0.25 * t * t * u + t * t * t);
    EXPECT_DOUBLE_EQ(s[0].y, 3 * 0.1 * t * u * u + 3 * 1 * t * t * u + t * t * t);
    t = 0.95, u = 0.05;
    EXPECT_DOUBLE_EQ(s[18].x, 3 * 0.25 * t * u * u + 3 * 0.25 * t * t * u + t * t * t);
    // The first sample has x of about 0.036, so progress 0.01 falls before it and is interpolated
    // from (0, 0). Past the last sample the line runs on to (1, 1) in the same way.
    ASSERT_LT(0.01, s[0].x);
    EXPECT_DOUBLE_EQ(below, s[0].y * 0.01 / s[0].x);
    double above = s[18].x + (1 - s[18].x) / 2;
    EXPECT_DOUBLE_EQ(curve.getValueByProgress(above), s[18].y + (1 - s[18].y) * (above - s[18].x) / (1 - s[18].x));
    double mid = (s[5].x + s[6].x) / 2;
    EXPECT_DOUBLE_EQ(curve.getValueByProgress(mid), s[5].y + (s[6].y - s[5].y) * (mid - s[5].x) / (s[6].x - s[5].x));

    // Never sampled: every sample sits at (0, 0).
    CurveData unset;
    // With the last sample at (0, 0), the final stretch to (1, 1) returns progress as it is.
    // Progress 0 does not get past the first sample and ends in 0 / 0.
    EXPECT_EQ(unset.getValueByProgress(0.5), 0.5);
    EXPECT_TRUE(std::isnan(unset.getValueByProgress(0)));
    EXPECT_THROW(unset.isCurve(), platform::NullReferenceError);
}

// A transform turned into a matrix and back, with the sign flags given.
TEST(TransformUtil, MatrixRoundTrips) {
    struct Case {
        const char* what;
        DVTransform in;
        // A matrix cannot tell a negative scale from a half turn, so the caller passes whether
        // each scale is positive. In the last case the flag contradicts the input, and scale 2
        // comes back as -2 with skewY pi, which is the same matrix.
        bool scaleXF, scaleYF;
        DVTransform out;
    } cases[] = {
        {"identity", make(0, 0, 0, 0, 1, 1), true, true, make(0, 0, 0, 0, 1, 1)},
        {"rotation 0.3 (k0)", make(5, -7, 0.3, 0.3, 1, 1), true, true, make(5, -7, 0.3, 0.3, 1, 1)},
        {"rotation -2.5 (k1)", make(0, 0, -2.5, -2.5, 1, 1), true, true, make(0, 0, -2.5, -2.5, 1, 1)},
        // Its cosine and sine texts differ only in the sign of "-0.0000".
        {"tiny negative rotation keeps its sign", make(0, 0, -1e-6, -1e-6, 1, 1), true, true,
         make(0, 0, -1e-6, -1e-6, 1, 1)},
        {"skew and scales", make(1, 2, 0.2, 0.9, 2, 0.5), true, true, make(1, 2, 0.2, 0.9, 2, 0.5)},
        {"angle past pi comes back in range", make(0, 0, 4, 4, 1, 1), true, true,
         make(0, 0, 4 - 2 * pi, 4 - 2 * pi, 1, 1)},
        {"negative x scale", make(0, 0, 0, 0, -2, 1), false, true, make(0, 0, 0, 0, -2, 1)},
        {"x flag false on a positive scale", make(0, 0, 0, 0, 2, 1), false, true, make(0, 0, 0, pi, -2, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DVTransform back;
        TransformUtil::matrixToTransform(matrixOf(c.in), back, c.scaleXF, c.scaleYF);
        // The tolerance is far below the tiny angle of 1e-6, so losing that angle or its sign
        // fails.
        expectNear(back, c.out);
    }
    DVTransform degenerate;
    // With an x scale of 0 the matrix's x axis has no length, and no direction can be read from
    // it.
    TransformUtil::matrixToTransform(matrixOf(make(0, 0, 0.5, 0.5, 0, 1)), degenerate, true, true);
    EXPECT_TRUE(std::isnan(degenerate.skewY));
}

// A chain root -> arm -> hand given in armature space: each bone's local transform composed with
// its parent's global one gives its global one back, both through globalToLocal and divParent.
TEST(TransformUtil, GlobalToLocalThroughAParentChain) {
    DVTransform root = make(100, 50, 0.4, 0.4, 2, 2);
    DVTransform arm = make(130, 90, 1.1, 1.1, 2, 2);
    DVTransform hand = make(120, 130, 2.0, 2.0, 1, 1);
    struct Case {
        const char* what;
        DVTransform child, parent;
    } cases[] = {
        {"arm under root", arm, root},
        {"hand under arm", hand, arm},
        {"identity parent", hand, DVTransform()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, because globalToLocal overwrites its first argument.
        DVTransform local = c.child;
        TransformUtil::globalToLocal(local, c.parent);
        Matrix composed = matrixOf(local);
        // The order matters: concat applies the parent after the local transform. Comparing
        // matrices rather than transforms also leaves out differences in how an angle is written.
        composed.concat(matrixOf(c.parent));
        Matrix expected = matrixOf(c.child);
        for (auto [a, b] : {std::pair{composed.a, expected.a}, {composed.b, expected.b}, {composed.c, expected.c},
                            {composed.d, expected.d}, {composed.tx, expected.tx}, {composed.ty, expected.ty}})
            EXPECT_NEAR(a, b, 1e-9);
        // Without shear the quick divParent agrees with the matrix route.
        DVTransform quick = c.child;
        quick.divParent(c.parent);
        expectNear(quick, local);
    }
    DVTransform moved = make(15, 3, 0, 0, 1, 1);
    TransformUtil::globalToLocal(moved, make(10, 0, 0, 0, 1, 1));
    expectNear(moved, make(5, 3, 0, 0, 1, 1));
}

TEST(DVTransform, RecordOperations) {
    DVTransform t;
    EXPECT_EQ(t.toString(), "x:0 y:0 skewX:0 skewY:0 scaleX:1 scaleY:1");
    t.setRotation(1.5);
    EXPECT_EQ(t.skewX, 1.5);
    EXPECT_EQ(t.skewY, 1.5);
    t.skewX = 0.2;
    t.skewY = 0.7;
    // Once the skews differ, the rotation is read from skewX alone.
    EXPECT_EQ(t.rotation(), 0.2);

    DVTransform a = make(1, 2, 0.5, 0.25, 2, 4);
    DVTransform sum = a;
    // Offsets and skews add up but scales multiply: 2 * 3 is 6 and 4 * 0.5 is 2. minus undoes this
    // by dividing, exactly so for these values, hence the strict comparison.
    sum.add(make(1, 1, 0.5, 0.5, 3, 0.5));
    EXPECT_EQ(sum, make(2, 3, 1, 0.75, 6, 2));
    sum.minus(make(1, 1, 0.5, 0.5, 3, 0.5));
    EXPECT_EQ(sum, a);
    EXPECT_EQ(make(0.1, -2.5, 0, 0, 1e21, 1.5e-7).toString(), "x:0.1 y:-2.5 skewX:0 skewY:0 scaleX:1e+21 scaleY:1.5e-7");

    DVTransform same = a;
    EXPECT_EQ(same.divParent(DVTransform()), a);
    EXPECT_EQ(same, a);
    // With true, divParent leaves its object alone and returns a new transform; without it, the
    // object itself is changed.
    DVTransform created = a.divParent(make(1, 2, 0, 0, 2, 2), true);
    EXPECT_EQ(a, make(1, 2, 0.5, 0.25, 2, 4));  // unchanged
    EXPECT_EQ(created, make(0, 0, 0.5, 0.25, 1, 2));
    // The parent's x scale of 0 is divided by as it stands, so x is not finite.
    DVTransform flat = a.divParent(make(0, 0, 0, 0, 0, 1), true);
    EXPECT_FALSE(std::isfinite(flat.x));

    DVTransform wound = make(0, 0, 3 * pi / 2, -3 * pi / 2, 1, 1);
    wound.normalizeRotation();
    EXPECT_NEAR(wound.skewX, -pi / 2, 1e-12);
    EXPECT_NEAR(wound.skewY, pi / 2, 1e-12);
}

TEST(ColorTransformUtil, CompareAndSubtract) {
    platform::ColorTransform a(0.5, 1, 1, 1, 10, 0, 0, 0), b = ColorTransformUtil::cloneColor(a);
    EXPECT_TRUE(ColorTransformUtil::isEqual(a, b));
    b.alphaOffset = 1;
    EXPECT_FALSE(ColorTransformUtil::isEqual(a, b));
    platform::ColorTransform out;
    // Multipliers are subtracted like offsets, so equal colours give 0 throughout, not the neutral
    // multiplier of 1. Against originalColor, below, 0.5 becomes -0.5 and the offsets stay.
    ColorTransformUtil::minus(a, a, out);
    EXPECT_EQ(out, platform::ColorTransform(0, 0, 0, 0, 0, 0, 0, 0));
    ColorTransformUtil::minus(b, ColorTransformUtil::originalColor, out);
    EXPECT_EQ(out, platform::ColorTransform(-0.5, 0, 0, 0, 10, 0, 0, 1));
}
