#pragma once
// Wide (several pixels per step) versions of the fast paths' commonest spans.

#include <cstdint>

#include "platform/gpu/soft/SoftInternal.h"

namespace platform::gpu::soft {

// How a span's colours meet the target: replacing it (one, zero), over it (one,
// oneMinusSourceAlpha) or added to it (one, one).
enum class SpanBlend : uint8_t { Replace, Over, Add };

// Pixels first..last of one row: the texture coordinates are base + slope × float(px − origin) in
// float arithmetic; one level, bilinear or nearest. With a tint (the tinted program's colour varying), each
// channel k (r, g, b, a) of a sample is multiplied by tintBase[k] + tintSlope[k] × float(px −
// origin) and quantised, as the program's mul does; or, for a constant tint whose TintTable is
// linear, computed from its mul and add.
struct TextureSpan {
    const TexLevel* level;
    float baseU, baseV, slopeU, slopeV;
    int first, last, origin;
    uint32_t* color;  // the row
    int stride;       // of the target, in pixels
    bool repeat;      // both axes repeat, else both clamp
    bool linear;      // bilinear filtering, else the nearest texel
    SpanBlend blend;
    const float* tintBase = nullptr;  // null: untinted, unless tintLine is given
    const float* tintSlope = nullptr;
    const TintTable* tintLine = nullptr;
};

// Fills as many pixels from first on as it can; returns the first pixel left to the caller
// (first itself when the processor lacks the instructions or the case is not covered).
int fillTextureSpanWide(const TextureSpan& span);

// Whether the wide spans run where the processor allows (on by default). Tests turn them off to
// compare them with the pixel-by-pixel code.
void setWideSpans(bool enabled);

}  // namespace platform::gpu::soft
