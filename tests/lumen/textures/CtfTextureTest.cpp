// CTF textures: the header the framework reads, and files made by the CTF tool from a picture
// drawn on each device as closely as the picture itself is.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <vector>

#include "CtfMaker.h"
#include "lumen/display/Image.h"
#include "lumen/textures/ConcreteTexture.h"
#include "lumen/textures/CtfData.h"
#include "lumen/textures/Texture.h"
#include "platform/image/ImageCodec.h"
#include "platform/gpu/BlockCompression.h"
#include "platform/gpu/CtfFile.h"
#include "platform/gpu/gl/GlBackend.h"
#include "support/ErrorMessage.h"
#include "support/RenderFixtures.h"

using namespace lumen;
using platform::BitmapData;
using platform::ByteArray;
using platform::makeRef;
using platform::Ref;
using platform::TextureFormat;
using testsupport::messageOf;

namespace {

// "CTF", then the given bytes from offset 3 on.
Ref<ByteArray> ctf(std::initializer_list<std::pair<size_t, uint8_t>> bytes, size_t length = 16) {
    std::vector<uint8_t> data(length, 0);
    data[0] = 'C', data[1] = 'T', data[2] = 'F';
    for (const auto& [index, value] : bytes) data[index] = value;
    return makeRef<ByteArray>(std::move(data));
}

Ref<BitmapData> pattern() {
    // 32 × 32: colour ramps and a soft light spot; alpha falls across the right half and is 0 in a
    // strip at its bottom.
    return platform::loadImageFile(std::string(GLOAMREACH_TEST_DATA) + "/lumen/textures/ctf/pattern.png");
}

Ref<BitmapData> opaque(const BitmapData& image) {
    Ref<BitmapData> copy = image.clone();
    for (int y = 0; y < copy->height(); ++y)
        for (int x = 0; x < copy->width(); ++x) copy->setPixel32(x, y, copy->getPixel32(x, y) | 0xFF000000u);
    return copy;
}

Ref<ByteArray> file(const BitmapData& image, TextureFormat format, bool mips = true) {
    return makeRef<ByteArray>(ctftool::makeCtf(image, format, mips));
}

// The texture at full size and at a half, a quarter and an eighth, each through its own mip level
// (nearest level, bilinear within it). Over black: blending a texture that is not premultiplied
// lowers the back buffer's alpha, and only over black does every colour stay below it, so that the
// read-back keeps it.
Ref<BitmapData> drawLevels(render_test::TestHost& host, const Ref<Texture>& texture) {
    RenderSupport support;
    host.beginFrame(support, 0x000000);
    double x = 0;
    for (double scale : {1.0, 0.5, 0.25, 0.125}) {
        auto image = makeRef<Image>(texture);
        image->setSmoothing("bilinear");
        image->setX(x);
        image->setScaleX(scale);
        image->setScaleY(scale);
        host.stage_->addChild(image);
        x += 32 * scale;
    }
    host.stage_->render(support, 1.0);
    support.finishQuadBatch();
    host.stage_->removeChildren(0, -1);
    return host.frame();
}

struct Difference {
    int max = 0;        // the largest difference of a channel
    double mean = 0;    // the mean difference of a channel
    double drift = 0;   // the largest difference of a channel's mean over the region
};

// The colours a window shows: the back buffer's premultiplied ones (blending textures that are not
// premultiplied leaves an alpha below 1 there, which the read-back divides out again).
int shown(uint32_t argb, int shift) { return int(((argb >> shift) & 0xFF) * (argb >> 24) + 127) / 255; }

// Over the square of the given side at (x0, 0), or the whole frame.
Difference compare(const BitmapData& a, const BitmapData& b, int x0 = 0, int side = 0) {
    const int w = side ? side : a.width(), h = side ? side : a.height();
    Difference d;
    double sums[3] = {};
    for (int y = 0; y < h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            for (int k = 0; k < 3; ++k) {
                const int e = shown(a.getPixel32(x, y), 8 * k) - shown(b.getPixel32(x, y), 8 * k);
                d.max = std::max(d.max, std::abs(e));
                d.mean += std::abs(e);
                sums[k] += e;
            }
    d.mean /= 3.0 * w * h;
    for (double sum : sums) d.drift = std::max(d.drift, std::abs(sum) / (w * h));
    return d;
}

struct Device {
    const char* id;  // for the test's name
    const char* name;
    bool opengl;
    bool driverBlocks;  // the driver decodes the blocks, else the device does on the CPU
};
const Device DEVICES[] = {{"Software", "software", false, true},
                          {"OpenGL", "OpenGL", true, true},
                          {"OpenGLDecodingOnTheCpu", "OpenGL decoding on the CPU", true, false}};

// Why the device cannot be tried here; empty when it can.
std::string unavailable(const Device& device) {
    if (!device.opengl) return "";
#if defined(__SANITIZE_ADDRESS__)
    // Mesa's shader compiler frees its memory through this program's counting operator delete
    // (AllocationCounter.cpp), which AddressSanitizer reports as a mismatch.
    return "the sanitizer builds check the OpenGL device in the platform's tests only";
#else
    std::string why;
    return platform::gpu::gl::GlBackend::headlessAvailable(&why) ? "" : "no headless OpenGL context here: " + why;
#endif
}

Ref<platform::gpu::Backend> backendFor(const Device& device) {
    if (!device.opengl) return nullptr;  // the test host's own software device
    auto gl = makeRef<platform::gpu::gl::GlBackend>();
    gl->setDriverBlocks(device.driverBlocks);
    return gl;
}

class CtfTexturesOn : public testing::TestWithParam<Device> {};

}  // namespace

TEST(CtfData, ReadsTheHeaderOfBothLayouts) {
    struct Case {
        const char* name;
        Ref<ByteArray> data;
        const char* format;
        int32_t width, height, numTextures;
        bool cubeMap;
    };
    const Case cases[] = {
        {"newer layout", ctf({{6, 255}, {12, 0x02}, {13, 9}, {14, 8}, {15, 10}}), "compressed", 512, 256, 10, false},
        {"level count from byte 5", ctf({{5, 0x0A}, {6, 255}, {12, 0x02}, {13, 9}, {14, 8}, {15, 10}}), "compressed",
         512, 256, 5, false},
        {"byte 5 bit 0: one level", ctf({{5, 0x01}, {6, 255}, {12, 0x02}, {15, 10}}), "compressed", 1, 1, 1, false},
        {"bit 0 wins", ctf({{5, 0x0B}, {6, 255}, {12, 0x02}, {15, 10}}), "compressed", 1, 1, 1, false},
        {"cube map", ctf({{6, 255}, {12, 0x82}, {13, 2}, {14, 2}, {15, 1}}), "compressed", 4, 4, 1, true},
        {"older layout, byte 5 ignored", ctf({{5, 0x0A}, {6, 0x85}, {7, 4}, {8, 4}, {9, 1}}, 10), "compressedAlpha", 16,
         16, 1, true},
        {"raw", ctf({{6, 0x01}, {7, 12}, {8, 0}, {9, 13}}, 10), "bgra", 4096, 1, 13, false},
        {"code 12", ctf({{6, 12}}, 10), "compressed", 1, 1, 0, false},
        {"code 13", ctf({{6, 13}}, 10), "compressedAlpha", 1, 1, 0, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(CtfData::isCtfData(*c.data)) << c.name;
        const CtfData header(c.data);
        EXPECT_EQ(header.format(), c.format) << c.name;
        EXPECT_EQ(header.width(), c.width) << c.name;
        EXPECT_EQ(header.height(), c.height) << c.name;
        EXPECT_EQ(header.numTextures(), c.numTextures) << c.name;
        EXPECT_EQ(header.isCubeMap(), c.cubeMap) << c.name;
        // The file itself, read up to the end of the header.
        EXPECT_EQ(header.data(), c.data) << c.name;
        EXPECT_EQ(c.data->position(), c.data->length() == 16 ? 16u : 10u) << c.name;
    }
}

TEST(CtfData, RefusesWhatIsNoCtfHeader) {
    struct Case {
        const char* name;
        Ref<ByteArray> data;
        const char* message;
    };
    auto notF = ctf({});
    notF->data()[2] = 'G';
    const Case cases[] = {
        {"two bytes", makeRef<ByteArray>(std::vector<uint8_t>{'C', 'T'}), "Invalid CTF data"},
        {"third byte not F", notF, "Invalid CTF data"},
        // The header is outside input: cut short or too large, it is refused before anything is made.
        {"cut short", ctf({{6, 255}}, 14), "Invalid CTF data"},
        {"older layout cut short", ctf({}, 8), "Invalid CTF data"},
        {"wider than any texture", ctf({{6, 255}, {12, 0x02}, {13, 13}}), "Invalid CTF data"},
        {"side of 2 to the 31st", ctf({{6, 0x02}, {7, 0}, {8, 31}}, 10), "Invalid CTF data"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(messageOf<platform::ArgumentError>([&] { CtfData header(c.data); }), c.message) << c.name;
    EXPECT_FALSE(CtfData::isCtfData(*cases[0].data));
    EXPECT_FALSE(CtfData::isCtfData(*notF));

    for (uint8_t code : {6, 7, 11, 14, 127})
        EXPECT_EQ(messageOf<platform::Error>([&] { CtfData header(ctf({{6, 255}, {12, code}})); }), "Invalid CTF format")
            << int(code);
}

// The tool's files of each format, with their mip chains, against the PNG itself uploaded as a
// bitmap texture (whose levels the framework makes the same way): raw pixels agree but for
// rounding; blocks as closely as 4 × 4 blocks of four colours on a line can, which for the small
// levels, whose blocks hold much of the picture, is only their average colour. The same again after
// the context was lost and the texture restored itself from the file.
TEST_P(CtfTexturesOn, DrawLikeThePictureTheyWereMadeOf) {
    const Device& device = GetParam();
    if (const std::string why = unavailable(device); !why.empty()) GTEST_SKIP() << device.name << ": " << why;
    struct Level {
        int max;
        double mean;
    };
    struct Case {
        TextureFormat format;
        Level levels[4];  // full size, a half, a quarter, an eighth
        double drift;
    };
    const Case cases[] = {
        {TextureFormat::Bgra, {{1, 0.1}, {1, 0.1}, {1, 0.1}, {1, 0.1}}, 0.1},
        {TextureFormat::Compressed, {{32, 7}, {64, 14}, {255, 30}, {255, 60}}, 12},
        {TextureFormat::CompressedAlpha, {{32, 6}, {80, 12}, {255, 25}, {255, 40}}, 12},
    };
    const Ref<BitmapData> picture = pattern();
    render_test::TestHost host(64, 32, "baselineConstrained", backendFor(device));
    for (const Case& c : cases) {
        const std::string name = std::string(device.name) + ", " + platform::gpu::textureFormatName(c.format);
        // "compressed" keeps no alpha.
        const Ref<BitmapData> source = c.format == TextureFormat::Compressed ? opaque(*picture) : picture;
        const Ref<BitmapData> expected = drawLevels(host, Texture::fromBitmapData(source, true));

        const Ref<Texture> texture = Texture::fromCtfData(file(*source, c.format));
        EXPECT_EQ(texture->format(), platform::gpu::textureFormatName(c.format)) << name;
        EXPECT_TRUE(texture->mipMapping()) << name;
        EXPECT_FALSE(texture->premultipliedAlpha()) << name;
        const Ref<BitmapData> drawn = drawLevels(host, texture);
        for (int level = 0, x = 0; level < 4; x += 32 >> level, ++level) {
            const Difference d = compare(*drawn, *expected, x, 32 >> level);
            EXPECT_LE(d.max, c.levels[level].max) << name << ", level " << level;
            EXPECT_LE(d.mean, c.levels[level].mean) << name << ", level " << level;
            EXPECT_LE(d.drift, c.drift) << name << ", level " << level;
        }

        host.loseAndRestoreContext();
        EXPECT_EQ(compare(*drawLevels(host, texture), *drawn).max, 0) << name << ", restored";
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, CtfTexturesOn, testing::ValuesIn(DEVICES),
                         [](const testing::TestParamInfo<Device>& device) { return std::string(device.param.id); });

TEST(CtfTextures, AnAsynchronousUploadFillsTheTextureBetweenFramesAndSaysSoOnce) {
    render_test::TestHost host(64, 32);
    const Ref<BitmapData> picture = pattern();
    const Ref<BitmapData> background = drawLevels(host, Texture::fromColor(32, 32, 0));

    int calls = 0;
    Texture* ready = nullptr;
    const Ref<Texture> texture = Texture::fromCtfData(file(*picture, TextureFormat::CompressedAlpha), 1, true,
                                                      platform::Callback([&](Texture* t) {
                                                          ++calls;
                                                          ready = t;
                                                      }));
    // Nothing is in the texture yet: it draws transparent.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(compare(*drawLevels(host, texture), *background).max, 0);

    platform::CompletionQueue::instance().runPending();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ready, texture.get());
    EXPECT_GT(compare(*drawLevels(host, texture), *background).max, 100);
    platform::CompletionQueue::instance().runPending();
    EXPECT_EQ(calls, 1);

    // Uploads asked for with true have no callback; a texture disposed before its data arrives
    // is left alone.
    auto root = Texture::fromCtfData(file(*picture, TextureFormat::Bgra));
    root->root()->uploadCtfData(*file(*picture, TextureFormat::Bgra), 0, true);
    root->dispose();
    EXPECT_NO_THROW(platform::CompletionQueue::instance().runPending());
}

// Whatever is wrong with a file, the upload says what and the texture keeps what it showed.
TEST(CtfTextures, RefuseDataThatDoesNotFitAndKeepTheirPicture) {
    render_test::TestHost host(64, 32);
    const Ref<BitmapData> picture = pattern();
    const Ref<ByteArray> good = file(*picture, TextureFormat::Bgra);
    const Ref<Texture> texture = Texture::fromCtfData(good);
    const Ref<BitmapData> before = drawLevels(host, texture);

    auto edited = [&](const std::function<void(std::vector<uint8_t>&)>& edit) {
        auto copy = makeRef<ByteArray>(good->data());
        edit(copy->data());
        return copy;
    };
    auto made = [](TextureFormat format, int size, int levels, bool cube) {
        platform::gpu::CtfContents c{format, size, size, cube, levels, {}};
        for (int face = 0; face < (cube ? 6 : 1); ++face)
            for (int level = 0; level < levels; ++level)
                c.images.emplace_back(platform::gpu::levelBytes(format, std::max(1, size >> level), std::max(1, size >> level)));
        return makeRef<ByteArray>(platform::gpu::writeCtf(c));
    };
    struct Case {
        const char* name;
        Ref<ByteArray> data;
        const char* message;
    };
    const Case cases[] = {
        {"cut short", edited([](auto& b) { b.resize(b.size() - 10); }),
         "CTF data is cut short in level 4: 16 bytes are needed, 14 remain"},
        {"cut inside a length", edited([](auto& b) { b.resize(16 + 4 + 4096 + 2); }),
         "CTF data is cut short before level 1"},
        {"a byte too many", edited([](auto& b) { b.push_back(0); }), "CTF data has 1 bytes after its last level"},
        {"a level of the wrong length", edited([](auto& b) { b[16 + 2] = 0x11; }),
         "CTF level 0 (32 x 32) must hold 4096 bytes, not 4352"},
        {"more levels than the size has", edited([](auto& b) { b[15] = 7; }),
         "CTF data holds 7 levels; a 32 x 32 texture has at most 6"},
        {"no levels", edited([](auto& b) { b[15] = 0; }), "CTF data holds no levels"},
        {"another format", made(TextureFormat::Compressed, 32, 6, false),
         "CTF data (\"compressed\", 32 x 32) does not match the texture (\"bgra\", 32 x 32)"},
        {"another size", made(TextureFormat::Bgra, 16, 5, false),
         "CTF data (\"bgra\", 16 x 16) does not match the texture (\"bgra\", 32 x 32)"},
        {"part of the chain", made(TextureFormat::Bgra, 32, 3, false),
         "CTF data holds 3 levels; the texture takes 1 or all 6"},
        {"a cube map", made(TextureFormat::Bgra, 32, 1, true), "CTF data holds a cube map; this texture is two-dimensional"},
    };
    for (const Case& c : cases) {
        for (bool async : {false, true})
            EXPECT_EQ(messageOf<platform::ArgumentError>([&] { texture->root()->uploadCtfData(*c.data, 0, async); }),
                      c.message)
                << c.name;
        platform::CompletionQueue::instance().runPending();
        EXPECT_EQ(compare(*drawLevels(host, texture), *before).max, 0) << c.name;
    }

    // The callback of a refused upload is forgotten: a later one does not answer it.
    int calls = 0;
    EXPECT_THROW(texture->root()->uploadCtfData(*cases[0].data, 0, platform::Callback([&] { ++calls; })),
                 platform::ArgumentError);
    texture->root()->uploadCtfData(*good, 0, true);
    platform::CompletionQueue::instance().runPending();
    EXPECT_EQ(calls, 0);

    // A file further on in the data; an offset past its end.
    auto padded = makeRef<ByteArray>(std::vector<uint8_t>(5, 0xEE));
    padded->data().insert(padded->data().end(), good->data().begin(), good->data().end());
    EXPECT_NO_THROW(texture->root()->uploadCtfData(*padded, 5));
    EXPECT_THROW(texture->root()->uploadCtfData(*padded, 100000), platform::RangeError);

    // A file of one level goes into a texture of the whole chain; its other levels stay as they were.
    EXPECT_NO_THROW(texture->root()->uploadCtfData(*made(TextureFormat::Bgra, 32, 1, false)));
    EXPECT_FALSE(Texture::fromCtfData(file(*picture, TextureFormat::Bgra, false))->mipMapping());
}

// Compressed textures are sampled through their own sampler flags, take no bitmaps and are never
// drawn into.
TEST(CtfTextures, CompressedTexturesAreOnlyFilledFromFiles) {
    render_test::TestHost host;
    const Ref<Texture> texture = Texture::fromCtfData(file(*pattern(), TextureFormat::Compressed));
    EXPECT_EQ(messageOf<platform::IllegalOperationError>([&] { texture->root()->uploadBitmapData(*pattern()); }),
              "Texture upload: a \"compressed\" texture takes CTF data, not bitmaps "
              "(uploadCompressedTextureFromByteArray)");
    EXPECT_EQ(messageOf<platform::IllegalOperationError>([&] { host.context()->setRenderToTexture(texture->base()); }),
              "A \"compressed\" texture cannot be a render target");
    EXPECT_EQ(messageOf<platform::ArgumentError>([&] { host.context()->createRectangleTexture(4, 4, "compressed", false); }),
              "Rectangle textures hold \"bgra\" pixels only, not \"compressed\"");

    // A program that reads it as plain pixels is refused at the draw.
    auto plain = makeRef<render_test::SolidTexture>(*host.context(), 0xFFFFFFFF);
    plain->format_ = "compressed";
    auto image = makeRef<Image>(plain);
    host.stage_->addChild(image);
    RenderSupport support;
    host.beginFrame(support);
    host.stage_->render(support, 1.0);
    EXPECT_EQ(messageOf<platform::Error>([&] { support.finishQuadBatch(); }),
              "fs0 is read as \"dxt1\" but holds a \"bgra\" texture: the sampler's format flag must match the texture");
}
