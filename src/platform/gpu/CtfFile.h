#pragma once
// CTF, this platform's container for GPU textures: one image with its mip levels (six images for
// a cube map) in one of the three texture formats. The framework reads the header to create a
// texture of the right size and format; the compressed upload reads the whole file.
//
// Layout (big-endian lengths; byte offsets from the start of the file):
//
//   header, newer layout (16 bytes)          header, older layout (10 bytes)
//     0-2  "CTF"                               0-2  "CTF"
//     3-4  0                                   3-5  0
//     5    0, or the level count override      6-9  the fields below
//     6    0xFF
//     7-11 0
//     12-15 the fields below
//
//   fields: a format byte (bits 0-6 the format code, bit 7 set for a cube map), log2 of the
//   width, log2 of the height, the number of mip levels. Format codes: 0 and 1 "bgra"; 2, 3 and
//   12 "compressed"; 4, 5 and 13 "compressedAlpha". Sides are 1 to 4096 pixels.
//
//   In the newer layout a byte 5 other than 0 overrides the level count: bits 1-7 give the number
//   of levels stored, and bit 0 set means only the first level holds pixels (the entries of the
//   others are empty).
//
//   body, right after the header: for each face (one, or six for a cube map in the order +x, -x,
//   +y, -y, +z, -z), for each level from 0 (the full size) down: a 4-byte length and that many
//   bytes of the level's pixels in the file's format (BlockCompression.h), max(1, width >> level)
//   × max(1, height >> level) pixels. The file ends with the last level: nothing may follow.
//
// writeCtf always writes the newer layout with format codes 0, 2 and 4 and byte 5 at 0.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/gpu/GpuTypes.h"

namespace platform::gpu {

// What the header says, without the body.
struct CtfHeader {
    TextureFormat format = TextureFormat::Bgra;
    int width = 0, height = 0;
    bool cubeMap = false;
    int levelByte = 0;      // the header's own level count
    int storedLevels = 0;   // entries per face in the body
    int levels = 0;         // of those, the levels that hold pixels
    size_t headerSize = 0;  // where the body starts
};

// ArgumentError "Invalid CTF data" for data without the signature, a header cut short or a side
// above 4096 pixels; Error "Invalid CTF format" for an unknown format code.
CtfHeader readCtfHeader(std::span<const uint8_t> bytes);

struct CtfImage {
    int face = 0, level = 0;
    int width = 0, height = 0;
    std::span<const uint8_t> pixels;  // levelBytes(format, width, height) bytes
};

struct CtfFile {
    CtfHeader header;
    int faces = 1;
    std::vector<CtfImage> images;  // face by face, header.levels each
};

// Reads and checks the whole file: ArgumentError naming what is wrong for a body that is cut
// short, a level of the wrong length, more levels than the size has, or bytes after the last level.
// The images point into bytes.
CtfFile readCtf(std::span<const uint8_t> bytes);

// What writeCtf makes a file of: face by face, level by level, each levelBytes() long.
struct CtfContents {
    TextureFormat format = TextureFormat::Bgra;
    int width = 0, height = 0;
    bool cubeMap = false;
    int levels = 1;
    std::vector<std::vector<uint8_t>> images;
};

// ArgumentError for sizes that are not powers of two from 1 to 4096, a level count outside the
// chain, or images of the wrong number or length.
std::vector<uint8_t> writeCtf(const CtfContents& contents);

// Levels of a full mip chain of a width × height texture, down to 1 × 1.
int mipChainLength(int width, int height);

}  // namespace platform::gpu
