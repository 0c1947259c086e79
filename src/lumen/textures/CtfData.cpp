#include "lumen/textures/CtfData.h"

#include "platform/core/Error.h"
#include "platform/gpu/CtfFile.h"

namespace lumen {

bool CtfData::isCtfData(const platform::ByteArray& data) {
    return data.length() >= 3 && data[0] == 'C' && data[1] == 'T' && data[2] == 'F';
}

CtfData::CtfData(const platform::Ref<platform::ByteArray>& data) {
    platform::ByteArray& bytes = platform::deref(data, "data");
    // The platform reads the header as its upload will; the header is outside input, so every
    // byte it names must be there.
    const platform::gpu::CtfHeader header = platform::gpu::readCtfHeader(bytes.data());
    mFormat = platform::gpu::textureFormatName(header.format);
    mWidth = header.width;
    mHeight = header.height;
    mNumTextures = header.levels;
    mIsCubeMap = header.cubeMap;
    mData = data;
    bytes.setPosition(static_cast<uint32_t>(header.headerSize));
}

}  // namespace lumen
