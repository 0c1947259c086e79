#pragma once
// Texel data of the three texture formats, as it arrives from CTF files: how many bytes a level
// takes and how it turns into the 32-bit ARGB words the devices store.
//
// "bgra": 4 bytes a pixel, B, G, R, A, rows from the top, straight alpha.
// "compressed": BC1 (DXT1) blocks of 4 × 4 pixels, 8 bytes each, block rows from the top; a level
//   smaller than a block still takes a whole one. Two RGB 5:6:5 end colours (little-endian) and
//   2-bit indices; where the first end colour is not above the second, index 3 is transparent black.
// "compressedAlpha": BC3 (DXT5) blocks, 16 bytes each: an alpha block (two 8-bit end values and
//   3-bit indices) followed by a BC1 colour block that always interpolates four colours.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/gpu/GpuTypes.h"

namespace platform::gpu {

// The bytes one level of width × height pixels takes in the format.
size_t levelBytes(TextureFormat format, int width, int height);

// Decodes one level (levelBytes(format, width, height) bytes) into width × height straight-alpha
// ARGB words, rows of width words.
void decodeLevel(TextureFormat format, int width, int height, std::span<const uint8_t> payload, uint32_t* out);

// The 16 pixels of one block, row by row, as straight-alpha ARGB.
void decodeBc1Block(const uint8_t* block, uint32_t out[16]);
void decodeBc3Block(const uint8_t* block, uint32_t out[16]);

}  // namespace platform::gpu
