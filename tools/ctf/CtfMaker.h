#pragma once
// What the CTF tool does to an image, apart from reading and writing files (the tests make their
// CTF files with it too).

#include <cstdint>
#include <vector>

#include "platform/image/BitmapData.h"
#include "platform/gpu/GpuTypes.h"

namespace ctftool {

// A CTF file of the image in the format, with the whole mip chain or the full-size level only.
// Each level is the full image drawn at 0.5ⁿ with smoothing, as the framework makes the levels of
// a bitmap texture. ArgumentError unless the sides are powers of two from 1 to 4096.
std::vector<uint8_t> makeCtf(const platform::BitmapData& image, platform::TextureFormat format, bool mipLevels);

}  // namespace ctftool
