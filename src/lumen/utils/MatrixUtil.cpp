/*
 * Converts, applies and combines 2D and 3D matrices. A 2D matrix maps x to a·x + c·y + tx and y to
 * b·x + d·y + ty, and the 3D code uses raw data stored column by column, with the translation in
 * entries 12 to 14. The prepend methods change a matrix in place so that the new step acts on a
 * point before the existing ones, while skew acts after them.
 */
#include "lumen/utils/MatrixUtil.h"

#include <array>
#include <cmath>

namespace lumen {

using platform::Matrix;
using platform::Matrix3D;
using platform::Point;
using platform::Vector3D;

namespace {
// Only entries 0, 1, 4, 5, 12 and 13 are ever written, so the rest keep their identity values.
std::array<double, 16> sRawData = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}  // namespace

// Every call fills the shared sRawData, so two threads must not run this at the same time.
Matrix3D MatrixUtil::convertTo3D(const Matrix& m, Matrix3D* resultMatrix) {
    sRawData[0] = m.a;
    sRawData[1] = m.b;
    sRawData[4] = m.c;
    sRawData[5] = m.d;
    sRawData[12] = m.tx;
    sRawData[13] = m.ty;
    Matrix3D result;
    result.copyRawDataFrom(sRawData);
    if (resultMatrix) *resultMatrix = result;
    return result;
}

// Keeps just the six entries that convertTo3D writes, so a matrix converted there and back is
// unchanged, while depth and perspective entries are dropped.
Matrix MatrixUtil::convertTo2D(const Matrix3D& m3, Matrix* resultMatrix) {
    const auto& r = m3.rawData();
    Matrix result(r[0], r[1], r[4], r[5], r[12], r[13]);
    if (resultMatrix) *resultMatrix = result;
    return result;
}

Point MatrixUtil::transformCoords(const Matrix& m, double x, double y, Point* resultPoint) {
    Point p(m.a * x + m.c * y + m.tx, m.d * y + m.b * x + m.ty);
    if (resultPoint) *resultPoint = p;
    return p;
}

// Treats the point as having w = 1. The fourth result is the transformed w and nothing is divided
// by it; with a perspective matrix the caller still has to do that.
Vector3D MatrixUtil::transformCoords3D(const Matrix3D& matrix, double x, double y, double z, Vector3D* resultPoint) {
    const auto& m = matrix.rawData();
    Vector3D v(m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
               m[2] * x + m[6] * y + m[10] * z + m[14], m[3] * x + m[7] * y + m[11] * z + m[15]);
    if (resultPoint) *resultPoint = v;
    return v;
}

Point MatrixUtil::transformPoint(const Matrix& matrix, const Point& point, Point* resultPoint) {
    return transformCoords(matrix, point.x, point.y, resultPoint);
}

// Ignores the w of the given point.
Vector3D MatrixUtil::transformPoint3D(const Matrix3D& matrix, const Vector3D& point, Vector3D* resultPoint) {
    return transformCoords3D(matrix, point.x, point.y, point.z, resultPoint);
}

void MatrixUtil::prependTranslation(Matrix& m, double tx, double ty) {
    // The offset passes through the matrix's linear part first: with a scale of 2, prepending a
    // translation of 5 adds 10 to tx.
    m.tx += m.a * tx + m.c * ty;
    m.ty += m.b * tx + m.d * ty;
}

void MatrixUtil::prependScale(Matrix& m, double sx, double sy) {
    // Scaling first leaves the origin in place, so tx and ty stay as they are; the same holds for
    // the prepended rotation and skew.
    m.setTo(m.a * sx, m.b * sx, m.c * sy, m.d * sy, m.tx, m.ty);
}

void MatrixUtil::prependRotation(Matrix& m, double angle) {
    double s = std::sin(angle), k = std::cos(angle);
    // The new entries are all computed from the old ones before setTo runs; assigning them one at
    // a time would mix the two. The identity turned by π/2 becomes about a 0, b 1, c −1, d 0.
    m.setTo(m.a * k + m.c * s, m.b * k + m.d * s, m.c * k - m.a * s, m.d * k - m.b * s, m.tx, m.ty);
}

void MatrixUtil::prependSkew(Matrix& m, double skewX, double skewY) {
    double sinX = std::sin(skewX), cosX = std::cos(skewX);
    double sinY = std::sin(skewY), cosY = std::cos(skewY);
    // With equal angles this gives the same result as prependRotation.
    m.setTo(m.a * cosY + m.c * sinY, m.b * cosY + m.d * sinY, m.c * cosX - m.a * sinX, m.d * cosX - m.b * sinX,
            m.tx, m.ty);
}

void MatrixUtil::skew(Matrix& m, double skewX, double skewY) {
    double sinX = std::sin(skewX), cosX = std::cos(skewX);
    double sinY = std::sin(skewY), cosY = std::cos(skewY);
    // Since the skew comes after the matrix, the translation is skewed along with the rest, unlike
    // in prependSkew.
    m.setTo(m.a * cosY - m.b * sinX, m.a * sinY + m.b * cosX, m.c * cosY - m.d * sinX, m.c * sinY + m.d * cosX,
            m.tx * cosY - m.ty * sinX, m.tx * sinY + m.ty * cosX);
}

void MatrixUtil::prependMatrix(Matrix& base, const Matrix& prep) {
    // With a base that moves by 10 in x and a prep that scales by 2, the point (1, 0) is first
    // doubled and then moved, ending at x 12.
    base.setTo(base.a * prep.a + base.c * prep.b, base.b * prep.a + base.d * prep.b,
               base.a * prep.c + base.c * prep.d, base.b * prep.c + base.d * prep.d,
               base.tx + base.a * prep.tx + base.c * prep.ty, base.ty + base.b * prep.tx + base.d * prep.ty);
}

}  // namespace lumen
