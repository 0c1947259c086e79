// Clipping, triangle set-up and filling.
//
// Positions are snapped to 1/256 pixel and covered pixels found with exact 64-bit edge functions
// and a top-left fill rule, so that triangles sharing an edge neither overlap nor leave a gap.
// Varyings are evaluated per pixel from the exact edge values: directly as planes when the three
// vertices have the same w (all 2D content), perspective-correctly otherwise. The interpreter and
// the fast paths call the same evaluation, sampling, quantising and blending code.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "platform/gpu/soft/Sampling.h"
#include "platform/gpu/soft/Span.h"

namespace platform::gpu::soft {

namespace {

// A vertex is four position floats (x, y, z, w) followed by four floats per varying, so component
// c of the varyings sits at index 4 + c everywhere below.
constexpr int MAX_FLOATS = 4 + 4 * NUM_VARYINGS;
// Beyond this many times w the clip-space x and y are clipped; inside it the fixed-point set-up
// has room enough (a 4096-pixel target stays below 2^26 sub-pixel units).
constexpr double GUARD = 128.0;
// Keeps w positive after clipping, which the division by w in rasterize needs. The near and far
// planes alone do not ensure it: a vertex with z = 0 and w = 0 passes both.
constexpr double MIN_W = 1e-6;

// Only one of the two groups is filled in, according to Setup::affine; the other is left
// uninitialised and must not be read.
struct Plane {
    double base, dfdx, dfdy;  // affine: the value at the box's first pixel and its steps
    double f[3];              // perspective: the vertex values
    double nx, ny;            // perspective: Σ gx_i f_i, Σ gy_i f_i
};

// Filled in by rasterize and then read only. Edge i lies opposite vertex i, so the value of edge i
// is the unnormalised weight of vertex i. Plane entries from comps upwards are never written.
struct Setup : Edges {
    int px0, px1, py0, py1;  // the triangle's pixel box, before the scissor
    bool front, affine;
    // Written for perspective triangles only. k[i] is 1 / (w_i × area), gx and gy are the changes
    // of weight i for one pixel right and one pixel down, and Dx and Dy are the sums of those
    // changes.
    double k[3], gx[3], gy[3], Dx, Dy;
    int comps;  // interpolated components
    Plane planes[4 * NUM_VARYINGS];
};

// Values and derivatives of every interpolated component at one pixel.
struct PixelVaryings {
    float values[4 * NUM_VARYINGS];
    float dx[4 * NUM_VARYINGS];
    float dy[4 * NUM_VARYINGS];
};

// The one evaluation of varyings, shared by the interpreter and the fast paths. On planes a
// varying is float(row base) + float(slope) × float(px − box x) in float arithmetic; otherwise the
// perspective-correct mix of the vertex values in double, rounded to float.
struct Evaluator {
    const Setup& t;
    float rowBase[4 * NUM_VARYINGS];
    // Per pixel (perspective): the weights and 1 / their sum.
    double q[3] = {0, 0, 0}, r = 0;

    explicit Evaluator(const Setup& setup) : t(setup) {}

    // Has to run before value() on each row of an affine triangle. The row offset counts from the
    // triangle's own box, not from the scissor, so moving the scissor cannot change a pixel's
    // value.
    void beginRow(int py, int comps) {
        const double rowDy = double(py - t.py0);
        if (t.affine)
            for (int c = 0; c < comps; ++c) rowBase[c] = float(t.planes[c].base + t.planes[c].dfdy * rowDy);
    }
    // For perspective triangles this must run at each pixel before value(), dfdx() or dfdy(). The
    // edge values divided by the area are screen-space weights that sum to 1; dividing each by its
    // w makes the sum the interpolated 1/w, so r is w at this pixel.
    void beginPixel(const int64_t e[3]) {
        if (t.affine) return;
        for (int i = 0; i < 3; ++i) q[i] = double(e[i]) * t.k[i];
        r = 1.0 / (q[0] + q[1] + q[2]);
    }
    // Halfway along an edge between w = 1 with f = 0 and w = 3 with f = 1, the weights q are 1/2
    // and 1/6 and r is 1.5, which gives 0.25 rather than the 0.5 of straight screen interpolation.
    double exact(int c) const {
        const Plane& p = t.planes[c];
        return (q[0] * p.f[0] + q[1] * p.f[1] + q[2] * p.f[2]) * r;
    }
    // The affine value is computed afresh from the pixel's distance to the box instead of by
    // repeated addition, so it does not depend on where the span begins and no error builds up
    // along a row.
    float value(int c, int px) const {
        if (t.affine) return rowBase[c] + float(t.planes[c].dfdx) * float(px - t.px0);
        return float(exact(c));
    }
    // The quotient rule on f = N / D, with D the sum of the weights: f' = (N' − f × D') / D, where
    // nx is N', Dx is D' and r is 1 / D.
    float dfdx(int c) const {
        const Plane& p = t.planes[c];
        return t.affine ? float(p.dfdx) : float((p.nx - exact(c) * t.Dx) * r);
    }
    float dfdy(int c) const {
        const Plane& p = t.planes[c];
        return t.affine ? float(p.dfdy) : float((p.ny - exact(c) * t.Dy) * r);
    }
};

enum class BlendKind { Replace, Over, Add, Generic };

// The kind is a template argument so that the choice costs nothing per pixel. The factors are read
// only by Generic; the other kinds ignore them, so the caller must have matched the kind to the
// factors.
template <BlendKind B>
inline uint32_t blend(uint32_t src, uint32_t dst, BlendFactor sf, BlendFactor df) {
    if constexpr (B == BlendKind::Replace) {
        return src;
    } else if constexpr (B == BlendKind::Over) {
        return blendOver(src, dst);
    } else if constexpr (B == BlendKind::Add) {
        return blendAdd(src, dst);
    } else {
        return blendPixel(src, dst, sf, df);
    }
}

// The reference is the left operand: Less with reference 1 passes where the stored value is 2 and
// fails where it is 0. The caller applies the read mask to both sides first.
inline bool stencilPasses(CompareMode m, uint32_t ref, uint32_t value) {
    switch (m) {
        case CompareMode::Always: return true;
        case CompareMode::Never: return false;
        case CompareMode::Equal: return ref == value;
        case CompareMode::NotEqual: return ref != value;
        case CompareMode::Less: return ref < value;
        case CompareMode::LessEqual: return ref <= value;
        case CompareMode::Greater: return ref > value;
        case CompareMode::GreaterEqual: return ref >= value;
    }
    return true;
}

// The action is worked out on the whole byte and only then merged under the write mask. So with s
// = 0x0F and a mask of 0x0F, IncrementSaturate yields 0x10, of which the mask keeps nothing, and
// the low bits become 0: saturation is at 255, not at the top of the mask.
inline void stencilApply(StencilAction a, uint8_t& s, uint8_t ref, uint8_t writeMask) {
    uint8_t v = s;
    switch (a) {
        case StencilAction::Keep: return;
        case StencilAction::Zero: v = 0; break;
        case StencilAction::Invert: v = uint8_t(~s); break;
        case StencilAction::Set: v = ref; break;
        case StencilAction::IncrementSaturate: v = s == 255 ? 255 : uint8_t(s + 1); break;
        case StencilAction::DecrementSaturate: v = s == 0 ? 0 : uint8_t(s - 1); break;
        case StencilAction::IncrementWrap: v = uint8_t(s + 1); break;
        case StencilAction::DecrementWrap: v = uint8_t(s - 1); break;
    }
    s = uint8_t((s & ~writeMask) | (v & writeMask));
}

// Walks the covered pixels of a set-up triangle inside the scissor and runs the pixel pipeline:
// stencil test, shading, stencil update, blending.
template <BlendKind B, bool Stencil, class Shader>
void fill(const Setup& t, const DrawState& s, Shader& shader) {
    // The scissor's upper ends are exclusive while the box and all the spans are inclusive, hence
    // the − 1.
    const int y0 = std::max(t.py0, s.clipY0), y1 = std::min(t.py1, s.clipY1 - 1);
    const int bx0 = std::max(t.px0, s.clipX0), bx1 = std::min(t.px1, s.clipX1 - 1);
    if (y0 > y1 || bx0 > bx1) return;
    const StencilFace& face = t.front ? s.stencil.front : s.stencil.back;
    const uint8_t ref = s.stencil.reference, readMask = s.stencil.readMask, writeMask = s.stencil.writeMask;
    int64_t sx[3];
    // One pixel is 256 sub-pixel units, so a step to the right changes edge value i by −256 ×
    // edy[i], an exact integer.
    for (int i = 0; i < 3; ++i) sx[i] = -256 * t.edy[i];

    RowWalker rows(t, y0);
    // The walker advances in the loop header so that the continue for an uncovered row still moves
    // it on; it must stay in step with py.
    for (int py = y0; py <= y1; ++py, rows.next()) {
        int lo, hi;
        if (!rows.span(bx0, bx1, lo, hi)) continue;
        shader.beginRow(py);
        int64_t e[3];
        // The row's edge values refer to column 0, so they are moved to the first covered pixel
        // here. From there they advance in the loop header, which keeps them right for pixels that
        // are skipped with continue.
        for (int i = 0; i < 3; ++i) e[i] = rows.c[i] + sx[i] * lo;
        const size_t rowStart = size_t(py) * size_t(s.target.width);
        uint32_t* color = s.target.color + rowStart;
        uint8_t* stencil = Stencil ? s.target.stencil + rowStart : nullptr;
        for (int px = lo; px <= hi; ++px, e[0] += sx[0], e[1] += sx[1], e[2] += sx[2]) {
            if constexpr (Stencil) {
                if (!stencilPasses(face.compare, ref & readMask, stencil[px] & readMask)) {
                    stencilApply(face.onStencilFail, stencil[px], ref, writeMask);
                    continue;
                }
            }
            uint32_t src;
            if (!shader.shade(px, e, src)) continue;
            if constexpr (Stencil) stencilApply(face.onBothPass, stencil[px], ref, writeMask);
            color[px] = blend<B>(src, color[px], s.sourceFactor, s.destinationFactor);
        }
    }
}

// The tinted program's colour at one pixel: quantize(unitChannel(channel) × (base + slope × d))
// per channel, the operations of TextureShader<true>.
inline uint32_t tintTexel(uint32_t c, const float* base, const float* slope, float d) {
    return packColor(quantize(unitChannel((c >> 16) & 0xFF) * (base[0] + slope[0] * d)),
                     quantize(unitChannel((c >> 8) & 0xFF) * (base[1] + slope[1] * d)),
                     quantize(unitChannel(c & 0xFF) * (base[2] + slope[2] * d)),
                     quantize(unitChannel(c >> 24) * (base[3] + slope[3] * d)));
}

// The fast texture paths over planes (all 2D content) without stencil work: whole triangles eight
// pixels at a time where the processor allows, else whole rows at a time, with the level or levels
// chosen once per triangle. They perform exactly the operations of
// TextureShader (evaluation, sampleTexture, the tint, blend) pixel by pixel. tint is the first
// component of the colour varying of the tinted program, or −1.
template <BlendKind B, bool RepeatU, bool RepeatV, bool Linear, bool TwoLevels>
void fillTexturePlanes(const Setup& t, const DrawState& s, int coord, int tint, const LevelChoice& levels) {
    const int y0 = std::max(t.py0, s.clipY0), y1 = std::min(t.py1, s.clipY1 - 1);
    const int bx0 = std::max(t.px0, s.clipX0), bx1 = std::min(t.px1, s.clipX1 - 1);
    if (y0 > y1 || bx0 > bx1) return;
    const Plane &pu = t.planes[coord], &pv = t.planes[coord + 1];
    const TexLevel& l0 = *levels.first;
    // Without a second level this merely aliases the first so that the reference is valid; it is
    // then never sampled.
    const TexLevel& l1 = TwoLevels ? *levels.second : l0;
    // Coordinates are scaled to 1/256 texel: at u = 0.5 a level 64 texels wide gives 8192, which
    // is texel 32. Linear filtering also passes 128, half a texel, because its weights are
    // measured between texel centres.
    auto sample = [](const TexLevel& l, float u, float v) {
        const float sx = float(l.width * 256), sy = float(l.height * 256);
        if constexpr (Linear)
            return bilinearTexel<RepeatU, RepeatV>(l, texelFixed(u, sx, 128.0f), texelFixed(v, sy, 128.0f));
        else
            return nearestTexel<RepeatU, RepeatV>(l, texelFixed(u, sx, 0.0f), texelFixed(v, sy, 0.0f));
    };
    // A tint the same over the whole triangle (every colour the same) is a table per channel.
    float tintSlope[4];
    bool flatTint = tint >= 0;
    const TintTable* table = nullptr;
    if (tint >= 0) {
        float value[4];
        for (int k = 0; k < 4; ++k) {
            const Plane& pc = t.planes[tint + k];
            tintSlope[k] = float(pc.dfdx);
            // With 1 at all three vertices, base is area × (1 / area), which can miss 1 in the
            // last bit of a double. Rounding to float brings it back to 1.0f, which the test for
            // white relies on.
            value[k] = float(pc.base);
            flatTint = flatTint && pc.dfdx == 0.0 && pc.dfdy == 0.0;
        }
        // Under white every sample passes unchanged: quantize(unitChannel(c) × 1) is c.
        if (flatTint && value[0] == 1.0f && value[1] == 1.0f && value[2] == 1.0f && value[3] == 1.0f) {
            // Clearing both makes the triangle plain untinted for the wide path and the row loop
            // alike.
            tint = -1;
            flatTint = false;
        } else if (flatTint) {
            table = &s.tints->get(value);
        }
    }
    // The wide filler takes a single repeat flag for both axes, so the mixed wrap modes go
    // straight to the row loop.
    if constexpr (RepeatU == RepeatV) {
        constexpr SpanBlend mode = B == BlendKind::Replace ? SpanBlend::Replace
                                   : B == BlendKind::Over  ? SpanBlend::Over
                                   : B == BlendKind::Add   ? SpanBlend::Add
                                                           : SpanBlend::Factors;
        VaryingPlane tintPlanes[4];
        for (int k = 0; k < 4 && tint >= 0; ++k) {
            const Plane& pc = t.planes[tint + k];
            tintPlanes[k] = {pc.base, pc.dfdx, pc.dfdy};
        }
        // At most one of the tint planes and the tint table is given: planes for a tint that
        // varies, the table for a constant one, neither for no tint.
        const TextureTriangle wide{RowWalker(t, y0), y0, y1, bx0, bx1, t.px0, t.py0, {pu.base, pu.dfdx, pu.dfdy},
                                   {pv.base, pv.dfdx, pv.dfdy}, &l0, s.target.color, s.target.width, RepeatU, Linear,
                                   mode, tint >= 0 && !flatTint ? tintPlanes : nullptr, table,
                                   TwoLevels ? &l1 : nullptr, TwoLevels ? levels.weight : 0, s.sourceFactor,
                                   s.destinationFactor};
        // False must mean that nothing was drawn, since the loop below then covers the whole
        // triangle and Over or Add would blend a pixel twice.
        if (fillTextureTriangleWide(wide)) return;
    }
    RowWalker rows(t, y0);
    for (int py = y0; py <= y1; ++py, rows.next()) {
        int lo, hi;
        if (!rows.span(bx0, bx1, lo, hi)) continue;
        // Evaluator::value, row by row.
        const double rowDy = double(py - t.py0);
        // The sum is made in double and rounded once, exactly as in Evaluator::beginRow. Rounding
        // base and slope separately could pick a different texel from the one TextureShader picks.
        const float bu = float(pu.base + pu.dfdy * rowDy), bv = float(pv.base + pv.dfdy * rowDy);
        const float du = float(pu.dfdx), dv = float(pv.dfdx);
        float tintBase[4];
        bool tinted = false;
        if (tint >= 0 && !flatTint) {
            for (int k = 0; k < 4; ++k) {
                const Plane& pc = t.planes[tint + k];
                tintBase[k] = float(pc.base + pc.dfdy * rowDy);
                // Decided per row: where every channel starts at exactly 1 and has no slope along
                // the row, the multiplication would change nothing and is skipped, even if other
                // rows of the triangle are tinted.
                tinted = tinted || tintBase[k] != 1.0f || tintSlope[k] != 0.0f;
            }
        }
        uint32_t* color = s.target.color + size_t(py) * size_t(s.target.width);
        int px = lo;
        for (; px <= hi; ++px) {
            const float d = float(px - t.px0);
            const float u = bu + du * d, v = bv + dv * d;
            uint32_t texel = sample(l0, u, v);
            // Both levels are sampled at the same u and v, each scaled by its own size, and mixed
            // with the one weight chosen for the triangle.
            if constexpr (TwoLevels) texel = gather(lerp8(spread(texel), spread(sample(l1, u, v)), levels.weight));
            if (tinted) texel = tintTexel(texel, tintBase, tintSlope, d);
            else if (flatTint)
                texel = packColor(table->table[0][(texel >> 16) & 0xFF], table->table[1][(texel >> 8) & 0xFF],
                                  table->table[2][texel & 0xFF], table->table[3][texel >> 24]);
            color[px] = blend<B>(texel, color[px], s.sourceFactor, s.destinationFactor);
        }
    }
}

// Turns the run-time filter and level count into template arguments, so that the pixel loop has no
// branch on them. A non-null second level is what selects mixing.
template <BlendKind B, bool RepeatU, bool RepeatV>
void fillTexturePlanes(const Setup& t, const DrawState& s, int coord, int tint, const LevelChoice& levels, bool linear) {
    if (linear) {
        if (levels.second) fillTexturePlanes<B, RepeatU, RepeatV, true, true>(t, s, coord, tint, levels);
        else fillTexturePlanes<B, RepeatU, RepeatV, true, false>(t, s, coord, tint, levels);
    } else {
        if (levels.second) fillTexturePlanes<B, RepeatU, RepeatV, false, true>(t, s, coord, tint, levels);
        else fillTexturePlanes<B, RepeatU, RepeatV, false, false>(t, s, coord, tint, levels);
    }
}

template <BlendKind B>
void fillTexturePlanes(const Setup& t, const DrawState& s, int coord, int tint, const LevelChoice& levels,
                       const SamplerState& state) {
    const bool linear = state.filter == SamplerFilter::Linear;
    switch (state.wrap) {
        case SamplerWrap::Clamp: fillTexturePlanes<B, false, false>(t, s, coord, tint, levels, linear); break;
        case SamplerWrap::Repeat: fillTexturePlanes<B, true, true>(t, s, coord, tint, levels, linear); break;
        case SamplerWrap::ClampURepeatV: fillTexturePlanes<B, false, true>(t, s, coord, tint, levels, linear); break;
        case SamplerWrap::RepeatUClampV: fillTexturePlanes<B, true, false>(t, s, coord, tint, levels, linear); break;
    }
}

// The interpreter: every varying component evaluated, then the program run.
struct InterpretShader {
    const DrawState& s;
    const Setup& t;
    Evaluator ev;
    PixelVaryings pv;
    bool derivatives;

    InterpretShader(const DrawState& st, const Setup& su)
        : s(st), t(su), ev(su), derivatives(st.program->needsDerivatives) {}
    void beginRow(int py) { ev.beginRow(py, t.comps); }
    bool shade(int px, const int64_t e[3], uint32_t& out) {
        ev.beginPixel(e);
        for (int c = 0; c < t.comps; ++c) {
            pv.values[c] = ev.value(c, px);
            if (derivatives) {
                pv.dx[c] = ev.dfdx(c);
                pv.dy[c] = ev.dfdy(c);
            }
        }
        return runFragment(*s.program, s.fragmentConstants, s.textures, {pv.values, pv.dx, pv.dy}, out);
    }
};

struct ColorShader {
    const Setup& t;
    Evaluator ev;
    // Index of the colour's first component: a varying in slot 2 starts at component 8.
    int base;
    ColorShader(const DrawState& s, const Setup& su)
        : t(su), ev(su), base(s.program->varyingIndex[size_t(s.program->ffast.colorVarying)] * 4) {}
    void beginRow(int py) { ev.beginRow(py, t.comps); }
    bool shade(int px, const int64_t e[3], uint32_t& out) {
        ev.beginPixel(e);
        out = packColor(quantize(ev.value(base, px)), quantize(ev.value(base + 1, px)), quantize(ev.value(base + 2, px)),
                        quantize(ev.value(base + 3, px)));
        return true;
    }
};

template <bool Tinted>
struct TextureShader {
    const Setup& t;
    Evaluator ev;
    const SoftTexture& tex;
    const SamplerState& state;
    int coord, color;
    bool mip;
    // Stays at minus infinity when the sampler has no mipmaps. For a perspective triangle with
    // mipmaps it is only a placeholder, as shade works out its own λ per pixel.
    float lambda = -INFINITY;

    // The members are initialised in the order they are declared, and mip reads state, so state
    // has to stay declared before it. The program's sampler slot must hold a texture, since it is
    // dereferenced here.
    TextureShader(const DrawState& s, const Setup& su)
        : t(su),
          ev(su),
          tex(*s.textures[s.program->ffast.sampler]),
          state(s.program->ffast.state),
          coord(s.program->varyingIndex[size_t(s.program->ffast.coordVarying)] * 4),
          color(Tinted ? s.program->varyingIndex[size_t(s.program->ffast.colorVarying)] * 4 : 0),
          mip(state.mip != SamplerMip::None) {
        // Planes have constant derivatives: one λ serves the whole triangle.
        if (mip && t.affine)
            lambda = textureLambda(tex, state, float(t.planes[coord].dfdx), float(t.planes[coord + 1].dfdx),
                                   float(t.planes[coord].dfdy), float(t.planes[coord + 1].dfdy));
    }
    void beginRow(int py) { ev.beginRow(py, t.comps); }
    bool shade(int px, const int64_t e[3], uint32_t& out) {
        ev.beginPixel(e);
        const float u = ev.value(coord, px), v = ev.value(coord + 1, px);
        float l = lambda;
        if (mip && !t.affine)
            l = textureLambda(tex, state, ev.dfdx(coord), ev.dfdx(coord + 1), ev.dfdy(coord), ev.dfdy(coord + 1));
        const uint32_t c = sampleTexture(tex, u, v, state, l);
        if constexpr (!Tinted) {
            out = c;
        } else {
            // The interpreter's tex then mul, as the same float operations.
            out = packColor(quantize(unitChannel((c >> 16) & 0xFF) * ev.value(color, px)),
                            quantize(unitChannel((c >> 8) & 0xFF) * ev.value(color + 1, px)),
                            quantize(unitChannel(c & 0xFF) * ev.value(color + 2, px)),
                            quantize(unitChannel(c >> 24) * ev.value(color + 3, px)));
        }
        return true;
    }
};

template <class Shader>
void fillWith(const Setup& t, const DrawState& s) {
    Shader shader(s, t);
    const StencilFace& face = t.front ? s.stencil.front : s.stencil.back;
    // With Always the fail action can never run, so if the pass action is Keep too, the stencil
    // buffer can neither reject a pixel nor change, and the cheaper variant without stencil work
    // gives the same result.
    const bool stencil = s.target.stencil &&
                         !(face.compare == CompareMode::Always && face.onBothPass == StencilAction::Keep);
    const BlendFactor sf = s.sourceFactor, df = s.destinationFactor;
    // The three special kinds all need a source factor of One. Any other pair of factors takes the
    // generic blend, which reads them per pixel.
    const BlendKind kind = sf != BlendFactor::One                     ? BlendKind::Generic
                           : df == BlendFactor::Zero                ? BlendKind::Replace
                           : df == BlendFactor::OneMinusSourceAlpha ? BlendKind::Over
                           : df == BlendFactor::One                 ? BlendKind::Add
                                                                    : BlendKind::Generic;
    // Must be if constexpr: the other shaders have no tex, coord or lambda members, and the block
    // would not compile for them.
    if constexpr (std::is_same_v<Shader, TextureShader<false>> || std::is_same_v<Shader, TextureShader<true>>) {
        if (t.affine && !stencil) {
            const LevelChoice levels = chooseLevels(shader.tex, shader.state.mip, shader.lambda);
            const int tint = std::is_same_v<Shader, TextureShader<true>> ? shader.color : -1;
            switch (kind) {
                case BlendKind::Replace: fillTexturePlanes<BlendKind::Replace>(t, s, shader.coord, tint, levels, shader.state); break;
                case BlendKind::Over: fillTexturePlanes<BlendKind::Over>(t, s, shader.coord, tint, levels, shader.state); break;
                case BlendKind::Add: fillTexturePlanes<BlendKind::Add>(t, s, shader.coord, tint, levels, shader.state); break;
                case BlendKind::Generic: fillTexturePlanes<BlendKind::Generic>(t, s, shader.coord, tint, levels, shader.state); break;
            }
            return;
        }
    }
    switch (kind) {
        case BlendKind::Replace: stencil ? fill<BlendKind::Replace, true>(t, s, shader) : fill<BlendKind::Replace, false>(t, s, shader); break;
        case BlendKind::Over: stencil ? fill<BlendKind::Over, true>(t, s, shader) : fill<BlendKind::Over, false>(t, s, shader); break;
        case BlendKind::Add: stencil ? fill<BlendKind::Add, true>(t, s, shader) : fill<BlendKind::Add, false>(t, s, shader); break;
        case BlendKind::Generic: stencil ? fill<BlendKind::Generic, true>(t, s, shader) : fill<BlendKind::Generic, false>(t, s, shader); break;
    }
}

// std::llround without the library call (but for what int64_t cannot hold, NaN among them):
// x − trunc(x) is exact.
inline int64_t roundHalfAway(double x) {
    if (!(std::fabs(x) < 0x1p62)) return std::llround(x);
    const double t = std::trunc(x);
    return int64_t(std::fabs(x - t) >= 0.5 ? t + std::copysign(1.0, x) : t);
}

// Expects vertices that drawTriangle has found or made to lie inside all the clip planes, so that
// w is positive and the snapped positions stay small enough for the 64-bit products.
void rasterize(const DrawState& s, const float* v0, const float* v1, const float* v2) {
    const SoftProgram& p = *s.program;
    const float* v[3] = {v0, v1, v2};
    const double W = s.target.width, H = s.target.height;
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        const double iw = 1.0 / double(v[i][3]);
        const double sx = (double(v[i][0]) * iw * 0.5 + 0.5) * W;
        // Clip-space y points up and rows run down: y/w = 1 lands on the top edge of the target
        // and −1 on the bottom edge.
        const double sy = (0.5 - double(v[i][1]) * iw * 0.5) * H;
        X[i] = roundHalfAway(sx * 256.0);
        Y[i] = roundHalfAway(sy * 256.0);
    }
    // Twice the signed area in sub-pixel units, positive when the vertices run clockwise on the
    // screen. Triangles that snapping has flattened give exactly 0 and leave here, before anything
    // divides by the area.
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0) return;
    Setup t;
    // Has to be recorded before the swap below makes every area positive, because culling and the
    // choice of stencil face depend on the original winding.
    t.front = area > 0;
    if (s.culling == TriangleFace::FrontAndBack || (s.culling == TriangleFace::Front && t.front) ||
        (s.culling == TriangleFace::Back && !t.front))
        return;
    // Gives all triangles the same winding, so that the edge values are positive inside. The
    // vertex pointers are swapped along with the positions to keep each weight with its own
    // attributes.
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        area = -area;
    }
    for (int i = 0; i < 3; ++i) {
        const int a = (i + 1) % 3, b = (i + 2) % 3;
        t.xa[i] = X[a];
        t.ya[i] = Y[a];
        t.edx[i] = X[b] - X[a];
        t.edy[i] = Y[b] - Y[a];
        // Top and left edges own the pixel centres that lie exactly on them.
        const bool topLeft = t.edy[i] < 0 || (t.edy[i] == 0 && t.edx[i] > 0);
        t.bias[i] = topLeft ? 0 : -1;
    }
    const int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
    const int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    // Pixel p has its centre at 256p + 128. With minX = 300 and maxX = 700 the box is pixels 1 to
    // 2, whose centres are 384 and 640. From 140 to 380 there is no centre, the first pixel comes
    // out as 1 and the last as 0, and the triangle is dropped.
    t.px0 = int(ceilDiv(minX - 128, 256));
    t.px1 = int(floorDiv(maxX - 128, 256));
    t.py0 = int(ceilDiv(minY - 128, 256));
    t.py1 = int(floorDiv(maxY - 128, 256));
    if (t.px0 > t.px1 || t.py0 > t.py1) return;
    if (t.px1 < s.clipX0 || t.px0 >= s.clipX1 || t.py1 < s.clipY0 || t.py0 >= s.clipY1) return;

    t.comps = 4 * p.numVaryings;
    // An exact comparison: the slightest difference in w takes the perspective route.
    t.affine = v[0][3] == v[1][3] && v[1][3] == v[2][3];
    const double invA = 1.0 / double(area);
    if (t.affine) {
        // Edge values at the centre of the box's first pixel, and their steps per pixel.
        double e0[3], ex[3], ey[3];
        for (int i = 0; i < 3; ++i) {
            // The products and their difference are formed in integers and converted only at the
            // end, so large terms that cancel lose nothing.
            e0[i] = double(t.edx[i] * (256 * int64_t(t.py0) + 128 - t.ya[i]) -
                           t.edy[i] * (256 * int64_t(t.px0) + 128 - t.xa[i]));
            ex[i] = double(-256 * t.edy[i]);
            ey[i] = double(256 * t.edx[i]);
        }
        for (int c = 0; c < t.comps; ++c) {
            const double f0 = v[0][4 + c], f1 = v[1][4 + c], f2 = v[2][4 + c];
            Plane& pl = t.planes[c];
            // The edge values divided by the area are the weights of the three vertices, so this
            // is the varying's value at the centre of pixel (px0, py0), even if that centre lies
            // outside the triangle.
            pl.base = (e0[0] * f0 + e0[1] * f1 + e0[2] * f2) * invA;
            pl.dfdx = (ex[0] * f0 + ex[1] * f1 + ex[2] * f2) * invA;
            pl.dfdy = (ey[0] * f0 + ey[1] * f1 + ey[2] * f2) * invA;
        }
    } else {
        t.Dx = t.Dy = 0;
        for (int i = 0; i < 3; ++i) {
            // The area is folded in here so that the sum of edge value × k is 1/w itself, without
            // a further division per pixel.
            t.k[i] = 1.0 / (double(v[i][3]) * double(area));
            t.gx[i] = t.k[i] * double(-256 * t.edy[i]);
            t.gy[i] = t.k[i] * double(256 * t.edx[i]);
        }
        t.Dx = (t.gx[0] + t.gx[1]) + t.gx[2];
        t.Dy = (t.gy[0] + t.gy[1]) + t.gy[2];
        for (int c = 0; c < t.comps; ++c) {
            Plane& pl = t.planes[c];
            for (int i = 0; i < 3; ++i) pl.f[i] = v[i][4 + c];
            pl.nx = (t.gx[0] * pl.f[0] + t.gx[1] * pl.f[1]) + t.gx[2] * pl.f[2];
            pl.ny = (t.gy[0] * pl.f[0] + t.gy[1] * pl.f[1]) + t.gy[2] * pl.f[2];
        }
    }

    // With the fast paths turned off every program goes through the interpreter, whatever fast
    // form it has.
    switch (s.useFastPaths ? p.fastFragment : FastFragment::None) {
        case FastFragment::Color: fillWith<ColorShader>(t, s); break;
        case FastFragment::Texture: fillWith<TextureShader<false>>(t, s); break;
        case FastFragment::TintedTexture: fillWith<TextureShader<true>>(t, s); break;
        case FastFragment::None: fillWith<InterpretShader>(t, s); break;
    }
}

// ---------------------------------------------------------------------------------------------
// Clipping

struct ClipVertex {
    double v[MAX_FLOATS];
};

// Zero or more means inside. The last plane is the default case, so a new plane needs a case of
// its own and a higher NUM_PLANES, which also sizes the outcodes and the clip buffers.
[[gnu::always_inline]] inline double planeDistance(const double* p, int plane) {
    const double x = p[0], y = p[1], z = p[2], w = p[3];
    switch (plane) {
        case 0: return z;                 // near: 0 ≤ z
        case 1: return w - z;             // far: z ≤ w
        case 2: return w - MIN_W;         // in front of the eye
        case 3: return x + GUARD * w;
        case 4: return GUARD * w - x;
        case 5: return y + GUARD * w;
        default: return GUARD * w - y;
    }
}
constexpr int NUM_PLANES = 7;

}  // namespace

void drawTriangle(const DrawState& s, const float* v0, const float* v1, const float* v2) {
    const int n = 4 + 4 * s.program->numVaryings;
    const float* in[3] = {v0, v1, v2};
    // Each vertex gets one bit per plane it is outside of; any gathers the planes that may cut the
    // triangle, all those that have every vertex outside.
    unsigned any = 0, all = (1u << NUM_PLANES) - 1;
    for (const float* v : in) {
        const double p[4] = {v[0], v[1], v[2], v[3]};
        unsigned out = 0;
        // The test is negated so that a NaN distance counts as outside.
        for (int k = 0; k < NUM_PLANES; ++k)
            if (!(planeDistance(p, k) >= 0)) out |= 1u << k;
        any |= out;
        all &= out;
    }
    // With all three vertices beyond the same plane nothing can be visible. Vertices beyond
    // different planes prove nothing, as the triangle may still cross the view.
    if (all) return;
    if (!any) {
        rasterize(s, v0, v1, v2);
        return;
    }

    // Sutherland–Hodgman against each plane a vertex lies outside of, in clip space, where
    // straight interpolation of every attribute is right.
    ClipVertex bufA[3 + NUM_PLANES], bufB[3 + NUM_PLANES];
    ClipVertex* poly = bufA;
    ClipVertex* next = bufB;
    int count = 3;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < n; ++k) poly[i].v[k] = in[i][k];
    for (int plane = 0; plane < NUM_PLANES && count > 0; ++plane) {
        // Clipping only makes points between existing ones, so a plane that had all the original
        // vertices inside can never be crossed later.
        if (!(any & (1u << plane))) continue;
        int out = 0;
        for (int i = 0; i < count; ++i) {
            const ClipVertex& a = poly[i];
            const ClipVertex& b = poly[(i + 1) % count];
            const double da = planeDistance(a.v, plane), db = planeDistance(b.v, plane);
            const bool ina = da >= 0, inb = db >= 0;
            if (ina) next[out++] = a;
            if (ina != inb) {
                // One distance is negative and the other is not, so the divisor is never 0. With
                // da = 3 and db = −1 the crossing is at f = 0.75. If a lies exactly on the plane f
                // is 0 and a is emitted twice; the resulting triangle of zero area is dropped in
                // rasterize.
                const double f = da / (da - db);
                ClipVertex& c = next[out++];
                // Where a and b have equal w the difference is 0 and w comes through unchanged, so
                // clipped 2D content still takes the affine route.
                for (int k = 0; k < n; ++k) c.v[k] = a.v[k] + (b.v[k] - a.v[k]) * f;
            }
        }
        std::swap(poly, next);
        count = out;
    }
    if (count < 3) return;
    float verts[3 + NUM_PLANES][MAX_FLOATS];
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < n; ++k) verts[i][k] = float(poly[i].v[k]);
    // A fan round vertex 0, which is enough because the polygon is convex: five vertices give
    // (0,1,2), (0,2,3) and (0,3,4). Each keeps the original winding, so culling treats the pieces
    // like the whole.
    for (int i = 1; i + 1 < count; ++i) rasterize(s, verts[0], verts[i], verts[i + 1]);
}

}  // namespace platform::gpu::soft
