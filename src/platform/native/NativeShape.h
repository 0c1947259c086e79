#pragma once
// A vector shape of the native display list: filled rectangles (what the native overlay shows) and
// circles with a fill and an outline (the touch marker's picture). draw() rasterises it,
// antialiased, into a bitmap.

#include <cstdint>
#include <vector>

#include "platform/geom/Geom.h"
#include "platform/native/NativeDisplay.h"
#include "platform/core/Numbers.h"

namespace platform {

class BitmapData;

class NativeGraphics {
public:
    struct FilledRect {
        Rectangle rect;
        uint32_t color;  // 0xRRGGBB
        double alpha;    // 0 … 1
    };
    // A circle with the fill and line style in force when it was drawn; a thickness of NaN is no
    // line, an alpha of 0 no fill.
    struct Circle {
        double x, y, radius;
        uint32_t fillColor;
        double fillAlpha;
        double lineThickness;
        uint32_t lineColor;
        double lineAlpha;
    };

    // Shapes drawn from now on are filled with the colour until endFill or the next beginFill.
    void beginFill(uint32_t color, double alpha = 1.0);
    // Lines of circles drawn from now on, centred on the outline; a thickness of NaN ends lines.
    void lineStyle(double thickness = NaN, uint32_t color = 0, double alpha = 1.0);
    // Without a fill in force the rectangle leaves no mark.
    void drawRect(double x, double y, double width, double height);
    void drawCircle(double x, double y, double radius);
    void endFill() noexcept { mFilling = false; }
    void clear() noexcept;

    const std::vector<FilledRect>& filledRects() const noexcept { return mRects; }
    const std::vector<Circle>& circles() const noexcept { return mCircles; }

private:
    friend class NativeShape;
    enum class Kind { Rect, Circle };

    std::vector<FilledRect> mRects;
    std::vector<Circle> mCircles;
    // The order in which rectangles and circles were drawn.
    std::vector<Kind> mOrder;
    uint32_t mColor = 0;
    double mAlpha = 1;
    bool mFilling = false;
    double mLineThickness = NaN;
    uint32_t mLineColor = 0;
    double mLineAlpha = 1;
};

class NativeShape : public NativeDisplayObject {
public:
    NativeGraphics& graphics() noexcept { return mGraphics; }
    const NativeGraphics& graphics() const noexcept { return mGraphics; }

    // Draws the shapes in order into target through matrix with normal alpha blending. The
    // matrix's translation and scale apply (a circle takes the mean of the two scales); rotation
    // and skew are not supported.
    void draw(BitmapData& target, const Matrix& matrix) const;

private:
    NativeGraphics mGraphics;
};

}  // namespace platform
