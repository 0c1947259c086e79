/*
 * Small geometry helpers: a line's crossing with the plane z = 0, and angle wrapping.
 */
#include "lumen/utils/MathUtil.h"

#include <cmath>

namespace lumen {

namespace {
constexpr double TWO_PI = 6.283185307179586;
constexpr double PI = 3.141592653589793;
}  // namespace

platform::Point MathUtil::intersectLineWithXYPlane(const platform::Vector3D& a, const platform::Vector3D& b,
                                                   platform::Point* resultPoint) {
    // The fraction of the way from a to b: z of 2 and −2 gives 0.5, the midpoint.
    double lambda = -a.z / (b.z - a.z);
    platform::Point p(a.x + lambda * (b.x - a.x), a.y + lambda * (b.y - a.y));
    if (resultPoint) *resultPoint = p;
    return p;
}

double MathUtil::normalizeAngle(double angle) {
    // fmod keeps the sign and leaves less than one full turn, so a single correction is enough:
    // 3π/2 becomes −π/2.
    double a = std::fmod(angle, TWO_PI);
    if (a < -PI) a += TWO_PI;
    if (a > PI) a -= TWO_PI;
    return a;
}

}  // namespace lumen
