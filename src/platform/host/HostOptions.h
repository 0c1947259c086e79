#pragma once
// The command-line options every program that runs on a host shares (the game, the demos):
//
//   --headless                  no window: a virtual clock of exactly one frame per step
//   --frames N                  stop after N frames (0: until the window closes)
//   --input FILE                an input script (InputScript.h) of touches, keys … by frame
//   --screenshot FRAME:FILE.png write the frame presented by the end of FRAME (repeatable)
//   --seed N                    the seed of the random source (else GLOAMREACH_SEED, else the time)
//   --data-dir DIR              the folder of the local stores
//   --lang eng|chn              the system language the application sees (en or zh-CN)
//   --renderer soft|gl          the GPU backend (the program installs it: the platform names none)
//   --size WxH                  the size in pixels the application lays itself out for (headless:
//                               the stage's; a window opens at it, scaled down to fit the screen)
//   --res DIR                   the folder that holds the application's res/ folder
//
//   CLI::App app{"…"};
//   platform::HostOptions options;
//   platform::addHostOptions(app, options);
//   platform::answerInOneLine(app, "gloamreach");
//   CLI11_PARSE(app, argc, argv);
//   platform::checkHostOptions(options);
//   platform::applyHostOptions(options);          // seed, data folder, language, assets
//   platform::gpu::setDefaultBackendFactory(…);   // the backend options.renderer names
//   platform::HeadlessHost host(platform::hostOptionsOf(options));
//   platform::prepareHost(host, options);         // input script and screenshots

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/Host.h"

namespace CLI {
class App;
class Option;
}

namespace platform {

struct ScreenshotRequest {
    int64_t frame = 1;
    std::string path;
};

struct HostOptions {
    bool headless = false;
    int64_t frames = 0;
    std::string inputFile;
    std::vector<ScreenshotRequest> screenshots;
    std::optional<uint64_t> seed;
    std::string dataDir;
    std::string lang;  // "", "eng" or "chn"
    std::string renderer = "gl";
    int32_t width = 640;
    int32_t height = 960;
    std::string resDir;
};

// Adds the options above to the parser; parsing fills the struct (and refuses malformed values
// with the parser's own error).
void addHostOptions(CLI::App& app, HostOptions& options);

// Makes a number option of any program take a whole number from min to max and nothing else: its
// help names the range in words, and a value outside it is refused with parseWholeNumber's line
// (platform/core/Numbers.h; never clamped into the range). Returns the option.
CLI::Option* takeWholeNumber(CLI::Option* option, uint64_t min, uint64_t max);

// Makes the program answer a command line it cannot take with one line,
// "PROGRAM: --option: what is wrong (--help lists the options)", in place of CLI11's two.
void answerInOneLine(CLI::App& app, const std::string& program);

// "FRAME:FILE.png" with FRAME from 1; ArgumentError otherwise.
ScreenshotRequest parseScreenshotRequest(std::string_view text);
// "WxH" with each side from 1 to gpu::MAX_BACK_BUFFER_SIDE; ArgumentError otherwise.
void parseSize(std::string_view text, int32_t& width, int32_t& height);

// What the options ask that no run could do: a headless run without --frames, or a screenshot of
// a frame after the last one. ArgumentError naming the option.
void checkHostOptions(const HostOptions& options);
// The process-wide settings: the random seed (--seed, else GLOAMREACH_SEED: ArgumentError when that
// is not a whole number), the folder of the stores, the system language and the asset root.
void applyHostOptions(const HostOptions& options);
// The host's own settings (the stage size).
Host::Options hostOptionsOf(const HostOptions& options);
// Queues the input script (IOError or ArgumentError when it cannot be read) and the screenshots.
void prepareHost(Host& host, const HostOptions& options);

}  // namespace platform
