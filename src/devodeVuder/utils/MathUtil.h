#pragma once

namespace devodeVuder {

// The library's built-in easing (not the display framework's MathUtil).
class MathUtil {
public:
    // value: progress 0..1. easing 0 is linear, (0, 1] eases out, [-1, 0) eases in, (1, 2] eases
    // in and out (a sine curve); values beyond push past the curve. NaN easing gives NaN.
    static double getEaseValue(double value, double easing) noexcept;
};

}  // namespace devodeVuder
