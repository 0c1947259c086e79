#pragma once
// The monkey: the real game, headless on the committed assets, played by random but plausible
// input — taps on and near the controls on the screen, taps anywhere, swipes, long presses, two
// fingers, the mouse, keys, focus out and in, resizes, and in a fight the moves, attacks, skills,
// potions and give-ups of a player, often right as a control lights up or as the fight ends —
// while a watch checks after every frame and every burst of input that the player can never be
// stuck.
//
// The liveness invariant. A control is live when a tap on it changes what the game shows or holds:
// the same run, with the tap and without it, differs within LOOK_FRAMES frames (the visible objects
// on the screen, their places, sizes, turns, opacities and pictures, what the platform shows over
// them, such as a notice, and the stores' values; both runs are played in child processes, so the
// trial itself goes on untouched). A listener that only receives the tap does not make it live: the
// level map's takes taps during a fight's curtain and ignores them. The candidates are the enabled
// buttons that nothing covers and the places whose touch test finds a listener. The game is never
// stuck when all of these hold:
//   1. No frame throws, no error ends a frame handler or any other native event (the log shows
//      none), and the game never posts a notice that it cannot go on.
//   2. A veil (the play screen's dimmer "settingbg" or the start menu's dimmer "bg", shown at half
//      opacity or more) is never up for more than VEIL_FRAMES frames in a row with no live control
//      on the screen: a panel's motions take at most 0.6 s and the daily award's coin flies for
//      1 s before its panel's button shows, so by then the panel over the veil has its buttons, or
//      the veil has gone.
//   3. After every burst, left alone, the game has a live control within SETTLE_FRAMES frames (the
//      loading screen of a restart, after a change of language, aside): whatever is on the screen
//      then, one tap leads somewhere (no screen frozen while input arrives). A fight's monster
//      turns and the level's curtains end well within that.
//   4. A fight that is decided (its last monster or its last hero down) goes back to the level map
//      or ends the level (the ending panel) within FIGHT_END_FRAMES frames, counting the frames with
//      the game in front and no veil up (a panel the player keeps open holds the fight's end back).
//   5. The trial reaches its place: the play screen for a stored run, a fight for a run standing on
//      a monster.
// Taken together: from any state the monkey reaches, a bounded sequence of taps on the controls on
// the screen (each one live) leads to a screen that responds.
//
// Every run is one Trial: a seed (the game's --seed, and the monkey's own choices), a screen
// height, an edition and a start (a fresh save, a stored run in the middle of a level, one standing
// on a monster, which starts a fight as soon as the run is continued, or one standing on a monster
// with a party ready to fight: every hero type across the trials, full action points, potions in
// the bag). Its input is kept as an input script, so a failure replays as a plain run of the game:
//
//   monkey::Trial trial{.seed = 7, .height = 1136, .lang = "chn", .start = monkey::Start::Fight};
//   monkey::Verdict v = monkey::play(trial, work);     // work: a folder of the caller's
//   if (v.stuck) std::cout << monkey::keep(trial, v, work, "failures/7");   // seed, command, script

#include <cstdint>
#include <filesystem>
#include <string>

namespace monkey {

// How long a veil may stay up with nothing live, and how long a burst's end may take to settle.
// The longest wait under a veil: the daily award's panel coming in (0.6 s), its coin's flight
// (1 s) once the box is tapped, and, when the trial taps the button that then shows before a look
// finds it, the panel's way out until the veil is below half (about 0.3 s): some 115 frames, and
// a look every 15.
inline constexpr int64_t VEIL_FRAMES = 150;
inline constexpr int64_t SETTLE_FRAMES = 300;
// How long a decided fight may take to end: the slowest way, the area attack's wait (71 frames),
// the win's own (61) and the fades back to the map (60), takes about 200.
inline constexpr int64_t FIGHT_END_FRAMES = 300;
// How long a tap's effect is looked for.
inline constexpr int64_t LOOK_FRAMES = 12;
// The longest long run, in minutes: a week.
inline constexpr uint64_t MAX_MINUTES = 7 * 24 * 60;

enum class Start : uint8_t { Fresh, MidLevel, MidBattle, Fight };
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
    // How far the play went: frames on the level map and in fights (the play screen up), fights
    // entered, and how they ended.
    int64_t mapFrames = 0, fightFrames = 0;
    int64_t fights = 0, won = 0, lost = 0, givenUp = 0;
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
