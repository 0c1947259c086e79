// The monkey over the real game (Monkey.h has the liveness invariant it checks).
//
// - Monkey.Plays/*: the short run, one entry per start, edition and screen height, each a few
//   fixed seeds; part of every test run.
// - Monkey.Replays/*: the faults found so far, each replayed from its input script in replays/,
//   whose first line names the trial ("# trial: seed 1 height 960 start fresh frames 1200 lang eng
//   chn"): it must end with nothing stuck and the veil down.
// - MonkeySoak.Run: the long run, skipped unless GLOAMREACH_MONKEY_MINUTES (or test_monkey
//   --minutes N) gives its minutes. It goes through the starts, editions and heights with new seeds
//   (from GLOAMREACH_MONKEY_SEED, else the time) and keeps every failure under
//   build/…/tests/monkey/failures/, printing its seed, its replay command and its script.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "monkey/Monkey.h"
#include "platform/core/Numbers.h"

namespace fs = std::filesystem;
using monkey::Start;
using monkey::Trial;

namespace {

const Start STARTS[] = {Start::Fresh, Start::MidLevel, Start::MidBattle, Start::Fight};
const char* const LANGS[] = {"eng", "chn"};
const int32_t HEIGHTS[] = {960, 1136};

// A work folder of the test's own.
struct Work {
    Work()
        : path(fs::temp_directory_path() /
               ("gloamreach-monkey-" + std::to_string(::getpid()) + "-" + std::to_string(++count))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Work() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
    static inline int count = 0;
};

// How far trials went, added up.
struct Tally {
    int64_t trials = 0, stuck = 0, frames = 0, mapFrames = 0, fightFrames = 0;
    int64_t fights = 0, won = 0, lost = 0, givenUp = 0;

    void add(const monkey::Verdict& v) {
        ++trials;
        stuck += v.stuck;
        frames += v.frame;
        mapFrames += v.mapFrames;
        fightFrames += v.fightFrames;
        fights += v.fights;
        won += v.won;
        lost += v.lost;
        givenUp += v.givenUp;
    }
    std::string text() const {
        std::ostringstream s;
        s << trials << " trials, " << frames << " frames (" << mapFrames << " on a level map, " << fightFrames
          << " in fights), " << fights << " fights (" << won << " won, " << lost << " lost, " << givenUp
          << " given up), " << stuck << " stuck";
        return s.str();
    }
};

// Plays the trial; a failure is kept for replay, and its report fails the test. Where the trial
// went is added to the tally.
bool playAndReport(const Trial& trial, Tally& tally) {
    Work work;
    const monkey::Verdict v = monkey::play(trial, work.path);
    tally.add(v);
    if (!v.stuck) return true;
    const fs::path into = fs::path(GLOAMREACH_MONKEY_FAILURES) /
                          ("seed-" + std::to_string(trial.seed) + "-" + std::to_string(trial.height) + "-" +
                           trial.lang + "-" + monkey::nameOf(trial.start));
    ADD_FAILURE() << monkey::keep(trial, v, work.path, into);
    return false;
}

struct ShortRun {
    Start start;
    const char* lang;
    int32_t height;
};

void PrintTo(const ShortRun& r, std::ostream* os) { *os << monkey::nameOf(r.start) << " " << r.lang << " " << r.height; }

std::vector<ShortRun> shortRuns() {
    std::vector<ShortRun> runs;
    for (Start s : STARTS)
        for (const char* l : LANGS)
            for (int32_t h : HEIGHTS) runs.push_back({s, l, h});
    return runs;
}

class Plays : public testing::TestWithParam<ShortRun> {};

INSTANTIATE_TEST_SUITE_P(Monkey, Plays, testing::ValuesIn(shortRuns()), [](const auto& param) {
    std::string name = std::string(monkey::nameOf(param.param.start)) + "_" + param.param.lang + "_" +
                       std::to_string(param.param.height);
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
});

TEST_P(Plays, NeverGetsStuck) {
    const ShortRun& r = GetParam();
    // The same seeds every run, different for every entry.
    const uint64_t base =
        1000 * (static_cast<uint64_t>(r.start) + 1) + (r.lang[0] == 'c' ? 100 : 0) + (r.height == 960 ? 0 : 10);
    // A fight takes a while to play out: a run that starts in one plays one seed for longer.
    const bool fights = r.start == Start::Fight;
    Tally tally;
    for (uint64_t k = 0; k < (fights ? 1 : 2); ++k)
        if (!playAndReport(
                {.seed = base + k, .height = r.height, .lang = r.lang, .start = r.start, .frames = fights ? 5000 : 2500},
                tally))
            return;
    std::cout << "monkey: " << tally.text() << std::endl;
}

// ---- the faults found so far ----

struct Replay {
    std::string file;
    Trial trial;
    std::vector<std::string> langs;
    std::string script;
};

Replay readReplay(const fs::path& file) {
    Replay r;
    r.file = file.filename().string();
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    r.script = text.str();
    std::istringstream head(r.script.substr(0, r.script.find('\n')));
    std::string word;
    head >> word >> word;  // "#" "trial:"
    while (head >> word) {
        if (word == "seed")
            head >> r.trial.seed;
        else if (word == "height")
            head >> r.trial.height;
        else if (word == "frames")
            head >> r.trial.frames;
        else if (word == "start") {
            head >> word;
            for (Start s : STARTS)
                if (word == monkey::nameOf(s)) r.trial.start = s;
        } else if (word == "lang") {
            while (head >> word) r.langs.push_back(word);
        }
    }
    return r;
}

std::vector<std::string> replayFiles() {
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(fs::path(GLOAMREACH_SOURCE_DIR) / "tests/monkey/replays"))
        if (e.path().extension() == ".txt") files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

class Replays : public testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Monkey, Replays, testing::ValuesIn(replayFiles()), [](const auto& param) {
    std::string name = param.param.substr(0, param.param.size() - 4);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

TEST_P(Replays, EndWithAWayOut) {
    const Replay r = readReplay(fs::path(GLOAMREACH_SOURCE_DIR) / "tests/monkey/replays" / GetParam());
    ASSERT_FALSE(r.langs.empty()) << r.file << ": its first line names no edition";
    for (const std::string& lang : r.langs) {
        SCOPED_TRACE(lang);
        Trial trial = r.trial;
        trial.lang = lang;
        Work work;
        const monkey::Verdict v = monkey::replay(trial, r.script, work.path);
        EXPECT_FALSE(v.stuck) << v.what;
        EXPECT_FALSE(v.veiled) << "the veil is still up at frame " << v.frame;
    }
}

// ---- the long run ----

TEST(MonkeySoak, Run) {
    // main() has refused numbers outside their ranges.
    const char* minutesText = std::getenv("GLOAMREACH_MONKEY_MINUTES");
    if (!minutesText || !*minutesText)
        GTEST_SKIP() << "the long run wants GLOAMREACH_MONKEY_MINUTES or --minutes N";
    const uint64_t minutes = platform::parseWholeNumber(minutesText, 1, monkey::MAX_MINUTES);
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(minutes);
    const char* seedText = std::getenv("GLOAMREACH_MONKEY_SEED");
    uint64_t seed =
        seedText && *seedText
            ? platform::parseWholeNumber(seedText, 0, UINT64_MAX)
            : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count() % 1000000000);
    const std::vector<ShortRun> kinds = shortRuns();
    Tally tally;
    std::cout << "monkey: from seed " << seed << " for " << minutes << " minutes" << std::endl;
    while (std::chrono::steady_clock::now() < until) {
        const ShortRun& k = kinds[static_cast<size_t>(tally.trials) % kinds.size()];
        playAndReport({.seed = seed, .height = k.height, .lang = k.lang, .start = k.start, .frames = 6000}, tally);
        ++seed;
        if (tally.trials % 16 == 0) std::cout << "monkey: " << tally.text() << " (seeds up to " << seed - 1 << ")" << std::endl;
    }
    std::cout << "monkey: " << tally.text() << " (seeds up to " << seed - 1 << ")" << std::endl;
}

}  // namespace
