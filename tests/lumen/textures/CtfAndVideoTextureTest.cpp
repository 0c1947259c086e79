/*
 * Checks how CTF headers are read, how CTF data and video sources are refused, and how a video
 * texture follows the platform texture beneath it. The header tests need no context, as CtfData
 * works on bytes alone; the texture tests open a TestHost, whose device takes neither compressed
 * data nor video. Refusals are compared by message, which tells how far a call got: to the header,
 * the framework or the device. For the last test FakeVideoTexture plays the platform's part, so
 * the test itself sets the size and sends the ready events.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "lumen/core/RenderFixtures.h"
#include "lumen/errors/Errors.h"
#include "lumen/textures/ConcreteTexture.h"
#include "lumen/textures/ConcreteVideoTexture.h"
#include "lumen/textures/CtfData.h"
#include "lumen/textures/Texture.h"
#include "lumen/utils/SystemUtil.h"
#include "platform/NativeEvent.h"
#include "platform/Video.h"
#include "platform/gpu/VideoTexture.h"
#include "support/ErrorMessage.h"

using namespace lumen;
using platform::ByteArray;
using platform::makeRef;
using platform::Ref;
using testsupport::messageOf;

namespace {

// "CTF", then the given bytes from offset 3 on.
Ref<ByteArray> ctf(std::initializer_list<std::pair<size_t, uint8_t>> bytes, size_t length = 16) {
    // Bytes not listed are 0, and a size exponent of 0 means a side of 1. Each index must lie
    // below length, and length must be at least 3. The default of 16 is the newer header's full
    // length.
    std::vector<uint8_t> data(length, 0);
    data[0] = 'C', data[1] = 'T', data[2] = 'F';
    for (const auto& [index, value] : bytes) data[index] = value;
    return makeRef<ByteArray>(std::move(data));
}

// A platform video texture whose frame size and readiness the test sets.
class FakeVideoTexture : public platform::VideoTexture {
public:
    explicit FakeVideoTexture(platform::GpuContext* context) : VideoTexture(context) {}
    int videoWidth() const override { return width; }
    int videoHeight() const override { return height; }
    void attachNetStream(platform::NetStream* netStream) override { attached = netStream; }
    void attachCamera(platform::Camera* camera) override { attached = camera; }
    void frameArrives() {
        auto event = makeRef<platform::NativeEvent>(ConcreteTexture::TEXTURE_READY);
        dispatchEvent(event.get());
    }

    int width = 0, height = 0;
    // What was attached last, stream or camera. It is not owned, so the test has to keep it alive.
    platform::Object* attached = nullptr;
};

}  // namespace

TEST(CtfData, ReadsTheHeaderOfBothLayouts) {
    struct Case {
        const char* name;
        Ref<ByteArray> data;
        const char* format;
        int32_t width, height, numTextures;
        bool cubeMap;
    };
    // Byte 6 picks the layout: at 255 the format byte is byte 12, otherwise it is byte 6 itself.
    // Its top bit marks a cube map and the rest is the format code, so 0x82 is a cube map of code
    // 2. Two exponents follow, 9 and 8 giving 512 × 256, then the level count. In the newer layout
    // a non-zero byte 5 overrides that count: 0x0A >> 1 is 5, but with bit 0 set it is 1.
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
        // The 16-byte cases use the newer layout and the 10-byte ones the older, so the length
        // tells where the header ends.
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
    // The short cases each lack the last two bytes of their layout's header. An exponent of 12
    // gave 4096 above and is accepted; 13 would be 8192 and is refused.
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

    // Codes next to the accepted 5, 12 and 13, and the largest that seven bits hold. These headers
    // are complete, so it is the format that is refused, with its own message.
    for (uint8_t code : {6, 7, 11, 14, 127})
        EXPECT_EQ(messageOf<platform::Error>([&] { CtfData header(ctf({{6, 255}, {12, code}})); }), "Invalid CTF format")
            << int(code);
}

// The devices here take no compressed data: a CTF file gets as far as the platform, which refuses
// the format or the upload.
TEST(CtfTextures, ReachThePlatformWhichRefusesThem) {
    const Ref<ByteArray> compressed = ctf({{6, 255}, {12, 0x02}, {13, 4}, {14, 4}, {15, 1}});
    const Ref<ByteArray> raw = ctf({{6, 255}, {12, 0x00}, {13, 4}, {14, 4}, {15, 1}});
    // Has to run before the host below exists, since the missing context is what is refused here.
    EXPECT_EQ(messageOf<MissingContextError>([&] { Texture::fromCtfData(compressed); }), "Lumen context is missing");

    render_test::TestHost host;
    EXPECT_EQ(messageOf<platform::ArgumentError>([&] { Texture::fromCtfData(makeRef<ByteArray>()); }),
              "Invalid CTF data");
    // The two files fail at different stages: no texture can be made in the compressed format,
    // while the raw file gets its texture and fails at the upload.
    EXPECT_EQ(messageOf<platform::IllegalOperationError>([&] { Texture::fromCtfData(compressed); }),
              "Texture format \"compressed\" is not supported by this device");
    EXPECT_EQ(messageOf<platform::IllegalOperationError>([&] { Texture::fromData(platform::Value(raw)); }),
              "Compressed texture data is not supported by this device");

    // Only power-of-two textures take CTF data.
    auto rectangle = makeRef<ConcreteTexture>(host.context()->createRectangleTexture(4, 4, "bgra", false), "bgra", 4,
                                              4, false, true);
    EXPECT_EQ(messageOf<platform::Error>([&] { rectangle->uploadCtfData(*raw); }),
              "This texture type does not support CTF data");
}

TEST(VideoTextures, AreNotSupportedOnThisPlatform) {
    render_test::TestHost host;
    auto stream = makeRef<platform::NetStream>();
    // The stream's client is replaced before the call finds video unsupported, so the change
    // checked below is there although the call threw.
    EXPECT_EQ(messageOf<NotSupportedError>([&] { Texture::fromNetStream(stream); }),
              "Video Textures are not supported on this platform");
    EXPECT_EQ(messageOf<NotSupportedError>([&] { Texture::fromCamera(makeRef<platform::Camera>()); }),
              "Video Textures are not supported on this platform");
    // A stream reporting to itself without taking metadata got a client that takes it.
    EXPECT_NE(stream->client(), stream.get());

    // A client of the caller's, or a stream that takes its metadata itself, stays as it is.
    auto client = makeRef<platform::NetStreamClient>();
    auto withClient = makeRef<platform::NetStream>();
    withClient->setClient(client);
    struct MetaDataStream : platform::NetStream {
        bool hasOnMetaData() const override { return true; }
    };
    auto takesMetaData = makeRef<MetaDataStream>();
    EXPECT_THROW(Texture::fromNetStream(withClient), NotSupportedError);
    EXPECT_THROW(Texture::fromNetStream(takesMetaData), NotSupportedError);
    EXPECT_EQ(withClient->client(), client.get());
    EXPECT_EQ(takesMetaData->client(), takesMetaData.get());

    // Even where the platform says it has video textures, these devices make none.
    SystemUtil::resetForTests();
    // The provider must be in place before initialize runs. The framework's own check then passes,
    // and the refusal comes from the device as another type of error.
    SystemUtil::setFactsProvider([] {
        SystemUtil::Facts facts;
        facts.supportsVideoTexture = true;
        return facts;
    });
    SystemUtil::initialize();
    EXPECT_EQ(messageOf<platform::IllegalOperationError>([&] { Texture::fromCamera(makeRef<platform::Camera>()); }),
              "Video textures are not supported by this device");
    // SystemUtil's state is static and would carry over into later tests, so the provider and the
    // facts are reset.
    SystemUtil::setFactsProvider(nullptr);
    SystemUtil::resetForTests();
}

// A platform that does play video hands the framework textures whose size follows the stream.
TEST(VideoTextures, SizeFollowsThePlatformsTextureAndReadinessIsReportedOnce) {
    render_test::TestHost host;
    auto base = makeRef<FakeVideoTexture>(host.context());
    // At scale 2 a frame of 640 × 480 measures 320 × 240. The size is not kept from construction:
    // it is 0 until the platform texture has one, then follows it.
    auto texture = makeRef<ConcreteVideoTexture>(base, 2);
    EXPECT_EQ(texture->width(), 0);
    base->width = 640;
    base->height = 480;
    EXPECT_EQ(texture->width(), 320);
    EXPECT_EQ(texture->height(), 240);
    EXPECT_EQ(texture->nativeWidth(), 640);
    EXPECT_FALSE(texture->premultipliedAlpha());

    auto stream = makeRef<platform::NetStream>();
    int calls = 0;
    Texture* received = nullptr;
    // The callback receives the framework's texture, not the platform's, and the second frame must
    // not call it again.
    texture->attachNetStream(stream.get(), platform::Callback([&](Texture* t) {
                                 ++calls;
                                 received = t;
                             }));
    EXPECT_EQ(base->attached, stream.get());
    base->frameArrives();
    base->frameArrives();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(received, texture.get());

    auto bitmapBase = host.context()->createTexture(4, 4, "bgra", false);
    EXPECT_EQ(messageOf<platform::ArgumentError>([&] { ConcreteVideoTexture video(bitmapBase); }),
              "'base' must be VideoTexture");
    auto plain = makeRef<ConcreteTexture>(bitmapBase, "bgra", 4, 4, false, true);
    EXPECT_EQ(messageOf<platform::Error>([&] { plain->attachNetStream(stream.get()); }),
              "This texture type does not support NetStream data");
    // The texture's type decides the refusal, so even a null camera gets this message.
    EXPECT_EQ(messageOf<platform::Error>([&] { plain->attachCamera(nullptr); }),
              "This texture type does not support Camera data");
}
