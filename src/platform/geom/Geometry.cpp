/*
 * Holds the arithmetic of the points, vectors, rectangles, matrices and colour transform. A Matrix
 * sends (x, y) to (a*x + c*y + tx, b*x + d*y + ty). A Matrix3D keeps its 16 numbers column by
 * column, with the translation at indices 12 to 14, and its append and prepend operations are
 * built on one multiply function. Appending, like Matrix's concat, scale and rotate, acts after
 * the transform already there; prepending acts before it. Angles are radians for Point and Matrix
 * but degrees for Matrix3D.
 */
#include <cmath>

#include "platform/core/Numbers.h"
#include "platform/geom/ColorTransform.h"
#include "platform/geom/Matrix.h"
#include "platform/geom/Matrix3D.h"
#include "platform/geom/Point.h"
#include "platform/geom/Rectangle.h"
#include "platform/geom/Vector3D.h"

namespace platform {

// --- Point ---

double Point::length() const { return std::sqrt(x * x + y * y); }

// Scales the point to the given length, keeping its direction: (3, 4) with thickness 10 has length
// 5, so the factor is 2 and the result (6, 8). The zero point has no direction and stays as it is.
void Point::normalize(double thickness) {
    double len = length();
    if (len == 0) return;
    double f = thickness / len;
    x *= f;
    y *= f;
}

std::string Point::toString() const { return "(x=" + numberToString(x) + ", y=" + numberToString(y) + ")"; }

double Point::distance(const Point& a, const Point& b) { return a.subtract(b).length(); }

Point Point::interpolate(const Point& p1, const Point& p2, double f) {
    return {p2.x + (p1.x - p2.x) * f, p2.y + (p1.y - p2.y) * f};
}

Point Point::polar(double len, double angle) { return {len * std::cos(angle), len * std::sin(angle)}; }

// --- Vector3D ---

const Vector3D Vector3D::X_AXIS(1, 0, 0);
const Vector3D Vector3D::Y_AXIS(0, 1, 0);
const Vector3D Vector3D::Z_AXIS(0, 0, 1);

double Vector3D::length() const { return std::sqrt(lengthSquared()); }

// Returns the length from before the change: (3, 4, 0) becomes (0.6, 0.8, 0) and the answer is 5.
// A zero vector is left alone and gives 0.
double Vector3D::normalize() {
    double len = length();
    if (len != 0) {
        x /= len;
        y /= len;
        z /= len;
    }
    return len;
}

Vector3D Vector3D::crossProduct(const Vector3D& v) const {
    // The fourth value is a fixed 1, not part of the product.
    return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x, 1};
}

std::string Vector3D::toString() const {
    return "Vector3D(" + numberToString(x) + ", " + numberToString(y) + ", " + numberToString(z) + ")";
}

// --- Rectangle ---

bool Rectangle::containsRect(const Rectangle& r) const {
    // An empty rectangle must lie strictly inside, while a non-empty one may share edges. So a
    // rectangle at (0, 0) contains itself, but not an empty one placed at (0, 0).
    if (r.isEmpty()) return r.x > x && r.y > y && r.right() < right() && r.bottom() < bottom();
    return r.x >= x && r.y >= y && r.right() <= right() && r.bottom() <= bottom();
}

bool Rectangle::intersects(const Rectangle& r) const { return !intersection(r).isEmpty(); }

Rectangle Rectangle::intersection(const Rectangle& r) const {
    double l = std::max(x, r.x), t = std::max(y, r.y);
    double rt = std::min(right(), r.right()), bm = std::min(bottom(), r.bottom());
    // Rectangles that only touch share no area and give the default rectangle, which is what makes
    // intersects() false for them. For (0, 0, 10, 10) and (5, 5, 10, 10) the overlap is (5, 5, 5,
    // 5).
    if (l >= rt || t >= bm) return Rectangle();
    return {l, t, rt - l, bm - t};
}

Rectangle Rectangle::unionWith(const Rectangle& r) const {
    // An empty rectangle adds nothing, whatever its position; without these two tests its x and y
    // would stretch the result.
    if (isEmpty()) return r;
    if (r.isEmpty()) return *this;
    double l = std::min(x, r.x), t = std::min(y, r.y);
    double rt = std::max(right(), r.right()), bm = std::max(bottom(), r.bottom());
    return {l, t, rt - l, bm - t};
}

std::string Rectangle::toString() const {
    return "(x=" + numberToString(x) + ", y=" + numberToString(y) + ", w=" + numberToString(width) +
           ", h=" + numberToString(height) + ")";
}

// --- Matrix ---

void Matrix::concat(const Matrix& m) {
    // The result applies this matrix first and m second, so the order matters: a translation by 5
    // followed by a scale of 2 gives tx = 10, the reverse gives 5. The new values wait in locals
    // because the old ones are read until the last line.
    double na = a * m.a + b * m.c;
    double nb = a * m.b + b * m.d;
    double nc = c * m.a + d * m.c;
    double nd = c * m.b + d * m.d;
    double ntx = tx * m.a + ty * m.c + m.tx;
    double nty = tx * m.b + ty * m.d + m.ty;
    setTo(na, nb, nc, nd, ntx, nty);
}

void Matrix::invert() {
    double det = a * d - b * c;
    // A matrix that flattens the plane has no inverse: the linear part becomes zero and the
    // translation is negated, with no error to the caller.
    if (det == 0) {
        a = b = c = d = 0;
        tx = -tx;
        ty = -ty;
        return;
    }
    double n = 1.0 / det;
    double na = d * n;
    double nd = a * n;
    double nb = -b * n;
    double nc = -c * n;
    // The translation is undone through the inverted linear part. With a = 2, d = 4, tx = 6 the
    // determinant is 8, na is 0.5 and ntx is -3, so x = 1 goes to 8 and back to 1.
    double ntx = -na * tx - nc * ty;
    double nty = -nb * tx - nd * ty;
    setTo(na, nb, nc, nd, ntx, nty);
}

// Same result as concat with a pure scale, so the translation is scaled too: tx = 3 with sx = 2
// becomes 6.
void Matrix::scale(double sx, double sy) {
    a *= sx;
    b *= sy;
    c *= sx;
    d *= sy;
    tx *= sx;
    ty *= sy;
}

// Turns the existing transform about the origin, its translation included. A positive angle takes
// the x axis towards the y axis: from the identity, a quarter turn gives a = 0, b = 1, c = -1, d =
// 0, up to rounding.
void Matrix::rotate(double angle) {
    double co = std::cos(angle), si = std::sin(angle);
    double na = a * co - b * si, nb = a * si + b * co;
    double nc = c * co - d * si, nd = c * si + d * co;
    double ntx = tx * co - ty * si, nty = tx * si + ty * co;
    setTo(na, nb, nc, nd, ntx, nty);
}

void Matrix::createBox(double scaleX, double scaleY, double rotation, double tx_, double ty_) {
    double co = std::cos(rotation), si = std::sin(rotation);
    // Rotates first and scales second, so the scales act along the fixed axes. With scales 2 and 3
    // and a quarter turn, b is 3 and c is -2: (1, 0) turns to (0, 1) and is then stretched to (0,
    // 3).
    setTo(co * scaleX, si * scaleY, -si * scaleX, co * scaleY, tx_, ty_);
}

std::string Matrix::toString() const {
    return "(a=" + numberToString(a) + ", b=" + numberToString(b) + ", c=" + numberToString(c) +
           ", d=" + numberToString(d) + ", tx=" + numberToString(tx) + ", ty=" + numberToString(ty) + ")";
}

// --- Matrix3D ---

Matrix3D::Matrix3D(std::span<const double> raw) {
    // setRawData writes only as many values as it is given, so a short span leaves the rest of the
    // identity in place.
    identity();
    setRawData(raw);
}

void Matrix3D::identity() { mRaw = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

void Matrix3D::setRawData(std::span<const double> raw) {
    for (size_t i = 0; i < 16 && i < raw.size(); ++i) mRaw[i] = raw[i];
}

// Stops at the end of out, so a short target receives only the first values. When transposing, i =
// 1 reads index 4 and i = 4 reads index 1, which swaps rows and columns.
void Matrix3D::copyRawDataTo(std::span<double> out, size_t index, bool transpose) const {
    for (size_t i = 0; i < 16 && index + i < out.size(); ++i)
        out[index + i] = transpose ? mRaw[(i % 4) * 4 + i / 4] : mRaw[i];
}

void Matrix3D::copyRawDataFrom(std::span<const double> in, size_t index, bool transpose) {
    // If in ends early, the entries not reached keep their old values.
    for (size_t i = 0; i < 16 && index + i < in.size(); ++i) {
        if (transpose)
            mRaw[(i % 4) * 4 + i / 4] = in[index + i];
        else
            mRaw[i] = in[index + i];
    }
}

// Gives l * r for column vectors: the result applies r first, then l. It is built in a separate
// matrix, which lets append and prepend pass *this as an operand and then assign to it.
Matrix3D Matrix3D::multiply(const Matrix3D& l, const Matrix3D& r) {
    Matrix3D out;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += l.mRaw[k * 4 + row] * r.mRaw[col * 4 + k];
            out.mRaw[col * 4 + row] = s;
        }
    return out;
}

void Matrix3D::append(const Matrix3D& lhs) { *this = multiply(lhs, *this); }
void Matrix3D::prepend(const Matrix3D& rhs) { *this = multiply(*this, rhs); }

// Moves the result of the existing transform, where prependTranslation moves its input. On a
// matrix that scales by 2, appending a shift of 5 takes x = 1 to 7; prepending it gives 12.
void Matrix3D::appendTranslation(double x, double y, double z) {
    Matrix3D t;
    t.mRaw[12] = x;
    t.mRaw[13] = y;
    t.mRaw[14] = z;
    append(t);
}

void Matrix3D::prependTranslation(double x, double y, double z) {
    Matrix3D t;
    t.mRaw[12] = x;
    t.mRaw[13] = y;
    t.mRaw[14] = z;
    prepend(t);
}

void Matrix3D::appendScale(double sx, double sy, double sz) {
    Matrix3D s;
    s.mRaw[0] = sx;
    s.mRaw[5] = sy;
    s.mRaw[10] = sz;
    append(s);
}

void Matrix3D::prependScale(double sx, double sy, double sz) {
    Matrix3D s;
    s.mRaw[0] = sx;
    s.mRaw[5] = sy;
    s.mRaw[10] = sz;
    prepend(s);
}

// Builds the turn about an axis through the origin. The axis is copied and brought to length 1,
// because the formula holds for unit axes only. The rows of the initializer are the matrix's
// columns: 90 degrees about z puts 1 at index 1 and -1 at index 4, which takes (1, 0, 0) to (0, 1,
// 0).
Matrix3D Matrix3D::rotation(double degrees, const Vector3D& axisIn) {
    Vector3D axis = axisIn;
    axis.normalize();
    double rad = degrees / 180 * 3.141592653589793;
    double co = std::cos(rad), si = std::sin(rad), t = 1 - co;
    double x = axis.x, y = axis.y, z = axis.z;
    Matrix3D m;
    m.mRaw = {t * x * x + co,     t * x * y + si * z, t * x * z - si * y, 0,
              t * x * y - si * z, t * y * y + co,     t * y * z + si * x, 0,
              t * x * z + si * y, t * y * z - si * x, t * z * z + co,     0,
              0,                  0,                  0,                  1};
    return m;
}

void Matrix3D::appendRotation(double degrees, const Vector3D& axis, const Vector3D* pivot) {
    Matrix3D r = rotation(degrees, axis);
    if (pivot) {
        // Brings the pivot to the origin, turns, and moves it back. Each append acts after the one
        // before, so these steps read in the order they happen.
        appendTranslation(-pivot->x, -pivot->y, -pivot->z);
        append(r);
        appendTranslation(pivot->x, pivot->y, pivot->z);
    } else {
        append(r);
    }
}

void Matrix3D::prependRotation(double degrees, const Vector3D& axis, const Vector3D* pivot) {
    Matrix3D r = rotation(degrees, axis);
    if (pivot) {
        // The reverse of the order in appendRotation: each prepend acts before what is there, so
        // the last step written, the shift by minus the pivot, is the first to reach a point.
        prependTranslation(pivot->x, pivot->y, pivot->z);
        prepend(r);
        prependTranslation(-pivot->x, -pivot->y, -pivot->z);
    } else {
        prepend(r);
    }
}

// Expands by pairs of rows: s0 to s5 are the 2x2 determinants of the first two columns, c0 to c5
// those of the last two. Each s is multiplied by the c of the two rows it leaves out, so s0 (rows
// 0 and 1) goes with c5 (rows 2 and 3).
double Matrix3D::determinant() const {
    const auto& m = mRaw;
    double s0 = m[0] * m[5] - m[4] * m[1], s1 = m[0] * m[6] - m[4] * m[2], s2 = m[0] * m[7] - m[4] * m[3];
    double s3 = m[1] * m[6] - m[5] * m[2], s4 = m[1] * m[7] - m[5] * m[3], s5 = m[2] * m[7] - m[6] * m[3];
    double c5 = m[10] * m[15] - m[14] * m[11], c4 = m[9] * m[15] - m[13] * m[11], c3 = m[9] * m[14] - m[13] * m[10];
    double c2 = m[8] * m[15] - m[12] * m[11], c1 = m[8] * m[14] - m[12] * m[10], c0 = m[8] * m[13] - m[12] * m[9];
    return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

bool Matrix3D::invert() {
    const auto& m = mRaw;
    // Collects the signed 3x3 minors, already transposed, in a separate array, since every one of
    // them reads the original entries through m.
    std::array<double, 16> inv;
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Reuses four of the minors just computed: this is the expansion along the first column.
    double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // On failure mRaw has not been touched yet, so the matrix keeps its old value and the caller
    // learns of it by the false result.
    if (det == 0 || !std::isfinite(det)) return false;
    for (auto& v : inv) v /= det;
    mRaw = inv;
    return true;
}

// Treats v as a position, so the translation is added. The fourth result value is computed too,
// but x, y and z are not divided by it.
Vector3D Matrix3D::transformVector(const Vector3D& v) const {
    const auto& m = mRaw;
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12], m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13],
            m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14], m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15]};
}

// For directions and differences between points: the translation is left out and the fourth value
// is 0.
Vector3D Matrix3D::deltaTransformVector(const Vector3D& v) const {
    const auto& m = mRaw;
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z, 0};
}

std::string Matrix3D::toString() const {
    std::string s = "Matrix3D(";
    for (size_t i = 0; i < 16; ++i) s += (i ? "," : "") + numberToString(mRaw[i]);
    return s + ")";
}

// --- ColorTransform ---

uint32_t ColorTransform::color() const {
    // Only the low eight bits of each converted offset are kept, so 256 wraps to 0 rather than
    // stopping at 255. Offsets 255, 128, 0 give 0xFF8000.
    return (toUint32(redOffset) & 0xFF) << 16 | (toUint32(greenOffset) & 0xFF) << 8 | (toUint32(blueOffset) & 0xFF);
}

void ColorTransform::setColor(uint32_t rgb) {
    // With these at zero the source colour no longer counts, only the offsets. The alpha
    // multiplier and offset are left alone, so transparency is unaffected.
    redMultiplier = greenMultiplier = blueMultiplier = 0;
    redOffset = (rgb >> 16) & 0xFF;
    greenOffset = (rgb >> 8) & 0xFF;
    blueOffset = rgb & 0xFF;
}

std::string ColorTransform::toString() const {
    return "(redMultiplier=" + numberToString(redMultiplier) + ", greenMultiplier=" + numberToString(greenMultiplier) +
           ", blueMultiplier=" + numberToString(blueMultiplier) + ", alphaMultiplier=" +
           numberToString(alphaMultiplier) + ", redOffset=" + numberToString(redOffset) +
           ", greenOffset=" + numberToString(greenOffset) + ", blueOffset=" + numberToString(blueOffset) +
           ", alphaOffset=" + numberToString(alphaOffset) + ")";
}

}  // namespace platform
