// Eight pixels at a time of the commonest triangles of all: a bilinear or nearest lookup in one
// texture level or in two mixed (mip-mapped textures between levels), tinted or not, replacing the
// target, over it (one, oneMinusSourceAlpha), added (one, one) or blended by any other factors, a
// whole triangle per call; sixteen at a time for unsmoothed, clamped lookups in one level where it
// also has AVX-512 (the file keeps its name: AVX2 is what every path here needs).
// Used where the processor has AVX2. Every step is the scalar code's operation on more lanes (the same IEEE double and
// float roundings, the same integer formulas), so the pixels are exactly those of the scalar
// path and of the interpreter.

#include "platform/gpu/soft/Span.h"

#include <algorithm>

#include "platform/gpu/soft/Sampling.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform::gpu::soft {

namespace {
bool gWide = true, gSixteen = true;
}

void setWideSpans(bool enabled) { gWide = enabled; }
void setSixteenWideSpans(bool enabled) { gSixteen = enabled; }

#if defined(__x86_64__)

namespace {

// texelFixed(base + slope × d, scale256, offset) for eight pixels.
__attribute__((target("avx2"), always_inline)) inline __m256i fixedCoords(__m256 base, __m256 slope, __m256 d, __m256 scale256,
                                                                          __m256 offset) {
    const __m256 u = _mm256_add_ps(base, _mm256_mul_ps(slope, d));
    __m256 s = _mm256_sub_ps(_mm256_mul_ps(u, scale256), offset);
    s = _mm256_max_ps(s, _mm256_set1_ps(-1073741824.0f));  // NaN gives the lower bound
    s = _mm256_min_ps(s, _mm256_set1_ps(1073741824.0f));
    return _mm256_cvttps_epi32(_mm256_floor_ps(s));
}

// The clamped texel index of a nearest lookup, wrapIndex<false>(texelFixed(base + slope × d,
// scale256, 0) >> 8, size), more directly: clamping u × scale256 to 0 … scale256 − 1 first (NaN
// gives 0, as it gives the lowest index there) leaves no negative value, whose floor truncation
// would miss, and no index past the last.
__attribute__((target("avx2"), always_inline)) inline __m256i clampedIndex(__m256 base, __m256 slope, __m256 d, __m256 scale256,
                                                                           __m256 lastFixed) {
    const __m256 u = _mm256_add_ps(base, _mm256_mul_ps(slope, d));
    const __m256 s = _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(u, scale256), _mm256_setzero_ps()), lastFixed);
    return _mm256_srai_epi32(_mm256_cvttps_epi32(s), 8);
}

template <bool Repeat>
__attribute__((target("avx2"), always_inline)) inline __m256i wrap(__m256i i, int size) {
    if constexpr (Repeat) return _mm256_and_si256(i, _mm256_set1_epi32(size - 1));
    return _mm256_max_epi32(_mm256_setzero_si256(), _mm256_min_epi32(i, _mm256_set1_epi32(size - 1)));
}

// (a·(256 − w) + b·w + 128) >> 8 in 16-bit lanes.
__attribute__((target("avx2"), always_inline)) inline __m256i lerp(__m256i a, __m256i b, __m256i w) {
    const __m256i p = _mm256_add_epi16(_mm256_mullo_epi16(a, _mm256_sub_epi16(_mm256_set1_epi16(256), w)),
                                       _mm256_mullo_epi16(b, w));
    return _mm256_srli_epi16(_mm256_add_epi16(p, _mm256_set1_epi16(128)), 8);
}

// s + (d·(255 − sa) + 127) / 255 per 16-bit lane, the division exact for what can occur.
__attribute__((target("avx2"), always_inline)) inline __m256i over(__m256i s, __m256i d) {
    const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
    const __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(d, _mm256_sub_epi16(_mm256_set1_epi16(255), alpha)),
                                       _mm256_set1_epi16(127));
    const __m256i q = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, _mm256_set1_epi16(1)), _mm256_srli_epi16(x, 8)), 8);
    return _mm256_add_epi16(s, q);
}

// The texture coordinates of a triangle, eight pixels at a time. The last step of a row may have
// fewer than eight pixels: its other lanes are neither read nor written.
struct Coordinates {
    __m256 width, height, du, dv, offset, bu, bv, lastX, lastY;
    int origin;

    __attribute__((target("avx2"))) Coordinates(const TextureTriangle& a, const TexLevel& l)
        : width(_mm256_set1_ps(float(l.width * 256))),
          height(_mm256_set1_ps(float(l.height * 256))),
          du(_mm256_set1_ps(float(a.u.dfdx))),
          dv(_mm256_set1_ps(float(a.v.dfdx))),
          offset(_mm256_set1_ps(a.linear ? 128.0f : 0.0f)),
          bu(_mm256_setzero_ps()),
          bv(_mm256_setzero_ps()),
          lastX(_mm256_set1_ps(float(l.width * 256 - 1))),
          lastY(_mm256_set1_ps(float(l.height * 256 - 1))),
          origin(a.originX) {}

    // The row's bases, as the pixel-by-pixel code has them: float(base + dfdy × rows).
    __attribute__((target("avx2"))) void beginRow(const TextureTriangle& a, double rowDy) {
        bu = _mm256_set1_ps(float(a.u.base + a.u.dfdy * rowDy));
        bv = _mm256_set1_ps(float(a.v.base + a.v.dfdy * rowDy));
    }

    // d: float(px − origin) of each lane. With Clamped (nearest lookups, both axes clamped) fx and
    // fy are the texel indices themselves.
    template <bool Clamped>
    __attribute__((target("avx2"), always_inline)) void at(int px, int last, __m256i& live, __m256i& fx, __m256i& fy,
                                                           __m256& d) const {
        live = _mm256_cmpgt_epi32(_mm256_set1_epi32(last - px + 1), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        // float(px − origin) + k is exact: the integers involved are small.
        d = _mm256_add_ps(_mm256_set1_ps(float(px - origin)), _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7));
        if constexpr (Clamped) {
            fx = clampedIndex(bu, du, d, width, lastX);
            fy = clampedIndex(bv, dv, d, height, lastY);
        } else {
            fx = fixedCoords(bu, du, d, width, offset);
            fy = fixedCoords(bv, dv, d, height, offset);
        }
    }
};

// bilinear() of eight pixels from their four texels and fixed-point coordinates.
__attribute__((target("avx2"), always_inline)) inline __m256i mix(__m256i c00, __m256i c10, __m256i c01, __m256i c11, __m256i fx, __m256i fy) {
    const __m256i low = _mm256_set1_epi32(255), zero = _mm256_setzero_si256();
    // Each pixel's weights in the four 16-bit lanes of its channels, in unpacking order.
    const __m256i wx = _mm256_and_si256(fx, low), wy = _mm256_and_si256(fy, low);
    const __m256i wx2 = _mm256_or_si256(wx, _mm256_slli_epi32(wx, 16)), wy2 = _mm256_or_si256(wy, _mm256_slli_epi32(wy, 16));
    const __m256i lo = lerp(lerp(_mm256_unpacklo_epi8(c00, zero), _mm256_unpacklo_epi8(c10, zero), _mm256_unpacklo_epi32(wx2, wx2)),
                            lerp(_mm256_unpacklo_epi8(c01, zero), _mm256_unpacklo_epi8(c11, zero), _mm256_unpacklo_epi32(wx2, wx2)),
                            _mm256_unpacklo_epi32(wy2, wy2));
    const __m256i hi = lerp(lerp(_mm256_unpackhi_epi8(c00, zero), _mm256_unpackhi_epi8(c10, zero), _mm256_unpackhi_epi32(wx2, wx2)),
                            lerp(_mm256_unpackhi_epi8(c01, zero), _mm256_unpackhi_epi8(c11, zero), _mm256_unpackhi_epi32(wx2, wx2)),
                            _mm256_unpackhi_epi32(wy2, wy2));
    return _mm256_packus_epi16(lo, hi);
}

// Lane i of the sixteen texels (lo, hi), i in 0..15.
__attribute__((target("avx2"), always_inline)) inline __m256i pick(__m256i lo, __m256i hi, __m256i i) {
    return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(lo, i), _mm256_permutevar8x32_epi32(hi, i),
                              _mm256_cmpgt_epi32(i, _mm256_set1_epi32(7)));
}

// Bilinear lookups without gathering, when all eight pixels lie between the same two texel rows
// and their texel columns ix and ix + 1 lie inside the texture (no wrapping or clamping moves
// them) and within sixteen texels from the first: those texels load as two runs per row and each
// pixel picks its four. The texels, and so the results, are those gathering reads. False when
// the pixels do not fit.
template <bool Repeat>
__attribute__((target("avx2"), always_inline)) inline bool bilinearWindow(const TexLevel& l, __m256i fx, __m256i fy, __m256i live, __m256i& out) {
    const __m256i ix = _mm256_srai_epi32(fx, 8), iy = _mm256_srai_epi32(fy, 8);
    const int first = _mm256_cvtsi256_si32(ix), lastIx = _mm256_extract_epi32(ix, 7), y = _mm256_cvtsi256_si32(iy);
    // Lookups move monotonically along a span: the leftmost column is that of lane 0 or 7.
    const int base = std::min(first, lastIx);
    if (base < 0 || base + 16 > l.width) return false;
    const __m256i i0 = _mm256_sub_epi32(ix, _mm256_set1_epi32(base));
    // Every live i0 in 0..14, so that i0 + 1 ≤ 15; every live row the same.
    const __m256i bad = _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), i0),
                                        _mm256_or_si256(_mm256_cmpgt_epi32(i0, _mm256_set1_epi32(14)),
                                                        _mm256_xor_si256(_mm256_cmpeq_epi32(iy, _mm256_set1_epi32(y)), _mm256_set1_epi32(-1))));
    if (!_mm256_testz_si256(bad, live)) return false;
    const int y0 = wrapIndex<Repeat>(y, l.height), y1 = wrapIndex<Repeat>(y + 1, l.height);
    const uint32_t* r0 = l.texels.data() + size_t(y0) * size_t(l.width) + size_t(base);
    const uint32_t* r1 = l.texels.data() + size_t(y1) * size_t(l.width) + size_t(base);
    const __m256i t0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r0)), t1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r0 + 8));
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r1)), b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r1 + 8));
    const __m256i i1 = _mm256_add_epi32(i0, _mm256_set1_epi32(1));
    out = mix(pick(t0, t1, i0), pick(t0, t1, i1), pick(b0, b1, i0), pick(b0, b1, i1), fx, fy);
    return true;
}

// Bilinear lookups of eight pixels, four gathers; both axes wrapped alike.
template <bool Repeat>
__attribute__((target("avx2"), always_inline)) inline __m256i bilinearGathered(const TexLevel& l, __m256i fx, __m256i fy) {
    const int* texels = reinterpret_cast<const int*>(l.texels.data());
    const __m256i rowWidth = _mm256_set1_epi32(l.width), one = _mm256_set1_epi32(1);
    const __m256i ix = _mm256_srai_epi32(fx, 8), iy = _mm256_srai_epi32(fy, 8);
    const __m256i x0 = wrap<Repeat>(ix, l.width), x1 = wrap<Repeat>(_mm256_add_epi32(ix, one), l.width);
    const __m256i r0 = _mm256_mullo_epi32(wrap<Repeat>(iy, l.height), rowWidth);
    const __m256i r1 = _mm256_mullo_epi32(wrap<Repeat>(_mm256_add_epi32(iy, one), l.height), rowWidth);
    const __m256i c00 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(r0, x0), 4);
    const __m256i c10 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(r0, x1), 4);
    const __m256i c01 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(r1, x0), 4);
    const __m256i c11 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(r1, x1), 4);

    return mix(c00, c10, c01, c11, fx, fy);
}

// Clamped bilinear lookups without half the gathering: each pixel loads its two neighbouring
// texels of a row as one 64-bit pair, at the column clamped to 0 … width − 2. Where the clamp
// moved it, the weight 0 or 256 picks the one texel clamping reads (a blend of a texel with itself
// is itself). Needs a width of at least 2.
__attribute__((target("avx2"), always_inline)) inline __m256i bilinearPairs(const TexLevel& l, __m256i fx, __m256i fy) {
    const long long* base = reinterpret_cast<const long long*>(l.texels.data());
    const __m256i rowWidth = _mm256_set1_epi32(l.width), one = _mm256_set1_epi32(1), low = _mm256_set1_epi32(255);
    const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi32(256);
    const __m256i lastPair = _mm256_set1_epi32(l.width - 2), lastColumn = _mm256_set1_epi32(l.width - 1);
    const __m256i minusOne = _mm256_set1_epi32(-1);
    const __m256i ix = _mm256_srai_epi32(fx, 8), iy = _mm256_srai_epi32(fy, 8);
    const __m256i pair = _mm256_max_epi32(zero, _mm256_min_epi32(ix, lastPair));
    __m256i wx = _mm256_and_si256(fx, low);
    wx = _mm256_andnot_si256(_mm256_cmpgt_epi32(zero, ix), wx);                                          // ix < 0: 0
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
    const __m256i c03 = lerp(top03, bot03, _mm256_permutevar8x32_epi32(wydup, _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3)));
    const __m256i c47 = lerp(top47, bot47, _mm256_permutevar8x32_epi32(wydup, _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7)));
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(c03, c47), 0xD8);
}

// A hint to load what lies `ahead` elements after p (the next row down), which the processor's
// own prefetching misses when many short rows of small quads are drawn.
inline void prefetch(const void* p, size_t ahead) {
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) + ahead * 4), _MM_HINT_T0);
}

// The texel (ix, iy) of each pixel: nearest sampling, and bilinear lookups whose weights are all 0
// (every pixel on a texel centre, as when a texture is drawn texel for texel), since the mix of
// lerp8 with weight 0 is the first texel itself. With runs, consecutive texels of one row load at
// once; without, where rows of pixels cross rows of texels, the test would only cost.
// x and y are the texel indices, within the level.
__attribute__((target("avx2"), always_inline)) inline __m256i texelsAt(const TexLevel& l, __m256i x, __m256i y, __m256i live, bool runs) {
    const int* texels = reinterpret_cast<const int*>(l.texels.data());
    if (runs) {
        const int x0 = _mm256_cvtsi256_si32(x), y0 = _mm256_cvtsi256_si32(y);
        const __m256i run = _mm256_add_epi32(_mm256_set1_epi32(x0), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        const __m256i same = _mm256_and_si256(_mm256_cmpeq_epi32(x, run), _mm256_cmpeq_epi32(y, _mm256_set1_epi32(y0)));
        if (_mm256_testc_si256(same, live)) {  // the live lanes, valid texels, lie in one row from x0 on
            const int* run0 = texels + size_t(y0) * size_t(l.width) + size_t(x0);
            prefetch(run0, l.width);
            return _mm256_maskload_epi32(run0, live);
        }
    }
    return _mm256_i32gather_epi32(texels, _mm256_add_epi32(_mm256_mullo_epi32(y, _mm256_set1_epi32(l.width)), x), 4);
}

template <bool Repeat>
__attribute__((target("avx2"), always_inline)) inline __m256i centred(const TexLevel& l, __m256i fx, __m256i fy, __m256i live, bool runs) {
    return texelsAt(l, wrap<Repeat>(_mm256_srai_epi32(fx, 8), l.width), wrap<Repeat>(_mm256_srai_epi32(fy, 8), l.height), live, runs);
}

enum class Lookup { Repeat, Clamp, ClampPairs };

// The samples of one level for eight pixels at fx, fy (texel indices when clamped and nearest).
template <Lookup L, bool Linear>
__attribute__((target("avx2"), always_inline)) inline __m256i sample(const TexLevel& l, __m256i fx, __m256i fy, __m256i live, bool runs) {
    constexpr bool Repeat = L == Lookup::Repeat, Clamped = !Repeat && !Linear;
    if constexpr (Clamped) {
        return texelsAt(l, fx, fy, live, runs);
    } else {
        if (!Linear || _mm256_testz_si256(_mm256_and_si256(_mm256_or_si256(fx, fy), _mm256_set1_epi32(255)), live))
            return centred<Repeat>(l, fx, fy, live, runs);
        __m256i out;
        if (bilinearWindow<Repeat>(l, fx, fy, live, out)) return out;
        // A lower level of a mip-mapped texture may be a single texel wide, too narrow for pairs.
        if constexpr (L == Lookup::ClampPairs) return l.width >= 2 ? bilinearPairs(l, fx, fy) : bilinearGathered<false>(l, fx, fy);
        return bilinearGathered<Repeat>(l, fx, fy);
    }
}

// gather(lerp8(spread(a), spread(b), w)) of eight pixels: the mix of two levels' samples, w in the
// 16-bit lanes.
__attribute__((target("avx2"), always_inline)) inline __m256i mixLevels(__m256i a, __m256i b, __m256i w) {
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_packus_epi16(lerp(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero), w),
                               lerp(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero), w));
}

// quantize() of eight floats: clamped to 0..1 first (maxps gives its second operand, 0, for NaN),
// which leaves floor(x × 255 + 0.5) at 0 for x ≤ 0 and at 255 for x ≥ 1.
__attribute__((target("avx2"), always_inline)) inline __m256i quantize8(__m256 x) {
    const __m256 c = _mm256_min_ps(_mm256_max_ps(x, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
    return _mm256_cvttps_epi32(_mm256_floor_ps(_mm256_add_ps(_mm256_mul_ps(c, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f))));
}

// One channel of the tinted program: quantize(unitChannel(channel) × value).
template <int Shift>
__attribute__((target("avx2"), always_inline)) inline __m256i tintChannel(__m256i c, __m256 value) {
    const __m256 unit = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(c, Shift), _mm256_set1_epi32(255))),
                                      _mm256_set1_ps(1.0f / 255.0f));
    return _mm256_slli_epi32(quantize8(_mm256_mul_ps(unit, value)), Shift);
}

// The tint of a triangle: per channel (r, g, b, a) base + slope × d, the base that of the row,
// the same at every pixel when the slopes are 0 (x + 0 × d is x; at most the sign of a zero
// differs, which quantises alike); or the lines of a constant tint's table.
struct Tint {
    __m256 base[4], slope[4];
    __m256i mul, add;  // 16-bit lanes in the order of a pixel's bytes: b, g, r, a
    bool flat = true, line = false;
    const VaryingPlane* planes = nullptr;

    __attribute__((target("avx2"))) explicit Tint(const TextureTriangle& a) {
        if (const TintTable* t = a.tintTable) {
            if (t->linear) {
                line = true;
                auto lanes = [](const uint16_t* v) {
                    return int64_t(uint64_t(v[2]) | uint64_t(v[1]) << 16 | uint64_t(v[0]) << 32 | uint64_t(v[3]) << 48);
                };
                mul = _mm256_set1_epi64x(lanes(t->mul));
                add = _mm256_set1_epi64x(lanes(t->add));
                return;
            }
            for (int k = 0; k < 4; ++k) {
                base[k] = _mm256_set1_ps(t->value[k]);
                slope[k] = _mm256_setzero_ps();
            }
            return;
        }
        planes = a.tint;
        if (!planes) return;
        for (int k = 0; k < 4; ++k) {
            slope[k] = _mm256_set1_ps(float(planes[k].dfdx));
            flat = flat && float(planes[k].dfdx) == 0.0f;
        }
    }

    __attribute__((target("avx2"))) void beginRow(double rowDy) {
        if (planes)
            for (int k = 0; k < 4; ++k) base[k] = _mm256_set1_ps(float(planes[k].base + planes[k].dfdy * rowDy));
    }

    __attribute__((target("avx2"))) __m256i apply(__m256i c, __m256 d) const {
        if (line) {
            // Unpacked above a zero byte, each channel is c·256.
            const __m256i zero = _mm256_setzero_si256();
            auto channels = [&](__m256i hi8) __attribute__((target("avx2"))) {
                return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mulhi_epu16(hi8, mul), add), 8);
            };
            return _mm256_packus_epi16(channels(_mm256_unpacklo_epi8(zero, c)), channels(_mm256_unpackhi_epi8(zero, c)));
        }
        __m256 v[4];
        for (int k = 0; k < 4; ++k) v[k] = flat ? base[k] : _mm256_add_ps(base[k], _mm256_mul_ps(slope[k], d));
        return _mm256_or_si256(_mm256_or_si256(tintChannel<16>(c, v[0]), tintChannel<8>(c, v[1])),
                               _mm256_or_si256(tintChannel<0>(c, v[2]), tintChannel<24>(c, v[3])));
    }
};

// blendOver of eight pixels.
__attribute__((target("avx2"), always_inline)) inline __m256i over8(__m256i s, __m256i d) {
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_packus_epi16(over(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero)),
                               over(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero)));
}

// Each 16-bit channel's alpha.
__attribute__((target("avx2"), always_inline)) inline __m256i alphas(__m256i c) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(c, 0xFF), 0xFF);
}

// blendPixel's factor for each 16-bit channel of the source s and the target d.
__attribute__((target("avx2"), always_inline)) inline __m256i factor(BlendFactor f, __m256i s, __m256i d) {
    const __m256i full = _mm256_set1_epi16(255);
    switch (f) {
        case BlendFactor::One: return full;
        case BlendFactor::Zero: return _mm256_setzero_si256();
        case BlendFactor::SourceAlpha: return alphas(s);
        case BlendFactor::OneMinusSourceAlpha: return _mm256_sub_epi16(full, alphas(s));
        case BlendFactor::SourceColor: return s;
        case BlendFactor::OneMinusSourceColor: return _mm256_sub_epi16(full, s);
        case BlendFactor::DestinationAlpha: return alphas(d);
        case BlendFactor::OneMinusDestinationAlpha: return _mm256_sub_epi16(full, alphas(d));
        case BlendFactor::DestinationColor: return d;
        case BlendFactor::OneMinusDestinationColor: return _mm256_sub_epi16(full, d);
    }
    return _mm256_setzero_si256();
}

// min(255, (t + 127) / 255) of t = s·sf + d·df in 32-bit lanes, from (s, d) and (sf, df) as
// interleaved 16-bit pairs (one multiply-add); the division as blendOver's, exact up to 65408.
__attribute__((target("avx2"), always_inline)) inline __m256i blendSums(__m256i values, __m256i factors) {
    const __m256i x = _mm256_min_epi32(_mm256_add_epi32(_mm256_madd_epi16(values, factors), _mm256_set1_epi32(127)),
                                       _mm256_set1_epi32(255 * 255));
    return _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(x, _mm256_set1_epi32(1)), _mm256_srli_epi32(x, 8)), 8);
}

// blendPixel of four pixels' 16-bit channels.
__attribute__((target("avx2"), always_inline)) inline __m256i blendHalf(__m256i s, __m256i d, BlendFactor sf, BlendFactor df) {
    const __m256i fs = factor(sf, s, d), fd = factor(df, s, d);
    return _mm256_packus_epi32(blendSums(_mm256_unpacklo_epi16(s, d), _mm256_unpacklo_epi16(fs, fd)),
                               blendSums(_mm256_unpackhi_epi16(s, d), _mm256_unpackhi_epi16(fs, fd)));
}

// blendPixel of eight pixels.
__attribute__((target("avx2"), always_inline)) inline __m256i blend8(__m256i s, __m256i d, BlendFactor sf, BlendFactor df) {
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_packus_epi16(blendHalf(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero), sf, df),
                               blendHalf(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero), sf, df));
}

// The whole triangle, row by row: everything that stays the same over it is set up once.
template <Lookup L, SpanBlend B, bool Tinted, bool Linear, bool TwoLevels>
__attribute__((target("avx2"))) void triangle(const TextureTriangle& a) {
    constexpr bool Repeat = L == Lookup::Repeat, Clamped = !Repeat && !Linear;
    const TexLevel& l = *a.level;
    const TexLevel& l2 = TwoLevels ? *a.level2 : l;
    Coordinates coords(a, l), coords2(a, l2);
    const __m256i levelWeight = _mm256_set1_epi16(short(a.levelWeight));
    Tint tint(a);
    // Nearest lookups come in runs of a texel row only when v stays the same along a pixel row.
    const bool runs = Linear || float(a.v.dfdx) == 0.0f;
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
    RowWalker rows = a.rows;
    for (int py = a.y0; py <= a.y1; ++py, rows.next()) {
        int lo, hi;
        if (!rows.span(a.x0, a.x1, lo, hi)) continue;
        const double rowDy = double(py - a.originY);
        coords.beginRow(a, rowDy);
        if constexpr (TwoLevels) coords2.beginRow(a, rowDy);
        if constexpr (Tinted) tint.beginRow(rowDy);
        uint32_t* const row = a.color + size_t(py) * size_t(a.stride);
        for (int px = lo; px <= hi; px += 8) {
            __m256i live, fx, fy;
            __m256 d;
            coords.at<Clamped>(px, hi, live, fx, fy, d);
            const bool full = hi - px >= 7;
            __m256i src = sample<L, Linear>(l, fx, fy, live, runs);
            if constexpr (TwoLevels) {
                coords2.at<Clamped>(px, hi, live, fx, fy, d);
                src = mixLevels(src, sample<L, Linear>(l2, fx, fy, live, runs), levelWeight);
            }
            if constexpr (Tinted) src = tint.apply(src, d);

            auto* out = reinterpret_cast<int*>(row + px);
            prefetch(out, size_t(a.stride));
            // A short step inside the row reads all eight pixels and writes the ones past the span
            // back as they were: masked stores are slow on some processors. Only at the row's end
            // the pixels past it are left alone.
            const bool roomy = full || px + 8 <= a.stride;
            __m256i dst = _mm256_setzero_si256();
            if (!full && roomy) dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out));
            if constexpr (B == SpanBlend::Factors) {
                if (full) dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out));
                else if (!roomy) dst = _mm256_maskload_epi32(out, live);
                src = blend8(src, dst, a.sourceFactor, a.destinationFactor);
            } else if constexpr (B != SpanBlend::Replace) {
                // A transparent black source leaves the target as it is under both blends.
                if (_mm256_testz_si256(src, live)) continue;
                // Over an opaque source the target's share, (d·0 + 127) / 255, is 0.
                const bool opaque = B == SpanBlend::Over && _mm256_testc_si256(_mm256_cmpeq_epi32(_mm256_and_si256(src, alpha), alpha), live);
                if (!opaque) {
                    if (full) dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out));
                    else if (!roomy) dst = _mm256_maskload_epi32(out, live);
                    src = B == SpanBlend::Over ? over8(src, dst) : _mm256_adds_epu8(src, dst);
                }
            }
            if (full) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), src);
            else if (roomy) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_blendv_epi8(dst, src, live));
            else _mm256_maskstore_epi32(out, live, src);
        }
    }
}

template <Lookup L, SpanBlend B, bool Linear, bool TwoLevels>
void triangleTinted(const TextureTriangle& a) {
    a.tint || a.tintTable ? triangle<L, B, true, Linear, TwoLevels>(a) : triangle<L, B, false, Linear, TwoLevels>(a);
}

template <Lookup L, SpanBlend B, bool Linear>
void triangleLevels(const TextureTriangle& a) {
    a.level2 ? triangleTinted<L, B, Linear, true>(a) : triangleTinted<L, B, Linear, false>(a);
}

template <Lookup L, SpanBlend B>
void triangleFiltered(const TextureTriangle& a) {
    a.linear ? triangleLevels<L, B, true>(a) : triangleLevels<L, B, false>(a);
}

template <Lookup L>
void triangleBlended(const TextureTriangle& a) {
    switch (a.blend) {
        case SpanBlend::Replace: triangleFiltered<L, SpanBlend::Replace>(a); break;
        case SpanBlend::Over: triangleFiltered<L, SpanBlend::Over>(a); break;
        case SpanBlend::Add: triangleFiltered<L, SpanBlend::Add>(a); break;
        case SpanBlend::Factors: triangleFiltered<L, SpanBlend::Factors>(a); break;
    }
}

bool hasAvx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

// ---------------------------------------------------------------------------------------------
// Sixteen pixels at a time, where the processor has AVX-512: nearest lookups, both axes clamped,
// in one level, untinted or in a constant tint whose table is a line, replacing, over or added.
// The same operations as the eight-wide code on twice the lanes, with the row's last step masked.

#define SOFT_AVX512 "avx512f,avx512bw,avx512vl,avx512dq"

// The clamped texel index of a nearest lookup, as clampedIndex.
__attribute__((target(SOFT_AVX512), always_inline)) inline __m512i clampedIndex16(__m512 base, __m512 slope, __m512 d, __m512 scale256,
                                                                                 __m512 lastFixed) {
    const __m512 u = _mm512_add_ps(base, _mm512_mul_ps(slope, d));
    const __m512 s = _mm512_min_ps(_mm512_max_ps(_mm512_mul_ps(u, scale256), _mm512_setzero_ps()), lastFixed);
    return _mm512_srai_epi32(_mm512_cvttps_epi32(s), 8);
}

// over() on 16-bit lanes.
__attribute__((target(SOFT_AVX512), always_inline)) inline __m512i over32(__m512i s, __m512i d) {
    const __m512i alpha = _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(s, 0xFF), 0xFF);
    const __m512i x = _mm512_add_epi16(_mm512_mullo_epi16(d, _mm512_sub_epi16(_mm512_set1_epi16(255), alpha)),
                                       _mm512_set1_epi16(127));
    const __m512i q = _mm512_srli_epi16(_mm512_add_epi16(_mm512_add_epi16(x, _mm512_set1_epi16(1)), _mm512_srli_epi16(x, 8)), 8);
    return _mm512_add_epi16(s, q);
}

template <SpanBlend B, bool Tinted>
__attribute__((target(SOFT_AVX512))) void triangle16(const TextureTriangle& a) {
    const TexLevel& l = *a.level;
    const int* texels = reinterpret_cast<const int*>(l.texels.data());
    const __m512 width = _mm512_set1_ps(float(l.width * 256)), height = _mm512_set1_ps(float(l.height * 256));
    const __m512 lastX = _mm512_set1_ps(float(l.width * 256 - 1)), lastY = _mm512_set1_ps(float(l.height * 256 - 1));
    const __m512 du = _mm512_set1_ps(float(a.u.dfdx)), dv = _mm512_set1_ps(float(a.v.dfdx));
    const __m512 lanes = _mm512_setr_ps(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i laneIndex = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i rowWidth = _mm512_set1_epi32(l.width), alpha = _mm512_set1_epi32(int(0xFF000000u));
    const __m512i zero = _mm512_setzero_si512();
    __m512i mul = zero, add = zero;
    if constexpr (Tinted) {
        const TintTable& t = *a.tintTable;
        auto lanes16 = [](const uint16_t* v) {
            return int64_t(uint64_t(v[2]) | uint64_t(v[1]) << 16 | uint64_t(v[0]) << 32 | uint64_t(v[3]) << 48);
        };
        mul = _mm512_set1_epi64(lanes16(t.mul));
        add = _mm512_set1_epi64(lanes16(t.add));
    }
    // As in the eight-wide code, texels come in runs of a row only when v stays the same.
    const bool runs = float(a.v.dfdx) == 0.0f;
    RowWalker rows = a.rows;
    for (int py = a.y0; py <= a.y1; ++py, rows.next()) {
        int lo, hi;
        if (!rows.span(a.x0, a.x1, lo, hi)) continue;
        const double rowDy = double(py - a.originY);
        const __m512 bu = _mm512_set1_ps(float(a.u.base + a.u.dfdy * rowDy));
        const __m512 bv = _mm512_set1_ps(float(a.v.base + a.v.dfdy * rowDy));
        uint32_t* const row = a.color + size_t(py) * size_t(a.stride);
        for (int px = lo; px <= hi; px += 16) {
            const int n = std::min(16, hi - px + 1);
            const __mmask16 live = __mmask16(n == 16 ? 0xFFFFu : (1u << n) - 1);
            const __m512 d = _mm512_add_ps(_mm512_set1_ps(float(px - a.originX)), lanes);
            const __m512i x = clampedIndex16(bu, du, d, width, lastX), y = clampedIndex16(bv, dv, d, height, lastY);
            __m512i src;
            const int x0 = _mm_cvtsi128_si32(_mm512_castsi512_si128(x)), y0 = _mm_cvtsi128_si32(_mm512_castsi512_si128(y));
            const __mmask16 run = _mm512_mask_cmpeq_epi32_mask(
                _mm512_cmpeq_epi32_mask(y, _mm512_set1_epi32(y0)), x, _mm512_add_epi32(_mm512_set1_epi32(x0), laneIndex));
            if (runs && (run & live) == live) {
                src = _mm512_maskz_loadu_epi32(live, texels + size_t(y0) * size_t(l.width) + size_t(x0));
            } else {
                // A gather costs by its width, whatever its mask: the short steps of a row's ends
                // (most of a small turned sprite's rows) read their texels four or eight wide.
                const __m512i index = _mm512_add_epi32(_mm512_mullo_epi32(y, rowWidth), x);
                if (n <= 4)
                    src = _mm512_zextsi128_si512(
                        _mm_mmask_i32gather_epi32(_mm_setzero_si128(), __mmask8(live), _mm512_castsi512_si128(index), texels, 4));
                else if (n <= 8)
                    src = _mm512_zextsi256_si512(_mm256_mmask_i32gather_epi32(_mm256_setzero_si256(), __mmask8(live),
                                                                              _mm512_castsi512_si256(index), texels, 4));
                else
                    src = _mm512_mask_i32gather_epi32(zero, live, index, texels, 4);
            }
            if constexpr (Tinted) {
                auto channels = [&](__m512i hi8) __attribute__((target(SOFT_AVX512))) {
                    return _mm512_srli_epi16(_mm512_add_epi16(_mm512_mulhi_epu16(hi8, mul), add), 8);
                };
                src = _mm512_packus_epi16(channels(_mm512_unpacklo_epi8(zero, src)), channels(_mm512_unpackhi_epi8(zero, src)));
            }
            uint32_t* const out = row + px;
            if constexpr (B != SpanBlend::Replace) {
                // A transparent black source leaves the target as it is under both blends, and over
                // an opaque one the target's share is 0. Only steps along texel rows test for them:
                // there clear and opaque texels come in long runs, while the steps of turned sprites
                // mix clear, opaque and soft texels, and mispredicted branches cost more than the
                // blend they would save.
                bool opaque = false;
                if (runs) {
                    if (_mm512_mask_test_epi32_mask(live, src, src) == 0) continue;
                    opaque = B == SpanBlend::Over && (_mm512_mask_cmpeq_epi32_mask(live, _mm512_and_si512(src, alpha), alpha) == live);
                }
                if (!opaque) {
                    const __m512i dst = _mm512_maskz_loadu_epi32(live, out);
                    if constexpr (B == SpanBlend::Over)
                        src = _mm512_packus_epi16(over32(_mm512_unpacklo_epi8(src, zero), _mm512_unpacklo_epi8(dst, zero)),
                                                  over32(_mm512_unpackhi_epi8(src, zero), _mm512_unpackhi_epi8(dst, zero)));
                    else
                        src = _mm512_adds_epu8(src, dst);
                }
            }
            _mm512_mask_storeu_epi32(out, live, src);
        }
    }
}

template <SpanBlend B>
void triangle16Tinted(const TextureTriangle& a) {
    a.tintTable ? triangle16<B, true>(a) : triangle16<B, false>(a);
}

bool hasAvx512() {
    static const bool yes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
    return yes;
}

// Fills the triangle sixteen pixels at a time where it is covered and the processor allows.
bool sixteenWide(const TextureTriangle& a) {
    if (!gSixteen || !hasAvx512() || a.repeat || a.linear || a.level2 || a.tint ||
        (a.tintTable && !a.tintTable->linear))
        return false;
    switch (a.blend) {
        case SpanBlend::Replace: triangle16Tinted<SpanBlend::Replace>(a); return true;
        case SpanBlend::Over: triangle16Tinted<SpanBlend::Over>(a); return true;
        case SpanBlend::Add: triangle16Tinted<SpanBlend::Add>(a); return true;
        case SpanBlend::Factors: return false;
    }
    return false;
}

}  // namespace

bool fillTextureTriangleWide(const TextureTriangle& a) {
    if (!gWide || !hasAvx2()) return false;
    if (sixteenWide(a)) return true;
    const TexLevel& l = *a.level;
    auto powerOfTwo = [](const TexLevel& level) { return (level.width & (level.width - 1)) == 0 && (level.height & (level.height - 1)) == 0; };
    if (a.repeat && !(powerOfTwo(l) && (!a.level2 || powerOfTwo(*a.level2)))) return false;
    if (a.repeat) triangleBlended<Lookup::Repeat>(a);
    else if (l.width >= 2 && a.linear) triangleBlended<Lookup::ClampPairs>(a);
    else triangleBlended<Lookup::Clamp>(a);
    return true;
}

int widestSpans() { return !hasAvx2() ? 1 : hasAvx512() ? 16 : 8; }

#else

bool fillTextureTriangleWide(const TextureTriangle&) {
    (void)gWide;
    (void)gSixteen;
    return false;
}

int widestSpans() { return 1; }

#endif

}  // namespace platform::gpu::soft
