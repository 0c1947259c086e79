#pragma once
// The sampling and blending arithmetic of the software device, inline so that the fast paths'
// span loops and the interpreter's per-pixel calls compile to the same operations.

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gpu/soft/SoftInternal.h"

#define SOFT_INLINE [[gnu::always_inline]] inline

namespace platform::gpu::soft {

// The texel coordinate of u in 1/256 texel, floor(u × scale256 − offset) in float arithmetic, where
// scale256 is the level's size × 256 and offset 128 (half a texel) for bilinear filtering, 0 for
// nearest. Kept within ±2^22 texels; NaN counts as the lowest value.
SOFT_INLINE int32_t texelFixed(float u, float scale256, float offset) {
    float s = u * scale256 - offset;
    s = s > -1073741824.0f ? s : -1073741824.0f;
    s = s < 1073741824.0f ? s : 1073741824.0f;
    const int32_t i = int32_t(s);
    return i - int32_t(float(i) > s);
}

template <bool Repeat>
SOFT_INLINE int wrapIndex(int32_t i, int size) {
    if constexpr (Repeat) {
        if ((size & (size - 1)) == 0) return i & (size - 1);
        const int32_t m = i % size;
        return m < 0 ? m + size : m;
    } else {
        return i < 0 ? 0 : i >= size ? size - 1 : i;
    }
}

// ARGB spread into four 16-bit lanes, so that all channels are weighted at once.
SOFT_INLINE uint64_t spread(uint32_t c) {
    uint64_t v = c;
    v = (v | v << 16) & 0x0000FFFF0000FFFFull;
    v = (v | v << 8) & 0x00FF00FF00FF00FFull;
    return v;
}
SOFT_INLINE uint32_t gather(uint64_t v) {
    v &= 0x00FF00FF00FF00FFull;
    v = (v | v >> 8) & 0x0000FFFF0000FFFFull;
    v = (v | v >> 16) & 0x00000000FFFFFFFFull;
    return uint32_t(v);
}
// (a·(256 − f) + b·f + 128) >> 8 per channel, f in 0..256.
SOFT_INLINE uint64_t lerp8(uint64_t a, uint64_t b, uint32_t f) {
    return ((a * (256 - f) + b * f + 0x0080008000800080ull) >> 8) & 0x00FF00FF00FF00FFull;
}

// lerp8(lerp8(c00, c10, wx), lerp8(c01, c11, wx), wy): the top and bottom rows, then between them.
SOFT_INLINE uint32_t bilinear(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t wx, uint32_t wy) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    // 16-bit lanes: the left texels (top, then bottom) and the right ones.
    const __m128i left = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(c00)), _mm_cvtsi32_si128(int(c01))), zero);
    const __m128i right = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(c10)), _mm_cvtsi32_si128(int(c11))), zero);
    const __m128i rows = _mm_srli_epi16(
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(left, _mm_set1_epi16(short(256 - wx))),
                                    _mm_mullo_epi16(right, _mm_set1_epi16(short(wx)))),
                      half),
        8);
    const short a = short(256 - wy), b = short(wy);
    const __m128i p = _mm_mullo_epi16(rows, _mm_set_epi16(b, b, b, b, a, a, a, a));
    const __m128i v = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(p, _mm_srli_si128(p, 8)), half), 8);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
#else
    return gather(lerp8(lerp8(spread(c00), spread(c10), wx), lerp8(spread(c01), spread(c11), wx), wy));
#endif
}

template <bool RepeatU, bool RepeatV>
SOFT_INLINE uint32_t nearestTexel(const TexLevel& l, int32_t fx, int32_t fy) {
    return l.texels[size_t(wrapIndex<RepeatV>(fy >> 8, l.height)) * size_t(l.width) + size_t(wrapIndex<RepeatU>(fx >> 8, l.width))];
}

// Bilinear filtering from fixed-point texel coordinates already shifted by half a texel.
template <bool RepeatU, bool RepeatV>
SOFT_INLINE uint32_t bilinearTexel(const TexLevel& l, int32_t fx, int32_t fy) {
    const int32_t ix = fx >> 8, iy = fy >> 8;
    const uint32_t wx = uint32_t(fx & 255), wy = uint32_t(fy & 255);
    const int x0 = wrapIndex<RepeatU>(ix, l.width), x1 = wrapIndex<RepeatU>(ix + 1, l.width);
    const uint32_t* r0 = l.texels.data() + size_t(wrapIndex<RepeatV>(iy, l.height)) * size_t(l.width);
    const uint32_t* r1 = l.texels.data() + size_t(wrapIndex<RepeatV>(iy + 1, l.height)) * size_t(l.width);
    return bilinear(r0[x0], r0[x1], r1[x0], r1[x1], wx, wy);
}

template <bool RepeatU, bool RepeatV>
SOFT_INLINE uint32_t sampleAt(const TexLevel& l, float u, float v, bool linear) {
    const float sx = float(l.width * 256), sy = float(l.height * 256);
    if (!linear) return nearestTexel<RepeatU, RepeatV>(l, texelFixed(u, sx, 0.0f), texelFixed(v, sy, 0.0f));
    return bilinearTexel<RepeatU, RepeatV>(l, texelFixed(u, sx, 128.0f), texelFixed(v, sy, 128.0f));
}

// The level (or two levels and the weight of the second) a lookup with this λ reads.
struct LevelChoice {
    const TexLevel* first;
    const TexLevel* second;  // null: only the first
    uint32_t weight;         // of the second, 1..255
};

inline LevelChoice chooseLevels(const SoftTexture& tex, SamplerMip mip, float lambda) {
    const int maxLevel = int(tex.levels.size()) - 1;
    if (mip == SamplerMip::None || maxLevel == 0 || !(lambda > 0.0f)) return {&tex.levels[0], nullptr, 0};
    if (mip == SamplerMip::Nearest) {
        const int level = std::min(maxLevel, int(std::min(std::floor(lambda + 0.5f), 64.0f)));
        return {&tex.levels[size_t(level)], nullptr, 0};
    }
    const float base = std::min(std::floor(lambda), 64.0f);
    const int l0 = int(base);
    if (l0 >= maxLevel) return {&tex.levels[size_t(maxLevel)], nullptr, 0};
    const uint32_t f = std::min(uint32_t((lambda - base) * 256.0f), 255u);
    if (f == 0) return {&tex.levels[size_t(l0)], nullptr, 0};
    return {&tex.levels[size_t(l0)], &tex.levels[size_t(l0) + 1], f};
}

// blendPixel for the factors (one, oneMinusSourceAlpha), the framework's normal blending of
// premultiplied colours: s + (d·(255 − sa) + 127) / 255 per channel, at most 255.
SOFT_INLINE uint32_t blendOver(uint32_t s, uint32_t d) {
    const uint32_t ia = 255 - (s >> 24);
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i x = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(d)), zero), _mm_set1_epi16(short(ia))),
                                    _mm_set1_epi16(127));
    const __m128i q = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
    const __m128i sum = _mm_add_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(s)), zero), q);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
#else
    const uint64_t x = spread(d) * ia + 0x007F007F007F007Full;  // ≤ 65152 per lane
    // x / 255 per lane, exact for x ≤ 65408.
    const uint64_t q = ((x + 0x0001000100010001ull + ((x >> 8) & 0x00FF00FF00FF00FFull)) >> 8) & 0x00FF00FF00FF00FFull;
    uint64_t sum = spread(s) + q;
    const uint64_t over = (sum & 0x0100010001000100ull) >> 8;
    sum = (sum | over * 0xFF) & 0x00FF00FF00FF00FFull;
    return gather(sum);
#endif
}

// blendPixel for the factors (one, one), additive blending: (s·255 + d·255 + 127) / 255 is s + d,
// at most 255.
SOFT_INLINE uint32_t blendAdd(uint32_t s, uint32_t d) {
#if defined(__SSE2__)
    return uint32_t(_mm_cvtsi128_si32(_mm_adds_epu8(_mm_cvtsi32_si128(int(s)), _mm_cvtsi32_si128(int(d)))));
#else
    uint64_t sum = spread(s) + spread(d);
    const uint64_t over = (sum & 0x0100010001000100ull) >> 8;
    sum = (sum | over * 0xFF) & 0x00FF00FF00FF00FFull;
    return gather(sum);
#endif
}

#undef SOFT_INLINE

}  // namespace platform::gpu::soft
