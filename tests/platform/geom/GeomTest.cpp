/*
 * Pins down the conventions of the 2D matrix, the 3D matrix and the rectangle: the order in which
 * transforms combine, what inverting a singular matrix leaves, and which rectangle edges count as
 * inside. Results are compared exactly where the inputs are small whole numbers, and within 1e-12
 * where a rotation or an inverse brings in rounding.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/geom/Geom.h"

using namespace platform;

namespace {
void expectMatrix(const Matrix& m, double a, double b, double c, double d, double tx, double ty) {
    EXPECT_NEAR(m.a, a, 1e-12);
    EXPECT_NEAR(m.b, b, 1e-12);
    EXPECT_NEAR(m.c, c, 1e-12);
    EXPECT_NEAR(m.d, d, 1e-12);
    EXPECT_NEAR(m.tx, tx, 1e-12);
    EXPECT_NEAR(m.ty, ty, 1e-12);
}
}  // namespace

TEST(Matrix, ConcatAppliesTheReceiverFirst) {
    Matrix scale(2, 0, 0, 2, 0, 0), move(1, 0, 0, 1, 10, 0);
    Matrix m = scale;
    // The order shows only in the translation: 1 × 2 + 10 = 12 here, (1 + 10) × 2 = 22 below.
    m.concat(move);  // scale, then move
    EXPECT_EQ(m.transformPoint({1, 1}), Point(12, 2));
    m = move;
    m.concat(scale);  // move, then scale
    EXPECT_EQ(m.transformPoint({1, 1}), Point(22, 2));
}

TEST(Matrix, InvertAndSingular) {
    Matrix m;
    m.createBox(2, 3, 0.5, 7, -4);
    Matrix inv = m;
    inv.invert();
    Point p = inv.transformPoint(m.transformPoint({5, 6}));
    EXPECT_NEAR(p.x, 5, 1e-12);
    EXPECT_NEAR(p.y, 6, 1e-12);

    // The determinant is 1 × 4 − 2 × 2 = 0: the linear part becomes zero and the translation is
    // negated, with no error raised.
    Matrix singular(1, 2, 2, 4, 3, 5);
    singular.invert();
    expectMatrix(singular, 0, 0, 0, 0, -3, -5);
}

TEST(Matrix, RotateScaleTranslateActAfter) {
    Matrix m(1, 0, 0, 1, 10, 0);
    m.rotate(M_PI / 2);
    expectMatrix(m, 0, 1, -1, 0, 0, 10);
    // The translation is scaled too: ty goes from 10 to 10 × 3 = 30.
    m.scale(2, 3);
    expectMatrix(m, 0, 3, -2, 0, 0, 30);
}

TEST(Matrix3D, AppendPrependAndInvert) {
    Matrix3D m;
    m.appendTranslation(1, 2, 3);
    m.appendScale(2, 2, 2);  // after the move
    Vector3D v = m.transformVector({1, 1, 1, 1});
    EXPECT_EQ(v.x, 4);
    EXPECT_EQ(v.y, 6);
    EXPECT_EQ(v.z, 8);

    Matrix3D n;
    n.appendScale(2, 2, 2);
    n.prependTranslation(1, 2, 3);  // before the scale: the same transform
    EXPECT_EQ(n, m);

    Matrix3D r;
    // Degrees here, whereas the 2D rotate takes radians.
    r.appendRotation(90, Vector3D::Z_AXIS);
    Vector3D x = r.transformVector({1, 0, 0});
    EXPECT_NEAR(x.x, 0, 1e-12);
    EXPECT_NEAR(x.y, 1, 1e-12);

    Matrix3D inv = m;
    ASSERT_TRUE(inv.invert());
    Vector3D back = inv.transformVector(v);
    EXPECT_NEAR(back.x, 1, 1e-12);
    EXPECT_NEAR(back.z, 1, 1e-12);

    Matrix3D flat;
    flat.appendScale(1, 0, 1);
    Matrix3D copy = flat;
    // Unlike the 2D matrix, a failed inversion returns false and leaves the matrix as it was.
    EXPECT_FALSE(flat.invert());
    EXPECT_EQ(flat, copy);
}

TEST(Rectangle, EdgesContainsAndSetOperations) {
    Rectangle r(0, 0, 10, 10);
    EXPECT_TRUE(r.contains(0, 0));
    EXPECT_FALSE(r.contains(10, 5));  // right edge is outside
    EXPECT_TRUE(r.intersection({10, 0, 5, 5}).isEmpty());
    EXPECT_EQ(r.intersection({5, 5, 10, 10}), Rectangle(5, 5, 5, 5));
    EXPECT_EQ(r.unionWith({20, 20, 0, 5}), r);  // an empty rectangle adds nothing
    EXPECT_EQ(r.unionWith({5, -5, 10, 5}), Rectangle(0, -5, 15, 15));
    // The right edge stays at 10, so the width shrinks to 10 − 4 = 6.
    r.setLeft(4);
    EXPECT_EQ(r, Rectangle(4, 0, 6, 10));
    EXPECT_TRUE(Rectangle(0, 0, -1, 5).isEmpty());
    EXPECT_EQ(Rectangle(1, 2, 3, 4).toString(), "(x=1, y=2, w=3, h=4)");
}
