/*
 * Tests how long an MP3 lasts and how sounds load, play, loop, stop and fail. The MP3 data is
 * built from silent frames, so lengths follow from a frame count, and SoundFiles places it in a
 * temporary asset folder. Most playing tests use SilentAudio with a HeadlessHost, whose virtual
 * clock makes the finishing frames exact; one test uses the real mixer and has to wait in real
 * time. Loading reports through events in a later step, so listeners can still be added after a
 * Sound is made. The last tests check which files and which sound drivers are accepted.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/storage/Assets.h"
#include "platform/core/Error.h"
#include "platform/media/Sound.h"
#include "platform/core/Trace.h"
#include "platform/audio/Mp3Info.h"
#include "platform/audio/SilentAudio.h"
#include "platform/audio/sdl/MixerAudio.h"
#include "platform/host/headless/HeadlessHost.h"
#include "support/ErrorMessage.h"
#include "support/TempDataDir.h"

using namespace platform;

namespace {
// MPEG audio frames of silence: every header byte as given, the rest zero. 0xFFFB9000 is MPEG 1
// layer III, 128 kbit/s, 44.1 kHz, stereo: 417 bytes and 1152 samples a frame.
std::vector<uint8_t> frames(int count, uint32_t header = 0xFFFB9000u, size_t length = 417) {
    std::vector<uint8_t> out;
    for (int i = 0; i < count; ++i) {
        const size_t at = out.size();
        out.resize(at + length, 0);
        // Writes the header with its highest byte first: 0xFFFB9000 becomes FF FB 90 00.
        for (int b = 0; b < 4; ++b) out[at + size_t(b)] = uint8_t(header >> (24 - 8 * b));
    }
    return out;
}

// Takes the left side by value, so appending changes a copy and a chain such as id3 + info +
// frames(10) leaves its named parts as they were.
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// About 26.12 ms; 38 frames make 992.65 ms, the length that the tests below count with.
constexpr double kFrameMs = 1152 * 1000.0 / 44100;

// An asset folder of its own with res/ sounds in it.
struct SoundFiles {
    testsupport::TempDataDir dir;
    SoundFiles() { setAssetRoot(dir.path().string()); }
    // Runs before dir is destroyed, so the asset root stops naming the folder while it still
    // exists.
    ~SoundFiles() { setAssetRoot(""); }
    void write(const std::string& name, const std::vector<uint8_t>& data) {
        // Names such as res/sound/a.mp3 need their folders made before the file can be written.
        std::filesystem::create_directories((dir.path() / name).parent_path());
        testsupport::TempDataDir::write(dir.path() / name, data);
    }
};
}  // namespace

TEST(Mp3Length, CountsTheFramesOfAudio) {
    // The last four bytes hold the size, 7 bits in each: 0 0 1 0 is 1 * 128. It leaves out the
    // 10-byte tag header, hence the resize to 10 + 128.
    std::vector<uint8_t> id3 = bytes("ID3") + std::vector<uint8_t>{4, 0, 0, 0, 0, 1, 0};  // a 128-byte tag
    id3.resize(10 + 128, 0);
    std::vector<uint8_t> info = frames(1);
    // The mark of an information frame stands after the 4 header bytes and the 32 bytes of side
    // information of an MPEG 1 stereo frame. Such a frame holds no sound, so the case below
    // expects 10 frames and not 11.
    std::copy_n("Info", 4, info.begin() + 4 + 32);
    // The older kind of tag: a block of 128 bytes at the end of the file, starting with TAG.
    std::vector<uint8_t> id3v1 = bytes("TAG");
    id3v1.resize(128, 0);

    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        std::optional<double> ms;
    };
    // Frame sizes come from whole-number division: 144 * 128000 / 44100 gives 417, and the padding
    // bit in 0xFFFB9200 adds one byte to make 418. MPEG 2 has 576 samples a frame, so the size is
    // 72 * 64000 / 22050 = 208. The cut frame announces 417 bytes but has 6, and is not counted.
    const Case cases[] = {
        {"plain", frames(38), 38 * kFrameMs},
        {"padded frames", frames(3, 0xFFFB9200u, 418), 3 * kFrameMs},
        {"tags and an information frame", id3 + info + frames(10) + id3v1, 10 * kFrameMs},
        {"junk between frames", frames(2) + bytes("junk") + frames(2), 4 * kFrameMs},
        {"a cut last frame", frames(5) + std::vector<uint8_t>{0xFF, 0xFB, 0x90, 0x00, 0, 0}, 5 * kFrameMs},
        {"MPEG 2 at 22.05 kHz", frames(4, 0xFFF38000u, 72 * 64000 / 22050), 4 * 576 * 1000.0 / 22050},
        {"text", bytes("not a sound at all"), std::nullopt},
        {"a tag longer than the file", std::vector<uint8_t>(id3.begin(), id3.begin() + 20), std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> ms = audio::mp3LengthMs(c.data.data(), c.data.size());
        // Stops the test on a mismatch, so that *c.ms below is read only when there is a value.
        ASSERT_EQ(ms.has_value(), c.ms.has_value()) << c.what;
        if (ms) {
            EXPECT_NEAR(*ms, *c.ms, 1e-9) << c.what;
        }
    }
}

TEST(Sound, SilentSoundsCompleteOnTheVirtualClock) {
    SoundFiles files;
    files.write("res/sound/a.mp3", frames(38));  // 992.65 ms
    HeadlessHost host;
    // The scope takes ownership; this plain pointer stays usable for the checks below because the
    // scope lives until the end of the test.
    auto* silent = new audio::SilentAudio();
    audio::AudioScope scope{std::unique_ptr<audio::AudioBackend>(silent)};

    std::vector<std::string> log;
    auto sound = makeRef<Sound>("res/sound/a.mp3");
    EXPECT_FALSE(sound->loaded());
    EXPECT_EQ(sound->play(), nullptr) << "nothing plays before the sound has loaded";
    ScopedConnection loaded = sound->addEventListener(Sound::COMPLETE, Callback([&] {
        log.push_back(std::to_string(host.frame()) + " complete");
    }));

    Ref<SoundChannel> kept;
    // The sound has to be loaded by the time enterFrame comes in frame 1, since play gives null
    // before that. The log proves the order: its first entry is "1 complete".
    ScopedConnection frame = host.stage().addEventListener("enterFrame", Callback([&] {
        if (host.frame() != 1) return;
        auto transform = makeRef<SoundTransform>(0.3);
        kept = sound->play(0, 0, transform.get());
        kept->addEventListener(SoundChannel::SOUND_COMPLETE, Callback([&](NativeEvent* e) {
            log.push_back(std::to_string(host.frame()) + " kept " + e->type());
        }));
        // Nobody holds this one, and it still plays to its end, twice over.
        sound->play(600, 1)->addEventListener(SoundChannel::SOUND_COMPLETE, Callback([&] {
            log.push_back(std::to_string(host.frame()) + " looped");
        }));
        // A stopped channel never completes.
        Ref<SoundChannel> stopped = sound->play();
        stopped->addEventListener(SoundChannel::SOUND_COMPLETE, Callback([&] { log.push_back("stopped completes"); }));
        stopped->stop();
        // A second stop must do nothing: the backend's log below has a single stop entry.
        stopped->stop();
        EXPECT_FALSE(stopped->playing());
    }));

    host.runFrames(30);
    ASSERT_TRUE(sound->loaded());
    EXPECT_NEAR(sound->length(), 38 * kFrameMs, 1e-9);
    EXPECT_TRUE(kept->playing());
    // Playing began in frame 1, at 1000 / 60 ms, so the position is the clock's time less that
    // start.
    EXPECT_NEAR(kept->position(), host.clock().nowMs() - 1000.0 / 60, 1e-9);
    EXPECT_DOUBLE_EQ(kept->soundTransform()->volume(), 0.3);
    // Changes a channel that is already playing. After 30 frames the clock is at 500 ms, which
    // gives the entry "volume 500 v5".
    kept->setSoundTransform(makeRef<SoundTransform>(0.5, -1).get());

    host.runFrames(40);
    // Played at 16.7 ms: ends at 1009.3 ms, in frame 61 (1016.7 ms). The looped one plays
    // 2 × 392.65 ms from 16.7 ms: ends at 802 ms, in frame 49.
    EXPECT_EQ(log, (std::vector<std::string>{"1 complete", "49 looped", "61 kept soundComplete"}));
    EXPECT_FALSE(kept->playing());
    EXPECT_NEAR(kept->position(), 38 * kFrameMs, 1e-9);
    EXPECT_EQ(silent->playing(), 0u);

    std::vector<std::string> entries;
    // Times are cut to whole milliseconds and volumes to tenths, so 16.67 ms at 0.3 reads "play 16
    // v3". An end is logged at the frame that notices it: the looped sound runs out at 802 ms and
    // is logged at 816.
    for (const auto& e : silent->log())
        entries.push_back(e.what + " " + std::to_string(int(e.atMs)) + " v" + std::to_string(int(e.volume * 10)));
    EXPECT_EQ(entries, (std::vector<std::string>{"play 16 v3", "play 16 v10", "play 16 v10", "stop 16 v0",
                                                 "volume 500 v5", "end 816 v0", "end 1016 v0"}));
}

TEST(Sound, LoadFailuresAndMisuse) {
    SoundFiles files;
    files.write("res/bad.mp3", bytes("<html>not found</html>"));
    HeadlessHost host;
    audio::AudioScope scope{std::make_unique<audio::SilentAudio>()};
    TraceCapture traces;
    std::vector<std::string> errors;
    for (const char* path : {"res/missing.mp3", "res/bad.mp3"}) {
        auto sound = makeRef<Sound>(path);
        sound->addEventListener(Sound::IO_ERROR, Callback([&errors](NativeErrorEvent* e) { errors.push_back(e->text()); }));
        sound->addEventListener(Sound::COMPLETE, Callback([&errors] { errors.push_back("complete"); }));
        // One step is enough for the failure to arrive. Success would add "complete" to the list
        // and break the comparison below.
        host.step();
        EXPECT_FALSE(sound->loaded());
        EXPECT_EQ(sound->play(), nullptr);
    }
    EXPECT_EQ(errors, (std::vector<std::string>{"Cannot load the sound res/missing.mp3: cannot read the file",
                                                "Cannot load the sound res/bad.mp3: not an MP3 file"}));
    EXPECT_TRUE(traces.contains("Cannot load the sound res/bad.mp3: not an MP3 file"));

    auto sound = makeRef<Sound>();
    // A path that climbs out of the asset folder is refused at once. The refusal does not use up
    // the sound's single load, as the next call still goes through.
    EXPECT_NE(testsupport::messageOf<ArgumentError>([&] { sound->load("../outside.mp3"); }), "no error");
    sound->load("res/bad.mp3");
    // No step has run since the first load, so a load that is still under way already blocks
    // another.
    EXPECT_EQ(testsupport::messageOf<IllegalOperationError>([&] { sound->load("res/bad.mp3"); }),
              "A sound loads only once: res/bad.mp3");

    // A sound dropped while it loads never reports.
    errors.clear();
    {
        auto dropped = makeRef<Sound>("res/missing.mp3");
        dropped->addEventListener(Sound::IO_ERROR, Callback([&errors] { errors.push_back("dropped"); }));
    }
    // The step in which the failure would have been reported, now that its sound is gone.
    host.step();
    EXPECT_TRUE(errors.empty());
}

TEST(Sound, ANewHostStopsWhatPlays) {
    SoundFiles files;
    files.write("res/a.mp3", frames(38));
    // Declared ahead of the host, so the backend is still there when the host goes. What stops the
    // channel is therefore the end of the host.
    audio::AudioScope scope{std::make_unique<audio::SilentAudio>()};
    Ref<SoundChannel> channel;
    {
        HeadlessHost host;
        auto sound = makeRef<Sound>("res/a.mp3");
        host.step();
        channel = sound->play();
        ASSERT_TRUE(channel && channel->playing());
    }
    EXPECT_FALSE(channel->playing());
}

TEST(Sound, TheMixerDecodesAndPlaysInRealTime) {
    SoundFiles files;
    files.write("res/short.mp3", frames(6));  // 157 ms
    // Must be set before the mixer is made, because SDL reads it when it opens the audio. The
    // dummy driver needs no sound card.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::unique_ptr<audio::MixerAudio> mixer;
    try {
        mixer = std::make_unique<audio::MixerAudio>();
    } catch (const Error& e) {
        unsetenv("SDL_AUDIODRIVER");
        GTEST_SKIP() << e.message();
    }
    audio::AudioScope scope{std::move(mixer)};
    HeadlessHost host;
    // No host frames run in this test, so the waiting loop delivers completions itself, every 5
    // ms. It gives up after 10 seconds, and the last call to done tells whether the condition was
    // met.
    auto waitFor = [&](const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            CompletionQueue::instance().runPending();
        }
        return done();
    };

    auto sound = makeRef<Sound>("res/short.mp3");
    ASSERT_TRUE(waitFor([&] { return sound->loaded(); }));
    // The tolerance is two frames, about 52 ms, around the 156.7 ms that six frames last.
    EXPECT_NEAR(sound->length(), 6 * kFrameMs, 2 * kFrameMs);

    bool completed = false;
    Ref<SoundChannel> stopped = sound->play(0, 0, makeRef<SoundTransform>(0.4, 0.5).get());
    Ref<SoundChannel> played = sound->play(50);
    ASSERT_TRUE(stopped && played);
    stopped->addEventListener(SoundChannel::SOUND_COMPLETE, Callback([&] { ADD_FAILURE() << "a stopped sound completed"; }));
    played->addEventListener(SoundChannel::SOUND_COMPLETE, Callback([&] { completed = true; }));
    stopped->stop();
    // Waiting for the other channel also gives a wrong completion of the stopped one time to show
    // up.
    EXPECT_TRUE(waitFor([&] { return completed; }));
    EXPECT_FALSE(played->playing());

    auto bad = makeRef<Sound>("res/missing.mp3");
    std::string error;
    bad->addEventListener(Sound::IO_ERROR, Callback([&](NativeErrorEvent* e) { error = e->text(); }));
    EXPECT_TRUE(waitFor([&] { return !error.empty(); }));
    unsetenv("SDL_AUDIODRIVER");
}

// Only a plain file of a sound's size is read: a device, a folder or a huge file is refused before
// a byte is decoded.
TEST(Sound, OnlyPlainFilesOfASoundsSizeAreRead) {
    testsupport::TempDataDir dir;
    const std::string huge = dir.file("huge.mp3").string();
    // Creates an empty file first, since resize_file needs one that exists. One byte above the
    // limit is the smallest size that must be refused.
    std::ofstream(huge).close();
    std::filesystem::resize_file(huge, audio::MAX_SOUND_FILE_BYTES + 1);  // sparse: no disk used
    struct Case {
        std::string file;
        std::string refusal;
    };
    const Case cases[] = {{"/dev/zero", "not a file"},
                          {dir.path().string(), "not a file"},
                          {dir.file("missing.mp3").string(), "cannot read the file"},
                          {huge, "larger than 33554432 bytes"},
                          {std::string(GLOAMREACH_SOURCE_DIR) + "/res/sound/click.mp3", ""}};
    for (const Case& c : cases) EXPECT_EQ(audio::refusedSoundFile(c.file), c.refusal) << c.file;
}

TEST(Sound, OnlyDriversThatCanWorkHereAreTried) {
    // The result keeps the order of this list. The disk and dummy drivers are in it but are
    // expected in none of the cases, so silence is never chosen in place of a working driver.
    const std::vector<std::string> sdl = {"pulseaudio", "alsa", "sndio", "pipewire", "dsp", "disk", "dummy"};
    struct Case {
        bool soundCard, ossDevice;
        std::vector<std::string> tried;
    };
    // Sound servers are tried whatever the hardware, alsa and sndio only with a card, and dsp only
    // with an OSS device.
    const Case cases[] = {
        // Without a card, ALSA (and sndio, which goes through it) would only print its errors.
        {false, false, {"pulseaudio", "pipewire"}},
        {true, false, {"pulseaudio", "alsa", "sndio", "pipewire"}},
        {false, true, {"pulseaudio", "pipewire", "dsp"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(audio::MixerAudio::soundDrivers({.compiled = sdl, .soundCard = c.soundCard, .ossDevice = c.ossDevice}),
                  c.tried)
            << c.soundCard << c.ossDevice;
}
