// lumen-demo: runs the framework's showcase scene with the software GPU backend, on the headless
// host (writing the last frame as a PNG) or, with --window, in a desktop window.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <limits>
#include <string>

#include "lumen-demo/DemoScene.h"
#include "lumen/Version.h"
#include "lumen/core/Lumen.h"
#include "platform/core/Error.h"
#include "platform/image/ImageCodec.h"
#include "platform/native/TextEngine.h"
#include "platform/gpu/GpuStage.h"
#include "platform/gpu/soft/SoftBackend.h"
#include "platform/host/HostOptions.h"
#include "platform/host/sdl/SdlHost.h"
#include "platform/text/FreeTypeTextEngine.h"

namespace {
// Shows the scene in a window until it is closed (or for the given number of frames); writes the
// last frame when an output file is given.
int runWindow(const lumen_demo::RunOptions& options, int64_t frames, const std::string& output) {
    // Declared before the Lumen instance, so the host is destroyed after it.
    platform::SdlHost host({.width = options.width, .height = options.height, .frameRate = 60},
                           {.title = std::string("lumen-demo ") + lumen::VERSION});
    auto root = platform::makeRef<lumen::Lumen>(lumen::RootClass::of<lumen_demo::DemoScene>(), host.stageRef());
    root->start();
    // The count returned is what gets printed below, since closing the window can end the run
    // before the requested number of frames.
    const int64_t ran = host.run(frames);
    // Fetched while the scene is still set up, before dispose() takes it down.
    platform::Ref<platform::BitmapData> frame = host.presentedFrame();
    root->dispose();
    if (!output.empty()) {
        // A missing frame counts as an error only when a file was asked for.
        if (!frame) {
            std::fprintf(stderr, "lumen-demo: no frame was drawn\n");
            return 1;
        }
        platform::savePNG(*frame, output);
        // Starts the line that the next printf finishes, as in "out.png: 60 frames in a window,
        // 320x480".
        std::printf("%s: ", output.c_str());
    }
    std::printf("%lld frames in a window, %dx%d\n", static_cast<long long>(ran), options.width, options.height);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    CLI::App app{std::string("lumen-demo: the showcase of the Lumen display framework ") + lumen::VERSION};
    lumen_demo::RunOptions options;
    std::string output;
    std::string size = "320x480";
    bool window = false;
    // The range starts at 1, which leaves 0 free to mean "until the window closes" in the call to
    // runWindow().
    platform::takeWholeNumber(
        app.add_option("--frames", options.frames,
                       "Frames to run at 60 per second (with --window: until the window closes unless given)"),
        1, std::numeric_limits<int64_t>::max());
    app.add_option("--output", output, "Where the last frame is written as a PNG (default lumen-demo.png headless)");
    app.add_option("--size", size, "Stage size WxH in pixels");
    app.add_flag("--window", window, "Show the scene in a desktop window");
    platform::answerInOneLine(app, "lumen-demo");
    CLI11_PARSE(app, argc, argv);

    try {
        // Replaces the default width and height in the options. A bad size exits with 2, while
        // failures during the run exit with 1.
        platform::parseSize(size, options.width, options.height);
    } catch (const platform::Error& e) {
        std::fprintf(stderr, "lumen-demo: %s\n", e.message().c_str());
        return 2;
    }

    // The demo draws with the software backend, in the window too, and writes with FreeType.
    platform::gpu::setDefaultBackendFactory(
        [] { return platform::Ref<platform::gpu::Backend>(platform::makeRef<platform::gpu::soft::SoftBackend>()); });
    // Both defaults are set before either kind of host is created. runWindow() passes no backend
    // of its own, whereas runHeadless() makes a software one when the options hold none.
    platform::TextEngine::setDefaultFactory(
        [] { return platform::Ref<platform::TextEngine>(platform::makeRef<platform::FreeTypeTextEngine>()); });

    try {
        // options.frames is 60 even when the option is absent, so its value cannot tell whether it
        // was given; the parser's count can.
        if (window) return runWindow(options, app.count("--frames") ? options.frames : 0, output);
        // The default name is filled in only after the window branch has returned, so a window run
        // writes a file only on request.
        if (output.empty()) output = "lumen-demo.png";
        platform::Ref<platform::BitmapData> frame = lumen_demo::runHeadless(options);
        if (!frame) {
            std::fprintf(stderr, "lumen-demo: no frame was drawn\n");
            return 1;
        }
        // runHeadless() returns a null frame when none was presented, so the check above has to
        // come before this dereference.
        platform::savePNG(*frame, output);
    } catch (const platform::NoDisplayError& e) {
        std::fprintf(stderr, "lumen-demo: %s; without --window the demo runs headless\n", e.message().c_str());
        return 1;
    } catch (const platform::Error& e) {
        std::fprintf(stderr, "lumen-demo: %s\n", e.message().c_str());
        return 1;
    }
    // Reached only by the headless run, after the file is written; runWindow() prints its own
    // line.
    std::printf("%s: %lld frames, %dx%d\n", output.c_str(), static_cast<long long>(options.frames), options.width,
                options.height);
    return 0;
}
