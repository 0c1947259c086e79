#pragma once
// The skeleton library's 2D transform: translation, the angles of the two axes (radians) and the
// two scales. A plain value; a new one is the identity.

#include <string>

namespace devodeVuder {

struct DVTransform {
    double x = 0;
    double y = 0;
    // Angle of the y axis: the rotation when there is no skew.
    double skewX = 0;
    // Angle of the x axis.
    double skewY = 0;
    double scaleX = 1;
    double scaleY = 1;

    double rotation() const noexcept { return skewX; }
    void setRotation(double value) noexcept { skewX = skewY = value; }

    void copy(const DVTransform& transform) noexcept { *this = transform; }
    // Adds translation and angles, multiplies the scales.
    void add(const DVTransform& transform) noexcept;
    // Subtracts translation and angles, divides the scales.
    void minus(const DVTransform& transform) noexcept;
    // This transform expressed relative to the parent transform, written into this one (or, with
    // createNew, into a new one, leaving this unchanged). Returns the result. A parent with a zero
    // scale gives non-finite x and y.
    DVTransform divParent(const DVTransform& transform, bool createNew = false) noexcept;
    // Brings both angles into (-pi, pi].
    void normalizeRotation() noexcept;
    // "x:0 y:0 skewX:0 skewY:0 scaleX:1 scaleY:1"
    std::string toString() const;

    bool operator==(const DVTransform&) const = default;
};

}  // namespace devodeVuder
