// lumen-demo: runs the framework's showcase scene on the headless host with the software GPU
// backend and writes the last frame as a PNG.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#include "lumen-demo/DemoScene.h"
#include "lumen/Version.h"
#include "platform/Error.h"
#include "platform/ImageCodec.h"

int main(int argc, char** argv) {
    CLI::App app{std::string("lumen-demo: the showcase of the Lumen display framework ") + lumen::VERSION};
    lumen_demo::RunOptions options;
    std::string output = "lumen-demo.png";
    std::string size = "320x480";
    app.add_option("--frames", options.frames, "Frames to run at 60 per second")->check(CLI::PositiveNumber);
    app.add_option("--output", output, "Where the last frame is written as a PNG");
    app.add_option("--size", size, "Stage size WxH in pixels");
    CLI11_PARSE(app, argc, argv);

    int width = 0, height = 0;
    char rest = 0;
    if (std::sscanf(size.c_str(), "%dx%d%c", &width, &height, &rest) != 2 || width < 1 || height < 1 ||
        width > 4096 || height > 4096) {
        std::fprintf(stderr, "lumen-demo: --size wants WxH with sides from 1 to 4096, not \"%s\"\n", size.c_str());
        return 2;
    }
    options.width = width;
    options.height = height;

    try {
        platform::Ref<platform::BitmapData> frame = lumen_demo::runHeadless(options);
        if (!frame) {
            std::fprintf(stderr, "lumen-demo: no frame was drawn\n");
            return 1;
        }
        platform::savePNG(*frame, output);
    } catch (const platform::Error& e) {
        std::fprintf(stderr, "lumen-demo: %s\n", e.message().c_str());
        return 1;
    }
    std::printf("%s: %lld frames, %dx%d\n", output.c_str(), static_cast<long long>(options.frames), width, height);
    return 0;
}
