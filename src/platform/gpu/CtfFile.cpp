/*
 * Reads a CTF header or a whole CTF file into checked structures, and builds such a file from
 * separate images. Reading runs in two steps: readCtfHeader works out which of the two header
 * layouts it has and fills in format, size and level counts, then readCtf walks the body with one
 * offset and compares each entry's length with what the format and level size demand. The images
 * it returns are views into the caller's bytes, which must outlive them. writeCtf checks sizes and
 * counts before it writes a byte, and mipChainLength sets the level limit in both directions.
 */
#include "platform/gpu/CtfFile.h"

#include <algorithm>
#include <string>

#include "platform/core/Error.h"
#include "platform/gpu/BlockCompression.h"

namespace platform::gpu {

namespace {

constexpr int MAX_LOG2_SIZE = 12;  // 4096 pixels, the largest side of any profile
constexpr size_t NEWER_HEADER = 16, OLDER_HEADER = 10;

// Several codes stand for one format, so the code itself is not kept. An unknown code throws
// Error, while the other header faults throw ArgumentError, so a caller can tell them apart.
TextureFormat formatOfCode(uint32_t code) {
    switch (code) {
        case 0:
        case 1: return TextureFormat::Bgra;
        case 2:
        case 3:
        case 12: return TextureFormat::Compressed;
        case 4:
        case 5:
        case 13: return TextureFormat::CompressedAlpha;
        default: throw Error("Invalid CTF format");
    }
}

// Each value returned here maps back to the same format in formatOfCode, so a written file reads
// back with the format it was given.
uint8_t codeOfFormat(TextureFormat f) {
    switch (f) {
        case TextureFormat::Bgra: return 0;
        case TextureFormat::Compressed: return 2;
        case TextureFormat::CompressedAlpha: return 4;
    }
    return 0;
}

// Clearing the lowest set bit leaves 0 just for powers of two: 64 & 63 is 0, but 96 & 95 is 64.
// The lower bound keeps 0 out, which would pass the bit test.
bool isPowerOfTwoSide(int v) { return v >= 1 && v <= (1 << MAX_LOG2_SIZE) && (v & (v - 1)) == 0; }

// Gives the smallest l with 1 << l at or above v, which is the exact logarithm for the powers of
// two writeCtf lets through: 4096 gives 12.
int log2Of(int v) {
    int l = 0;
    while ((1 << l) < v) ++l;
    return l;
}

std::string where(int face, int level, int faces) {
    std::string s = "level " + std::to_string(level);
    if (faces > 1) s += " of face " + std::to_string(face);
    return s;
}

}  // namespace

// Counts until both sides have been shifted to 0, so the longer side decides: 8 x 2 has the levels
// 8 x 2, 4 x 1, 2 x 1 and 1 x 1, and the result is 4.
int mipChainLength(int width, int height) {
    int levels = 1;
    while ((width >> levels) > 0 || (height >> levels) > 0) ++levels;
    return levels;
}

CtfHeader readCtfHeader(std::span<const uint8_t> bytes) {
    if (bytes.size() < 3 || bytes[0] != 'C' || bytes[1] != 'T' || bytes[2] != 'F')
        throw ArgumentError("Invalid CTF data");
    // In the older layout byte 6 is the format byte. A value of 255 there would mean format code
    // 127, which formatOfCode refuses, so no valid older file is mistaken for a newer one.
    const bool newer = bytes.size() > 6 && bytes[6] == 255;
    CtfHeader h;
    h.headerSize = newer ? NEWER_HEADER : OLDER_HEADER;
    if (bytes.size() < h.headerSize) throw ArgumentError("Invalid CTF data");
    // The four fields end the header in both layouts, so they start at byte 12 or at byte 6.
    const uint8_t* fields = bytes.data() + h.headerSize - 4;
    h.format = formatOfCode(fields[0] & 0x7F);
    h.cubeMap = (fields[0] & 0x80) != 0;
    // The logarithms must be bounded before the shifts below, since a byte can be far larger than
    // the number of bits in an int.
    if (fields[1] > MAX_LOG2_SIZE || fields[2] > MAX_LOG2_SIZE) throw ArgumentError("Invalid CTF data");
    h.width = 1 << fields[1];
    h.height = 1 << fields[2];
    h.levelByte = fields[3];
    h.storedLevels = h.levels = h.levelByte;
    // For example 0x0B stores 5 levels of which 1 holds pixels, and 0x0A stores 5 that all do. The
    // value 1 gives 0 stored levels, which passes here and is refused by readCtf.
    if (newer && bytes[5] != 0) {
        h.storedLevels = (bytes[5] >> 1) & 0x7F;
        h.levels = (bytes[5] & 1) ? 1 : h.storedLevels;
    }
    return h;
}

CtfFile readCtf(std::span<const uint8_t> bytes) {
    CtfFile file;
    file.header = readCtfHeader(bytes);
    const CtfHeader& h = file.header;
    file.faces = h.cubeMap ? 6 : 1;
    const int chain = mipChainLength(h.width, h.height);
    if (h.storedLevels < 1 || h.levels < 1) throw ArgumentError("CTF data holds no levels");
    if (h.storedLevels > chain)
        throw ArgumentError("CTF data holds " + std::to_string(h.storedLevels) + " levels; a " +
                            std::to_string(h.width) + " x " + std::to_string(h.height) + " texture has at most " +
                            std::to_string(chain));

    // The offset never passes the end of the data: the header size was checked, and each step
    // forward follows a check of the bytes left. The unsigned subtractions below therefore cannot
    // wrap.
    size_t at = h.headerSize;
    for (int face = 0; face < file.faces; ++face)
        for (int level = 0; level < h.storedLevels; ++level) {
            const int w = std::max(1, h.width >> level), ht = std::max(1, h.height >> level);
            if (bytes.size() - at < 4)
                throw ArgumentError("CTF data is cut short before " + where(face, level, file.faces));
            // Each byte is widened before its shift, so a top byte of 0x80 or more does not land
            // in the sign bit of an int.
            const size_t length = size_t(bytes[at]) << 24 | size_t(bytes[at + 1]) << 16 | size_t(bytes[at + 2]) << 8 |
                                  size_t(bytes[at + 3]);
            at += 4;
            // Past the levels that hold pixels, entries are empty.
            const bool holdsPixels = level < h.levels;
            const size_t expected = holdsPixels ? levelBytes(h.format, w, ht) : 0;
            if (length != expected)
                throw ArgumentError("CTF " + where(face, level, file.faces) + " (" + std::to_string(w) + " x " +
                                    std::to_string(ht) + ") must hold " + std::to_string(expected) + " bytes, not " +
                                    std::to_string(length));
            if (bytes.size() - at < length)
                throw ArgumentError("CTF data is cut short in " + where(face, level, file.faces) + ": " +
                                    std::to_string(length) + " bytes are needed, " + std::to_string(bytes.size() - at) +
                                    " remain");
            if (holdsPixels) file.images.push_back({face, level, w, ht, bytes.subspan(at, length)});
            at += length;
        }
    if (at != bytes.size())
        throw ArgumentError("CTF data has " + std::to_string(bytes.size() - at) + " bytes after its last level");
    return file;
}

std::vector<uint8_t> writeCtf(const CtfContents& c) {
    if (!isPowerOfTwoSide(c.width) || !isPowerOfTwoSide(c.height))
        throw ArgumentError("CTF sides must be powers of two from 1 to 4096, not " + std::to_string(c.width) + " x " +
                            std::to_string(c.height));
    const int chain = mipChainLength(c.width, c.height);
    if (c.levels < 1 || c.levels > chain)
        throw ArgumentError("A " + std::to_string(c.width) + " x " + std::to_string(c.height) + " CTF file holds 1 to " +
                            std::to_string(chain) + " levels, not " + std::to_string(c.levels));
    const int faces = c.cubeMap ? 6 : 1;
    if (c.images.size() != size_t(faces) * size_t(c.levels))
        throw ArgumentError("CTF contents need " + std::to_string(faces * c.levels) + " images, not " +
                            std::to_string(c.images.size()));

    // The zero fill also settles byte 5: with no override there, a reader takes the level count
    // from byte 15.
    std::vector<uint8_t> out(NEWER_HEADER, 0);
    out[0] = 'C', out[1] = 'T', out[2] = 'F';
    out[6] = 0xFF;
    out[12] = uint8_t(codeOfFormat(c.format) | (c.cubeMap ? 0x80 : 0));
    out[13] = uint8_t(log2Of(c.width));
    out[14] = uint8_t(log2Of(c.height));
    out[15] = uint8_t(c.levels);
    for (size_t i = 0; i < c.images.size(); ++i) {
        // Images come face by face, so the remainder is the level: with 3 levels per face, image 7
        // is level 1 of face 2.
        const int level = int(i % size_t(c.levels));
        const size_t length =
            levelBytes(c.format, std::max(1, c.width >> level), std::max(1, c.height >> level));
        if (c.images[i].size() != length)
            throw ArgumentError("CTF image " + std::to_string(i) + " (level " + std::to_string(level) + ") must hold " +
                                std::to_string(length) + " bytes, not " + std::to_string(c.images[i].size()));
        // Writes the length with its highest byte first: 0x00010400 becomes 00 01 04 00.
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(length >> shift));
        out.insert(out.end(), c.images[i].begin(), c.images[i].end());
    }
    return out;
}

}  // namespace platform::gpu
