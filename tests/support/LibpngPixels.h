#pragma once
// libpng's own reading of a PNG file, as the bitmap's 0xAARRGGBB words: the reference the fast PNG
// decoder is held to, by its tests and by its fuzz target. Empty when libpng refuses the file.

#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace testsupport {

inline std::vector<uint32_t> libpngPixels(const std::vector<uint8_t>& file) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> pixels(size_t(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), png_int_32(image.width * 4), nullptr)) pixels.clear();
    png_image_free(&image);
    return pixels;
}

}  // namespace testsupport
