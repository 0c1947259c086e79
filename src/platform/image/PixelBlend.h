#pragma once
// Drawing one colour over a straight-alpha ARGB pixel: what the native drawing code (text glyphs,
// vector shapes) puts down pixel by pixel.

#include <cmath>
#include <cstdint>

namespace platform {

// "Over" with the colour (0xRRGGBB) at the given opacity, 0 to 1.
inline void blendPixel(uint32_t& pixel, uint32_t rgb, double alpha) {
    if (!(alpha > 0)) return;
    if (alpha > 1) alpha = 1;
    const double da = (pixel >> 24) / 255.0;
    const double oa = alpha + da * (1 - alpha);
    const auto channel = [&](int shift) {
        const double s = (rgb >> shift) & 0xFF, d = (pixel >> shift) & 0xFF;
        return static_cast<uint32_t>(std::lround((s * alpha + d * da * (1 - alpha)) / oa)) << shift;
    };
    pixel = static_cast<uint32_t>(std::lround(oa * 255)) << 24 | channel(16) | channel(8) | channel(0);
}

}  // namespace platform
