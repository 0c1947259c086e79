#include "platform/image/PlainPng.h"

#include <libdeflate.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/image/ImageCodec.h"
#include "platform/image/PixelBuffer.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool isType(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// Ancillary chunks that libpng's reading leaves the pixels alone for. Any other chunk (gamma,
// chromaticities, colour profiles, a palette, significant bits…) sends the file to libpng.
bool changesNoPixel(const uint8_t* type) {
    for (const char* name : {"tEXt", "zTXt", "iTXt", "tIME", "pHYs"})
        if (isType(type, name)) return true;
    return false;
}

// PNG's R, G, B, A bytes as the bitmap's 0xAARRGGBB: red and blue trade places. Every filter
// treats each channel alike, so rows may be unfiltered in this order as well.
inline uint32_t toArgb(const uint8_t* rgba) {
    uint32_t x;
    std::memcpy(&x, rgba, 4);
    return (x & 0xFF00FF00u) | ((x >> 16) & 0xFFu) | ((x & 0xFFu) << 16);
}

// Byte by byte, modulo 256.
inline uint32_t addBytes(uint32_t a, uint32_t b) {
    return ((a & 0x7F7F7F7Fu) + (b & 0x7F7F7F7Fu)) ^ ((a ^ b) & 0x80808080u);
}
// Byte by byte, floor((a + b) / 2).
inline uint32_t averageBytes(uint32_t a, uint32_t b) { return (a & b) + (((a ^ b) & 0xFEFEFEFEu) >> 1); }

// The Paeth filter of a row: each channel predicted by a (left), b (up) or c (up left), whichever
// is nearest to a + b − c, ties going to a, then b.
#if defined(__x86_64__)
// Four channels in 16-bit lanes; the left pixel stays in a register from one pixel to the next.
void unpaethRow(const uint8_t* in, const uint32_t* up, uint32_t* out, int width) {
    const __m128i zero = _mm_setzero_si128(), low = _mm_set1_epi16(0xFF);
    auto abs16 = [zero](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
    __m128i a = zero, c = zero;
    for (int i = 0; i < width; ++i) {
        const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(up[i])), zero);
        const __m128i x = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(toArgb(in + 4 * i))), zero);
        const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
        const __m128i pa = abs16(bc), pb = abs16(ac), pc = abs16(_mm_add_epi16(bc, ac));
        const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
        const __m128i takeC = _mm_cmpgt_epi16(pb, pc);
        const __m128i bOrC = _mm_or_si128(_mm_andnot_si128(takeC, b), _mm_and_si128(takeC, c));
        const __m128i predictor = _mm_or_si128(_mm_andnot_si128(notA, a), _mm_and_si128(notA, bOrC));
        a = _mm_and_si128(_mm_add_epi16(x, predictor), low);
        out[i] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(a, zero)));
        c = b;
    }
}
#else
void unpaethRow(const uint8_t* in, const uint32_t* up, uint32_t* out, int width) {
    uint32_t left = 0, upLeft = 0;
    for (int i = 0; i < width; ++i) {
        uint32_t predictor = 0;
        for (int k = 0; k < 32; k += 8) {
            const int a = int((left >> k) & 0xFF), b = int((up[i] >> k) & 0xFF), c = int((upLeft >> k) & 0xFF);
            const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
            predictor |= uint32_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c) << k;
        }
        out[i] = left = addBytes(toArgb(in + 4 * i), predictor);
        upLeft = up[i];
    }
}
#endif

// One row of width pixels: its filter, its filtered bytes, the row above (unfiltered) and out.
bool unfilterRow(int filter, const uint8_t* in, const uint32_t* up, uint32_t* out, int width) {
    switch (filter) {
        case 0:
            for (int i = 0; i < width; ++i) out[i] = toArgb(in + 4 * i);
            return true;
        case 1: {
            uint32_t left = 0;
            for (int i = 0; i < width; ++i) out[i] = left = addBytes(toArgb(in + 4 * i), left);
            return true;
        }
        case 2:
            for (int i = 0; i < width; ++i) out[i] = addBytes(toArgb(in + 4 * i), up[i]);
            return true;
        case 3: {
            uint32_t left = 0;
            for (int i = 0; i < width; ++i) out[i] = left = addBytes(toArgb(in + 4 * i), averageBytes(left, up[i]));
            return true;
        }
        case 4: unpaethRow(in, up, out, width); return true;
        default: return false;
    }
}

}  // namespace

Ref<BitmapData> decodePlainPng(const uint8_t* data, size_t size) {
    static constexpr uint8_t SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < sizeof SIGNATURE || std::memcmp(data, SIGNATURE, sizeof SIGNATURE) != 0) return nullptr;

    // The chunks: the header first, the image data in a row of chunks, nothing that changes a
    // pixel, the end; every checksum right.
    uint32_t width = 0, height = 0;
    bool header = false, ended = false, dataDone = false;
    std::vector<const uint8_t*> pieces;
    std::vector<size_t> pieceSizes;
    size_t streamSize = 0;
    for (size_t at = sizeof SIGNATURE; at + 12 <= size && !ended;) {
        const uint32_t length = bigEndian32(data + at);
        if (length > size - at - 12) return nullptr;
        const uint8_t* type = data + at + 4;
        const uint8_t* body = type + 4;
        if (libdeflate_crc32(0, type, length + 4) != bigEndian32(body + length)) return nullptr;
        at += 12 + size_t(length);
        if (!header) {
            // 8 bits a channel, RGBA (6), deflate, the adaptive filters, not interlaced.
            if (!isType(type, "IHDR") || length != 13 || body[8] != 8 || body[9] != 6 || body[10] != 0 ||
                body[11] != 0 || body[12] != 0)
                return nullptr;
            width = bigEndian32(body);
            height = bigEndian32(body + 4);
            if (width < 1 || height < 1 || width > uint32_t(MAX_IMAGE_SIDE) || height > uint32_t(MAX_IMAGE_SIDE) ||
                uint64_t(width) * height > uint64_t(BitmapData::MAX_PIXELS))
                return nullptr;
            header = true;
        } else if (isType(type, "IDAT")) {
            if (dataDone) return nullptr;
            pieces.push_back(body);
            pieceSizes.push_back(length);
            streamSize += length;
        } else {
            dataDone = !pieces.empty();
            if (isType(type, "IEND")) ended = true;
            else if (!changesNoPixel(type)) return nullptr;
        }
    }
    if (!ended || pieces.empty()) return nullptr;

    std::vector<uint8_t> joined;
    const uint8_t* stream = pieces.front();
    if (pieces.size() > 1) {
        joined.resize(streamSize);
        size_t at = 0;
        for (size_t i = 0; i < pieces.size(); ++i) {
            std::memcpy(joined.data() + at, pieces[i], pieceSizes[i]);
            at += pieceSizes[i];
        }
        stream = joined.data();
    }

    // Each row: its filter byte, then its pixels; the stream must hold exactly that. The rows are
    // inflated into the bitmap's own buffer, a little larger than its pixels, and unfiltered in
    // place: a row's pixels land before its filtered bytes (row y's pixel i at byte 4·(y·width + i),
    // read from byte y·(4·width + 1) + 1 + 4·i), so nothing is overwritten before it is read.
    const size_t rowBytes = size_t(width) * 4 + 1, rawBytes = rowBytes * height;
    const size_t count = size_t(width) * height;
    PixelBuffer buffer;
    buffer.resize((rawBytes + 3) / 4);
    auto* rows = reinterpret_cast<uint8_t*>(buffer.data());
    std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!inflater) return nullptr;
    size_t used = 0, made = 0;
    if (libdeflate_zlib_decompress_ex(inflater.get(), stream, streamSize, rows, rawBytes, &used, &made) !=
            LIBDEFLATE_SUCCESS ||
        used != streamSize || made != rawBytes)
        return nullptr;

    uint32_t* pixels = buffer.data();
    const std::vector<uint32_t> none(width, 0);  // above the first row
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = rows + size_t(y) * rowBytes;
        uint32_t* out = pixels + size_t(y) * width;
        if (!unfilterRow(row[0], row + 1, y ? out - width : none.data(), out, int(width))) return nullptr;
    }
    buffer.resize(count);
    return makeRef<BitmapData>(int(width), int(height), true, std::move(buffer));
}

}  // namespace platform
