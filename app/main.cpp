// gloamreach: the game in a desktop window, or headless with a virtual clock.
//
// The main object goes onto the host's native stage as the runtime would place the application's
// document object; everything else follows from it. The game's two services are the local
// stand-ins: Game Center keeps what is posted in a store of its own, and advertisements are only
// logged.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#include "devodeVuder/core/DevodeVuder.h"
#include "game/Gloamreach.h"
#include "game/Version.h"
#include "lumen/Version.h"
#include "platform/Error.h"
#include "platform/SharedObject.h"
#include "platform/ext/AdMediation.h"
#include "platform/ext/GameCenter.h"
#include "platform/host/HostOptions.h"
#include "platform/host/StopSignal.h"
#include "platform/host/headless/HeadlessHost.h"
#include "platform/host/sdl/SdlHost.h"

namespace {

// Runs the game on the host until it is done; the exit status.
template <class H, class Run>
int play(H& host, const platform::HostOptions& options, Run run) {
    platform::prepareHost(host, options);
    auto main = platform::makeRef<game::Gloamreach>();
    host.stage().addChild(main);
    run();
    // The main object and its framework go before the host that carries them.
    host.stage().removeChild(main.get());
    main = nullptr;
    int status = 0;
    // What the stores hold in memory and not yet on disk is saved as the program ends.
    for (const std::string& lost : platform::SharedObject::flushAll()) {
        std::fprintf(stderr, "gloamreach: progress not saved: %s\n", lost.c_str());
        status = 1;
    }
    for (const std::string& shot : host.failedScreenshots()) {
        std::fprintf(stderr, "gloamreach: no screenshot %s\n", shot.c_str());
        status = 1;
    }
    if (const int signal = platform::stopSignal()) return 128 + signal;
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Gloamreach: a dungeon-crawling role-playing game"};
    app.set_version_flag("--version", std::string("gloamreach ") + game::VERSION + " (Lumen " + lumen::VERSION +
                                          ", devodeVuder " + devodeVuder::DevodeVuder::VERSION + ")");

    platform::HostOptions options;
    platform::addHostOptions(app, options);

    CLI11_PARSE(app, argc, argv);

    if (options.headless && options.frames == 0) {
        std::fprintf(stderr, "gloamreach: --headless runs for --frames N frames\n");
        return 2;
    }
    try {
        platform::catchStopSignals();
        platform::applyHostOptions(options);
        platform::installLocalGameCenter();
        // A 4:3 screen is a tablet's.
        platform::installLocalAdMediation({.tablet = static_cast<double>(options.height) / options.width < 1.5});

        if (options.headless) {
            platform::HeadlessHost host(platform::hostOptionsOf(options));
            return play(host, options, [&] { host.runFrames(options.frames); });
        }
        platform::SdlHost host(platform::hostOptionsOf(options),
                               {.renderer = options.renderer == "gl" ? platform::SdlHost::Renderer::Gl
                                                                     : platform::SdlHost::Renderer::Soft});
        return play(host, options, [&] { host.run(options.frames); });
    } catch (const platform::Error& e) {
        std::fprintf(stderr, "gloamreach: %s\n", e.message().c_str());
        return 1;
    }
}
