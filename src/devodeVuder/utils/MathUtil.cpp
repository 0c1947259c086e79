/*
 * Bends a progress value by choosing a curve from the easing's sign and size, then mixing it with
 * the straight line.
 */
#include "devodeVuder/utils/MathUtil.h"

#include <cmath>
#include <numbers>

namespace devodeVuder {

double MathUtil::getEaseValue(double value, double easing) noexcept {
    double eased = 1;
    if (easing > 1) {
        eased = 0.5 * (1 - std::cos(value * std::numbers::pi));
        easing -= 1;
    } else if (easing > 0) {
        eased = 1 - (1 - value) * (1 - value);
    } else if (easing < 0) {
        easing = -easing;
        eased = value * value;
    }
    // Value 0.5 with easing -0.5 has eased 0.25 and returns 0.375.
    return (eased - value) * easing + value;
}

}  // namespace devodeVuder
