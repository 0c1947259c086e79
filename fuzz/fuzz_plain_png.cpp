// Arbitrary bytes as the filtered rows of an RGBA PNG, wrapped here into a file whose every checksum
// is right, so that the fast decoder for plain PNG files gets past its checks (random bytes alone
// almost never would). Input: width − 1, height − 1 (one byte each, so pictures stay small), a
// byte that says where the image data is split into chunks and whether a text chunk comes first,
// then the rows: a filter byte and 4 × width bytes each, as many or as few as given.
//
// Claims: what the fast decoder gives is exactly what libpng gives for the same file; a file
// libpng refuses, the fast decoder refuses too; and a refusal is never a crash.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/image/BitmapData.h"
#include "platform/image/PlainPng.h"
#include "support/LibpngPixels.h"

using namespace platform;

namespace {

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void chunk(std::vector<uint8_t>& out, const char* type, const uint8_t* body, size_t length) {
    put32(out, uint32_t(length));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    if (length) out.insert(out.end(), body, body + length);
    put32(out, uint32_t(crc32(0, out.data() + typeAt, uInt(length + 4))));
}

std::vector<uint8_t> wrap(uint32_t width, uint32_t height, uint8_t layout, const uint8_t* rows, size_t size) {
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put32(header, width);
    put32(header, height);
    for (uint8_t b : {8, 6, 0, 0, 0}) header.push_back(b);
    chunk(file, "IHDR", header.data(), header.size());
    if (layout & 0x80) {
        static const char text[] = "Comment\0made by the fuzzer";
        chunk(file, "tEXt", reinterpret_cast<const uint8_t*>(text), sizeof text - 1);
    }
    uLongf packed = compressBound(uLong(size));
    std::vector<uint8_t> stream(packed);
    if (compress(stream.data(), &packed, rows, uLong(size)) != Z_OK) std::abort();
    stream.resize(packed);
    // One chunk, or the stream split into pieces of (layout & 0x7F) + 1 bytes.
    const size_t piece = (layout & 0x80) || layout == 0 ? stream.size() : size_t(layout & 0x7F) + 1;
    for (size_t at = 0; at < stream.size(); at += piece)
        chunk(file, "IDAT", stream.data() + at, std::min(piece, stream.size() - at));
    chunk(file, "IEND", nullptr, 0);
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint32_t width = uint32_t(data[0]) + 1, height = uint32_t(data[1]) + 1;
    const std::vector<uint8_t> file = wrap(width, height, data[2], data + 3, size - 3);
    const Ref<BitmapData> plain = decodePlainPng(file.data(), file.size());
    if (!plain) return 0;
    if (uint32_t(plain->width()) != width || uint32_t(plain->height()) != height) std::abort();
    const std::vector<uint32_t> expected = testsupport::libpngPixels(file);
    if (expected.empty()) std::abort();  // libpng refuses what the fast decoder took
    if (std::memcmp(plain->pixels(), expected.data(), expected.size() * sizeof(uint32_t)) != 0) std::abort();
    return 0;
}
