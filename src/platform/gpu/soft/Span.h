#pragma once
// Wide (several pixels per step) versions of the fast paths' commonest span.

#include <cstdint>

#include "platform/gpu/soft/SoftInternal.h"

namespace platform::gpu::soft {

// Pixels first..last of one row: the texture coordinates are base + slope × float(px − origin) in
// float arithmetic; one level, bilinear; written over (one, oneMinusSourceAlpha) or replacing the
// target.
struct TextureSpan {
    const TexLevel* level;
    float baseU, baseV, slopeU, slopeV;
    int first, last, origin;
    uint32_t* color;  // the row
    bool repeat;      // both axes repeat, else both clamp
    bool over;
};

// Fills as many pixels from first on as it can; returns the first pixel left to the caller
// (first itself when the processor lacks the instructions or the case is not covered).
int fillTextureSpanWide(const TextureSpan& span);

// Whether the wide spans run where the processor allows (on by default). Tests turn them off to
// compare them with the pixel-by-pixel code.
void setWideSpans(bool enabled);

}  // namespace platform::gpu::soft
