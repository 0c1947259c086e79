// The game's start-up in a real window: the SDL host with the real assets of res/, on the
// software device and on OpenGL, from the first frame until the start menu runs. Frames are paced
// at the stage's frame rate as the window host's run() paces them, so that the loaders' threads
// work while frames go on, as they do for a player.
//
// Without a display (DISPLAY unset) the benchmark starts an Xvfb server of its own for the
// process and says so; where there is neither it skips, saying why.
//
// Reports, of five runs, each in a process of its own, the median of each run's longest frame
// (longest_frame_ms), the worst run's longest frame, the median time the window took to open
// (window_open_ms: made, shown, and for OpenGL its context made and a first black frame shown) and
// the frames it took; each run's times go to stderr, one line a run:
//   window soft run 1: opened in 40.2 ms, 93 frames, longest 31.2 ms (frame 47): 12.1 3.0 …

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "game/shell/Gloamreach.h"
#include "game/shell/World.h"
#include "lumen/core/Lumen.h"
#include "platform/storage/Assets.h"
#include "platform/core/Numbers.h"
#include "platform/runtime/Capabilities.h"
#include "platform/gpu/GpuStage.h"
#include "platform/gpu/gl/GlBackend.h"
#include "platform/gpu/soft/SoftBackend.h"
#include "platform/host/sdl/SdlHost.h"
#include "support/TempDataDir.h"
#include "WindowStartUpBench.h"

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
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The server ends with the benchmark, however that ends (a benchmark cut short by a
            // signal runs no destructor).
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::close(fds[0]);
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) ::dup2(null, 2);
            ::execvp("Xvfb", argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            mWhy = "no display (DISPLAY is not set), and no process to start Xvfb in";
            return;
        }
        mServer = pid;
        std::string number;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty()) {
            ::waitpid(pid, nullptr, 0);
            mServer = 0;
            mWhy = "no display (DISPLAY is not set) and no Xvfb to start one (install xvfb)";
            return;
        }
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
        std::fprintf(stderr, "No display is set: the windows open on Xvfb (display :%s)\n", number.c_str());
    }

    pid_t mServer = 0;
    std::string mWhy;
};

// A child run is told its renderer and the descriptor of its pipe in this variable.
constexpr const char* CHILD_VARIABLE = "GLOAMREACH_WINDOW_START_UP";
constexpr int CHILD_OUTPUT = 3;

game::World* worldOf(const game::Gloamreach& main) {
    lumen::Lumen* framework = main.worldstage();
    return framework ? dynamic_cast<game::World*>(framework->root()) : nullptr;
}

// One start-up in the window, from the host's making to the frame the start menu runs in: the
// time the window took to open, then each frame's.
struct StartUp {
    double openMs = 0;
    std::vector<double> frames;
};

StartUp startUpOnce(platform::SdlHost::Renderer renderer) {
    using namespace platform;
    using Ms = std::chrono::duration<double, std::milli>;
    testsupport::TempDataDir dir;
    StartUp result;
    const auto opening = std::chrono::steady_clock::now();
    SdlHost host({.width = 640, .height = 960}, {.renderer = renderer, .audio = false});
    result.openMs = Ms(std::chrono::steady_clock::now() - opening).count();
    auto main = makeRef<game::Gloamreach>();
    host.stage().addChild(main);
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < 5000; ++i) {
        const auto start = std::chrono::steady_clock::now();
        host.step();
        const auto end = std::chrono::steady_clock::now();
        result.frames.push_back(Ms(end - start).count());
        const game::World* world = worldOf(*main);
        if (world && world->phase() == game::World::Phase::Running) break;
        // As the host's run() paces: a frame that comes late is not made up for.
        next += std::chrono::microseconds(16667);
        if (end > next) next = end;
        else std::this_thread::sleep_until(next);
    }
    host.stage().removeChild(main.get());
    return result;
}

// The child's side: set up as a game's main() would be, one start-up, its figures to the pipe.
int startUpAndReport(platform::SdlHost::Renderer renderer, int out) {
    using namespace platform;
    if (renderer == SdlHost::Renderer::Gl)
        gpu::setDefaultBackendFactory(gpu::gl::GlBackend::factoryFallingBackTo(
            "software", [] { return Ref<gpu::Backend>(makeRef<gpu::soft::SoftBackend>()); }));
    setAssetRoot(GLOAMREACH_SOURCE_DIR);
    CapabilitiesScope caps({.language = "en"});
    try {
        const StartUp run = startUpOnce(renderer);
        std::vector<double> figures{run.openMs, double(run.frames.size())};
        figures.insert(figures.end(), run.frames.begin(), run.frames.end());
        const auto* bytes = reinterpret_cast<const char*>(figures.data());
        size_t left = figures.size() * sizeof(double);
        while (left > 0) {
            const ssize_t n = ::write(out, bytes, left);
            if (n <= 0) break;
            bytes += n;
            left -= size_t(n);
        }
        return left == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "the start-up failed: %s\n", e.what());
        return 1;
    }
}

// Each start-up in a process of its own, as a player's is: what a driver builds once per process
// (its compiler, its first shaders) is built again every run. The child is this program started
// anew, not a fork: a fork of a process with threads (the earlier benchmarks' loaders) has none
// of them, and its loads would wait for them for ever. It sends its figures back through a pipe;
// an empty answer is a run that failed.
StartUp startUpInAChild(platform::SdlHost::Renderer renderer, std::string& why) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        why = "no pipe to a child process";
        return {};
    }
    const std::string assignment = std::string(CHILD_VARIABLE) + "=";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with(assignment)) env.emplace_back(*e);
    env.push_back(assignment + (renderer == platform::SdlHost::Renderer::Gl ? "gl" : "soft") + ":" +
                  std::to_string(CHILD_OUTPUT));
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    char* argv[] = {self.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], CHILD_OUTPUT);
    pid_t child = 0;
    std::fflush(nullptr);
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        why = "cannot start a child process";
        return {};
    }
    std::vector<double> in;
    double value;
    while (::read(fds[0], &value, sizeof value) == ssize_t(sizeof value)) in.push_back(value);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (in.size() < 2 || in.size() != 2 + size_t(in[1]) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        why = "the start-up in the child process failed";
        return {};
    }
    return {in[0], std::vector<double>(in.begin() + 2, in.end())};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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
    std::vector<double> longest, opening;
    double worstFrames = 0;
    int run = 0;
    for (auto _ : state) {
        std::string why;
        const StartUp result = startUpInAChild(renderer, why);
        if (!why.empty() || result.frames.empty()) {
            state.SkipWithError(why.empty() ? "no frame was run" : why.c_str());
            break;
        }
        const std::vector<double>& frames = result.frames;
        const auto worst = std::max_element(frames.begin(), frames.end());
        longest.push_back(*worst);
        opening.push_back(result.openMs);
        worstFrames = std::max(worstFrames, double(frames.size()));
        std::string line;
        char buffer[32];
        for (double f : frames) {
            std::snprintf(buffer, sizeof buffer, " %.1f", f);
            line += buffer;
        }
        std::fprintf(stderr, "window %s run %d: opened in %.1f ms, %zu frames, longest %.1f ms (frame %td):%s\n",
                     gl ? "gl" : "soft", ++run, result.openMs, frames.size(), *worst, worst - frames.begin() + 1,
                     line.c_str());
    }
    if (longest.empty()) return;
    state.counters["longest_frame_ms"] = median(longest);
    state.counters["worst_longest_frame_ms"] = *std::max_element(longest.begin(), longest.end());
    state.counters["window_open_ms"] = median(opening);
    state.counters["frames"] = worstFrames;
}

void StartUpInAWindowSoft(benchmark::State& state) { startUpInAWindow(state, platform::SdlHost::Renderer::Soft); }
BENCHMARK(StartUpInAWindowSoft)->Unit(benchmark::kMillisecond)->Iterations(5);

void StartUpInAWindowGl(benchmark::State& state) { startUpInAWindow(state, platform::SdlHost::Renderer::Gl); }
BENCHMARK(StartUpInAWindowGl)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int runWindowStartUpIfAsked() {
    const char* asked = std::getenv(CHILD_VARIABLE);
    if (!asked) return -1;
    const std::string_view what(asked);
    const size_t colon = what.find(':');
    const std::string_view renderer = what.substr(0, colon);
    const std::optional<uint64_t> out =
        colon == std::string_view::npos ? std::nullopt : platform::wholeNumber(what.substr(colon + 1));
    if ((renderer != "soft" && renderer != "gl") || !out || *out > uint64_t(std::numeric_limits<int>::max())) {
        std::fprintf(stderr, "%s must be soft:FD or gl:FD, not \"%s\"\n", CHILD_VARIABLE, asked);
        return 2;
    }
    return startUpAndReport(renderer == "gl" ? platform::SdlHost::Renderer::Gl : platform::SdlHost::Renderer::Soft,
                            static_cast<int>(*out));
}
