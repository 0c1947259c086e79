// Arbitrary bytes as an image file. Only PNG and JPEG are read; everything else, and every damaged
// or oversized picture, is refused with an error. What decodes has the size its header gave,
// within the limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/core/Error.h"
#include "platform/image/ImageCodec.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Ref<BitmapData> image;
    try {
        image = decodeImage(data, size);
    } catch (const IOError&) {
        return 0;
    }
    if (image->width() < 1 || image->height() < 1 || image->width() > MAX_IMAGE_SIDE ||
        image->height() > MAX_IMAGE_SIDE)
        std::abort();
    return 0;
}
