// The programs from their command lines where they must stop before they start: an option with a
// value it does not take, and a window run where no display can show a window. Each ends at once,
// non-zero, with one line that says what is wrong and what to do.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/TempDataDir.h"

namespace {

struct Ended {
    int status = -1;  // the exit status, or -1 when the run did not exit by itself
    std::string output;
};

// Runs the program with the arguments in an environment without a display (and with the variables
// given set); a run that takes more than 30 s is killed.
Ended run(const std::string& program, const std::vector<std::string>& args,
          const std::vector<std::pair<std::string, std::string>>& env = {}) {
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        ::close(out[1]);
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) ::unsetenv(name);
        for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    Ended ended;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 50) > 0) {
            char buffer[4096];
            const ssize_t r = ::read(out[0], buffer, sizeof buffer);
            if (r <= 0) break;
            ended.output.append(buffer, static_cast<size_t>(r));
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ended.output += "\n(killed: it went on running)";
            break;
        }
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) ended.status = WEXITSTATUS(status);
    return ended;
}

size_t lines(const std::string& text) {
    size_t n = 0;
    for (const char c : text) n += c == '\n';
    return n;
}

}  // namespace

// A window run with nothing to show it on would run for ever on SDL's offscreen driver: it is
// refused before the game starts, with the cause and the way to run without a window.
TEST(CommandLine, AWindowRunWithoutADisplayIsRefusedAtOnce) {
    testsupport::TempDataDir dir;
    const std::string data = dir.path().string();
    const std::vector<std::string> game = {"--frames", "300", "--renderer", "soft", "--data-dir", data,
                                           "--res", GLOAMREACH_SOURCE_DIR};
    // A session's own folder, as a desktop login has one (without it the Wayland library that SDL
    // asks complains on its own line).
    const std::pair<std::string, std::string> session = {"XDG_RUNTIME_DIR", data};
    struct Case {
        const char* name;
        std::string program;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> env;
        std::string cause;
        std::string remedy;
    };
    const std::string gameRemedy = "--headless runs the game without a window";
    const std::string demoRemedy = "without --window the demo runs headless";
    const Case cases[] = {
        {"no display at all", GLOAMREACH_APP, game, {},
         "no display to show a window on: DISPLAY and WAYLAND_DISPLAY are unset, and SDL found only its", gameRemedy},
        {"a driver that shows nothing", GLOAMREACH_APP, game, {{"SDL_VIDEODRIVER", "dummy"}},
         "no display to show a window on: SDL_VIDEODRIVER=dummy picks a video driver that shows nothing", gameRemedy},
        {"a display that cannot be opened", GLOAMREACH_APP, game, {{"DISPLAY", ":93"}},
         "DISPLAY=:93 cannot be opened, and SDL found only its \"offscreen\" video driver", gameRemedy},
        {"a driver that cannot start", GLOAMREACH_APP, game, {{"SDL_VIDEODRIVER", "x11"}},
         "no display to show a window on: SDL's video cannot start", gameRemedy},
        {"the demo", LUMEN_DEMO_APP, {"--window", "--frames", "300"}, {},
         "no display to show a window on: DISPLAY and WAYLAND_DISPLAY are unset", demoRemedy},
        {"the demo on the offscreen driver", LUMEN_DEMO_APP, {"--window"}, {{"SDL_VIDEODRIVER", "offscreen"}},
         "SDL_VIDEODRIVER=offscreen picks a video driver that shows nothing", demoRemedy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::string>> env = c.env;
        env.push_back(session);
        const Ended ended = run(c.program, c.args, env);
        EXPECT_EQ(ended.status, 1) << ended.output;
        EXPECT_NE(ended.output.find(c.cause), std::string::npos) << ended.output;
        EXPECT_NE(ended.output.find(c.remedy), std::string::npos) << ended.output;
        EXPECT_EQ(lines(ended.output), 1u) << ended.output;
    }
}

// Numbers out of range are refused, never clamped into it, and the refusal names the range in words
// (not the largest double in 309 digits).
TEST(CommandLine, ANumberOptionRefusesWhatItDoesNotTakeAndNamesWhatItTakes) {
    testsupport::TempDataDir dir;
    struct Case {
        std::string program;
        std::vector<std::string> args;
        std::string says;
    };
    const std::string frames = "is not a whole number from 0 to 9223372036854775807";
    const Case cases[] = {
        {GLOAMREACH_APP, {"--headless", "--frames", "99999999999999999999999"},
         "--frames: \"99999999999999999999999\" " + frames},
        {GLOAMREACH_APP, {"--headless", "--frames", "-1"}, "--frames: \"-1\" " + frames},
        {GLOAMREACH_APP, {"--headless", "--frames", "10", "--seed", "-3"},
         "--seed: \"-3\" is not a whole number from 0 to 18446744073709551615"},
        {LUMEN_DEMO_APP, {"--frames", "0"}, "--frames: \"0\" is not a whole number from 1 to 9223372036854775807"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        std::vector<std::string> args = c.args;
        if (c.program == GLOAMREACH_APP) args.insert(args.end(), {"--data-dir", dir.path().string()});
        const Ended ended = run(c.program, args);
        EXPECT_NE(ended.status, 0) << ended.output;
        EXPECT_NE(ended.status, -1) << ended.output;
        const std::string program = c.program == GLOAMREACH_APP ? "gloamreach" : "lumen-demo";
        EXPECT_EQ(ended.output, program + ": " + c.says + " (--help lists the options)\n");
    }
}
