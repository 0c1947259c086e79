/*
 * Fills buffers and texture levels, looks up texels, precomputes tints and blends single pixels. A
 * texture starts as level sizes without texels; an upload, an adopted pixel buffer or materialize
 * gives a level its storage, which must exist before a lookup. A lookup turns coordinate
 * derivatives into λ, picks one or two levels by it and samples them with the inline arithmetic of
 * Sampling.h. Tints become one byte table per channel, cached by their value, plus a multiply-add
 * form where one matches exactly.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gpu/soft/Sampling.h"

namespace platform::gpu::soft {

// ---------------------------------------------------------------------------------------------
// Resources

void SoftVertexBuffer::upload(std::span<const double> values, int startVertex, int numVertices) {
    // startVertex moves only the destination; values is read from its beginning. The caller keeps
    // the range inside both.
    float* out = data.data() + size_t(startVertex) * size_t(stride);
    const size_t n = size_t(numVertices) * size_t(stride);
    for (size_t i = 0; i < n; ++i) out[i] = float(values[i]);
    if (uploads) ++*uploads;
}

void SoftIndexBuffer::upload(std::span<const uint16_t> values, int startIndex) {
    std::copy(values.begin(), values.end(), indices.begin() + startIndex);
    if (uploads) ++*uploads;
}

// Each level halves the one before but never drops below one texel: 256 × 64 gives 2 × 1 at level
// 7.
SoftTexture::SoftTexture(TextureKind k, int width, int height, int numLevels) : kind(k), levels(size_t(numLevels)) {
    for (int i = 0; i < numLevels; ++i) {
        TexLevel& l = levels[size_t(i)];
        l.width = std::max(1, width >> i);
        l.height = std::max(1, height >> i);
    }
}

// Zero-fills only the levels that have no texels yet, since the samplers index them without
// checking.
void SoftTexture::materialize() {
    for (TexLevel& l : levels)
        if (l.texels.empty()) l.texels.assign(size_t(l.width) * size_t(l.height), 0);
}

void SoftTexture::adoptLevel(int level, PixelBuffer&& pixels, int width) {
    TexLevel& l = levels[size_t(level)];
    // The buffer can be taken over only if its rows are exactly as long as the level's. Otherwise
    // uploadLevel copies the rows and counts the upload itself, hence the early return.
    if (width != l.width || pixels.size() != size_t(l.width) * size_t(l.height)) {
        uploadLevel(level, pixels.data(), width);
        return;
    }
    l.texels = std::move(pixels);
    if (uploads) ++*uploads;
}

void SoftTexture::uploadLevel(int level, const uint32_t* pixels, int stride) {
    TexLevel& l = levels[size_t(level)];
    if (l.texels.empty()) l.texels.resize(size_t(l.width) * size_t(l.height));
    // Copied by row because stride, in pixels, may exceed the level's width.
    for (int y = 0; y < l.height; ++y)
        std::memcpy(&l.texels[size_t(y) * l.width], pixels + size_t(y) * size_t(stride), size_t(l.width) * 4);
    if (uploads) ++*uploads;
}

// ---------------------------------------------------------------------------------------------
// Sampling

float mipLambda(float dudx, float dvdx, float dudy, float dvdy, int w, int h) {
    const double ax = double(dudx) * w, bx = double(dvdx) * h;
    const double ay = double(dudy) * w, by = double(dvdy) * h;
    // The longer of the two pixel steps, in texels, decides. A step of 4 texels gives rho2 = 16
    // and λ = 0.5·log2(16) = 2.
    const double rho2 = std::max(ax * ax + bx * bx, ay * ay + by * by);
    // Zero and NaN both end here, and chooseLevels answers −∞ with level 0.
    if (!(rho2 > 0)) return -INFINITY;
    return float(0.5 * std::log2(rho2));
}

float textureLambda(const SoftTexture& tex, const SamplerState& state, float dudx, float dvdx, float dudy, float dvdy) {
    const TexLevel& l0 = tex.levels[0];
    return mipLambda(dudx, dvdx, dudy, dvdy, l0.width, l0.height) + float(state.biasEighths) / 8.0f;
}

uint32_t sampleLevel(const TexLevel& level, float u, float v, SamplerWrap wrap, SamplerFilter filter) {
    const bool linear = filter == SamplerFilter::Linear;
    switch (wrap) {
        case SamplerWrap::Clamp: return sampleAt<false, false>(level, u, v, linear);
        case SamplerWrap::Repeat: return sampleAt<true, true>(level, u, v, linear);
        case SamplerWrap::ClampURepeatV: return sampleAt<false, true>(level, u, v, linear);
        case SamplerWrap::RepeatUClampV: return sampleAt<true, false>(level, u, v, linear);
    }
    return 0;
}

uint32_t sampleTexture(const SoftTexture& tex, float u, float v, const SamplerState& state, float lambda) {
    // With linear mips and enough levels, λ = 1.25 blends levels 1 and 2 with weight 64 of 256 for
    // the second.
    const LevelChoice c = chooseLevels(tex, state.mip, lambda);
    const uint32_t c0 = sampleLevel(*c.first, u, v, state.wrap, state.filter);
    if (!c.second) return c0;
    const uint32_t c1 = sampleLevel(*c.second, u, v, state.wrap, state.filter);
    return gather(lerp8(spread(c0), spread(c1), c.weight));
}

// ---------------------------------------------------------------------------------------------
// Tints

namespace {

// A mul and add reproducing a table, or false. The line through the table's ends is the first
// guess; nearby slopes follow. For each slope the adds that suit every c form one interval.
bool fitLine(const uint8_t* table, uint16_t& mul, uint16_t& add) {
    const long guess = std::lround(double(table[255]) / 255.0 * 65536.0);
    for (long step = 0; step <= 512; ++step) {
        for (const long m : {guess + step, guess - step}) {
            if (m < 0 || m > 65535 || (step == 0 && m < guess)) continue;
            long lo = -65536, hi = 65535;
            for (long c = 0; c < 256 && lo <= hi; ++c) {
                // The pair fits if the high byte of h + add is table[c], so the sum must lie in
                // want..want + 255. For table[c] = c, m = 65535 gives h = 256·c − 1 above c = 0,
                // and add = 1 is the smallest that suits all.
                const long h = (c * 256 * m) >> 16, want = long(table[c]) * 256;
                lo = std::max(lo, want - h);
                hi = std::min(hi, want + 255 - h);
            }
            if (lo <= hi) {
                mul = uint16_t(m);
                add = uint16_t(lo & 0xFFFF);
                return true;
            }
        }
    }
    return false;
}

}  // namespace

void prepareTint(TintTable& t, const float value[4]) {
    // Compared bit by bit, so 0 and −0 count as different tints.
    if (t.valid && std::memcmp(t.value, value, sizeof t.value) == 0) return;
    std::memcpy(t.value, value, sizeof t.value);
    t.valid = true;
    t.linear = true;
    for (int k = 0; k < 4; ++k) {
        for (uint32_t c = 0; c < 256; ++c) t.table[k][c] = uint8_t(quantize(unitChannel(c) * value[k]));
        // After one channel fails, the later ones are not fitted; mul and add hold for this tint
        // only when linear is true.
        t.linear = t.linear && fitLine(t.table[k], t.mul[k], t.add[k]);
    }
}

const TintTable& TintCache::get(const float value[4]) {
    auto holds = [&](const TintTable& t) { return t.valid && std::memcmp(t.value, value, sizeof t.value) == 0; };
    if (holds(mTables[mLast])) return mTables[mLast];
    for (size_t i = 0; i < SIZE; ++i)
        if (holds(mTables[i])) return mTables[mLast = i];
    // Entries are replaced in the order they were filled, not by last use. The returned reference
    // points into the cache, so a later miss may overwrite it.
    mLast = mNext;
    mNext = (mNext + 1) % SIZE;
    prepareTint(mTables[mLast], value);
    return mTables[mLast];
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
    // The formula would give the same: (255·s + 127) / 255 = s.
    if (sf == BlendFactor::One && df == BlendFactor::Zero) return src;
    const Channels s = split(src), d = split(dst);
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        // Rounded to the nearest: (t + 127) / 255 never meets a tie for integer t.
        const uint32_t t = s.c[k] * factor(sf, s, d, k) + d.c[k] * factor(df, s, d, k);
        // With (one, oneMinusSourceAlpha), s = 128, alpha 128 and d = 200: t = 128·255 + 200·127 =
        // 58040, which gives 228. The minimum keeps sums such as 200 + 100 from spilling into the
        // next channel.
        out |= std::min(255u, (t + 127) / 255) << (8 * k);
    }
    return out;
}

}  // namespace platform::gpu::soft
