// Video textures: a clip encoded here plays into an Image on the headless host's virtual clock,
// frame by frame at the clip's pace; cameras feed textures the same way.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "lumen/display/Image.h"
#include "lumen/errors/Errors.h"
#include "lumen/textures/ConcreteTexture.h"
#include "lumen/textures/ConcreteVideoTexture.h"
#include "lumen/textures/Texture.h"
#include "lumen/utils/SystemUtil.h"
#include "platform/native/NativeStatusEvent.h"
#include "platform/core/Trace.h"
#include "platform/media/Video.h"
#include "platform/gpu/VideoTexture.h"
#include "support/ErrorMessage.h"
#include "support/LumenFixture.h"
#include "support/RenderFixtures.h"
#include "support/TempDataDir.h"
#include "support/VideoClips.h"

using namespace lumen;
using platform::makeRef;
using platform::Ref;
using testsupport::messageOf;

namespace {

constexpr int CLIP_WIDTH = 32, CLIP_HEIGHT = 16, CLIP_FPS = 10;

// Frame k of the clip: its left half one colour, its right half another.
struct Halves {
    uint32_t left, right;
};
const std::vector<Halves> CLIP = {
    {0xFF0000, 0x0000FF}, {0x00FF00, 0xFFFFFF}, {0x0000FF, 0xFF0000}, {0xFFFF00, 0x000000},
    {0xFFFFFF, 0x00FF00}, {0x000000, 0xFFFF00}, {0xFF00FF, 0x00FFFF}, {0x00FFFF, 0xFF00FF},
};

// MPEG-4 part 2 in Matroska, every frame a key frame, at CLIP_FPS frames a second.
void writeClip(const std::string& path) {
    testsupport::ClipRecipe recipe;
    recipe.width = CLIP_WIDTH;
    recipe.height = CLIP_HEIGHT;
    recipe.fps = CLIP_FPS;
    recipe.frames = int(CLIP.size());
    recipe.pixel = [](int k, int x, int) { return x < CLIP_WIDTH / 2 ? CLIP[size_t(k)].left : CLIP[size_t(k)].right; };
    testsupport::writeClip(path, recipe);
}

bool near(uint32_t argb, uint32_t rgb, int tolerance = 24) {
    for (int k = 0; k < 24; k += 8)
        if (std::abs(int((argb >> k) & 0xFF) - int((rgb >> k) & 0xFF)) > tolerance) return false;
    return true;
}

// A stream with its status codes and metadata written down.
struct Recorder {
    Ref<platform::NetStream> stream = makeRef<platform::NetStream>();
    std::vector<std::string> codes;
    platform::Value metaData;
    platform::ScopedConnection connection;
    explicit Recorder(bool withClient = true) {
        connection = stream->addEventListener(platform::NetStream::NET_STATUS,
                                              platform::Callback([this](platform::NativeStatusEvent* e) {
                                                  codes.push_back(e->code() + (e->level() == "error" ? " (error)" : ""));
                                              }));
        if (withClient)
            stream->setClient(makeRef<platform::NetStreamClient>(
                platform::Callback([this](const platform::Value& info) { metaData = info; })));
    }
};

}  // namespace

// A clip of 8 frames at 10 a second on a host of 50 frames a second: the file opens in host frame
// 1, at 20 ms, and shows its frame 0 there; frame k follows 100 ms later each, in host frame 1 + 5k.
TEST(VideoTextures, AClipPlaysIntoAnImageAtItsOwnPaceOnTheVirtualClock) {
    testsupport::TempDataDir dir;
    const std::string clip = dir.file("clip.mkv").string();
    writeClip(clip);

    testsupport::HeadlessLumen app({.width = 64, .height = 32, .frameRate = 50});
    Recorder recorder(false);
    int ready = 0;
    Ref<Image> image;
    // The size is known once the first frame is in: the completion callback builds the image.
    Ref<Texture> texture = Texture::fromNetStream(recorder.stream, 1, platform::Callback([&](Texture* t) {
                                                       ++ready;
                                                       image = makeRef<Image>(Ref<Texture>(t));
                                                       app.stage().addChild(image);
                                                   }));
    // The stream reported to itself and took no metadata: the factory gave it a client.
    EXPECT_NE(recorder.stream->client(), recorder.stream.get());
    platform::Value metaData;
    recorder.stream->setClient(makeRef<platform::NetStreamClient>(
        platform::Callback([&](const platform::Value& info) { metaData = info; })));
    recorder.stream->play(clip);
    EXPECT_EQ(texture->width(), 0);

    std::map<int, size_t> shownAt;  // host frame → clip frame it shows
    for (int frame = 1; frame <= 45; ++frame) {
        app.step();
        const Ref<platform::BitmapData> shot = app.frame();
        ASSERT_TRUE(shot);
        for (size_t k = 0; k < CLIP.size(); ++k)
            if (near(shot->getPixel32(8, 8), CLIP[k].left) && near(shot->getPixel32(24, 8), CLIP[k].right))
                shownAt[frame] = k;
    }
    for (int frame = 1; frame <= 40; ++frame) {
        ASSERT_TRUE(shownAt.count(frame)) << "host frame " << frame << " shows no frame of the clip";
        EXPECT_EQ(shownAt[frame], size_t((frame - 1) / 5)) << "host frame " << frame;
    }
    EXPECT_EQ(shownAt[45], CLIP.size() - 1);  // the last frame stays
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(texture->width(), CLIP_WIDTH);
    EXPECT_EQ(texture->height(), CLIP_HEIGHT);
    EXPECT_DOUBLE_EQ(recorder.stream->time(), 0.7);

    EXPECT_EQ(recorder.codes, (std::vector<std::string>{"NetStream.Play.Start", "NetStream.Play.Stop"}));
    ASSERT_TRUE(metaData.isObject());
    EXPECT_EQ(metaData.object().get("width").toNumber(), CLIP_WIDTH);
    EXPECT_EQ(metaData.object().get("height").toNumber(), CLIP_HEIGHT);
    EXPECT_DOUBLE_EQ(metaData.object().get("framerate").toNumber(), CLIP_FPS);
    EXPECT_NEAR(metaData.object().get("duration").toNumber(), 0.8, 0.11);
    EXPECT_EQ(metaData.object().get("videocodecid").toString(), "mpeg4");
}

TEST(VideoTextures, PausingHoldsTheFrameAndTheClockOfTheClip) {
    testsupport::TempDataDir dir;
    const std::string clip = dir.file("clip.mkv").string();
    writeClip(clip);
    testsupport::HeadlessLumen app({.width = 64, .height = 32, .frameRate = 50});
    Recorder recorder;
    const Ref<Texture> texture = Texture::fromNetStream(recorder.stream, 1, platform::Callback([&](Texture* t) {
                                                             app.stage().addChild(makeRef<Image>(Ref<Texture>(t)));
                                                         }));
    recorder.stream->play(clip);
    app.step(6);  // clip frame 1 since host frame 6
    recorder.stream->pause();
    app.step(20);
    EXPECT_DOUBLE_EQ(recorder.stream->time(), 0.1);
    recorder.stream->resume();
    app.step(5);  // 100 ms of the clip later than host frame 6: frame 2
    EXPECT_DOUBLE_EQ(recorder.stream->time(), 0.2);
    EXPECT_TRUE(near(app.frame()->getPixel32(8, 8), CLIP[2].left));
    recorder.stream->close();
    app.step(50);
    EXPECT_DOUBLE_EQ(recorder.stream->time(), 0.2);
    EXPECT_EQ(recorder.codes, (std::vector<std::string>{"NetStream.Play.Start", "NetStream.Pause.Notify",
                                                        "NetStream.Unpause.Notify"}));
    EXPECT_TRUE(recorder.metaData.isObject());
}

// Whatever the file, the stream reports through its status event and the host goes on.
TEST(VideoTextures, AFileThatCannotBePlayedGivesAnErrorStatusNeverACrash) {
    testsupport::TempDataDir dir;
    const std::string clip = dir.file("clip.mkv").string();
    writeClip(clip);
    const std::vector<uint8_t> bytes = testsupport::TempDataDir::bytes(clip);
    auto write = [&](const std::string& name, std::vector<uint8_t> data) {
        std::ofstream(dir.file(name), std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                              std::streamsize(data.size()));
        return dir.file(name).string();
    };
    std::vector<uint8_t> noise(4000);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 7919 % 251);
    std::vector<uint8_t> broken = bytes;
    for (size_t i = bytes.size() / 2; i < bytes.size(); i += 3) broken[i] ^= 0x5A;

    struct Case {
        const char* name;
        std::string path;
        std::vector<std::string> first;  // the status codes that must lead
    };
    const Case cases[] = {
        {"missing", dir.file("missing.mkv").string(), {"NetStream.Play.StreamNotFound (error)"}},
        {"a folder", dir.path().string(), {"NetStream.Play.StreamNotFound (error)"}},
        {"noise", write("noise.mkv", noise), {"NetStream.Play.FileStructureInvalid (error)"}},
        {"empty", write("empty.mkv", {}), {"NetStream.Play.FileStructureInvalid (error)"}},
        {"cut short", write("short.mkv", std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(bytes.size() * 3 / 4))),
         {"NetStream.Play.Start"}},
        {"scrambled", write("scrambled.mkv", broken), {}},
    };
    for (const Case& c : cases) {
        testsupport::HeadlessLumen app({.width = 64, .height = 32, .frameRate = 50});
        Recorder recorder;
        Texture::fromNetStream(recorder.stream);
        recorder.stream->play(c.path);
        app.step(60);
        ASSERT_FALSE(recorder.codes.empty()) << c.name;
        for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(recorder.codes[i], c.first[i]) << c.name;
        // Every run ends in a status: stopped, failed, or never started.
        const std::string& last = recorder.codes.back();
        EXPECT_TRUE(last == "NetStream.Play.Stop" || last.find("(error)") != std::string::npos) << c.name << ": " << last;
        EXPECT_FALSE(recorder.stream->playing()) << c.name;
    }
}

namespace {
// Counts the frames a source hands over, and keeps the first pixel and the width of the last one.
struct FrameCounter : platform::VideoSink {
    int frames = 0;
    uint32_t lastPixel = 0;
    int lastWidth = 0;
    void showFrame(const platform::VideoFrame& frame) override {
        ++frames;
        lastPixel = frame.pixels[0];
        lastWidth = frame.width;
    }
};

bool ended(const Recorder& recorder) {
    return !recorder.codes.empty() &&
           (recorder.codes.back() == "NetStream.Play.Stop" || recorder.codes.back().find("(error)") != std::string::npos);
}
}  // namespace

// A file whose frames all carry time 0 has every frame due at once. A turn decodes only a few of
// them and shows the latest, one picture a host frame: the file plays out over many host frames
// instead of holding up one, and its last picture stays.
TEST(VideoTextures, FramesThatAllCarryOneTimeAreWorkedThroughAFewAHostFrame) {
    testsupport::TempDataDir dir;
    const std::string clip = dir.file("still.mkv").string();
    constexpr int FRAMES = 120;
    testsupport::ClipRecipe recipe;
    recipe.frames = FRAMES;
    recipe.pixel = [](int k, int, int) { return uint32_t(k * 2) << 16; };  // the red counts the frames
    recipe.time = [](int) { return int64_t(0); };
    testsupport::writeClip(clip, recipe);

    testsupport::HeadlessLumen app({.width = 64, .height = 32, .frameRate = 50});
    Recorder recorder;
    FrameCounter sink;
    recorder.stream->attach(&sink);
    recorder.stream->play(clip);
    int hostFrames = 0;
    while (!ended(recorder)) {
        const int before = sink.frames;
        app.step();
        ++hostFrames;
        ASSERT_LE(sink.frames - before, 1) << "host frame " << hostFrames;
        ASSERT_LT(hostFrames, 1000);
        if (hostFrames == 1) {
            EXPECT_TRUE(recorder.stream->playing()) << "the whole file went in the first frame";
        }
    }
    EXPECT_EQ(recorder.codes, (std::vector<std::string>{"NetStream.Play.Start", "NetStream.Play.Stop"}));
    // No more than 8 frames a turn; every turn but the last showed one.
    EXPECT_GE(hostFrames, FRAMES / 8);
    EXPECT_GE(sink.frames, hostFrames - 1);
    EXPECT_TRUE(near(sink.lastPixel, uint32_t((FRAMES - 1) * 2) << 16, 8)) << std::hex << sink.lastPixel;
    EXPECT_EQ(recorder.stream->time(), 0);
}

// A picture that grows part way beyond any texture ends the playback with an error that says so,
// after the frames before it have played. One of more pixels than a texture holds is refused by
// the decoder as it reads the size, before any memory is taken for it (bench/VideoBench.cpp
// measures the memory and the time); a narrower one too wide for a texture once it is decoded.
TEST(VideoTextures, AFrameLargerThanATextureEndsPlaybackWithAnError) {
    struct Case {
        int width, height;
        const char* says;
    };
    const Case cases[] = {
        {16000, 16000, "A video frame is larger than a texture holds; at most 4096 x 4096 pixels are played"},
        {8192, 48, "A video frame measures 8192 x 48 pixels; at most 4096 a side are played"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        testsupport::TempDataDir dir;
        const std::string clip = dir.file("grows.mkv").string();
        testsupport::ClipRecipe recipe;
        recipe.codec = AV_CODEC_ID_MPEG2VIDEO;
        recipe.width = 64;
        recipe.height = 48;
        recipe.fps = 25;
        recipe.frames = 10;
        recipe.patch = [&](AVPacket& packet, int k) {
            if (k >= 5) testsupport::sayMpeg2Size(packet, c.width, c.height);
        };
        testsupport::writeClip(clip, recipe);

        testsupport::HeadlessLumen app({.width = 64, .height = 32, .frameRate = 50});
        platform::TraceCapture traces;
        Recorder recorder;
        FrameCounter sink;
        recorder.stream->attach(&sink);
        recorder.stream->play(clip);
        app.step(40);
        EXPECT_EQ(recorder.codes, (std::vector<std::string>{"NetStream.Play.Start", "NetStream.Play.Failed (error)"}));
        // The frames before it played; MPEG-2's decoder drops the one it held back when the size
        // changes.
        EXPECT_GE(sink.frames, 4);
        EXPECT_LE(sink.frames, 5);
        EXPECT_EQ(sink.lastWidth, 64);
        EXPECT_TRUE(traces.contains(c.says)) << ::testing::PrintToString(traces.lines());
        EXPECT_FALSE(recorder.stream->playing());
    }
}

// An MP4 cut short anywhere says it is damaged (or plays what is left of it), never that it has
// no video track: what is left may still name the track with nothing to describe it.
TEST(VideoTextures, AnMp4CutShortSaysItIsDamaged) {
    testsupport::TempDataDir dir;
    testsupport::ClipRecipe recipe;
    recipe.container = "mp4";
    recipe.frames = 20;
    const std::string whole = dir.file("whole.mp4").string();
    testsupport::writeClip(whole, recipe);
    const std::vector<uint8_t> bytes = testsupport::TempDataDir::bytes(whole);
    const std::string cut = dir.file("cut.mp4").string();

    testsupport::HeadlessLumen app({.width = 64, .height = 32, .frameRate = 50});
    int damaged = 0;
    for (size_t length = 8; length < bytes.size(); length += 5) {
        std::ofstream(cut, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(length));
        Recorder recorder;
        recorder.stream->play(cut);
        app.step();
        ASSERT_FALSE(recorder.codes.empty()) << length;
        const std::string& first = recorder.codes.front();
        EXPECT_TRUE(first == "NetStream.Play.Start" || first == "NetStream.Play.FileStructureInvalid (error)")
            << length << " of " << bytes.size() << " bytes: " << first;
        damaged += first == "NetStream.Play.FileStructureInvalid (error)";
        recorder.stream->close();
    }
    EXPECT_GT(damaged, 0);
}

// A camera hands its frames over as a stream does; where the machine has none, asking for one says
// so.
TEST(VideoTextures, ACameraFeedsATextureAndItsAbsenceIsAClearError) {
    if (platform::Camera::names().empty()) {
        EXPECT_EQ(messageOf<platform::IllegalOperationError>([] { platform::Camera::getCamera(); }),
                  "No camera: this machine has no V4L2 video capture device (/dev/video*)");
    }

    struct StandIn : platform::Camera {
        StandIn() : Camera("stand-in", 4, 2) {}
        void shoot(uint32_t argb) { capture(std::vector<uint32_t>(8, argb)); }
    };
    render_test::TestHost host(8, 8);
    auto camera = makeRef<StandIn>();
    int ready = 0;
    Ref<Texture> texture = Texture::fromCamera(camera, 2, platform::Callback([&] { ++ready; }));
    EXPECT_EQ(texture->width(), 0);
    EXPECT_FALSE(texture->premultipliedAlpha());
    camera->shoot(0xFF336699);
    camera->shoot(0xFF336699);
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(texture->width(), 2);
    EXPECT_EQ(texture->nativeHeight(), 2);

    RenderSupport support;
    host.beginFrame(support);
    auto image = makeRef<Image>(texture);
    image->setScaleX(2);
    image->setScaleY(2);
    host.stage_->addChild(image);
    host.stage_->render(support, 1.0);
    support.finishQuadBatch();
    EXPECT_EQ(host.frame()->getPixel32(1, 1), 0xFF336699u);

    // After a lost context the texture attaches itself again and takes the camera's next frame.
    host.loseAndRestoreContext();
    camera->shoot(0xFF996633);
    EXPECT_EQ(texture->nativeWidth(), 4);
    EXPECT_EQ(static_cast<platform::VideoTexture*>(texture->base())->source(), camera.get());
}

// The framework's side: the size follows the platform's texture without a call on the texture;
// readiness is reported once; only video textures take video.
TEST(VideoTextures, SizeFollowsThePlatformsTextureAndReadinessIsReportedOnce) {
    render_test::TestHost host;
    struct StandIn : platform::Camera {
        StandIn() : Camera("stand-in", 640, 480) {}
        void shoot() { capture(std::vector<uint32_t>(640 * 480, 0xFF000000u)); }
    };
    auto camera = makeRef<StandIn>();
    auto base = host.context()->createVideoTexture();
    auto texture = makeRef<ConcreteVideoTexture>(base, 2);
    EXPECT_EQ(texture->width(), 0);
    int calls = 0;
    Texture* received = nullptr;
    texture->attachCamera(camera.get(), platform::Callback([&](Texture* t) {
                              ++calls;
                              received = t;
                          }));
    camera->shoot();
    camera->shoot();
    EXPECT_EQ(texture->width(), 320);
    EXPECT_EQ(texture->height(), 240);
    EXPECT_EQ(texture->nativeWidth(), 640);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(received, texture.get());

    // A texture attached to a source that already shows a frame gets it between frames.
    auto late = makeRef<ConcreteVideoTexture>(host.context()->createVideoTexture());
    late->attachCamera(camera.get());
    EXPECT_EQ(late->width(), 0);
    platform::CompletionQueue::instance().runPending();
    EXPECT_EQ(late->width(), 640);

    auto bitmapBase = host.context()->createTexture(4, 4, "bgra", false);
    EXPECT_EQ(messageOf<platform::ArgumentError>([&] { ConcreteVideoTexture video(bitmapBase); }),
              "'base' must be VideoTexture");
    auto plain = makeRef<ConcreteTexture>(bitmapBase, "bgra", 4, 4, false, true);
    auto stream = makeRef<platform::NetStream>();
    EXPECT_EQ(messageOf<platform::Error>([&] { plain->attachNetStream(stream.get()); }),
              "This texture type does not support NetStream data");
    EXPECT_EQ(messageOf<platform::Error>([&] { plain->attachCamera(nullptr); }),
              "This texture type does not support Camera data");
    EXPECT_EQ(messageOf<platform::IllegalOperationError>([&] { host.context()->setRenderToTexture(base.get()); }),
              "A video texture cannot be a render target");

    // A platform that says it has no video textures gets none.
    SystemUtil::resetForTests();
    SystemUtil::setFactsProvider([] { return SystemUtil::Facts{}; });
    EXPECT_EQ(messageOf<NotSupportedError>([&] { Texture::fromNetStream(stream); }),
              "Video Textures are not supported on this platform");
    SystemUtil::setFactsProvider(nullptr);
    SystemUtil::resetForTests();
}
