/*
 * Turns command-line text into a HostOptions struct, and that struct into process-wide and
 * per-host settings. Small parsers throw on malformed text; CLI11 checks wrapped around them catch
 * the error and hand its message back, so a bad value ends as an ordinary parser error. The parser
 * keeps references to the struct and writes into it while parsing, so the struct must outlive the
 * parse. Afterwards the options are checked against one another, then applied to the process, and
 * at last to one host.
 */
#include "platform/host/HostOptions.h"

#include <CLI/CLI.hpp>

#include <limits>

#include "platform/storage/Assets.h"
#include "platform/runtime/Capabilities.h"
#include "platform/core/Error.h"
#include "platform/core/Numbers.h"
#include "platform/runtime/Random.h"
#include "platform/storage/SharedObject.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/host/InputScript.h"

namespace platform {

namespace {
// Compares in uint64_t before narrowing, so a value too large for T is refused instead of
// wrapping: for int32_t, 2147483647 passes and 2147483648 fails. On failure out keeps its old
// value.
template <class T>
bool parseWhole(std::string_view text, T& out) {
    const std::optional<uint64_t> value = wholeNumber(text);
    if (!value || *value > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
    out = static_cast<T>(*value);
    return true;
}

// A CLI11 check made of a parsing function: the parser's message on failure.
template <class F>
CLI::Validator checkWith(std::string description, F parse) {
    // CLI11 takes an empty string as a pass and other text as the reason for refusal. Only Error
    // is turned into such a text; another exception type would leave the check.
    return CLI::Validator(
        [parse](std::string& value) -> std::string {
            try {
                parse(value);
                return {};
            } catch (const Error& e) {
                return e.message();
            }
        },
        std::move(description));
}
}  // namespace

CLI::Option* takeWholeNumber(CLI::Option* option, uint64_t min, uint64_t max) {
    // The check runs on the text before CLI11 converts it: a value out of range never reaches the
    // conversion, which would clamp it. It hands the number on in plain digits: CLI11 would read
    // leading zeros as octal.
    option->transform(CLI::Validator(
        [min, max](std::string& value) -> std::string {
            try {
                // Rewriting value works because this is a transform: CLI11 lets a transform change
                // the text, while a plain check works on a copy.
                value = std::to_string(parseWholeNumber(value, min, max));
                return {};
            } catch (const Error& e) {
                return e.message();
            }
        },
        ""));
    const std::string range = "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    // Appends to the description the option has at this moment, so the description must be set
    // before this call.
    option->description(option->get_description().empty() ? range : option->get_description() + "; " + range);
    return option;
}

void answerInOneLine(CLI::App& app, const std::string& program) {
    // Captures program by value, because the callback runs later, when parsing has failed. CLI11
    // prints the returned text as it is, hence the newline at its end.
    app.failure_message([program](const CLI::App*, const CLI::Error& e) {
        return program + ": " + e.what() + " (--help lists the options)\n";
    });
}

ScreenshotRequest parseScreenshotRequest(std::string_view text) {
    const auto colon = text.find(':');
    ScreenshotRequest request;
    // The npos test must come first, since the substr calls rely on a real position. The split is
    // at the first colon, so the path may hold more of them: "60:C:/a.png" gives frame 60 and path
    // "C:/a.png". An empty path is refused.
    if (colon == std::string_view::npos || !parseWhole(text.substr(0, colon), request.frame) || request.frame < 1 ||
        colon + 1 == text.size())
        throw ArgumentError("A screenshot is FRAME:FILE.png with a frame from 1, not \"" + std::string(text) + "\"");
    request.path = std::string(text.substr(colon + 1));
    return request;
}

void parseSize(std::string_view text, int32_t& width, int32_t& height) {
    const auto x = text.find('x');
    // Parses into locals, so width and height change together or, when the text is refused, not at
    // all.
    int32_t w = 0, h = 0;
    if (x == std::string_view::npos || !parseWhole(text.substr(0, x), w) || !parseWhole(text.substr(x + 1), h) ||
        w < 1 || h < 1 || w > gpu::MAX_BACK_BUFFER_SIDE || h > gpu::MAX_BACK_BUFFER_SIDE)
        throw ArgumentError("A size is WxH with sides from 1 to " + std::to_string(gpu::MAX_BACK_BUFFER_SIDE) +
                            ", not \"" + std::string(text) + "\"");
    width = w;
    height = h;
}

void addHostOptions(CLI::App& app, HostOptions& options) {
    app.add_flag("--headless", options.headless, "Run without a window on a virtual clock");
    // The upper limit is that of the int64_t field, so the converted number fits.
    takeWholeNumber(app.add_option("--frames", options.frames, "Stop after N frames (0: run until the window closes)"), 0,
                    std::numeric_limits<int64_t>::max());
    app.add_option("--input", options.inputFile, "Script of touches, mouse, keys, resizes and focus by frame")
        ->check(CLI::ExistingFile);
    app.add_option_function<std::vector<std::string>>(
           "--screenshot",
           [&options](const std::vector<std::string>& values) {
               // Appends in command-line order. The check below has already parsed each value
               // once, so a malformed one is refused there as a parser error before this callback
               // runs.
               for (const std::string& v : values) options.screenshots.push_back(parseScreenshotRequest(v));
           },
           "FRAME:FILE.png: write the frame presented by the end of FRAME (repeatable)")
        ->check(checkWith("FRAME:FILE.png", [](const std::string& v) { parseScreenshotRequest(v); }));
    // Goes through a callback so that seed stays unset without the option; applyHostOptions needs
    // to tell an absent seed from a seed of 0.
    takeWholeNumber(app.add_option_function<uint64_t>(
                        "--seed", [&options](uint64_t seed) { options.seed = seed; },
                        "Seed of the random source (also GLOAMREACH_SEED)"),
                    0, std::numeric_limits<uint64_t>::max());
    app.add_option("--data-dir", options.dataDir, "Folder of the local stores");
    app.add_option("--lang", options.lang, "System language the application sees: eng (en) or chn (zh-CN)")
        ->check(CLI::IsMember({"eng", "chn"}));
    app.add_option("--renderer", options.renderer, "GPU backend")->check(CLI::IsMember({"soft", "gl"}));
    app.add_option_function<std::string>(
           "--size", [&options](const std::string& v) { parseSize(v, options.width, options.height); },
           "Size WxH in pixels the screens are laid out for (default 640x960); the window opens at it, or "
           "smaller with the same shape when the screen has less room")
        ->check(checkWith("WxH", [](const std::string& v) {
            // These only receive the result and are dropped; the callback above parses again to
            // fill the options.
            int32_t w, h;
            parseSize(v, w, h);
        }));
    app.add_option("--res", options.resDir, "Folder that holds the application's res/ folder")
        ->check(CLI::ExistingDirectory);
}

void checkHostOptions(const HostOptions& options) {
    if (options.headless && options.frames == 0) throw ArgumentError("--headless runs for --frames N frames");
    // With 0 there is no last frame, so a screenshot may ask for any frame. Otherwise the last
    // frame itself is allowed: with --frames 60, a shot of 60 passes and one of 61 throws.
    if (options.frames == 0) return;
    for (const ScreenshotRequest& shot : options.screenshots)
        if (shot.frame > options.frames)
            throw ArgumentError("--screenshot " + std::to_string(shot.frame) + ":" + shot.path +
                                " is after the last frame (" + std::to_string(options.frames) + ")");
}

void applyHostOptions(const HostOptions& options) {
    // The option wins, and the environment is then not read at all, so a malformed value there
    // matters only without --seed.
    if (options.seed) {
        seedRandom(*options.seed);
    } else if (const std::optional<uint64_t> seed = seedFromEnvironment()) {
        // Read now, so that a seed the program cannot take stops it before it starts.
        seedRandom(*seed);
    }
    // An empty string means the option was not given, and the current setting stays as it is.
    if (!options.dataDir.empty()) SharedObject::setDataDirectory(options.dataDir);
    if (!options.resDir.empty()) setAssetRoot(options.resDir);
    if (!options.lang.empty()) {
        // Starts from the current values, so that setting them back changes the language and
        // nothing else.
        Capabilities::Values values = Capabilities::values();
        values.language = options.lang == "chn" ? "zh-CN" : "en";
        Capabilities::set(std::move(values));
    }
}

Host::Options hostOptionsOf(const HostOptions& options) {
    Host::Options o;
    o.width = options.width;
    o.height = options.height;
    return o;
}

void prepareHost(Host& host, const HostOptions& options) {
    // The whole script is parsed before its first item is queued, so an error in it throws with
    // neither input nor screenshots handed to the host.
    if (!options.inputFile.empty()) queueInputScript(host, loadInputScript(options.inputFile));
    for (const ScreenshotRequest& shot : options.screenshots) host.scheduleScreenshot(shot.frame, shot.path);
}

}  // namespace platform
