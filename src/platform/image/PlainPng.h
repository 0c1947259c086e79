#pragma once
// The commonest PNG files, decoded several times faster than libpng does: 8-bit RGBA, not
// interlaced, with no chunk that could change a pixel's value (gamma, colour profiles) and every
// checksum right. The whole zlib stream is inflated in one call and the rows unfiltered straight
// into the bitmap. The atlases of 2048 × 2048 take about a quarter of libpng's time.

#include <cstddef>
#include <cstdint>

#include "platform/image/BitmapData.h"

namespace platform {

// The picture, exactly as libpng would give it; null for any file that is not such a plain one
// or is damaged in any way (libpng then decodes it, or says what is wrong with it).
Ref<BitmapData> decodePlainPng(const uint8_t* data, size_t size);

}  // namespace platform
