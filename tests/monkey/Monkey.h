#pragma once
// The monkey: the real game, headless on the committed assets, played by random but plausible
// input — taps on and near the controls on the screen, taps anywhere, swipes, long presses, two
// fingers, the mouse, keys, focus out and in, resizes — while a watch checks after every frame and
// every burst of input that the player can never be stuck.
//
// The liveness invariant. A control is live when a tap at its centre reaches a handler: the
// stage's touch test there finds an enabled button with a "triggered" listener on it or on a
// container of it, or an object of the screens (below the root scene) with a "touch" listener on
// it or on a container of it. The game is never stuck when all of these hold:
//   1. No frame throws, and the game never posts a notice that it cannot go on.
//   2. A veil (the play screen's dimmer "settingbg" or the start menu's dimmer "bg", shown at half
//      opacity or more) is never up for more than VEIL_FRAMES frames in a row with no live control
//      on the screen (looked at every 5 frames): a panel's motions take at most 0.6 s, so by then
//      the panel over the veil has its buttons, or the veil has gone.
//   3. After every burst, left alone, the game has a live control within SETTLE_FRAMES frames (the
//      loading screen of a restart, after a change of language, aside): whatever is on the screen
//      then, one tap leads somewhere (no screen frozen while input arrives). A fight's monster
//      turns and the level's curtains end well within that.
// Taken together: from any state the monkey reaches, a bounded sequence of taps on the controls on
// the screen (each one live) leads to a screen that responds.
//
// Every run is one Trial: a seed (the game's --seed, and the monkey's own choices), a screen
// height, an edition and a start (a fresh save, a stored run in the middle of a level, or one
// standing on a monster, which starts a fight as soon as the run is continued). Its input is kept
// as an input script, so a failure replays as a plain run of the game:
//
//   monkey::Trial trial{.seed = 7, .height = 1136, .lang = "chn", .start = monkey::Start::MidBattle};
//   monkey::Verdict v = monkey::play(trial, work);     // work: a folder of the caller's
//   if (v.stuck) std::cout << monkey::keep(trial, v, work, "failures/7");   // seed, command, script

#include <cstdint>
#include <filesystem>
#include <string>

namespace monkey {

// How long a veil may stay up with nothing live, and how long a burst's end may take to settle.
inline constexpr int64_t VEIL_FRAMES = 90;
inline constexpr int64_t SETTLE_FRAMES = 300;

enum class Start : uint8_t { Fresh, MidLevel, MidBattle };
const char* nameOf(Start start);

struct Trial {
    uint64_t seed = 1;
    int32_t height = 960;      // the screen is 640 wide: 960 or 1136 high
    std::string lang = "eng";  // "eng" or "chn"
    Start start = Start::Fresh;
    int64_t frames = 4000;  // how long to play (the run ends at the first failure)
};

struct Verdict {
    bool stuck = false;
    std::string what;     // the rule broken and how, when stuck
    int64_t frame = 0;    // the last frame run
    bool veiled = false;  // the veil is up at the last frame
    // How far the play went: frames on the level map and in fights (the play screen up).
    int64_t mapFrames = 0, fightFrames = 0;
    std::string script;  // every input given, as an input script for gloamreach --input
};

// Plays the trial with random input. work: an empty folder of the caller's; the trial's data
// folder is laid out there as work/start (kept as it was, for a replay) and played in work/data.
Verdict play(const Trial& trial, const std::filesystem::path& work);

// Plays the input script instead, for the trial's frames, under the same watch: the replay of a
// failure, or of a script written by hand.
Verdict replay(const Trial& trial, const std::string& script, const std::filesystem::path& work);

// Keeps a failed trial in the folder `into` (its data folder as it started, and the script as
// input.txt) and returns what a person needs to see it: the seed, the rule broken, the command
// that replays it with gloamreach, and the script.
std::string keep(const Trial& trial, const Verdict& verdict, const std::filesystem::path& work,
                 const std::filesystem::path& into);

}  // namespace monkey
