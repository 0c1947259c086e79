#pragma once
// The packed skeleton package: image bytes, then the atlas value and the skeleton value, each as a
// zlib stream of one AMF3 value followed by its length (32-bit, big-endian). It is read from its
// end; whatever lies in front of the first block is the image.

#include <cstddef>

#include "devodeVuder/objects/DecompressedData.h"
#include "platform/data/ByteArray.h"
#include "platform/core/Value.h"

namespace devodeVuder {

class DataSerializer {
public:
    // No block of a package may inflate to more than this; a larger one counts as damage.
    static constexpr size_t MAX_BLOCK_SIZE = size_t(64) << 20;

    // Unpacks a package. The caller's array is never changed. An image kind other than swf, png,
    // jpg or ctf raises Error "Nonsupport data!" before anything else; any fault in the blocks
    // raises Error "Data error!" and its cause goes to the log. A null array raises the
    // null-reference error.
    static platform::Ref<DecompressedData> decompressData(const platform::ByteArray* inputByteArray);

    // A new package of the image bytes, the atlas block and the skeleton block; its position
    // stands at its end.
    static platform::Ref<platform::ByteArray> compressDataToByteArray(const platform::Value& devodeVuderData,
                                                                      const platform::Value& textureAtlasData,
                                                                      const platform::ByteArray* textureAtlasBytes);
};

}  // namespace devodeVuder
