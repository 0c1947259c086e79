/*
 * Follows command-line text from parsing to its effect on a run. A throwaway CLI11 app fills a
 * HostOptions, checkHostOptions refuses combinations that no run could meet, applyHostOptions
 * changes settings shared by the whole process, and prepareHost hands the screenshot requests to a
 * headless host before its frames run. Because the asset root and similar settings outlive a
 * single call, the tests that set the root clear it again. The last two tests draw through a
 * software GPU backend and read the written PNG files back.
 */
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/storage/Assets.h"
#include "platform/runtime/Capabilities.h"
#include "platform/runtime/Completions.h"
#include "platform/core/Error.h"
#include "platform/core/Numbers.h"
#include "platform/image/ImageCodec.h"
#include "platform/native/Notice.h"
#include "platform/runtime/Random.h"
#include "platform/storage/SharedObject.h"
#include "platform/core/Trace.h"
#include "platform/gpu/GpuContext.h"
#include "platform/gpu/GpuStage.h"
#include "platform/gpu/soft/SoftBackend.h"
#include "platform/host/HostOptions.h"
#include "platform/host/headless/HeadlessHost.h"
#include "support/ErrorMessage.h"
#include "support/TempDataDir.h"

using namespace platform;

namespace {
// Parses a command line into the options; the parser's error text, or "" when it parsed.
std::string parse(std::vector<std::string> args, HostOptions& options) {
    // The app is new for each call, so no option state carries from one parse to the next; the
    // results stay in the caller's options after the app is gone.
    CLI::App app{"test"};
    addHostOptions(app, options);
    // CLI11 takes the first argument as the program name, so without this entry the first real
    // option would be swallowed.
    args.insert(args.begin(), "prog");
    // These pointers refer to the strings inside args. They are taken after the insert above,
    // which may move the strings and would leave earlier pointers dangling.
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError& e) {
        return e.what();
    }
    return "";
}
}  // namespace

TEST(HostOptions, ParseAndApply) {
    testsupport::TempDataDir dir;
    const std::string folder = dir.path().string();
    HostOptions o;
    ASSERT_EQ(parse({"--headless", "--frames", "90", "--screenshot", "10:a.png", "--screenshot", "90:b/c.png",
                     "--seed", "42", "--data-dir", folder + "/stores", "--lang", "chn", "--renderer", "soft",
                     "--size", "640x1136", "--res", folder},
                    o),
              "");
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 90);
    ASSERT_EQ(o.screenshots.size(), 2u);
    EXPECT_EQ(o.screenshots[1].frame, 90);
    EXPECT_EQ(o.screenshots[1].path, "b/c.png");
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.renderer, "soft");
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.height, 1136);

    {
        CapabilitiesScope capabilities(Capabilities::values());
        // Starting from seed 1 means that the 42 read below can only have come from applying the
        // options.
        RandomScope random(std::make_unique<SeededRandom>(1));
        applyHostOptions(o);
        EXPECT_EQ(randomSeed(), 42u);
        EXPECT_EQ(Capabilities::language(), "zh-CN");
        EXPECT_EQ(SharedObject::dataDirectory(), folder + "/stores");
        EXPECT_EQ(resolveAsset("res/map.png"), folder + "/res/map.png");
        // Applying the same options a second time must replace the language, so zh-CN does not
        // stick once it is set.
        o.lang = "eng";
        applyHostOptions(o);
        EXPECT_EQ(Capabilities::language(), "en");
        // The root is set through a free function, so it would outlast this block and change how
        // later code resolves its assets.
        setAssetRoot("");
    }

    // Defaults: a 640 × 960 window on the GL backend, nothing else changed.
    HostOptions d;
    ASSERT_EQ(parse({}, d), "");
    EXPECT_FALSE(d.headless);
    EXPECT_EQ(d.renderer, "gl");
    EXPECT_EQ(hostOptionsOf(d).width, 640);
    EXPECT_EQ(hostOptionsOf(d).height, 960);
    EXPECT_FALSE(d.seed);

    // Each entry is an option and one value, which the failure text relies on when it prints
    // bad[0] and bad[1]. The sizes lack a side, have a zero or negative side, or are one past the
    // limit of 2048; the screenshots lack a frame, use frame 0 or lack a file name.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--size", "640"}, {"--size", "0x960"}, {"--size", "640x-9"}, {"--size", "2049x5"},
          {"--screenshot", "a.png"}, {"--screenshot", "0:a.png"}, {"--screenshot", "3:"}, {"--lang", "fr"},
          {"--renderer", "vulkan"}, {"--frames", "-1"}, {"--input", "/nonexistent"}}) {
        HostOptions x;
        EXPECT_NE(parse(bad, x), "") << bad[0] << " " << bad[1];
    }
    EXPECT_EQ(testsupport::messageOf<ArgumentError>([] { parseScreenshotRequest("x:y.png"); }),
              "A screenshot is FRAME:FILE.png with a frame from 1, not \"x:y.png\"");
    int32_t w = 0, h = 0;
    // The upper limit is inclusive: 2048 is taken as a side, while 4096 is refused with the range
    // in the message.
    parseSize("2048x2048", w, h);
    EXPECT_EQ(w, 2048);
    EXPECT_EQ(testsupport::messageOf<ArgumentError>([&] { parseSize("4096x4096", w, h); }),
              "A size is WxH with sides from 1 to 2048, not \"4096x4096\"");
}

// What parses but no run could do is refused before anything starts.
TEST(HostOptions, ARunMustBeAbleToDoWhatItIsAsked) {
    struct Case {
        std::vector<std::string> args;
        const char* refusal;  // "" when the run can go ahead
    };
    // Frames count from 1, so with 10 frames a screenshot at 10 still falls on the last one, while
    // 11 and 200 come too late. In the third case only the request that is out of reach is named,
    // not the valid one before it.
    const Case cases[] = {
        {{"--headless", "--frames", "10", "--screenshot", "10:a.png"}, ""},
        {{"--frames", "10", "--screenshot", "200:x.png"}, "--screenshot 200:x.png is after the last frame (10)"},
        {{"--headless", "--frames", "10", "--screenshot", "3:a.png", "--screenshot", "11:b.png"},
         "--screenshot 11:b.png is after the last frame (10)"},
        {{"--screenshot", "200:x.png"}, ""},  // a window runs until it is closed
        {{"--headless"}, "--headless runs for --frames N frames"},
    };
    for (const Case& c : cases) {
        HostOptions o;
        // Parsing has to succeed first: these faults lie in how the options combine, which only
        // checkHostOptions looks at.
        ASSERT_EQ(parse(c.args, o), "");
        // Tests the first character, so the empty string takes the branch that expects no
        // exception.
        if (*c.refusal) {
            EXPECT_EQ(testsupport::messageOf<ArgumentError>([&] { checkHostOptions(o); }), c.refusal);
        } else {
            EXPECT_NO_THROW(checkHostOptions(o));
        }
    }
}

// A number option takes a whole number in its range and nothing else: never a value clamped into
// the range, and the refusal names the range in words.
TEST(HostOptions, NumberOptionsTakeAWholeNumberInTheirRangeAndSayWhichOtherwise) {
    struct Case {
        std::vector<std::string> args;
        const char* error;  // "" when it parses
    };
    // The limits are 2^63 - 1 for frames and 2^64 - 1 for seeds. That is why 9223372036854775808
    // is one too many for --frames, and 18446744073709551616 one too many for --seed.
    const std::string frames = "a whole number from 0 to 9223372036854775807";
    const std::string seeds = "a whole number from 0 to 18446744073709551615";
    const Case cases[] = {
        {{"--frames", "0"}, ""},
        {{"--frames", "9223372036854775807"}, ""},
        {{"--seed", "18446744073709551615"}, ""},
        {{"--frames", "99999999999999999999999"}, "--frames: \"99999999999999999999999\" is not "},
        {{"--frames", "9223372036854775808"}, "--frames: \"9223372036854775808\" is not "},
        {{"--frames", "-1"}, "--frames: \"-1\" is not "},
        {{"--frames", "+5"}, "--frames: \"+5\" is not "},
        {{"--frames", "1e3"}, "--frames: \"1e3\" is not "},
        {{"--frames", "2.5"}, "--frames: \"2.5\" is not "},
        {{"--frames", " 7"}, "--frames: \" 7\" is not "},
        {{"--seed", "18446744073709551616"}, "--seed: \"18446744073709551616\" is not "},
        {{"--seed", "-1"}, "--seed: \"-1\" is not "},
    };
    for (const Case& c : cases) {
        HostOptions o;
        const std::string error = parse(c.args, o);
        if (!*c.error) {
            EXPECT_EQ(error, "") << c.args[1];
            continue;
        }
        // The table holds only the start of each message; the range is added here. For "-1" frames
        // the whole text is: --frames: "-1" is not a whole number from 0 to 9223372036854775807.
        EXPECT_EQ(error, c.error + (c.args[0] == "--seed" ? seeds : frames)) << c.args[1];
    }
    HostOptions o;
    // Leading zeros are allowed and do not switch to octal: "0009" is 9.
    ASSERT_EQ(parse({"--frames", "0009", "--seed", "18446744073709551615"}, o), "");
    EXPECT_EQ(o.frames, 9);
    EXPECT_EQ(o.seed, 18446744073709551615u);

    // The same check on any program's option: its help says what it takes, its value comes through.
    CLI::App app{"test"};
    // Starts at a value that neither parse below supplies, so a refused parse that still wrote to
    // it would show.
    int count = 5;
    takeWholeNumber(app.add_option("--count", count, "Things to count"), 1, 1000);
    EXPECT_NE(app.help().find("Things to count; a whole number from 1 to 1000"), std::string::npos) << app.help();
    const char* zero[] = {"prog", "--count", "0"};
    // The count of 3 includes the program name. Zero is one below the lower limit, and the refusal
    // must leave count at 5.
    EXPECT_THROW(app.parse(3, zero), CLI::ValidationError);
    EXPECT_EQ(count, 5);
    const char* many[] = {"prog", "--count", "1000"};
    // The same app parses again after the refusal, and 1000 shows that the upper limit itself is
    // accepted.
    app.parse(3, many);
    EXPECT_EQ(count, 1000);
    // Empty text is an error; it is not read as zero.
    EXPECT_EQ(testsupport::messageOf<ArgumentError>([] { parseWholeNumber("", 1, 9); }),
              "\"\" is not a whole number from 1 to 9");
}

TEST(HostOptions, AssetPathsStayInsideTheRoot) {
    // The root ends in a slash here, and the resolved paths must not contain a double one.
    setAssetRoot("/srv/game/");
    EXPECT_EQ(resolveAsset("res/sound/click.mp3"), "/srv/game/res/sound/click.mp3");
    // Only a path part that is exactly ".." is refused; dots within a longer name are ordinary
    // characters.
    EXPECT_EQ(resolveAsset("res/..x/a..b"), "/srv/game/res/..x/a..b");
    // "res/.." would not climb above the root, yet it is refused too: the rule looks at the parts
    // and not at where the path ends up.
    for (const char* bad : {"", "/etc/passwd", "..", "../x", "res/../../x", "res/.."})
        EXPECT_NE(testsupport::messageOf<ArgumentError>([&] { resolveAsset(bad); }), "no error") << bad;
    setAssetRoot("");
    EXPECT_EQ(resolveAsset("res/map.png"), "res/map.png");
}

TEST(HostOptions, ScreenshotsWriteThePresentedFrame) {
    testsupport::TempDataDir dir;
    HeadlessHost host({.width = 8, .height = 4});
    auto backend = makeRef<gpu::soft::SoftBackend>();
    auto gpuStage = makeRef<GpuStage>(backend);
    host.stage().addGpuStage(gpuStage);
    gpuStage->requestGpuContext("auto", "baseline");
    // Frame 2 draws red, frame 3 blue.
    ScopedConnection draw = host.stage().addEventListener("enterFrame", Callback([&] {
        GpuContext* context = gpuStage->gpuContext();
        // Nothing is presented on frame 1, which leaves the screenshot asked for there without a
        // picture to save.
        if (!context || host.frame() < 2) return;
        context->configureBackBuffer(8, 4, 0);
        context->clear(host.frame() == 2 ? 1 : 0, 0, host.frame() == 2 ? 0 : 1, 1);
        context->present();
    }));

    HostOptions options;
    for (const char* shot : {"1:early.png", "2:red.png", "3:blue.png", "3:blue2.png", "9:late.png"})
        options.screenshots.push_back(parseScreenshotRequest(shot));
    // Moves the files into the temporary folder. This has to happen before prepareHost receives
    // the requests.
    for (auto& s : options.screenshots) s.path = (dir.path() / s.path).string();
    // The parent folder does not exist, so this write fails; the run must go on and record the
    // path as failed.
    options.screenshots.push_back({3, (dir.path() / "missing-folder" / "x.png").string()});
    prepareHost(host, options);

    // Capturing starts before the frames run, since the message about frame 1 is traced during
    // them.
    TraceCapture traces;
    host.runFrames(3);
    // Pixels are 0xAARRGGBB, and (7, 3) is the last pixel of an 8 by 4 picture.
    EXPECT_EQ(loadImageFile(dir.file("red.png").string())->getPixel32(7, 3), 0xFFFF0000u);
    EXPECT_EQ(loadImageFile(dir.file("blue.png").string())->getPixel32(0, 0), 0xFF0000FFu);
    EXPECT_TRUE(std::filesystem::exists(dir.file("blue2.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("early.png")));
    EXPECT_EQ(host.failedScreenshots(),
              (std::vector<std::string>{dir.file("early.png").string(),
                                        (dir.path() / "missing-folder" / "x.png").string()}));
    EXPECT_TRUE(traces.contains("not taken: no frame was presented by frame 1"));
    // Of the six requests three were written, two failed, and the one for frame 9 still waits
    // because the run stopped at 3.
    EXPECT_EQ(host.pendingScreenshots(), 1u);
}

TEST(HostOptions, ScreenshotsShowTheNoticesOverTheFrame) {
    testsupport::TempDataDir dir;
    HeadlessHost host({.width = 320, .height = 240});
    auto gpuStage = makeRef<GpuStage>(makeRef<gpu::soft::SoftBackend>());
    host.stage().addGpuStage(gpuStage);
    gpuStage->requestGpuContext("auto", "baseline");
    ScopedConnection draw = host.stage().addEventListener("enterFrame", Callback([&] {
        if (GpuContext* context = gpuStage->gpuContext()) {
            context->configureBackBuffer(320, 240, 0);
            context->clear(0, 0.5, 0, 1);
            context->present();
        }
    }));
    // The notice is up before the first frame, so it is there when frame 2 is captured.
    showNotice("Your progress could not be saved.", Notice::LASTING);
    host.scheduleScreenshot(2, dir.file("notice.png").string());
    host.runFrames(2);
    const Ref<BitmapData> shot = loadImageFile(dir.file("notice.png").string());
    // The shade darkens the whole frame; the box sits in the middle.
    EXPECT_NE(shot->getPixel32(2, 2), 0xFF008000u);
    EXPECT_NE(shot->getPixel32(160, 120), shot->getPixel32(2, 2));
}
