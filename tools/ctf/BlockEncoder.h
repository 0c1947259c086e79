#pragma once
// BC1 (DXT1) and BC3 (DXT5) block encoding for the CTF tool: the decoder's inverse, written for
// quality over speed. Colours are fitted along the block's principal axis and refined by least
// squares; BC1 blocks are always opaque four-colour blocks ("compressed" holds no alpha).

#include <cstdint>
#include <vector>

namespace ctftool {

// width × height straight-alpha ARGB pixels, rows of width, into block rows from the top; a level
// smaller than a block repeats its edge pixels into the block's unused part.
std::vector<uint8_t> encodeBc1(const uint32_t* pixels, int width, int height);
std::vector<uint8_t> encodeBc3(const uint32_t* pixels, int width, int height);

}  // namespace ctftool
