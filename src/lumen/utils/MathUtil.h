#pragma once
#include "platform/geom/Geom.h"

namespace lumen {

class MathUtil {
public:
    MathUtil() = delete;

    // Where the line through A and B meets the plane z = 0 (infinite or NaN when A.z == B.z).
    static platform::Point intersectLineWithXYPlane(const platform::Vector3D& pointA, const platform::Vector3D& pointB,
                                                    platform::Point* resultPoint = nullptr);
    // Radians into [−π, π].
    static double normalizeAngle(double angle);
    // NaN stays NaN.
    static double clamp(double value, double min, double max) {
        return value < min ? min : (value > max ? max : value);
    }
};

}  // namespace lumen
