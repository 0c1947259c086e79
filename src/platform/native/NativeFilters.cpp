/*
 * Applies blur, glow and drop shadow filters to a bitmap in place, each one working on the result
 * of the one before. Pixels are unpacked into premultiplied floating-point channels, box-blurred
 * along rows and then columns, and packed back into 32-bit ARGB with straight alpha. For a glow or
 * shadow, only the source's alpha is shifted and blurred; it is then coloured and laid under the
 * source. The bitmap keeps its size, so whatever spreads past its edges is cut off.
 */
#include "platform/native/NativeFilters.h"

#include <algorithm>
#include <cmath>

#include "platform/image/BitmapData.h"

namespace platform {

namespace {

constexpr double PI = 3.14159265358979323846;

// Premultiplied channels in [0, 1], alpha last.
struct Pixel {
    double r = 0, g = 0, b = 0, a = 0;
};

// Premultiplying weights each colour by its alpha, so transparent pixels add no colour to a blur.
// For example, 0x80FF0000 becomes r = a = 128/255, about 0.5, with g and b at 0.
std::vector<Pixel> premultiplied(const BitmapData& bitmap) {
    std::vector<Pixel> out(static_cast<size_t>(bitmap.width()) * static_cast<size_t>(bitmap.height()));
    const uint32_t* pixels = bitmap.pixels();
    for (size_t i = 0; i < out.size(); ++i) {
        const double a = (pixels[i] >> 24) / 255.0;
        out[i] = {((pixels[i] >> 16) & 0xFF) / 255.0 * a, ((pixels[i] >> 8) & 0xFF) / 255.0 * a,
                  (pixels[i] & 0xFF) / 255.0 * a, a};
    }
    return out;
}

void store(BitmapData& bitmap, const std::vector<Pixel>& source) {
    uint32_t* pixels = bitmap.pixels();
    const auto channel = [](double v, double a) {
        return static_cast<uint32_t>(std::lround(std::clamp(v / a, 0.0, 1.0) * 255.0));
    };
    for (size_t i = 0; i < source.size(); ++i) {
        const Pixel& p = source[i];
        // Avoids dividing by a zero alpha in channel(); the negated test also catches NaN.
        if (!(p.a > 0)) {
            pixels[i] = 0;
            continue;
        }
        const uint32_t a = static_cast<uint32_t>(std::lround(std::clamp(p.a, 0.0, 1.0) * 255.0));
        pixels[i] = a << 24 | channel(p.r, p.a) << 16 | channel(p.g, p.a) << 8 | channel(p.b, p.a);
    }
}

// A box blur along one axis: every pixel becomes the mean of the `size` pixels around it.
void boxBlur(std::vector<Pixel>& pixels, int width, int height, int size, bool horizontal) {
    if (size <= 1) return;
    const int count = horizontal ? width : height;
    const int lines = horizontal ? height : width;
    // An odd size centres the window on the pixel, an even one reaches one pixel further back:
    // size 5 covers k - 2 to k + 2, size 4 covers k - 2 to k + 1.
    const int before = size / 2;
    std::vector<Pixel> line(static_cast<size_t>(count));
    for (int l = 0; l < lines; ++l) {
        const auto at = [&](int k) -> Pixel& {
            return pixels[static_cast<size_t>(horizontal ? l * width + k : k * width + l)];
        };
        // The line is copied because results overwrite the pixels while the window still needs
        // their old values.
        for (int k = 0; k < count; ++k) line[static_cast<size_t>(k)] = at(k);
        Pixel sum;
        const auto add = [&](int k, double sign) {
            // Positions beyond the ends count as transparent. The divisor remains the full size,
            // so content fades towards the bitmap's edges.
            if (k < 0 || k >= count) return;
            const Pixel& p = line[static_cast<size_t>(k)];
            sum.r += sign * p.r, sum.g += sign * p.g, sum.b += sign * p.b, sum.a += sign * p.a;
        };
        // Fills the window for pixel 0.
        for (int k = -before; k < size - before; ++k) add(k, 1);
        for (int k = 0; k < count; ++k) {
            at(k) = {sum.r / size, sum.g / size, sum.b / size, sum.a / size};
            // Slides the window one pixel on: its first pixel leaves and the one after its last
            // enters. The cost per pixel therefore does not grow with the box size.
            add(k - before, -1);
            add(k + size - before, 1);
        }
    }
}

// A blur that is not finite gives 1, which boxBlur treats as no blur. Otherwise 4.4 gives 4 and
// 300 is held at 255.
int boxSize(double blur) { return std::isfinite(blur) ? std::clamp(static_cast<int>(std::lround(blur)), 1, 255) : 1; }

void apply(BitmapData& bitmap, const NativeBitmapFilter& filter) {
    const int width = bitmap.width(), height = bitmap.height();
    std::vector<Pixel> source = premultiplied(bitmap);
    if (filter.kind == NativeBitmapFilter::Kind::Blur) {
        boxBlur(source, width, height, boxSize(filter.blurX), true);
        boxBlur(source, width, height, boxSize(filter.blurY), false);
        store(bitmap, source);
        return;
    }

    // The source's shape, blurred and coloured, under the source.
    std::vector<Pixel> shadow(source.size());
    const double r = ((filter.color >> 16) & 0xFF) / 255.0, g = ((filter.color >> 8) & 0xFF) / 255.0,
                 b = (filter.color & 0xFF) / 255.0;
    int dx = 0, dy = 0;
    if (filter.kind == NativeBitmapFilter::Kind::DropShadow) {
        // The angle is in degrees and y grows downwards, so distance 4 at 45 degrees gives 2.83,
        // rounded to 3, on both axes: right and down.
        dx = static_cast<int>(std::lround(std::cos(filter.angle * PI / 180) * filter.distance));
        dy = static_cast<int>(std::lround(std::sin(filter.angle * PI / 180) * filter.distance));
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Reading from the position shifted back by the offset moves the shape forward by it.
            // Pixels whose source lies outside the bitmap stay transparent.
            const int sx = x - dx, sy = y - dy;
            if (sx >= 0 && sy >= 0 && sx < width && sy < height)
                shadow[static_cast<size_t>(y * width + x)].a = source[static_cast<size_t>(sy * width + sx)].a;
        }
    boxBlur(shadow, width, height, boxSize(filter.blurX), true);
    boxBlur(shadow, width, height, boxSize(filter.blurY), false);
    const double opacity = std::clamp(filter.alpha, 0.0, 1.0);
    for (size_t i = 0; i < source.size(); ++i) {
        // Strength acts before the clamp and opacity after it, so strength can never lift the
        // result above the filter's alpha. A blurred 0.3 with strength 2 and alpha 0.5 gives 0.6 *
        // 0.5 = 0.3.
        const double a = std::clamp(shadow[i].a * filter.strength, 0.0, 1.0) * opacity;
        const Pixel& s = source[i];
        // The shadow shows only through what the source leaves uncovered: an opaque source pixel
        // is unchanged, a fully transparent one takes the shadow alone.
        source[i] = {s.r + r * a * (1 - s.a), s.g + g * a * (1 - s.a), s.b + b * a * (1 - s.a), s.a + a * (1 - s.a)};
    }
    store(bitmap, source);
}

}  // namespace

NativeBitmapFilter NativeBitmapFilter::blur(double blurX, double blurY) {
    NativeBitmapFilter f;
    f.kind = Kind::Blur;
    f.blurX = blurX;
    f.blurY = blurY;
    return f;
}

NativeBitmapFilter NativeBitmapFilter::dropShadow(double distance, double angle, uint32_t color, double alpha,
                                                  double blurX, double blurY, double strength) {
    NativeBitmapFilter f;
    f.kind = Kind::DropShadow;
    f.distance = distance;
    f.angle = angle;
    f.color = color & 0xFFFFFF;
    f.alpha = alpha;
    f.blurX = blurX;
    f.blurY = blurY;
    f.strength = strength;
    return f;
}

NativeBitmapFilter NativeBitmapFilter::glow(uint32_t color, double alpha, double blurX, double blurY, double strength) {
    // A shadow that falls nowhere.
    NativeBitmapFilter f = dropShadow(0, 0, color, alpha, blurX, blurY, strength);
    f.kind = Kind::Glow;
    return f;
}

int NativeBitmapFilter::reach() const {
    // Half the larger box plus the full distance, whatever the angle: blurs of 4 and 6 with
    // distance 4 give 3 + 4 = 7 pixels.
    const double blur = std::max(boxSize(blurX), boxSize(blurY)) / 2.0;
    const double offset = std::isfinite(distance) ? std::abs(distance) : 0.0;
    return static_cast<int>(std::ceil(blur + offset));
}

void applyFilters(BitmapData& bitmap, const std::vector<NativeBitmapFilter>& filters) {
    for (const NativeBitmapFilter& filter : filters) apply(bitmap, filter);
}

}  // namespace platform
