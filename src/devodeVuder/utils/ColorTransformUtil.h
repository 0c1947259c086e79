/*
 * Stateless helpers around colour transforms: an identity constant to compare with or copy from,
 * and copying, equality and subtraction, with the subtraction defined in the source file.
 */
#pragma once
#include "platform/geom/ColorTransform.h"

namespace devodeVuder {

class ColorTransformUtil {
public:
    // Multipliers 1, offsets 0.
    static inline const platform::ColorTransform originalColor{};

    // Returning by value makes the copy, so a caller can change the result without touching the
    // source, for instance the shared constant above.
    static platform::ColorTransform cloneColor(const platform::ColorTransform& color) noexcept { return color; }
    // All eight components equal.
    static bool isEqual(const platform::ColorTransform& color1, const platform::ColorTransform& color2) noexcept {
        return color1 == color2;
    }
    // color1 - color2, component by component.
    static void minus(const platform::ColorTransform& color1, const platform::ColorTransform& color2,
                      platform::ColorTransform& outputColor) noexcept;
};

}  // namespace devodeVuder
