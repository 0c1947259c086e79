#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gpu/soft/SoftInternal.h"

namespace platform::gpu::soft {

// ---------------------------------------------------------------------------------------------
// Resources

void SoftVertexBuffer::upload(std::span<const double> values, int startVertex, int numVertices) {
    float* out = data.data() + size_t(startVertex) * size_t(stride);
    const size_t n = size_t(numVertices) * size_t(stride);
    for (size_t i = 0; i < n; ++i) out[i] = float(values[i]);
    if (uploads) ++*uploads;
}

void SoftIndexBuffer::upload(std::span<const uint16_t> values, int startIndex) {
    std::copy(values.begin(), values.end(), indices.begin() + startIndex);
    if (uploads) ++*uploads;
}

SoftTexture::SoftTexture(TextureKind k, int width, int height, int numLevels) : kind(k), levels(size_t(numLevels)) {
    for (int i = 0; i < numLevels; ++i) {
        TexLevel& l = levels[size_t(i)];
        l.width = std::max(1, width >> i);
        l.height = std::max(1, height >> i);
        l.texels.assign(size_t(l.width) * size_t(l.height), 0);
    }
}

void SoftTexture::uploadLevel(int level, const uint32_t* pixels, int stride) {
    TexLevel& l = levels[size_t(level)];
    for (int y = 0; y < l.height; ++y)
        std::memcpy(&l.texels[size_t(y) * l.width], pixels + size_t(y) * size_t(stride), size_t(l.width) * 4);
    if (uploads) ++*uploads;
}

// ---------------------------------------------------------------------------------------------
// Sampling

namespace {

// A texel coordinate in 1/256 texel, kept in a range where every later step stays exact.
inline int64_t fixed8(double s) {
    if (!(s == s)) return 0;
    s = std::clamp(s, -1073741824.0, 1073741824.0);
    return int64_t(std::floor(s * 256.0));
}

inline int wrapIndex(int64_t i, int size, bool repeat) {
    if (repeat) {
        int64_t m = i % size;
        return int(m < 0 ? m + size : m);
    }
    return int(i < 0 ? 0 : i >= size ? size - 1 : i);
}

// Spreads ARGB into four 16-bit lanes so that all channels are weighted at once.
inline uint64_t spread(uint32_t c) {
    uint64_t v = c;
    v = (v | v << 16) & 0x0000FFFF0000FFFFull;
    v = (v | v << 8) & 0x00FF00FF00FF00FFull;
    return v;
}
inline uint32_t gather(uint64_t v) {
    v &= 0x00FF00FF00FF00FFull;
    v = (v | v >> 8) & 0x0000FFFF0000FFFFull;
    v = (v | v >> 16) & 0x00000000FFFFFFFFull;
    return uint32_t(v);
}
// (a·(256 − f) + b·f + 128) >> 8 per channel, f in 0..256.
inline uint64_t lerp8(uint64_t a, uint64_t b, uint32_t f) {
    return ((a * (256 - f) + b * f + 0x0080008000800080ull) >> 8) & 0x00FF00FF00FF00FFull;
}

}  // namespace

float mipLambda(float dudx, float dvdx, float dudy, float dvdy, int w, int h) {
    const double ax = double(dudx) * w, bx = double(dvdx) * h;
    const double ay = double(dudy) * w, by = double(dvdy) * h;
    const double rho2 = std::max(ax * ax + bx * bx, ay * ay + by * by);
    if (!(rho2 > 0)) return -INFINITY;
    return float(0.5 * std::log2(rho2));
}

float textureLambda(const SoftTexture& tex, const SamplerState& state, float dudx, float dvdx, float dudy, float dvdy) {
    const TexLevel& l0 = tex.levels[0];
    return mipLambda(dudx, dvdx, dudy, dvdy, l0.width, l0.height) + float(state.biasEighths) / 8.0f;
}

uint32_t sampleLevel(const TexLevel& level, float u, float v, SamplerWrap wrap, SamplerFilter filter) {
    const bool repeatU = wrap == SamplerWrap::Repeat || wrap == SamplerWrap::RepeatUClampV;
    const bool repeatV = wrap == SamplerWrap::Repeat || wrap == SamplerWrap::ClampURepeatV;
    const int w = level.width, h = level.height;
    const uint32_t* t = level.texels.data();
    if (filter == SamplerFilter::Nearest) {
        const int x = wrapIndex(fixed8(double(u) * w) >> 8, w, repeatU);
        const int y = wrapIndex(fixed8(double(v) * h) >> 8, h, repeatV);
        return t[size_t(y) * w + x];
    }
    const int64_t fx = fixed8(double(u) * w - 0.5), fy = fixed8(double(v) * h - 0.5);
    const int64_t ix = fx >> 8, iy = fy >> 8;
    const uint32_t wx = uint32_t(fx & 255), wy = uint32_t(fy & 255);
    const int x0 = wrapIndex(ix, w, repeatU), x1 = wrapIndex(ix + 1, w, repeatU);
    const int y0 = wrapIndex(iy, h, repeatV), y1 = wrapIndex(iy + 1, h, repeatV);
    const uint32_t* r0 = t + size_t(y0) * w;
    const uint32_t* r1 = t + size_t(y1) * w;
    const uint64_t top = lerp8(spread(r0[x0]), spread(r0[x1]), wx);
    const uint64_t bottom = lerp8(spread(r1[x0]), spread(r1[x1]), wx);
    return gather(lerp8(top, bottom, wy));
}

uint32_t sampleTexture(const SoftTexture& tex, float u, float v, const SamplerState& state, float lambda) {
    const int maxLevel = int(tex.levels.size()) - 1;
    if (state.mip == SamplerMip::None || maxLevel == 0 || !(lambda > 0.0f))
        return sampleLevel(tex.levels[0], u, v, state.wrap, state.filter);
    if (state.mip == SamplerMip::Nearest) {
        const int level = std::min(maxLevel, int(std::min(std::floor(lambda + 0.5f), 64.0f)));
        return sampleLevel(tex.levels[size_t(level)], u, v, state.wrap, state.filter);
    }
    const float base = std::min(std::floor(lambda), 64.0f);
    const int l0 = int(base);
    if (l0 >= maxLevel) return sampleLevel(tex.levels[size_t(maxLevel)], u, v, state.wrap, state.filter);
    const uint32_t f = uint32_t((lambda - base) * 256.0f);
    const uint32_t c0 = sampleLevel(tex.levels[size_t(l0)], u, v, state.wrap, state.filter);
    if (f == 0) return c0;
    const uint32_t c1 = sampleLevel(tex.levels[size_t(l0) + 1], u, v, state.wrap, state.filter);
    return gather(lerp8(spread(c0), spread(c1), std::min(f, 255u)));
}

// ---------------------------------------------------------------------------------------------
// Blending

namespace {

struct Channels {
    uint32_t c[4];  // b, g, r, a
};

inline Channels split(uint32_t p) { return {{p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF, p >> 24}}; }

inline uint32_t factor(BlendFactor f, const Channels& s, const Channels& d, int k) {
    switch (f) {
        case BlendFactor::One: return 255;
        case BlendFactor::Zero: return 0;
        case BlendFactor::SourceAlpha: return s.c[3];
        case BlendFactor::OneMinusSourceAlpha: return 255 - s.c[3];
        case BlendFactor::SourceColor: return s.c[k];
        case BlendFactor::OneMinusSourceColor: return 255 - s.c[k];
        case BlendFactor::DestinationAlpha: return d.c[3];
        case BlendFactor::OneMinusDestinationAlpha: return 255 - d.c[3];
        case BlendFactor::DestinationColor: return d.c[k];
        case BlendFactor::OneMinusDestinationColor: return 255 - d.c[k];
    }
    return 0;
}

}  // namespace

uint32_t blendPixel(uint32_t src, uint32_t dst, BlendFactor sf, BlendFactor df) {
    if (sf == BlendFactor::One && df == BlendFactor::Zero) return src;
    const Channels s = split(src), d = split(dst);
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        // Rounded to the nearest: (t + 127) / 255 never meets a tie for integer t.
        const uint32_t t = s.c[k] * factor(sf, s, d, k) + d.c[k] * factor(df, s, d, k);
        out |= std::min(255u, (t + 127) / 255) << (8 * k);
    }
    return out;
}

}  // namespace platform::gpu::soft
