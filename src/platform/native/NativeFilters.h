#pragma once
// Bitmap filters of the native display list: blur, drop shadow and glow, applied to a bitmap's
// pixels in place (the text engine uses them for text fields with filters).

#include <cstdint>
#include <vector>

namespace platform {

class BitmapData;

struct NativeBitmapFilter {
    enum class Kind { Blur, DropShadow, Glow };

    // The platform's defaults.
    static NativeBitmapFilter blur(double blurX = 4, double blurY = 4);
    static NativeBitmapFilter dropShadow(double distance = 4, double angle = 45, uint32_t color = 0, double alpha = 1,
                                         double blurX = 4, double blurY = 4, double strength = 1);
    static NativeBitmapFilter glow(uint32_t color = 0xFF0000, double alpha = 1, double blurX = 6, double blurY = 6,
                                   double strength = 2);

    Kind kind = Kind::Blur;
    // Widths of the blur box in pixels.
    double blurX = 0;
    double blurY = 0;
    // Where a drop shadow falls: degrees clockwise from the x axis, and pixels. 0 for the other kinds,
    // which have neither.
    double angle = 0;
    double distance = 0;
    // The shadow's or glow's colour (0xRRGGBB), opacity and the factor its opacity is raised by.
    uint32_t color = 0;
    double alpha = 1;
    double strength = 1;

    // How many pixels beyond the source the filter's result may reach on any side.
    int reach() const;
};

// Each filter works on the result of the one before. The bitmap keeps its size: whatever a filter
// would put beyond its edges is cut off.
void applyFilters(BitmapData& bitmap, const std::vector<NativeBitmapFilter>& filters);

}  // namespace platform
