#pragma once
// The header of a CTF file, the platform's container for GPU textures (raw or block-compressed,
// with their mip levels): what a texture must be made with before the whole file goes to the
// platform's compressed upload. Only the header is read; the file is neither copied nor decoded.
//
// Header bytes: "CTF" at 0; at 6, 0xFF marks the newer layout whose fields start at 12 (the older
// one starts them at 6). The fields: a format byte (bits 0-6 the format code, bit 7 a cube map), the
// log2 of the width and of the height, and the number of mip levels. In the newer layout a non-zero
// byte 5 overrides the level count: bit 0 set means 1, else bits 1-7 give it.

#include <cstdint>
#include <string>

#include "platform/data/ByteArray.h"
#include "platform/core/Object.h"

namespace lumen {

class CtfData : public platform::Object {
public:
    // ArgumentError "Invalid CTF data" without the signature, for a header cut short or sides above
    // 4096 pixels; Error "Invalid CTF format" for an unknown format code. The data's read position
    // ends after the header.
    explicit CtfData(const platform::Ref<platform::ByteArray>& data);
    std::string qualifiedClassName() const override { return "lumen.textures::CtfData"; }

    // Whether the data starts with "CTF".
    static bool isCtfData(const platform::ByteArray& data);

    // "bgra", "compressed" or "compressedAlpha".
    const std::string& format() const noexcept { return mFormat; }
    // Pixels, powers of two.
    int32_t width() const noexcept { return mWidth; }
    int32_t height() const noexcept { return mHeight; }
    // The mip levels the file holds.
    int32_t numTextures() const noexcept { return mNumTextures; }
    bool isCubeMap() const noexcept { return mIsCubeMap; }
    // The file itself.
    const platform::Ref<platform::ByteArray>& data() const noexcept { return mData; }

private:
    std::string mFormat;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mNumTextures = 0;
    bool mIsCubeMap = false;
    platform::Ref<platform::ByteArray> mData;
};

}  // namespace lumen
