#pragma once
// A small RGBA raster for the placeholder art: flat shapes, a built-in pixel font and blits.
//
// Everything is integer or exactly-rounded arithmetic so that the same calls give the same bytes on
// every machine. Colours are 0xAARRGGBB; drawing is plain source-over blending.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace assetgen {

using Color = uint32_t;

constexpr Color rgb(uint32_t rgb24) { return 0xFF000000u | (rgb24 & 0xFFFFFFu); }
constexpr Color argb(uint32_t a, uint32_t rgb24) { return (a << 24) | (rgb24 & 0xFFFFFFu); }
// The colour scaled towards black (f < 1) or white (f > 1), alpha kept.
Color shade(Color c, double f);

class Canvas {
public:
    Canvas() = default;
    Canvas(int width, int height, Color fill = 0);

    int width() const noexcept { return mWidth; }
    int height() const noexcept { return mHeight; }
    Color at(int x, int y) const noexcept;
    const std::vector<Color>& pixels() const noexcept { return mPixels; }

    // Source-over blend of one pixel; outside the canvas nothing happens.
    void blend(int x, int y, Color c);
    // Replaces one pixel, alpha included.
    void put(int x, int y, Color c);

    void fillRect(int x, int y, int w, int h, Color c);
    void strokeRect(int x, int y, int w, int h, Color c, int thickness = 1);
    void fillRoundRect(int x, int y, int w, int h, int radius, Color c);
    // Filled ellipse inscribed in the box.
    void fillEllipse(int x, int y, int w, int h, Color c);
    void strokeEllipse(int x, int y, int w, int h, Color c, int thickness = 1);
    // Filled polygon (even-odd rule, sampled at pixel centres).
    void fillPolygon(const std::vector<std::pair<double, double>>& points, Color c);
    void line(int x0, int y0, int x1, int y1, Color c, int thickness = 1);
    // A radial glow: alpha falls linearly from the centre to the radius.
    void radialGlow(double cx, double cy, double radius, Color c);
    // Copies another canvas at (x, y), replacing pixels.
    void copyFrom(const Canvas& src, int x, int y);
    // Mirror images, for frames that are another frame turned about.
    Canvas flippedX() const;
    Canvas flippedY() const;

private:
    int mWidth = 0, mHeight = 0;
    std::vector<Color> mPixels;
};

// Draws the set pixels of mask at (x, y) in fill, and a one-pixel outline around them (in the eight
// directions) when outline has alpha.
void stampOutlined(Canvas& dst, const Canvas& mask, int x, int y, Color fill, Color outline);

// The built-in 5 x 7 pixel font (printable ASCII; anything else draws as '?').
namespace font {

constexpr int GLYPH_W = 5;
constexpr int GLYPH_H = 7;
constexpr int ADVANCE = 6;      // glyph plus one column of spacing
constexpr int LINE_HEIGHT = 9;  // glyph plus two rows of spacing

// True when the glyph of ch has its pixel (x, y) set.
bool pixel(char ch, int x, int y);

// One glyph scaled by sx, sy with its top-left at (x, y).
void drawGlyph(Canvas& canvas, int x, int y, char ch, int sx, int sy, Color c);
// A line of text at integer scale; an outline of one pixel around every set pixel when outline
// has alpha.
void drawText(Canvas& canvas, int x, int y, std::string_view text, int scale, Color c, Color outline = 0);
int textWidth(std::string_view text, int scale);

// Word-wraps text into lines that fit maxWidth at the given scale ('\n' forces a break). Words
// longer than a line are cut.
std::vector<std::string> wrap(std::string_view text, int scale, int maxWidth);

// Draws text centred in the box at the largest scale (up to maxScale) whose wrapped lines fit,
// with an outline when outline has alpha. Returns the scale used.
int drawTextInBox(Canvas& canvas, int x, int y, int w, int h, std::string_view text, Color c, Color outline = 0,
                  int maxScale = 4);

}  // namespace font
}  // namespace assetgen
