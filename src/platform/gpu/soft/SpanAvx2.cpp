// Eight pixels at a time of the commonest span of all: a bilinear lookup in one texture level,
// replaced or blended over the target with (one, oneMinusSourceAlpha). Used where the processor
// has AVX2. Every step is the scalar code's operation on more lanes (the same IEEE double and
// float roundings, the same integer formulas), so the pixels are exactly those of the scalar
// path and of the interpreter.

#include "platform/gpu/soft/Span.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform::gpu::soft {

namespace {
bool gWide = true;
}

void setWideSpans(bool enabled) { gWide = enabled; }

#if defined(__x86_64__)

namespace {

// texelFixed(base + slope × d, scale256, 128) for eight pixels.
__attribute__((target("avx2"))) inline __m256i fixedCoords(__m256 base, __m256 slope, __m256 d, __m256 scale256) {
    const __m256 u = _mm256_add_ps(base, _mm256_mul_ps(slope, d));
    __m256 s = _mm256_sub_ps(_mm256_mul_ps(u, scale256), _mm256_set1_ps(128.0f));
    s = _mm256_max_ps(s, _mm256_set1_ps(-1073741824.0f));  // NaN gives the lower bound
    s = _mm256_min_ps(s, _mm256_set1_ps(1073741824.0f));
    return _mm256_cvttps_epi32(_mm256_floor_ps(s));
}

template <bool Repeat>
__attribute__((target("avx2"))) inline __m256i wrap(__m256i i, int size) {
    if constexpr (Repeat) return _mm256_and_si256(i, _mm256_set1_epi32(size - 1));
    return _mm256_max_epi32(_mm256_setzero_si256(), _mm256_min_epi32(i, _mm256_set1_epi32(size - 1)));
}

// (a·(256 − w) + b·w + 128) >> 8 in 16-bit lanes.
__attribute__((target("avx2"))) inline __m256i lerp(__m256i a, __m256i b, __m256i w) {
    const __m256i p = _mm256_add_epi16(_mm256_mullo_epi16(a, _mm256_sub_epi16(_mm256_set1_epi16(256), w)),
                                       _mm256_mullo_epi16(b, w));
    return _mm256_srli_epi16(_mm256_add_epi16(p, _mm256_set1_epi16(128)), 8);
}

// s + (d·(255 − sa) + 127) / 255 per 16-bit lane, the division exact for what can occur.
__attribute__((target("avx2"))) inline __m256i over(__m256i s, __m256i d) {
    const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
    const __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(d, _mm256_sub_epi16(_mm256_set1_epi16(255), alpha)),
                                       _mm256_set1_epi16(127));
    const __m256i q = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, _mm256_set1_epi16(1)), _mm256_srli_epi16(x, 8)), 8);
    return _mm256_add_epi16(s, q);
}

// The texture coordinates of a span, eight pixels at a time. The last step may have fewer than
// eight pixels: its other lanes are neither read nor written.
struct Coordinates {
    __m256 width, height, bu, bv, du, dv;
    int last, origin;

    __attribute__((target("avx2"))) explicit Coordinates(const TextureSpan& a)
        : width(_mm256_set1_ps(float(a.level->width * 256))),
          height(_mm256_set1_ps(float(a.level->height * 256))),
          bu(_mm256_set1_ps(a.baseU)),
          bv(_mm256_set1_ps(a.baseV)),
          du(_mm256_set1_ps(a.slopeU)),
          dv(_mm256_set1_ps(a.slopeV)),
          last(a.last),
          origin(a.origin) {}

    __attribute__((target("avx2"))) void at(int px, __m256i& live, __m256i& fx, __m256i& fy) const {
        live = _mm256_cmpgt_epi32(_mm256_set1_epi32(last - px + 1), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        // float(px − origin) + k is exact: the integers involved are small.
        const __m256 d = _mm256_add_ps(_mm256_set1_ps(float(px - origin)), _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7));
        fx = fixedCoords(bu, du, d, width);
        fy = fixedCoords(bv, dv, d, height);
    }
};

template <bool Repeat, bool Over>
__attribute__((target("avx2"))) int span(const TextureSpan& a) {
    const TexLevel& l = *a.level;
    const int* texels = reinterpret_cast<const int*>(l.texels.data());
    const Coordinates coords(a);
    const __m256i rowWidth = _mm256_set1_epi32(l.width), one = _mm256_set1_epi32(1), low = _mm256_set1_epi32(255);
    const __m256i zero = _mm256_setzero_si256();
    int px = a.first;
    for (; px <= a.last; px += 8) {
        __m256i live, fx, fy;
        coords.at(px, live, fx, fy);
        const __m256i ix = _mm256_srai_epi32(fx, 8), iy = _mm256_srai_epi32(fy, 8);
        const __m256i x0 = wrap<Repeat>(ix, l.width), x1 = wrap<Repeat>(_mm256_add_epi32(ix, one), l.width);
        const __m256i r0 = _mm256_mullo_epi32(wrap<Repeat>(iy, l.height), rowWidth);
        const __m256i r1 = _mm256_mullo_epi32(wrap<Repeat>(_mm256_add_epi32(iy, one), l.height), rowWidth);
        const __m256i c00 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(r0, x0), 4);
        const __m256i c10 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(r0, x1), 4);
        const __m256i c01 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(r1, x0), 4);
        const __m256i c11 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(r1, x1), 4);

        // Each pixel's weights in the four 16-bit lanes of its channels, in unpacking order.
        const __m256i wx = _mm256_and_si256(fx, low), wy = _mm256_and_si256(fy, low);
        const __m256i wx2 = _mm256_or_si256(wx, _mm256_slli_epi32(wx, 16)), wy2 = _mm256_or_si256(wy, _mm256_slli_epi32(wy, 16));
        __m256i lo = lerp(lerp(_mm256_unpacklo_epi8(c00, zero), _mm256_unpacklo_epi8(c10, zero), _mm256_unpacklo_epi32(wx2, wx2)),
                          lerp(_mm256_unpacklo_epi8(c01, zero), _mm256_unpacklo_epi8(c11, zero), _mm256_unpacklo_epi32(wx2, wx2)),
                          _mm256_unpacklo_epi32(wy2, wy2));
        __m256i hi = lerp(lerp(_mm256_unpackhi_epi8(c00, zero), _mm256_unpackhi_epi8(c10, zero), _mm256_unpackhi_epi32(wx2, wx2)),
                          lerp(_mm256_unpackhi_epi8(c01, zero), _mm256_unpackhi_epi8(c11, zero), _mm256_unpackhi_epi32(wx2, wx2)),
                          _mm256_unpackhi_epi32(wy2, wy2));
        if constexpr (Over) {
            const __m256i dst = _mm256_maskload_epi32(reinterpret_cast<const int*>(a.color + px), live);
            lo = over(lo, _mm256_unpacklo_epi8(dst, zero));
            hi = over(hi, _mm256_unpackhi_epi8(dst, zero));
        }
        _mm256_maskstore_epi32(reinterpret_cast<int*>(a.color + px), live, _mm256_packus_epi16(lo, hi));
    }
    return px;
}

// Clamped lookups without half the gathering: each pixel loads its two neighbouring texels of a
// row as one 64-bit pair, at the column clamped to 0 … width − 2. Where the clamp moved it, the
// weight 0 or 256 picks the one texel clamping reads (a blend of a texel with itself is itself).
// Needs a width of at least 2.
template <bool Over>
__attribute__((target("avx2"))) int spanPairs(const TextureSpan& a) {
    const TexLevel& l = *a.level;
    const long long* base = reinterpret_cast<const long long*>(l.texels.data());
    const Coordinates coords(a);
    const __m256i rowWidth = _mm256_set1_epi32(l.width), one = _mm256_set1_epi32(1), low = _mm256_set1_epi32(255);
    const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi32(256);
    const __m256i lastPair = _mm256_set1_epi32(l.width - 2), lastColumn = _mm256_set1_epi32(l.width - 1);
    const __m256i minusOne = _mm256_set1_epi32(-1);
    int px = a.first;
    for (; px <= a.last; px += 8) {
        __m256i live, fx, fy;
        coords.at(px, live, fx, fy);
        const __m256i ix = _mm256_srai_epi32(fx, 8), iy = _mm256_srai_epi32(fy, 8);
        const __m256i pair = _mm256_max_epi32(zero, _mm256_min_epi32(ix, lastPair));
        __m256i wx = _mm256_and_si256(fx, low);
        wx = _mm256_andnot_si256(_mm256_cmpgt_epi32(zero, ix), wx);                              // ix < 0: 0
        wx = _mm256_blendv_epi8(wx, full, _mm256_cmpgt_epi32(ix, _mm256_add_epi32(lastColumn, minusOne)));  // ix ≥ w − 1: 256
        const __m256i wy = _mm256_and_si256(fy, low);
        const __m256i r0 = _mm256_add_epi32(_mm256_mullo_epi32(wrap<false>(iy, l.height), rowWidth), pair);
        const __m256i r1 = _mm256_add_epi32(_mm256_mullo_epi32(wrap<false>(_mm256_add_epi32(iy, one), l.height), rowWidth), pair);
        // Pairs (left, right) of pixels 0–3 and 4–7, top and bottom row; 4-byte index units.
        const __m256i t03 = _mm256_i32gather_epi64(base, _mm256_castsi256_si128(r0), 4);
        const __m256i t47 = _mm256_i32gather_epi64(base, _mm256_extracti128_si256(r0, 1), 4);
        const __m256i b03 = _mm256_i32gather_epi64(base, _mm256_castsi256_si128(r1), 4);
        const __m256i b47 = _mm256_i32gather_epi64(base, _mm256_extracti128_si256(r1, 1), 4);

        // Weights as 16-bit lanes [(256 − w) × 4, w × 4] for the pixel of each 128-bit lane.
        const __m256i wdup = _mm256_or_si256(wx, _mm256_slli_epi32(wx, 16));
        const __m256i iw = _mm256_sub_epi32(full, wx);
        const __m256i iwdup = _mm256_or_si256(iw, _mm256_slli_epi32(iw, 16));
        auto weights = [&](int p, int q) __attribute__((target("avx2"))) {
            const __m256i idx = _mm256_setr_epi32(p, p, p, p, q, q, q, q);
            return _mm256_blend_epi32(_mm256_permutevar8x32_epi32(iwdup, idx), _mm256_permutevar8x32_epi32(wdup, idx), 0xCC);
        };
        // (L·(256 − w) + R·w + 128) >> 8 of the pairs of two pixels, left in the low half.
        auto rows = [&](__m256i pairs16, __m256i w) __attribute__((target("avx2"))) {
            const __m256i p = _mm256_mullo_epi16(pairs16, w);
            return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(p, _mm256_srli_si256(p, 8)), _mm256_set1_epi16(128)), 8);
        };
        const __m256i w0 = weights(0, 2), w1 = weights(1, 3), w4 = weights(4, 6), w5 = weights(5, 7);
        // Rows of pixels [0 1 | 2 3] and [4 5 | 6 7] in 16-bit lanes.
        const __m256i top03 = _mm256_unpacklo_epi64(rows(_mm256_unpacklo_epi8(t03, zero), w0), rows(_mm256_unpackhi_epi8(t03, zero), w1));
        const __m256i top47 = _mm256_unpacklo_epi64(rows(_mm256_unpacklo_epi8(t47, zero), w4), rows(_mm256_unpackhi_epi8(t47, zero), w5));
        const __m256i bot03 = _mm256_unpacklo_epi64(rows(_mm256_unpacklo_epi8(b03, zero), w0), rows(_mm256_unpackhi_epi8(b03, zero), w1));
        const __m256i bot47 = _mm256_unpacklo_epi64(rows(_mm256_unpacklo_epi8(b47, zero), w4), rows(_mm256_unpackhi_epi8(b47, zero), w5));
        const __m256i wydup = _mm256_or_si256(wy, _mm256_slli_epi32(wy, 16));
        __m256i c03 = lerp(top03, bot03, _mm256_permutevar8x32_epi32(wydup, _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3)));
        __m256i c47 = lerp(top47, bot47, _mm256_permutevar8x32_epi32(wydup, _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7)));
        if constexpr (Over) {
            // The target in the same order: [0 1 | 2 3] and [4 5 | 6 7].
            const __m256i dst =
                _mm256_permute4x64_epi64(_mm256_maskload_epi32(reinterpret_cast<const int*>(a.color + px), live), 0xD8);
            c03 = over(c03, _mm256_unpacklo_epi8(dst, zero));
            c47 = over(c47, _mm256_unpackhi_epi8(dst, zero));
        }
        const __m256i out = _mm256_permute4x64_epi64(_mm256_packus_epi16(c03, c47), 0xD8);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(a.color + px), live, out);
    }
    return px;
}

bool hasAvx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

}  // namespace

int fillTextureSpanWide(const TextureSpan& a) {
    if (!gWide || !hasAvx2()) return a.first;
    const TexLevel& l = *a.level;
    if (a.repeat && ((l.width & (l.width - 1)) != 0 || (l.height & (l.height - 1)) != 0)) return a.first;
    if (a.repeat) return a.over ? span<true, true>(a) : span<true, false>(a);
    if (l.width >= 2) return a.over ? spanPairs<true>(a) : spanPairs<false>(a);
    return a.over ? span<false, true>(a) : span<false, false>(a);
}

#else

int fillTextureSpanWide(const TextureSpan& a) {
    (void)gWide;
    return a.first;
}

#endif

}  // namespace platform::gpu::soft
