#include "CtfMaker.h"

#include <algorithm>

#include "BlockEncoder.h"
#include "platform/core/Error.h"
#include "platform/image/ImageCodec.h"
#include "platform/gpu/BlockCompression.h"
#include "platform/gpu/CtfFile.h"

namespace ctftool {

using platform::BitmapData;
using platform::TextureFormat;

namespace {

// The image decoder's largest side is the largest texture side of any device, and so that of a CTF
// file too: every picture the tool can read has sides it can write.
bool powerOfTwo(int v) { return v > 0 && v <= platform::MAX_IMAGE_SIDE && (v & (v - 1)) == 0; }

std::vector<uint8_t> encodeLevel(TextureFormat format, const BitmapData& level) {
    const int w = level.width(), h = level.height();
    // Opaque bitmaps keep no alpha of their own.
    std::vector<uint32_t> px(level.pixels(), level.pixels() + size_t(w) * size_t(h));
    if (!level.transparent())
        for (uint32_t& c : px) c |= 0xFF000000u;
    switch (format) {
        case TextureFormat::Compressed: return encodeBc1(px.data(), w, h);
        case TextureFormat::CompressedAlpha: return encodeBc3(px.data(), w, h);
        case TextureFormat::Bgra: break;
    }
    std::vector<uint8_t> out;
    out.reserve(platform::gpu::levelBytes(format, w, h));
    for (uint32_t c : px) out.insert(out.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)});
    return out;
}

}  // namespace

std::vector<uint8_t> makeCtf(const BitmapData& image, TextureFormat format, bool mipLevels) {
    if (!powerOfTwo(image.width()) || !powerOfTwo(image.height()))
        throw platform::ArgumentError("The image measures " + std::to_string(image.width()) + " x " +
                                      std::to_string(image.height()) + " pixels; CTF sides are powers of two from 1 to " +
                                      std::to_string(platform::MAX_IMAGE_SIDE));
    platform::gpu::CtfContents contents;
    contents.format = format;
    contents.width = image.width();
    contents.height = image.height();
    contents.levels = mipLevels ? platform::gpu::mipChainLength(image.width(), image.height()) : 1;
    // The levels the framework makes for a bitmap texture, so that a file draws like its picture.
    contents.images.push_back(encodeLevel(format, image));
    for (int level = 1; level < contents.levels; ++level)
        contents.images.push_back(encodeLevel(format, *image.mipLevels()[size_t(level - 1)]));
    return platform::gpu::writeCtf(contents);
}

}  // namespace ctftool
