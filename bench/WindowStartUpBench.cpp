// The game's start-up in a real window: the SDL host with the real assets of res/, on the
// software device and on OpenGL, from the first frame until the start menu runs. Frames are paced
// at the stage's frame rate as the window host's run() paces them, so that the loaders' threads
// work while frames go on, as they do for a player.
//
// Without a display (DISPLAY unset) the benchmark starts an Xvfb server of its own for the
// process and says so; where there is neither it skips, saying why.
//
// Reports, of five runs, the median of each run's longest frame (longest_frame_ms), the worst run's
// longest frame and the frames it took; each run's frame times go to stderr, one line a run:
//   window soft run 1: 97 frames, longest 31.2 ms (frame 47): 12.1 3.0 …

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "game/shell/Gloamreach.h"
#include "game/shell/World.h"
#include "lumen/core/Lumen.h"
#include "platform/storage/Assets.h"
#include "platform/runtime/Capabilities.h"
#include "platform/core/ScopeExit.h"
#include "platform/gpu/GpuStage.h"
#include "platform/gpu/gl/GlBackend.h"
#include "platform/gpu/soft/SoftBackend.h"
#include "platform/host/sdl/SdlHost.h"
#include "support/TempDataDir.h"

extern char** environ;

namespace {

// The display the windows open on: the one DISPLAY names, else an Xvfb server started for the
// process and stopped when it ends. why() is empty when there is one.
class Display {
public:
    static Display& instance() {
        static Display display;
        return display;
    }
    const std::string& why() const { return mWhy; }

    ~Display() {
        if (mServer <= 0) return;
        ::kill(mServer, SIGTERM);
        ::waitpid(mServer, nullptr, 0);
    }

private:
    Display() {
        const char* set = std::getenv("DISPLAY");
        if (set && *set) return;
        int fds[2];
        if (::pipe(fds) != 0) {
            mWhy = "no display, and no pipe to start Xvfb with";
            return;
        }
        // Xvfb writes the number of the display it took to the descriptor, once it listens.
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (spawned != 0) {
            ::close(fds[0]);
            mWhy = "no display (DISPLAY is not set) and no Xvfb to start one (install xvfb)";
            return;
        }
        mServer = pid;
        std::string number;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty()) {
            mWhy = "no display (DISPLAY is not set), and Xvfb did not start";
            return;
        }
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
        std::fprintf(stderr, "No display is set: the windows open on Xvfb (display :%s)\n", number.c_str());
    }

    pid_t mServer = 0;
    std::string mWhy;
};

game::World* worldOf(const game::Gloamreach& main) {
    lumen::Lumen* framework = main.worldstage();
    return framework ? dynamic_cast<game::World*>(framework->root()) : nullptr;
}

void startUpInAWindow(benchmark::State& state, platform::SdlHost::Renderer renderer) {
    using namespace platform;
    const Display& display = Display::instance();
    if (!display.why().empty()) {
        state.SkipWithError(display.why().c_str());
        for (auto _ : state) {
        }
        return;
    }
    const bool gl = renderer == SdlHost::Renderer::Gl;
    const gpu::BackendFactory soft = [] { return Ref<gpu::Backend>(makeRef<gpu::soft::SoftBackend>()); };
    if (gl) gpu::setDefaultBackendFactory(gpu::gl::GlBackend::factoryFallingBackTo("software", soft));
    ScopeExit restore([&] { gpu::setDefaultBackendFactory(soft); });
    const std::string previousRoot = assetRoot();
    setAssetRoot(GLOAMREACH_SOURCE_DIR);
    ScopeExit restoreRoot([&] { setAssetRoot(previousRoot); });
    CapabilitiesScope caps({.language = "en"});

    std::vector<double> longest;
    double worstFrames = 0;
    int run = 0;
    for (auto _ : state) {
        testsupport::TempDataDir dir;
        SdlHost host({.width = 640, .height = 960}, {.renderer = renderer, .audio = false});
        auto main = makeRef<game::Gloamreach>();
        host.stage().addChild(main);
        std::vector<double> frames;
        using Ms = std::chrono::duration<double, std::milli>;
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < 5000; ++i) {
            const auto start = std::chrono::steady_clock::now();
            host.step();
            const auto end = std::chrono::steady_clock::now();
            frames.push_back(Ms(end - start).count());
            const game::World* world = worldOf(*main);
            if (world && world->phase() == game::World::Phase::Running) break;
            // As the host's run() paces: a frame that comes late is not made up for.
            next += std::chrono::microseconds(16667);
            if (end > next) next = end;
            else std::this_thread::sleep_until(next);
        }
        host.stage().removeChild(main.get());
        main = nullptr;

        const auto worst = std::max_element(frames.begin(), frames.end());
        longest.push_back(*worst);
        worstFrames = std::max(worstFrames, double(frames.size()));
        std::string line;
        char buffer[32];
        for (double f : frames) {
            std::snprintf(buffer, sizeof buffer, " %.1f", f);
            line += buffer;
        }
        std::fprintf(stderr, "window %s run %d: %zu frames, longest %.1f ms (frame %td):%s\n", gl ? "gl" : "soft",
                     ++run, frames.size(), *worst, worst - frames.begin() + 1, line.c_str());
    }
    std::vector<double> sorted = longest;
    std::sort(sorted.begin(), sorted.end());
    state.counters["longest_frame_ms"] = sorted[sorted.size() / 2];
    state.counters["worst_longest_frame_ms"] = sorted.back();
    state.counters["frames"] = worstFrames;
}

void StartUpInAWindowSoft(benchmark::State& state) { startUpInAWindow(state, platform::SdlHost::Renderer::Soft); }
BENCHMARK(StartUpInAWindowSoft)->Unit(benchmark::kMillisecond)->Iterations(5);

void StartUpInAWindowGl(benchmark::State& state) { startUpInAWindow(state, platform::SdlHost::Renderer::Gl); }
BENCHMARK(StartUpInAWindowGl)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
