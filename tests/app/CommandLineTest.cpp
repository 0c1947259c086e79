// The programs from their command lines where they must stop before they start: an option with a
// value it does not take, and a window run where no display can show a window. Each ends at once,
// non-zero, with one line that says what is wrong and what to do.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/TempDataDir.h"

namespace {

using testsupport::ProgramEnd;

// Runs the program with the arguments in an environment without a display (and with the variables
// given set); a run that takes more than 30 s (in an optimised build) is killed.
ProgramEnd run(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::pair<std::string, std::string>>& env = {}) {
    return testsupport::runProgram(program, args,
                                   {.unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
                                    .set = env,
                                    .deadline = std::chrono::seconds(30)});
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
        const ProgramEnd ended = run(c.program, c.args, env);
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
        const ProgramEnd ended = run(c.program, args);
        EXPECT_NE(ended.status, 0) << ended.output;
        EXPECT_NE(ended.status, -1) << ended.output;
        const std::string program = c.program == GLOAMREACH_APP ? "gloamreach" : "lumen-demo";
        EXPECT_EQ(ended.output, program + ": " + c.says + " (--help lists the options)\n");
    }
}

// The seed from the environment is held to the rule of --seed, before the game starts.
TEST(CommandLine, TheSeedFromTheEnvironmentIsRefusedLikeTheOption) {
    testsupport::TempDataDir dir;
    for (const std::string seed : {"abc", "-5", "100000000000000000000000"}) {
        SCOPED_TRACE(seed);
        const ProgramEnd ended = run(GLOAMREACH_APP, {"--headless", "--frames", "10", "--data-dir", dir.path().string()},
                                     {{"GLOAMREACH_SEED", seed}});
        EXPECT_EQ(ended.status, 2) << ended.output;
        EXPECT_EQ(ended.output,
                  "gloamreach: GLOAMREACH_SEED: \"" + seed + "\" is not a whole number from 0 to 18446744073709551615\n");
    }
}
