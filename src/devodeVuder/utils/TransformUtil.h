#pragma once
// Conversions between the library's transform record and the runtime's 2D matrix, and angle
// normalisation. Nothing here allocates: these run for every bone on every frame.

#include <numbers>

#include "devodeVuder/objects/DVTransform.h"
#include "platform/geom/Matrix.h"

namespace devodeVuder {

class TransformUtil {
public:
    static constexpr double ANGLE_TO_RADIAN = std::numbers::pi / 180;
    static constexpr double RADIAN_TO_ANGLE = 180 / std::numbers::pi;

    static void transformToMatrix(const DVTransform& transform, platform::Matrix& matrix) noexcept;
    // The flags give the signs of the two scales (false: negative). Of the two angles whose cosine
    // matches, the one whose sine matches to four decimals is taken. A zero scale gives NaN skews.
    static void matrixToTransform(const platform::Matrix& matrix, DVTransform& transform, bool scaleXF,
                                  bool scaleYF) noexcept;
    // Rewrites an armature-space transform into the space of parent.
    static void globalToLocal(DVTransform& transform, const DVTransform& parent) noexcept;
    // Moves the angle by at most one turn each way toward [-pi, pi]; three half turns and beyond
    // stay outside.
    static double formatRadian(double radian) noexcept;
    // The angle in (-pi, pi].
    static double normalizeRotation(double rotation) noexcept;

private:
    static constexpr double DOUBLE_PI = std::numbers::pi * 2;
};

}  // namespace devodeVuder
