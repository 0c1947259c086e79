// The main object's two music tracks: which one plays for the keys of the settings store and the
// application's activity, always from its beginning.

#include <gtest/gtest.h>

#include <filesystem>

#include "game/settings/Settings.h"
#include "support/LaunchFixture.h"

using testsupport::Launch;
using testsupport::TempDataDir;
namespace keys = game::settings;

namespace {

// Both paths serve twice: as the place of each file under the source and asset folders, and as the
// name under which its plays and stops are counted.
const std::string MENU = "res/sound/bgm.mp3";
const std::string LEVEL = "res/sound/bgm2.mp3";

// The two tracks, and none of the game's other files.
std::string musicOnly(const TempDataDir& dir) {
    // copy_file creates no folders, so res/sound has to exist before the loop. A missing source
    // track throws, and the fixture is then not built.
    const std::filesystem::path root = dir.path() / "assets";
    std::filesystem::create_directories(root / "res/sound");
    for (const std::string& track : {MENU, LEVEL})
        std::filesystem::copy_file(std::filesystem::path(GLOAMREACH_SOURCE_DIR) / track, root / track);
    return root.string();
}

class MusicTest : public ::testing::Test {
protected:
    // Start-up is over and loading is taken as finished: the music loads.
    void start(const std::function<void()>& before = {}) {
        // The store is opened only after the 46 start-up frames, and `before` runs ahead of
        // COMPLETE, so keys a test sets there are already in place when the tracks load. set()
        // goes through `so`, so it may be called from `before` onward but not earlier.
        launch.run(46);
        so = game::openSettings();
        if (before) before();
        so->data().set(keys::COMPLETE, true);
        launch.run(3);
    }
    void set(const std::string& key, bool value) { so->data().set(key, value); }
    // Counts run over the whole log, so a restart shows as 2 rather than as a fresh 1.
    size_t plays(const std::string& file) const { return launch.count("play", file); }
    size_t stops(const std::string& file) const { return launch.count("stop", file); }
    // Every start of a track is from its beginning.
    bool allFromTheStart() const {
        for (const auto& e : launch.sounds().log())
            if (e.what == "play" && e.startMs != 0) return false;
        return true;
    }

    TempDataDir dir;
    // Must stay below dir: members are initialized in order of declaration, and musicOnly() fills
    // dir's folder here.
    Launch launch{{.assets = musicOnly(dir)}};
    platform::Ref<platform::SharedObject> so;
};

}  // namespace

TEST_F(MusicTest, TheMenuTrackPlaysUntilARunStartsThenTheLevelTrack) {
    start();
    EXPECT_EQ(plays(MENU), 1u);
    EXPECT_EQ(plays(LEVEL), 0u);
    for (const auto& e : launch.sounds().log())
        if (e.what == "play") {
            EXPECT_DOUBLE_EQ(e.volume, 0.3);
        }

    set(keys::BGM, true);
    launch.run(1);
    EXPECT_EQ(stops(MENU), 1u);
    EXPECT_EQ(plays(LEVEL), 1u);

    set(keys::BGM, false);
    launch.run(1);
    EXPECT_EQ(stops(LEVEL), 1u);
    EXPECT_EQ(plays(MENU), 2u);
    EXPECT_TRUE(allFromTheStart());
}

TEST_F(MusicTest, MusicOffStopsBothTracksAndOnAgainRestartsTheSelectedOne) {
    // BGM is set before the load, so the level track is the first to play and the menu track's
    // count stays 0 to the end.
    start([&] { set(keys::BGM, true); });
    EXPECT_EQ(plays(LEVEL), 1u);
    set(keys::SOUNDOFF, true);
    launch.run(5);
    EXPECT_EQ(launch.sounds().playing(), 0u);
    set(keys::SOUNDOFF, false);
    launch.run(1);
    EXPECT_EQ(plays(LEVEL), 2u);
    EXPECT_EQ(plays(MENU), 0u);
    EXPECT_TRUE(allFromTheStart());
}

// Neither track sounds while the keys do not select it, not even for the frame it loads in.
TEST_F(MusicTest, MutedMusicNeverSounds) {
    start([&] { set(keys::SOUNDOFF, true); });
    launch.run(5);
    launch.host.queueInput(launch.host.frame() + 1, platform::FocusInput{false});
    // Both focus changes fall inside the next six frames, so the return to the foreground is
    // tested too: it must not start a track while SOUNDOFF is set.
    launch.host.queueInput(launch.host.frame() + 3, platform::FocusInput{true});
    launch.run(6);
    EXPECT_EQ(plays(MENU) + plays(LEVEL), 0u);
}

TEST_F(MusicTest, TheLevelTrackStaysStoppedWhileBattlestopIsSet) {
    start([&] {
        set(keys::BGM, true);
        set(keys::BATTLESTOP, true);
    });
    launch.run(3);
    EXPECT_EQ(plays(LEVEL), 0u);
    set(keys::BATTLESTOP, false);
    launch.run(1);
    EXPECT_EQ(plays(LEVEL), 1u);
}

TEST_F(MusicTest, TheBackgroundStopsTheMusicAndTheForegroundRestartsItFromItsBeginning) {
    start();
    launch.host.queueInput(launch.host.frame() + 1, platform::FocusInput{false});
    launch.run(3);
    EXPECT_EQ(stops(MENU), 1u);
    EXPECT_EQ(launch.sounds().playing(), 0u);
    EXPECT_EQ(plays(MENU), 1u);
    launch.host.queueInput(launch.host.frame() + 1, platform::FocusInput{true});
    launch.run(3);
    EXPECT_EQ(plays(MENU), 2u);
    EXPECT_EQ(plays(LEVEL), 0u);
    EXPECT_TRUE(allFromTheStart());
}

TEST_F(MusicTest, ATrackThatEndsStartsAgain) {
    start();
    // The bound keeps a track that never ends from hanging the test. The loop leaves at the first
    // end, and the ASSERT_EQ below fails if 2000 frames brought none.
    for (int i = 0; i < 2000 && launch.count("end", MENU) == 0; ++i) launch.run(1);
    ASSERT_EQ(launch.count("end", MENU), 1u);
    launch.run(1);
    EXPECT_EQ(plays(MENU), 2u);
}
