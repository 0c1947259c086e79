#pragma once
// Wide (several pixels per step) fills of the fast paths' commonest triangles.

#include <cstdint>

#include "platform/gpu/soft/Rows.h"
#include "platform/gpu/soft/SoftInternal.h"

namespace platform::gpu::soft {

// How a triangle's colours meet the target: replacing it (one, zero), over it (one,
// oneMinusSourceAlpha), added to it (one, one), or by any other pair of factors (blendPixel's
// arithmetic).
enum class SpanBlend : uint8_t { Replace, Over, Add, Factors };

// A varying over a triangle's pixels: on row py, pixel px, it is
// float(base + dfdy × (py − y0)) + float(dfdx) × float(px − x0) in float arithmetic, (x0, y0) the
// first pixel of the triangle's box.
struct VaryingPlane {
    double base, dfdx, dfdy;
};

// One textured triangle on planes, one texture level or a mix of two (a mip-mapped texture between
// levels), bilinear or nearest, without stencil work. With a tint (the tinted program's colour varying), each channel k (r, g, b, a) of a sample is
// multiplied by the tint's channel and quantised, as the program's mul does.
struct TextureTriangle {
    RowWalker rows;      // at row y0
    int y0, y1, x0, x1;  // the rows, and the columns within each, to fill
    int originX, originY;
    VaryingPlane u, v;
    const TexLevel* level;
    uint32_t* color;  // the target's first row
    int stride;       // of the target, in pixels
    bool repeat;      // both axes repeat, else both clamp
    bool linear;      // bilinear filtering, else the nearest texel
    SpanBlend blend;
    const VaryingPlane* tint = nullptr;     // r, g, b, a planes of a tint that varies, or null
    const TintTable* tintTable = nullptr;  // a tint the same over the whole triangle, or null
    // The next level down and its weight (1..255) in lerp8 of the two levels' samples, or null.
    const TexLevel* level2 = nullptr;
    uint32_t levelWeight = 0;
    // The factors of SpanBlend::Factors.
    BlendFactor sourceFactor = BlendFactor::One, destinationFactor = BlendFactor::Zero;
};

// Fills the triangle and returns true; false, having drawn nothing, when the processor lacks the
// instructions or the case is not covered.
bool fillTextureTriangleWide(const TextureTriangle& triangle);

// Whether the wide fills run where the processor allows (on by default). Tests turn them off to
// compare them with the pixel-by-pixel code.
void setWideSpans(bool enabled);
// Whether the sixteen-wide fills run where the processor has AVX-512 (on by default); off, the
// eight-wide ones take their triangles. Tests turn them off to compare the two.
void setSixteenWideSpans(bool enabled);
// The most pixels a fill takes at once on this processor, whatever the switches above say: 16 with
// AVX-512, 8 with AVX2 alone, 1 without. Tests name the widths they could not compare.
int widestSpans();

}  // namespace platform::gpu::soft
