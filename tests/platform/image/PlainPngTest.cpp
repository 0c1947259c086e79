/*
 * Checks decodePlainPng against libpng, pixel for pixel, on the same files. testRgba makes a
 * picture in memory, writePng turns it into a PNG through libpng itself, and both decoders then
 * read that file; the pictures in the res folder go through the same comparison. Files of another
 * kind, and damaged ones, must give null from decodePlainPng, and decodeImage must then agree with
 * libpng or throw. The fields of WriteOptions decide which kind of file is written.
 */
#include "platform/image/PlainPng.h"

#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/storage/Files.h"
#include "platform/image/ImageCodec.h"
#include "support/LibpngPixels.h"

using namespace platform;
using testsupport::libpngPixels;

namespace {

// A picture with flat runs, gradients, noise and every alpha, so that each filter has work.
std::vector<uint8_t> testRgba(int w, int h) {
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The seed starts at a fixed value and unsigned arithmetic wraps on overflow, so a
            // given size yields the same picture at each run.
            seed = seed * 1664525u + 1013904223u;
            uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(x * 7 + y);
            // Columns left of w / 2 get a vertical gradient and the rest noise: with w = 37 the
            // gradient covers columns 0 to 17.
            p[1] = x < w / 2 ? uint8_t(y * 3) : uint8_t(seed >> 24);
            p[2] = uint8_t((x ^ y) * 5);
            // Rows 0, 3, 6 and so on are opaque, the others take a noisy alpha.
            p[3] = y % 3 == 0 ? 255 : uint8_t(seed >> 16);
        }
    return rgba;
}

struct Written {
    std::vector<uint8_t> bytes;
};

// libpng hands over the file in pieces, so this must append. The target is the pointer that
// writePng gave to png_set_write_fn.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Written*>(png_get_io_ptr(png));
    out->bytes.insert(out->bytes.end(), data, data + length);
}

// The defaults describe a file that decodePlainPng accepts: RGBA, not interlaced, without gamma.
// The tests change one field at a time to get their variants.
struct WriteOptions {
    int filters = PNG_ALL_FILTERS;
    int colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    bool interlaced = false;
    bool gamma = false;
    bool text = false;
};

// A PNG written by libpng with the given options (RGB drops the alpha bytes).
std::vector<uint8_t> writePng(const std::vector<uint8_t>& rgba, int w, int h, const WriteOptions& o) {
    Written out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // No error callback was given, so libpng reports a failure by jumping back to this point with
    // a nonzero value. The target has to be set before the calls below, which can fail.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the test picture";
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, nullptr);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, o.colorType,
                 o.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // A single flag forces that filter; PNG_ALL_FILTERS lets libpng choose one for each row.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, o.filters);
    // Gamma and text must be in info before png_write_info, which writes the chunks that stand
    // ahead of the pixels.
    if (o.gamma) png_set_gAMA(png, info, 1.0 / 1.8);
    char key[] = "Comment", value[] = "made by a test";
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = key;
    text.text = value;
    if (o.text) png_set_text(png, info, &text, 1);
    png_write_info(png, info);
    const int channels = o.colorType == PNG_COLOR_TYPE_RGB ? 3 : 4;
    std::vector<uint8_t> row(size_t(w) * channels);
    // libpng answers 7 passes for Adam7 and 1 otherwise. The full rows are handed over again in
    // each pass, and libpng picks the pixels that belong to it.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) std::memcpy(&row[size_t(x) * channels], &rgba[(size_t(y) * w + x) * 4], channels);
            png_write_row(png, row.data());
        }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out.bytes;
}

// Reads the bitmap as one block of width * height values, with no gap between rows.
std::vector<uint32_t> pixelsOf(const BitmapData& b) {
    return {b.pixels(), b.pixels() + size_t(b.width()) * size_t(b.height())};
}

}  // namespace

TEST(PlainPng, EveryFilterGivesLibpngsPixels) {
    struct Case {
        const char* name;
        int filters;
        int w, h;
    };
    const Case cases[] = {
        {"none", PNG_FILTER_NONE, 37, 21},   {"sub", PNG_FILTER_SUB, 37, 21},
        {"up", PNG_FILTER_UP, 37, 21},       {"average", PNG_FILTER_AVG, 37, 21},
        {"paeth", PNG_FILTER_PAETH, 37, 21}, {"chosen row by row", PNG_ALL_FILTERS, 64, 48},
        {"one pixel", PNG_FILTER_PAETH, 1, 1}, {"one column", PNG_FILTER_AVG, 1, 9},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> file = writePng(testRgba(c.w, c.h), c.w, c.h, {.filters = c.filters});
        Ref<BitmapData> plain = decodePlainPng(file.data(), file.size());
        ASSERT_NE(plain, nullptr) << c.name;
        EXPECT_EQ(plain->width(), c.w) << c.name;
        EXPECT_EQ(pixelsOf(*plain), libpngPixels(file)) << c.name;
    }
}

TEST(PlainPng, TheGamesPicturesDecodeAsLibpngDecodesThem) {
    int plainOnes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(GLOAMREACH_SOURCE_DIR) + "/res")) {
        if (entry.path().extension() != ".png") continue;
        const std::string content = readWholeFile(entry.path().string(), 64 << 20, "the picture");
        const std::vector<uint8_t> file(content.begin(), content.end());
        Ref<BitmapData> plain = decodePlainPng(file.data(), file.size());
        // A picture that is not plain is no failure here. The count of plain ones keeps the test
        // from passing without a single comparison.
        if (!plain) continue;
        ++plainOnes;
        EXPECT_EQ(pixelsOf(*plain), libpngPixels(file)) << entry.path();
    }
    EXPECT_GT(plainOnes, 0) << "the atlases are plain RGBA pictures";
}

TEST(PlainPng, OtherAndDamagedFilesAreLeftToLibpng) {
    const int w = 16, h = 8;
    const std::vector<uint8_t> rgba = testRgba(w, h);
    const std::vector<uint8_t> plain = writePng(rgba, w, h, {});
    auto damaged = [&](size_t at) {
        std::vector<uint8_t> f = plain;
        f[at] ^= 0x40;
        return f;
    };
    const size_t idat = size_t(std::search(plain.begin(), plain.end(), "IDAT", "IDAT" + 4) - plain.begin());
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    // The chunk type takes 4 bytes and the zlib header 2, so idat + 6 lies in the compressed data,
    // and the stored checksum no longer matches. The closing IEND chunk is 12 bytes (length, type
    // and checksum of 4 each, no data), so cutting 12 removes exactly that chunk.
    const Case cases[] = {
        {"with a gamma", writePng(rgba, w, h, {.gamma = true})},
        {"without alpha", writePng(rgba, w, h, {.colorType = PNG_COLOR_TYPE_RGB})},
        {"interlaced", writePng(rgba, w, h, {.interlaced = true})},
        {"a wrong checksum", damaged(idat + 6)},
        {"cut short", std::vector<uint8_t>(plain.begin(), plain.begin() + long(plain.size() / 2))},
        {"without its end", std::vector<uint8_t>(plain.begin(), plain.end() - 12)},
        {"no PNG at all", std::vector<uint8_t>(64, 'x')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodePlainPng(c.file.data(), c.file.size()), nullptr) << c.name;
        // What libpng makes of it, or its refusal.
        const std::vector<uint32_t> expected = libpngPixels(c.file);
        // Empty pixels mean that libpng refused the file, and then decodeImage must throw too.
        if (expected.empty()) EXPECT_THROW(decodeImage(c.file.data(), c.file.size()), IOError) << c.name;
        else EXPECT_EQ(pixelsOf(*decodeImage(c.file.data(), c.file.size())), expected) << c.name;
    }
    // Text changes no pixel: such a file stays plain.
    const std::vector<uint8_t> commented = writePng(rgba, w, h, {.text = true});
    Ref<BitmapData> decoded = decodePlainPng(commented.data(), commented.size());
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(pixelsOf(*decoded), libpngPixels(commented));
}
