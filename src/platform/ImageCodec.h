#pragma once
// Image files: decoding PNG and JPEG into bitmaps, and writing bitmaps as PNG (screenshots and
// golden images). Damaged or unknown data is refused with IOError, never half-decoded.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/BitmapData.h"
#include "platform/ByteArray.h"

namespace platform {

// A PNG or JPEG image. The bitmap is transparent when the file carries alpha (or a transparent
// colour). IOError "Invalid image data: <reason>" otherwise.
Ref<BitmapData> decodeImage(const uint8_t* data, size_t size);
Ref<BitmapData> decodeImage(const ByteArray& bytes);
// IOError when the file cannot be read or decoded; the message names the path.
Ref<BitmapData> loadImageFile(const std::string& path);

// The bitmap as a PNG file with an alpha channel.
std::vector<uint8_t> encodePNG(const BitmapData& bitmap);
// IOError when the file cannot be written.
void savePNG(const BitmapData& bitmap, const std::string& path);

}  // namespace platform
