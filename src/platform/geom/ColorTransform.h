#pragma once
#include <cstdint>
#include <string>

namespace platform {

// Four channel multipliers and four offsets (offsets in 0..255 units), a plain value.
struct ColorTransform {
    double redMultiplier = 1, greenMultiplier = 1, blueMultiplier = 1, alphaMultiplier = 1;
    double redOffset = 0, greenOffset = 0, blueOffset = 0, alphaOffset = 0;

    ColorTransform() = default;
    ColorTransform(double rm, double gm, double bm, double am, double ro = 0, double go = 0, double bo = 0,
                   double ao = 0)
        : redMultiplier(rm), greenMultiplier(gm), blueMultiplier(bm), alphaMultiplier(am),
          redOffset(ro), greenOffset(go), blueOffset(bo), alphaOffset(ao) {}

    // The RGB of the offsets; setting it clears the multipliers (a solid colour).
    uint32_t color() const;
    void setColor(uint32_t rgb);
    bool operator==(const ColorTransform& o) const = default;
    std::string toString() const;
};

}  // namespace platform
