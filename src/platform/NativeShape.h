#pragma once
// A vector shape of the native display list. Its drawing is kept as a list of filled rectangles:
// that is all the native overlay draws (a window host paints them over the presented frame).

#include <cstdint>
#include <vector>

#include "platform/Geom.h"
#include "platform/NativeDisplay.h"

namespace platform {

class NativeGraphics {
public:
    struct FilledRect {
        Rectangle rect;
        uint32_t color;  // 0xRRGGBB
        double alpha;    // 0 … 1
    };

    // Rectangles drawn from now on are filled with the colour until endFill or the next beginFill.
    void beginFill(uint32_t color, double alpha = 1.0);
    // Without a fill in force the rectangle leaves no mark.
    void drawRect(double x, double y, double width, double height);
    void endFill() noexcept { mFilling = false; }
    void clear() noexcept;

    const std::vector<FilledRect>& filledRects() const noexcept { return mRects; }

private:
    std::vector<FilledRect> mRects;
    uint32_t mColor = 0;
    double mAlpha = 1;
    bool mFilling = false;
};

class NativeShape : public NativeDisplayObject {
public:
    NativeGraphics& graphics() noexcept { return mGraphics; }
    const NativeGraphics& graphics() const noexcept { return mGraphics; }

private:
    NativeGraphics mGraphics;
};

}  // namespace platform
