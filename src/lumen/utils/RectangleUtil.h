#pragma once
#include <string>

#include "platform/geom/Geom.h"

namespace lumen {

class RectangleUtil {
public:
    RectangleUtil() = delete;

    // Rectangles that only touch give a rectangle of zero width or height at the shared edge.
    // The result object may be one of the inputs.
    static platform::Rectangle intersect(const platform::Rectangle& rect1, const platform::Rectangle& rect2,
                                         platform::Rectangle* resultRect = nullptr);
    // Places rectangle's size inside into, centred, scaled by the mode ("showAll", "noBorder",
    // "none"); ArgumentError "Invalid scaleMode: …" for any other mode.
    static platform::Rectangle fit(const platform::Rectangle& rectangle, const platform::Rectangle& into,
                                   const std::string& scaleMode = "showAll", bool pixelPerfect = false,
                                   platform::Rectangle* resultRect = nullptr);
    // Turns negative sides positive, keeping the covered area.
    static void normalize(platform::Rectangle& rect);
    // Axis-aligned bounds of a rectangle of that size at the origin, transformed by the matrix.
    static platform::Rectangle getBounds(const platform::Rectangle& rectangle,
                                         const platform::Matrix& transformationMatrix,
                                         platform::Rectangle* resultRect = nullptr);

private:
    static double nextSuitableScaleFactor(double factor, bool up);
};

}  // namespace lumen
