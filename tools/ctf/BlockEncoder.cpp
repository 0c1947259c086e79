/*
 * Compresses 32-bit pixels into BC1 or BC3 data, one 4 x 4 block at a time. encode cuts the level
 * into blocks and hands each to a writer with its place in the output. The colour half fits a line
 * through the block's colours, rounds its ends to 16 bits, picks the nearest palette entry per
 * pixel, then improves the ends while the error falls. The alpha half tries two pairs of end
 * values and keeps the better. Blocks share no state.
 */
#include "BlockEncoder.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ctftool {

namespace {

struct Vec3 {
    float r = 0, g = 0, b = 0;
};

Vec3 operator+(Vec3 a, Vec3 b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
Vec3 operator*(Vec3 a, float s) { return {a.r * s, a.g * s, a.b * s}; }
float dot(Vec3 a, Vec3 b) { return a.r * b.r + a.g * b.g + a.b * b.b; }

using Block = std::array<uint32_t, 16>;

// The block at (bx, by) of the level, edge pixels repeated past its right and bottom edges.
Block gather(const uint32_t* pixels, int width, int height, int bx, int by) {
    Block block{};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // With a width of 6, the second block reads columns 4, 5, 5, 5.
            const int px = std::min(bx * 4 + x, width - 1), py = std::min(by * 4 + y, height - 1);
            block[size_t(y * 4 + x)] = pixels[size_t(py) * size_t(width) + size_t(px)];
        }
    return block;
}

Vec3 colourOf(uint32_t argb) {
    return {float((argb >> 16) & 0xFF), float((argb >> 8) & 0xFF), float(argb & 0xFF)};
}

uint32_t to565(Vec3 c) {
    // The clamp matters for least-squares ends, which can lie outside 0 to 255. A red of 128
    // becomes 16 in five bits, which from565 turns back into 132.
    auto q = [](float v, int max) { return uint32_t(std::clamp(int(std::lround(v / 255.0f * float(max))), 0, max)); };
    return q(c.r, 31) << 11 | q(c.g, 63) << 5 | q(c.b, 31);
}

Vec3 from565(uint32_t c) {
    const uint32_t r = (c >> 11) & 0x1F, g = (c >> 5) & 0x3F, b = c & 0x1F;
    // Repeating the top bits at the bottom keeps the full range: 31 becomes 255 and 0 stays 0.
    return {float(r << 3 | r >> 2), float(g << 2 | g >> 4), float(b << 3 | b >> 2)};
}

// The palette the decoder makes of two end colours in four-colour mode.
std::array<Vec3, 4> palette(uint32_t c0, uint32_t c1) {
    const Vec3 a = from565(c0), b = from565(c1);
    auto third = [](float x, float y) { return std::floor((2 * x + y) / 3); };
    return {a, b, Vec3{third(a.r, b.r), third(a.g, b.g), third(a.b, b.b)},
            Vec3{third(b.r, a.r), third(b.g, a.g), third(b.b, a.b)}};
}

struct ColourFit {
    uint32_t c0, c1, indices;
    float error;
};

// Gives each pixel the palette entry at the smallest squared distance, the lowest index on a tie,
// and sums those distances as the error. Pixel i takes bits 2i and 2i + 1.
ColourFit assign(const std::array<Vec3, 16>& colours, uint32_t c0, uint32_t c1) {
    const std::array<Vec3, 4> p = palette(c0, c1);
    ColourFit fit{c0, c1, 0, 0};
    for (int i = 0; i < 16; ++i) {
        float best = INFINITY;
        uint32_t bestIndex = 0;
        for (uint32_t k = 0; k < 4; ++k) {
            const Vec3 d = colours[size_t(i)] - p[k];
            const float e = dot(d, d);
            if (e < best) best = e, bestIndex = k;
        }
        fit.indices |= bestIndex << (2 * i);
        fit.error += best;
    }
    return fit;
}

// Four-colour mode needs c0 > c1; equal end colours give one colour, where index 0 is exact.
ColourFit ordered(const std::array<Vec3, 16>& colours, uint32_t a, uint32_t b) {
    if (a == b) return {a, b, 0, assign(colours, a, b).error};
    // The swap comes before assign because exchanging the ends also exchanges index 0 with 1 and 2
    // with 3.
    if (a < b) std::swap(a, b);
    return assign(colours, a, b);
}

ColourFit fitColours(const std::array<Vec3, 16>& colours) {
    Vec3 mean;
    for (const Vec3& c : colours) mean = mean + c;
    mean = mean * (1.0f / 16);
    // The principal axis by power iteration on the covariance.
    float cov[6] = {};
    for (const Vec3& c : colours) {
        const Vec3 d = c - mean;
        cov[0] += d.r * d.r, cov[1] += d.r * d.g, cov[2] += d.r * d.b;
        cov[3] += d.g * d.g, cov[4] += d.g * d.b, cov[5] += d.b * d.b;
    }
    Vec3 axis{1, 1, 1};
    for (int i = 0; i < 8; ++i) {
        const Vec3 next{cov[0] * axis.r + cov[1] * axis.g + cov[2] * axis.b,
                        cov[1] * axis.r + cov[3] * axis.g + cov[4] * axis.b,
                        cov[2] * axis.r + cov[4] * axis.g + cov[5] * axis.b};
        const float length = std::sqrt(dot(next, next));
        // In a block of one colour the sums are all zero, so this stops before a division by zero;
        // lo and hi then come out as 0 and both ends are the mean.
        if (!(length > 1e-6f)) break;
        axis = next * (1.0f / length);
    }
    float lo = INFINITY, hi = -INFINITY;
    for (const Vec3& c : colours) {
        const float t = dot(c - mean, axis);
        lo = std::min(lo, t), hi = std::max(hi, t);
    }
    ColourFit best = ordered(colours, to565(mean + axis * hi), to565(mean + axis * lo));

    // Least squares: with the indices fixed, the end colours that fit the pixels best.
    for (int round = 0; round < 3; ++round) {
        static constexpr float WEIGHT[4] = {1, 0, 2.0f / 3, 1.0f / 3};  // share of c0 per index
        float aa = 0, ab = 0, bb = 0;
        Vec3 ax, bx;
        for (int i = 0; i < 16; ++i) {
            const float w = WEIGHT[(best.indices >> (2 * i)) & 3], v = 1 - w;
            aa += w * w, ab += w * v, bb += v * v;
            ax = ax + colours[size_t(i)] * w;
            bx = bx + colours[size_t(i)] * v;
        }
        // Determinant of the equations aa * e0 + ab * e1 = ax and ab * e0 + bb * e1 = bx. It is
        // zero when all pixels share one index, and the two ends then have no single solution.
        const float det = aa * bb - ab * ab;
        if (std::fabs(det) < 1e-6f || best.c0 == best.c1) break;
        const Vec3 e0 = (ax * bb - bx * ab) * (1.0f / det), e1 = (bx * aa - ax * ab) * (1.0f / det);
        const ColourFit refined = ordered(colours, to565(e0), to565(e1));
        // Rounding the new ends to 16 bits can make them worse than the old ones, so a round
        // counts only if the measured error drops.
        if (!(refined.error < best.error)) break;
        best = refined;
    }
    return best;
}

void putColourBlock(const Block& block, uint8_t* out) {
    std::array<Vec3, 16> colours;
    for (size_t i = 0; i < 16; ++i) colours[i] = colourOf(block[i]);
    const ColourFit fit = fitColours(colours);
    out[0] = uint8_t(fit.c0), out[1] = uint8_t(fit.c0 >> 8);
    out[2] = uint8_t(fit.c1), out[3] = uint8_t(fit.c1 >> 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(fit.indices >> (8 * i));
}

// The alpha values of a BC3 alpha block with end values a0 and a1.
std::array<int, 8> alphaPalette(int a0, int a1) {
    std::array<int, 8> p{a0, a1};
    if (a0 > a1) {
        // Ends 255 and 0 give 218, 182, 145, 109, 72 and 36 for entries 2 to 7.
        for (int i = 1; i < 7; ++i) p[size_t(i + 1)] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        // Ends 10 and 60 give 20, 30, 40 and 50 for entries 2 to 5.
        for (int i = 1; i < 5; ++i) p[size_t(i + 1)] = ((5 - i) * a0 + i * a1) / 5;
        p[6] = 0, p[7] = 255;
    }
    return p;
}

void putAlphaBlock(const Block& block, uint8_t* out) {
    int lo = 255, hi = 0, innerLo = 255, innerHi = 0;
    for (uint32_t c : block) {
        const int a = int(c >> 24);
        lo = std::min(lo, a), hi = std::max(hi, a);
        if (a != 0 && a != 255) innerLo = std::min(innerLo, a), innerHi = std::max(innerHi, a);
    }
    // No pixel lies strictly between 0 and 255. Equal ends select the six-value mode, whose last
    // two entries still hold both extremes.
    if (innerLo > innerHi) innerLo = innerHi = lo;
    // Eight interpolated values over the whole range, or six over the range between 0 and 255,
    // which the six-value mode has as exact values: whichever fits better.
    const std::pair<int, int> candidates[2] = {{hi, lo}, {innerLo, innerHi}};
    uint64_t bestIndices = 0;
    int bestError = INT32_MAX, bestA0 = 0, bestA1 = 0;
    for (const auto& [a0, a1] : candidates) {
        const std::array<int, 8> p = alphaPalette(a0, a1);
        uint64_t indices = 0;
        int error = 0;
        for (int i = 0; i < 16; ++i) {
            const int a = int(block[size_t(i)] >> 24);
            int best = INT32_MAX;
            uint64_t bestIndex = 0;
            for (uint64_t k = 0; k < 8; ++k) {
                const int e = (a - p[k]) * (a - p[k]);
                if (e < best) best = e, bestIndex = k;
            }
            // Three bits for each of 16 pixels make 48 bits, the six bytes after the end values.
            indices |= bestIndex << (3 * i);
            error += best;
        }
        if (error < bestError) bestError = error, bestIndices = indices, bestA0 = a0, bestA1 = a1;
    }
    out[0] = uint8_t(bestA0), out[1] = uint8_t(bestA1);
    for (int i = 0; i < 6; ++i) out[2 + i] = uint8_t(bestIndices >> (8 * i));
}

template <class Put>
std::vector<uint8_t> encode(const uint32_t* pixels, int width, int height, size_t blockSize, Put put) {
    // Rounds up, so a width of 5 takes two blocks. blockSize must match the bytes put writes,
    // since the output position moves by it.
    const int wide = (width + 3) / 4, high = (height + 3) / 4;
    std::vector<uint8_t> out(size_t(wide) * size_t(high) * blockSize);
    uint8_t* at = out.data();
    for (int by = 0; by < high; ++by)
        for (int bx = 0; bx < wide; ++bx, at += blockSize) put(gather(pixels, width, height, bx, by), at);
    return out;
}

}  // namespace

std::vector<uint8_t> encodeBc1(const uint32_t* pixels, int width, int height) {
    return encode(pixels, width, height, 8, [](const Block& b, uint8_t* out) { putColourBlock(b, out); });
}

std::vector<uint8_t> encodeBc3(const uint32_t* pixels, int width, int height) {
    return encode(pixels, width, height, 16, [](const Block& b, uint8_t* out) {
        // Alpha fills bytes 0 to 7 and colour bytes 8 to 15. The colour fit ignores alpha, so
        // transparent pixels weigh as much as opaque ones.
        putAlphaBlock(b, out);
        putColourBlock(b, out + 8);
    });
}

}  // namespace ctftool
