#pragma once
// Image files: decoding PNG and JPEG into bitmaps, and writing bitmaps as PNG (screenshots and
// golden images). Damaged or unknown data is refused with IOError, never half-decoded.
//
// Only the two formats the application ships are read, told apart by their signature, whatever the
// file is called. The size in the header is checked before a single pixel is allocated, so a small
// file that claims a huge picture costs nothing; a stream that ends early or breaks its own rules
// fails at once with the decoder's reason.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/BitmapData.h"
#include "platform/data/ByteArray.h"

namespace platform {

// The largest side of a decoded image: the largest texture any GPU profile takes, so a larger
// picture could never be shown. A square of this side is the largest bitmap there is.
inline constexpr int MAX_IMAGE_SIDE = 4096;
static_assert(int64_t(MAX_IMAGE_SIDE) * MAX_IMAGE_SIDE == BitmapData::MAX_PIXELS);
// Image files are read whole; none that fits the sides above is larger than this.
inline constexpr size_t MAX_IMAGE_FILE_BYTES = size_t(64) << 20;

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
