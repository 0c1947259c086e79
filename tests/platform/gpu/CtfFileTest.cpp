// The CTF body and its blocks: what the devices decode, and what a file may and may not hold.

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Error.h"
#include "platform/gpu/BlockCompression.h"
#include "platform/gpu/CtfFile.h"

using namespace platform;
using namespace platform::gpu;

namespace {

// A BC1 colour block: end colours (5:6:5) and 2-bit indices, pixel 0 in the lowest bits.
std::vector<uint8_t> colourBlock(uint16_t c0, uint16_t c1, uint32_t indices) {
    return {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8),
            uint8_t(indices), uint8_t(indices >> 8), uint8_t(indices >> 16), uint8_t(indices >> 24)};
}

constexpr uint16_t RED = 0xF800, BLUE = 0x001F;
// Pixels 0 to 3 take indices 0 to 3; the others index 0.
constexpr uint32_t FIRST_FOUR = 0b11100100;

}  // namespace

TEST(BlockCompression, DecodesBothColourModesAndBothAlphaModes) {
    uint32_t px[16];
    // Four colours when the first end colour is the larger: thirds between red and blue.
    decodeBc1Block(colourBlock(RED, BLUE, FIRST_FOUR).data(), px);
    EXPECT_EQ(px[0], 0xFFFF0000u);
    EXPECT_EQ(px[1], 0xFF0000FFu);
    EXPECT_EQ(px[2], 0xFFAA0055u);
    EXPECT_EQ(px[3], 0xFF5500AAu);
    EXPECT_EQ(px[15], 0xFFFF0000u);
    // Three colours and transparent black otherwise.
    decodeBc1Block(colourBlock(BLUE, RED, FIRST_FOUR).data(), px);
    EXPECT_EQ(px[2], 0xFF7F007Fu);
    EXPECT_EQ(px[3], 0x00000000u);

    // BC3: eight alpha values between 255 and 0, or six and the two extremes; the colour block
    // always interpolates four colours.
    std::vector<uint8_t> block = {255, 0, 0b10001000, 0b11000110, 0b11111010, 0, 0, 0};
    const std::vector<uint8_t> colours = colourBlock(BLUE, RED, FIRST_FOUR);
    block.insert(block.end(), colours.begin(), colours.end());
    decodeBc3Block(block.data(), px);
    const uint32_t eight[8] = {255, 0, 218, 182, 145, 109, 72, 36};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(px[i] >> 24, eight[i]) << i;
    EXPECT_EQ(px[3] & 0xFFFFFF, 0xAA0055u);
    block[0] = 0, block[1] = 255;
    decodeBc3Block(block.data(), px);
    const uint32_t six[8] = {0, 255, 51, 102, 153, 204, 0, 255};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(px[i] >> 24, six[i]) << i;

    // A level under a block's size takes the block's top left.
    const std::vector<uint8_t> level = colourBlock(RED, BLUE, 0b0000'0100'0000'0001);
    uint32_t small[4];
    decodeLevel(TextureFormat::Compressed, 2, 2, level, small);
    EXPECT_EQ(small[0], 0xFF0000FFu);
    EXPECT_EQ(small[1], 0xFFFF0000u);
    EXPECT_EQ(small[2], 0xFFFF0000u);
    EXPECT_EQ(small[3], 0xFF0000FFu);
    EXPECT_EQ(levelBytes(TextureFormat::CompressedAlpha, 2, 1), 16u);
    EXPECT_EQ(levelBytes(TextureFormat::Bgra, 2, 1), 8u);
}

TEST(CtfFile, ReadsWhatItWritesFaceByFaceAndLevelByLevel) {
    CtfContents cube{TextureFormat::Compressed, 8, 4, true, 2, {}};
    for (int face = 0; face < 6; ++face)
        for (int level = 0; level < 2; ++level)
            cube.images.push_back(std::vector<uint8_t>(levelBytes(cube.format, 8 >> level, 4 >> level), uint8_t(face)));
    const std::vector<uint8_t> bytes = writeCtf(cube);
    const CtfFile file = readCtf(bytes);
    EXPECT_EQ(file.header.format, TextureFormat::Compressed);
    EXPECT_TRUE(file.header.cubeMap);
    EXPECT_EQ(file.faces, 6);
    ASSERT_EQ(file.images.size(), 12u);
    EXPECT_EQ(file.images[11].face, 5);
    EXPECT_EQ(file.images[11].level, 1);
    EXPECT_EQ(file.images[11].width, 4);
    EXPECT_EQ(file.images[11].height, 2);
    EXPECT_EQ(file.images[11].pixels[0], 5);

    // Byte 5 with bit 0: the entries past the first level are there but empty.
    CtfContents one{TextureFormat::Bgra, 4, 4, false, 1, {std::vector<uint8_t>(64, 7)}};
    std::vector<uint8_t> marked = writeCtf(one);
    marked[5] = 3 << 1 | 1;
    for (int empty = 0; empty < 2; ++empty) marked.insert(marked.end(), {0, 0, 0, 0});
    const CtfFile firstOnly = readCtf(marked);
    EXPECT_EQ(firstOnly.header.storedLevels, 3);
    EXPECT_EQ(firstOnly.images.size(), 1u);
    marked.back() = 1;
    marked.push_back(0);
    EXPECT_THROW(readCtf(marked), ArgumentError);

    // The older header layout reads the same body.
    std::vector<uint8_t> older = writeCtf(one);
    older.erase(older.begin() + 6, older.begin() + 12);
    EXPECT_EQ(readCtf(older).images[0].pixels.size(), 64u);

    EXPECT_THROW(writeCtf({TextureFormat::Bgra, 3, 4, false, 1, {}}), ArgumentError);
    EXPECT_THROW(writeCtf({TextureFormat::Bgra, 4, 4, false, 4, {}}), ArgumentError);
    EXPECT_THROW(writeCtf({TextureFormat::Bgra, 4, 4, false, 1, {std::vector<uint8_t>(63)}}), ArgumentError);
}
