// gloamreach: the game in a desktop window, or headless with a virtual clock.
//
// The main object goes onto the host's native stage as the runtime would place the application's
// document object; everything else follows from it. The game's two services are the local
// stand-ins: Game Center keeps what is posted in a store of its own, and advertisements are only
// logged.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "devodeVuder/core/DevodeVuder.h"
#include "game/settings/ServiceSettings.h"
#include "game/shell/Gloamreach.h"
#include "game/shell/Version.h"
#include "lumen/Version.h"
#include "platform/storage/Assets.h"
#include "platform/core/Error.h"
#include "platform/native/Notice.h"
#include "platform/core/ScopeExit.h"
#include "platform/storage/SharedObject.h"
#include "platform/native/TextEngine.h"
#include "platform/network/UrlMonitor.h"
#include "platform/ext/AdMediation.h"
#include "platform/ext/GameCenter.h"
#include "platform/gpu/GpuStage.h"
#include "platform/gpu/gl/GlBackend.h"
#include "platform/gpu/soft/SoftBackend.h"
#include "platform/host/HostOptions.h"
#include "platform/host/StopSignal.h"
#include "platform/host/headless/HeadlessHost.h"
#include "platform/host/sdl/SdlHost.h"
#include "platform/text/FreeTypeTextEngine.h"

namespace {

// The shop gives the network check 121 frames, two seconds at 60 frames a second.
constexpr int PROBE_TIMEOUT_MS = 2000;

// What the game draws and writes with: the GPU backend --renderer names (OpenGL falls back to the
// software one where it cannot be had) and the FreeType text engine.
void installDevices(const std::string& renderer) {
    using namespace platform;
    const gpu::BackendFactory soft = [] { return Ref<gpu::Backend>(makeRef<gpu::soft::SoftBackend>()); };
    gpu::setDefaultBackendFactory(renderer == "gl" ? gpu::gl::GlBackend::factoryFallingBackTo("software", soft) : soft);
    TextEngine::setDefaultFactory([] { return Ref<TextEngine>(makeRef<FreeTypeTextEngine>()); });
}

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
    if (!platform::fatalNotice().empty()) {
        std::fprintf(stderr, "gloamreach: the game cannot go on: %s\n", platform::fatalNotice().c_str());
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
    platform::answerInOneLine(app, "gloamreach");

    CLI11_PARSE(app, argc, argv);

    try {
        platform::checkHostOptions(options);
        platform::applyHostOptions(options);
        installDevices(options.renderer);
        // Every asset path starts with res/: without that folder nothing could load.
        if (!std::filesystem::is_directory(platform::resolveAsset("res"))) {
            std::fprintf(stderr,
                         "gloamreach: no res/ folder in %s; start the game from its own folder or name that folder "
                         "with --res DIR\n",
                         options.resDir.empty() ? "the current folder" : options.resDir.c_str());
            return 2;
        }
    } catch (const platform::Error& e) {
        std::fprintf(stderr, "gloamreach: %s\n", e.message().c_str());
        return 2;
    }
    try {
        platform::catchStopSignals();
        platform::installLocalGameCenter({.titles = game::ServiceSettings::load().gameCenterTitles});
        // A 4:3 screen is a tablet's.
        platform::installLocalAdMediation({.tablet = static_cast<double>(options.height) / options.width < 1.5});

        if (options.headless) {
            platform::HeadlessHost host(platform::hostOptionsOf(options));
            return play(host, options, [&] {
                // A game that cannot go on ends the run at once: the rest would only wait.
                for (int64_t i = 0; i < options.frames && platform::fatalNotice().empty() && !platform::stopSignal(); ++i)
                    host.step();
            });
        }
        // The shop asks whether the network answers before its reward box: a window run really
        // asks, no longer than the shop waits. The probe goes before the program ends.
        platform::UrlMonitor::setProbe(std::make_unique<platform::TcpProbe>(PROBE_TIMEOUT_MS));
        platform::ScopeExit offline([] { platform::UrlMonitor::setProbe(nullptr); });
        platform::SdlHost host(platform::hostOptionsOf(options),
                               {.renderer = options.renderer == "gl" ? platform::SdlHost::Renderer::Gl
                                                                     : platform::SdlHost::Renderer::Soft});
        return play(host, options, [&] { host.run(options.frames); });
    } catch (const platform::NoDisplayError& e) {
        std::fprintf(stderr, "gloamreach: %s; --headless runs the game without a window\n", e.message().c_str());
        return 1;
    } catch (const platform::Error& e) {
        std::fprintf(stderr, "gloamreach: %s\n", e.message().c_str());
        return 1;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "gloamreach: out of memory\n");
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gloamreach: %s\n", e.what());
        return 1;
    } catch (...) {
        std::fprintf(stderr, "gloamreach: stopped by an unknown error\n");
        return 1;
    }
}
