#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/image/BitmapData.h"
#include "platform/core/Error.h"
#include "platform/image/ImageCodec.h"
#include "support/ErrorMessage.h"

using namespace platform;

namespace {

// An 8 × 8 JPEG of one colour, made through SDL2_image.
std::vector<uint8_t> jpegOf(uint32_t argb) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, argb);
    std::vector<uint8_t> jpeg(1 << 16);
    SDL_RWops* rw = SDL_RWFromMem(jpeg.data(), int(jpeg.size()));
    const int saved = IMG_SaveJPG_RW(s, rw, 0, 95);
    jpeg.resize(saved == 0 ? size_t(SDL_RWtell(rw)) : 0);
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return jpeg;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void putBigEndian(std::string& s, size_t at, uint32_t v, int bytes = 4) {
    for (int i = 0; i < bytes; ++i) s[at + size_t(i)] = char((v >> (8 * (bytes - 1 - i))) & 0xFF);
}

// A PNG chunk: length, type, data and checksum.
std::string pngChunk(const std::string& type, const std::string& data) {
    std::string c(4, '\0');
    putBigEndian(c, 0, uint32_t(data.size()));
    c += type + data;
    const std::string crc = type + data;
    std::string sum(4, '\0');
    putBigEndian(sum, 0, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(crc.data()), uInt(crc.size()))));
    return c + sum;
}

// A grey PNG of the size, every pixel of the value, compressed by zlib.
std::string greyPng(uint32_t width, uint32_t height, uint8_t value) {
    std::string header(13, '\0');
    putBigEndian(header, 0, width);
    putBigEndian(header, 4, height);
    header[8] = 8;  // bits per sample, grey
    std::string rows;
    for (uint32_t y = 0; y < height; ++y) rows += '\0' + std::string(width, char(value));  // filter 0 each row
    std::string deflated(compressBound(uLong(rows.size())), '\0');
    uLongf size = uLongf(deflated.size());
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(deflated.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
                       uLong(rows.size())),
              Z_OK);
    deflated.resize(size);
    return "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", header) + pngChunk("IDAT", deflated) + pngChunk("IEND", "");
}

}  // namespace

TEST(BitmapData, SizesFillsAndTransparency) {
    for (auto [w, h] : {std::pair{0, 5}, {5, -1}, {8192, 1}, {4096, 4097}})
        EXPECT_THROW(BitmapData(w, h), ArgumentError) << w << " x " << h;
    BitmapData opaque(4, 3, false, 0x12345678);
    EXPECT_EQ(opaque.getPixel32(3, 2), 0xFF345678u);
    opaque.setPixel32(0, 0, 0x00ABCDEF);
    EXPECT_EQ(opaque.getPixel32(0, 0), 0xFFABCDEFu);
    BitmapData clear(4, 3);
    EXPECT_EQ(clear.getPixel32(0, 0), 0xFFFFFFFFu);
    clear.setPixel(1, 1, 0x123456);
    EXPECT_EQ(clear.getPixel32(1, 1), 0xFF123456u);
    EXPECT_EQ(clear.getPixel32(4, 0), 0u);  // outside
    clear.setPixel32(-1, 0, 0);             // ignored

    clear.fillRect(Rectangle(2.7, -1, 5, 2.9), 0x80102030);  // whole pixels, cut to the bitmap
    EXPECT_EQ(clear.getPixel32(2, 0), 0x80102030u);
    EXPECT_EQ(clear.getPixel32(3, 0), 0x80102030u);
    EXPECT_EQ(clear.getPixel32(2, 1), 0xFFFFFFFFu);
    EXPECT_EQ(clear.getPixel32(1, 0), 0xFFFFFFFFu);

    auto copy = clear.clone();
    clear.dispose();
    EXPECT_THROW(clear.width(), ArgumentError);
    EXPECT_THROW(clear.getPixel32(0, 0), ArgumentError);
    EXPECT_EQ(copy->getPixel32(2, 0), 0x80102030u);
}

TEST(BitmapData, CopyPixelsIsAPlainCutCopy) {
    BitmapData src(4, 4, true, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) src.setPixel32(x, y, uint32_t(0x01000000 * (x + 4 * y)) | uint32_t(x << 8 | y));
    BitmapData dst(3, 3, true, 0xFFFFFFFF);
    dst.copyPixels(src, Rectangle(-1, 1, 3, 3), Point(0, 0));
    // Source column −1 does not exist: the copy starts at column 0, landing at x = 1.
    EXPECT_EQ(dst.getPixel32(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(dst.getPixel32(1, 0), src.getPixel32(0, 1));
    EXPECT_EQ(dst.getPixel32(2, 2), src.getPixel32(1, 3));

    // Overlapping copy inside one bitmap reads the original pixels.
    BitmapData row(4, 1, true, 0);
    for (int x = 0; x < 4; ++x) row.setPixel32(x, 0, 0xFF000000u + uint32_t(x));
    row.copyPixels(row, Rectangle(0, 0, 3, 1), Point(1, 0));
    EXPECT_EQ(row.getPixel32(3, 0), 0xFF000002u);
    EXPECT_EQ(row.getPixel32(1, 0), 0xFF000000u);
}

TEST(BitmapData, DrawScalesWithAveragingAndBlendsOver) {
    BitmapData src(4, 4, true, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) src.setPixel32(x, y, ((x + y) & 1) ? 0xFFFFFFFF : 0xFF000000);
    src.setPixel32(2, 2, 0x00FF0000);  // transparent red adds no colour to an average
    BitmapData half(2, 2, true, 0);
    const Matrix m(0.5, 0, 0, 0.5, 0, 0);
    half.draw(src, &m, true);
    EXPECT_EQ(half.getPixel32(0, 0), 0xFF808080u);
    // Three of four pixels: alpha 3/4; the colour averages the two white and one black.
    EXPECT_EQ(half.getPixel32(1, 1), 0xBFAAAAAAu);

    // Without smoothing: the nearest pixel, over what is there.
    BitmapData dst(2, 1, true, 0xFF0000FF);
    BitmapData dot(1, 1, true, 0x80FF0000);
    const Matrix shift(1, 0, 0, 1, 1, 0);
    dst.draw(dot, &shift, false);
    EXPECT_EQ(dst.getPixel32(0, 0), 0xFF0000FFu);
    EXPECT_EQ(dst.getPixel32(1, 0), 0xFF80007Fu);
}

TEST(BitmapData, MipLevelsHalveTheLevelAboveWeightedByAlpha) {
    // 8 × 2: levels of 4 × 1, 2 × 1 and 1 × 1, each pixel the mean of the block above it.
    BitmapData bmp(8, 2, true, 0);
    const uint32_t top[8] = {0xFFFF0000, 0xFF0000FF, 0x00FFFFFF, 0x00000000, 0x80FF0000, 0x4000FF00, 0xFF102030, 0xFF102030};
    const uint32_t bottom[8] = {0xFFFF0000, 0xFF0000FF, 0x00000000, 0x00123456, 0x00000000, 0x00000000, 0xFF102031, 0xFF102031};
    for (int x = 0; x < 8; ++x) {
        bmp.setPixel32(x, 0, top[x]);
        bmp.setPixel32(x, 1, bottom[x]);
    }
    const auto& levels = bmp.mipLevels();
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[0]->width(), 4);
    EXPECT_EQ(levels[0]->height(), 1);
    EXPECT_EQ(levels[2]->width(), 1);
    EXPECT_EQ(levels[2]->height(), 1);
    EXPECT_EQ(levels[0]->getPixel32(0, 0), 0xFF800080u);  // opaque: the plain mean, rounded
    EXPECT_EQ(levels[0]->getPixel32(1, 0), 0x00000000u);  // nothing visible lends no colour
    // Colour weighted by alpha: 128 of red and 64 of green; alpha the mean of four.
    EXPECT_EQ(levels[0]->getPixel32(2, 0), 0x30AA5500u);
    EXPECT_EQ(levels[0]->getPixel32(3, 0), 0xFF102031u);  // a mean of 48.5 rounds up
    // A side of 1 stays 1: the next level halves only the width.
    EXPECT_EQ(levels[1]->getPixel32(0, 0), 0x80800080u);
    // The levels are kept until the pixels change.
    EXPECT_EQ(&bmp.mipLevels(), &levels);
    EXPECT_EQ(bmp.mipLevels()[0].get(), levels[0].get());
    const BitmapData* first = levels[0].get();
    bmp.setPixel32(1, 0, 0xFFFF0000);
    EXPECT_NE(bmp.mipLevels()[0].get(), first);
    EXPECT_EQ(bmp.mipLevels()[0]->getPixel32(0, 0), 0xFFBF0040u);
    // An opaque bitmap's levels are opaque too; a single pixel has none.
    EXPECT_FALSE(BitmapData(4, 4, false, 0).mipLevels()[0]->transparent());
    EXPECT_TRUE(BitmapData(1, 1).mipLevels().empty());
}

TEST(BitmapData, SetPixelsReadsArgbBytes) {
    ByteArray bytes;
    for (uint8_t b : {0x80, 0x11, 0x22, 0x33, 0xFF, 0x44, 0x55, 0x66, 0x01}) bytes.writeByte(b);
    bytes.setPosition(0);
    BitmapData b(2, 2, true, 0);
    EXPECT_THROW(b.setPixels(Rectangle(0, 0, 2, 2), bytes), EOFError);
    EXPECT_EQ(b.getPixel32(0, 0), 0x80112233u);
    EXPECT_EQ(b.getPixel32(1, 0), 0xFF445566u);
    EXPECT_EQ(b.getPixel32(0, 1), 0u);
}

TEST(ImageCodec, PngRoundTripJpegDecodeAndDamagedData) {
    BitmapData img(3, 2, true, 0);
    img.setPixel32(0, 0, 0x80FF0000);
    img.setPixel32(2, 1, 0xFF00FF00);
    const std::vector<uint8_t> png = encodePNG(img);
    auto back = decodeImage(png.data(), png.size());
    EXPECT_TRUE(back->transparent());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(back->getPixel32(x, y), img.getPixel32(x, y));

    // A JPEG decodes opaque.
    const std::vector<uint8_t> jpeg = jpegOf(0xFF2040C0);
    ASSERT_FALSE(jpeg.empty());
    auto photo = decodeImage(jpeg.data(), jpeg.size());
    EXPECT_FALSE(photo->transparent());
    const uint32_t c = photo->getPixel32(4, 4);
    EXPECT_EQ(c >> 24, 0xFFu);
    EXPECT_NEAR(int((c >> 16) & 0xFF), 0x20, 3);
    EXPECT_NEAR(int(c & 0xFF), 0xC0, 3);

    std::vector<uint8_t> damaged(png.begin(), png.begin() + 40);
    EXPECT_THROW(decodeImage(damaged.data(), damaged.size()), IOError);
    const std::string text = "not an image at all";
    EXPECT_THROW(decodeImage(reinterpret_cast<const uint8_t*>(text.data()), text.size()), IOError);
    EXPECT_THROW(decodeImage(nullptr, 0), IOError);
    EXPECT_THROW(loadImageFile("/nonexistent/image.png"), IOError);
}

// The decoder takes every picture a device can show as one texture, up to the largest square.
TEST(ImageCodec, DecodesPicturesUpToTheLargestTextureSide) {
    const std::string largest = greyPng(MAX_IMAGE_SIDE, MAX_IMAGE_SIDE, 0x80);
    const Ref<BitmapData> bitmap = decodeImage(reinterpret_cast<const uint8_t*>(largest.data()), largest.size());
    EXPECT_EQ(bitmap->width(), MAX_IMAGE_SIDE);
    EXPECT_EQ(bitmap->height(), MAX_IMAGE_SIDE);
    EXPECT_EQ(bitmap->getPixel32(MAX_IMAGE_SIDE - 1, MAX_IMAGE_SIDE - 1), 0xFF808080u);

    const std::string taller = greyPng(MAX_IMAGE_SIDE, MAX_IMAGE_SIDE + 1, 0x80);
    EXPECT_EQ(testsupport::messageOf<IOError>(
                  [&] { decodeImage(reinterpret_cast<const uint8_t*>(taller.data()), taller.size()); }),
              "Invalid image data: the image is too large (4096 x 4097, at most 4096 pixels a side)");
}

// Only a whole PNG or JPEG within the size limit decodes; the rest fails at once with the reason,
// before any pixel is allocated and without reading past the data.
TEST(ImageCodec, RefusesWhatIsNoWholePngOrJpegOfAUsableSize) {
    const std::string loading = fileText(std::string(GLOAMREACH_SOURCE_DIR) + "/res/loading.png");
    ASSERT_NE(loading.find("tRNS"), std::string::npos);
    std::string longTrns = loading;
    putBigEndian(longTrns, longTrns.find("tRNS") - 4, 0x00200001);

    std::string header(13, '\0');
    putBigEndian(header, 0, 20000);
    putBigEndian(header, 4, 20000);
    header[8] = 8;  // bits per sample, grey
    const std::string hugePng = "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", header) + pngChunk("IEND", "");

    const std::vector<uint8_t> jpegBytes = jpegOf(0xFF808080);
    const std::string jpeg(jpegBytes.begin(), jpegBytes.end());
    std::string hugeJpeg = jpeg;
    const size_t sof = hugeJpeg.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    putBigEndian(hugeJpeg, sof + 5, 60000, 2);
    putBigEndian(hugeJpeg, sof + 7, 60000, 2);

    struct Case {
        const char* name;
        std::string bytes;
        std::string reason;  // after "Invalid image data: "; empty: whatever the decoder says
    };
    const Case cases[] = {
        {"a GIMP picture named .png", std::string("gimp xcf v011\0\0\0\x75\x30\0\0\x75\x30", 22),
         "not a PNG or JPEG image"},
        {"a BMP", "BM" + std::string(52, '\0'), "not a PNG or JPEG image"},
        {"a tRNS chunk that claims 2 MB", longTrns, ""},
        {"a PNG cut short", loading.substr(0, 300), ""},
        {"a PNG of 20000 x 20000", hugePng, "the image is too large (20000 x 20000, at most 4096 pixels a side)"},
        {"a JPEG cut short", jpeg.substr(0, jpeg.size() / 2), ""},
        {"a JPEG of 60000 x 60000", hugeJpeg, "the image is too large (60000 x 60000, at most 4096 pixels a side)"},
    };
    for (const Case& c : cases) {
        const std::string message = testsupport::messageOf<IOError>(
            [&] { decodeImage(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()); });
        EXPECT_EQ(message.rfind("Invalid image data: ", 0), 0u) << c.name << ": " << message;
        if (!c.reason.empty()) {
            EXPECT_EQ(message, "Invalid image data: " + c.reason) << c.name;
        }
    }
    EXPECT_EQ(testsupport::messageOf<IOError>([] { loadImageFile("/dev/zero"); }),
              "Cannot read the image file /dev/zero: it is larger than 67108864 bytes");
}
