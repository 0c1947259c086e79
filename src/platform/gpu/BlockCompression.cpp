/*
 * Computes the size of texture levels and decodes them on the CPU into 32-bit ARGB words.
 * uploadEncoded hands each level to decodeLevel, which either repacks plain pixels or walks the 4
 * × 4 blocks, decoding each into a small buffer and copying out the part inside the level. Both
 * block decoders share decodeColours, and the BC3 one then replaces the alpha byte. Reads go by
 * position alone, so a payload must hold at least levelBytes bytes.
 */
#include "platform/gpu/BlockCompression.h"

#include <algorithm>
#include <vector>

#include "platform/gpu/Device.h"

namespace platform::gpu {

namespace {

struct Rgb {
    uint32_t r, g, b;
};

// Fills the new low bits with the channel's own top bits, so that 0 stays 0 and full scale reaches
// 255: 31 becomes 248 | 7 = 255.
Rgb expand565(uint32_t c) {
    const uint32_t r = (c >> 11) & 0x1F, g = (c >> 5) & 0x3F, b = c & 0x1F;
    return {r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2};
}

uint32_t argb(uint32_t a, const Rgb& c) { return a << 24 | c.r << 16 | c.g << 8 | c.b; }

// The four colours of a colour block; index 3 is transparent black in the three-colour mode.
void colourPalette(const uint8_t* block, bool alwaysFourColours, uint32_t palette[4]) {
    const uint32_t c0 = uint32_t(block[0]) | uint32_t(block[1]) << 8;
    const uint32_t c1 = uint32_t(block[2]) | uint32_t(block[3]) << 8;
    const Rgb a = expand565(c0), b = expand565(c1);
    palette[0] = argb(255, a);
    palette[1] = argb(255, b);
    // The order of the end colours selects the mode, and equal ones give three colours. Divisions
    // truncate: channels 255 and 0 give 170 and 85 here, or 127 in the other branch.
    if (c0 > c1 || alwaysFourColours) {
        palette[2] = argb(255, {(2 * a.r + b.r) / 3, (2 * a.g + b.g) / 3, (2 * a.b + b.b) / 3});
        palette[3] = argb(255, {(a.r + 2 * b.r) / 3, (a.g + 2 * b.g) / 3, (a.b + 2 * b.b) / 3});
    } else {
        palette[2] = argb(255, {(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2});
        palette[3] = 0;
    }
}

void decodeColours(const uint8_t* block, bool alwaysFourColours, uint32_t out[16]) {
    uint32_t palette[4];
    colourPalette(block, alwaysFourColours, palette);
    const uint32_t indices = uint32_t(block[4]) | uint32_t(block[5]) << 8 | uint32_t(block[6]) << 16 |
                             uint32_t(block[7]) << 24;
    // Pixel 0 sits in the lowest two bits; pixel 5, second in the second row, uses bits 10 and 11.
    for (int i = 0; i < 16; ++i) out[i] = palette[(indices >> (2 * i)) & 3];
}

}  // namespace

size_t levelBytes(TextureFormat format, int width, int height) {
    // Rounds up to whole blocks: 5 × 3 pixels take 2 × 1 blocks, so 16 or 32 bytes.
    const size_t blocks = size_t((width + 3) / 4) * size_t((height + 3) / 4);
    switch (format) {
        case TextureFormat::Bgra: return size_t(width) * size_t(height) * 4;
        case TextureFormat::Compressed: return blocks * 8;
        case TextureFormat::CompressedAlpha: return blocks * 16;
    }
    return 0;
}

void decodeBc1Block(const uint8_t* block, uint32_t out[16]) { decodeColours(block, false, out); }

void decodeBc3Block(const uint8_t* block, uint32_t out[16]) {
    const uint32_t a0 = block[0], a1 = block[1];
    uint32_t alphas[8] = {a0, a1};
    // End values 210 and 0 give the steps 180, 150, 120, 90, 60, 30. In the other order, or when
    // equal, there are four steps, and the last two entries are fixed at 0 and 255.
    if (a0 > a1) {
        for (uint32_t i = 1; i < 7; ++i) alphas[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (uint32_t i = 1; i < 5; ++i) alphas[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        alphas[6] = 0;
        alphas[7] = 255;
    }
    uint64_t indices = 0;
    for (int i = 0; i < 6; ++i) indices |= uint64_t(block[2 + i]) << (8 * i);
    // Must run before the loop below, which keeps these colours and overwrites only their alpha.
    decodeColours(block + 8, true, out);
    for (int i = 0; i < 16; ++i) out[i] = (out[i] & 0x00FFFFFFu) | alphas[(indices >> (3 * i)) & 7] << 24;
}

void decodeLevel(TextureFormat format, int width, int height, std::span<const uint8_t> payload, uint32_t* out) {
    if (format == TextureFormat::Bgra) {
        const uint8_t* p = payload.data();
        for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i, p += 4)
            out[i] = uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        return;
    }
    const bool alpha = format == TextureFormat::CompressedAlpha;
    const size_t blockSize = alpha ? 16 : 8;
    const int blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
    const uint8_t* block = payload.data();
    uint32_t pixels[16];
    for (int by = 0; by < blocksHigh; ++by)
        for (int bx = 0; bx < blocksWide; ++bx, block += blockSize) {
            if (alpha) decodeBc3Block(block, pixels);
            else decodeBc1Block(block, pixels);
            // Levels under 4 pixels wide or high use the block's top-left part.
            const int rows = std::min(4, height - by * 4), cols = std::min(4, width - bx * 4);
            // Clips at the right and bottom edges: at width 5 the second block column copies one
            // pixel a row.
            for (int y = 0; y < rows; ++y)
                std::copy_n(pixels + y * 4, cols, out + size_t(by * 4 + y) * size_t(width) + size_t(bx * 4));
        }
}

void DeviceTexture::uploadEncoded(TextureFormat format, std::span<const EncodedLevel> levels) {
    // Reused for each level, so uploadLevel has to be finished with the pixels when it returns.
    std::vector<uint32_t> pixels;
    for (size_t level = 0; level < levels.size(); ++level) {
        const EncodedLevel& l = levels[level];
        pixels.resize(size_t(l.width) * size_t(l.height));
        decodeLevel(format, l.width, l.height, l.data, pixels.data());
        uploadLevel(int(level), pixels.data(), l.width);
    }
}

}  // namespace platform::gpu
