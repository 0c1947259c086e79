// Beside the screen tour: what the platform itself shows over the game, as a player meets it in
// the real game on the committed assets — the leaderboard of the local Game Center (empty, then
// with scores) and the notice of a save that could not be written — in both editions. The Chinese
// edition shows no Latin letters but those of file paths and numbers. Screenshots, with the
// overlay as the window shows it, go to screenshots/tour/ under the tests' build folder.
//
// It also plays what a player does with the leaderboard open: a tap on the settings button closes
// the box and nothing else; the next tap opens the settings. And it opens the leaderboard in the
// window the taller layout gets on a small screen, where the box must still draw every line.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "game/settings/ServiceSettings.h"
#include "game/shell/World.h"
#include "lumen/core/Lumen.h"
#include "lumen/display/Stage.h"
#include "platform/core/ScopeExit.h"
#include "platform/ext/ExtensionContext.h"
#include "platform/ext/GameCenter.h"
#include "platform/native/PlayerText.h"
#include "support/LaunchFixture.h"
#include "support/NoticeBox.h"

using testsupport::Launch;
using testsupport::TempDataDir;

namespace {

const std::filesystem::path SOURCE = GLOAMREACH_SOURCE_DIR;

// The text without its absolute file paths (a path runs from "/" to a space or a character that
// is not ASCII).
std::string withoutPaths(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '/') {
            out += text[i];
            continue;
        }
        while (i < text.size() && text[i] != ' ' && text[i] != '\n' && static_cast<unsigned char>(text[i]) < 0x80) ++i;
        --i;
    }
    return out;
}

bool hasLatinLetters(const std::string& text) {
    for (char c : withoutPaths(text))
        if (std::isalpha(static_cast<unsigned char>(c))) return true;
    return false;
}

class Visit {
public:
    Visit(const std::string& systemLanguage, const std::string& edition, int32_t height = 960)
        : mEdition(edition),
          mHeight(height),
          mShots(std::filesystem::path(GLOAMREACH_SCREENSHOTS) / "tour"),
          launch({.width = 640, .height = height, .language = systemLanguage, .assets = SOURCE.string()}) {
        std::filesystem::create_directories(mShots);
        platform::installLocalGameCenter({.titles = game::ServiceSettings::load().gameCenterTitles});
        for (int i = 0; i < 1500 && !started(); ++i) launch.run(1);
        launch.run(5);
    }
    ~Visit() { platform::ExtensionContext::registerExtension(platform::GameCenterController::EXTENSION_ID, {}); }

    bool started() {
        lumen::Lumen* framework = launch.main->worldstage();
        auto* world = framework ? dynamic_cast<game::World*>(framework->root()) : nullptr;
        return world && world->phase() == game::World::Phase::Running && world->startmenu() &&
               !world->spArr().at("bgstage").visible();
    }
    game::World& world() { return *dynamic_cast<game::World*>(launch.main->worldstage()->root()); }
    lumen::DisplayObject& element(const std::string& key) { return world().img().at(key); }
    bool layerShown(const std::string& key) { return world().spArr().at(key).visible(); }

    // A tap on the middle of an element, in the window's pixels: the layout is shown in the view
    // port, which a window of another size than the layout scales.
    void tap(const std::string& key, int64_t settle = 30) {
        lumen::Lumen& framework = *launch.main->worldstage();
        const platform::Rectangle r = element(key).getBounds(framework.stage());
        const platform::Rectangle& port = framework.viewPort();
        const double x = port.x + (r.x + r.width / 2) * port.width / framework.stage()->stageWidth();
        const double y = port.y + (r.y + r.height / 2) * port.height / framework.stage()->stageHeight();
        launch.host.queueInput(launch.host.frame() + 1, platform::MouseInput{"mouseDown", x, y});
        launch.host.queueInput(launch.host.frame() + 2, platform::MouseInput{"mouseUp", x, y});
        launch.run(2 + settle);
    }

    // The one box or notice over the game: in the edition's language, and written as the window
    // shows it.
    std::string shown(const std::string& name) {
        const std::vector<std::string> notices = launch.host.noticesOnStage();
        EXPECT_EQ(notices.size(), 1u) << name;
        if (notices.empty()) return "";
        if (mEdition == "chn") {
            EXPECT_FALSE(hasLatinLetters(notices[0])) << name << ":\n" << notices[0];
        }
        launch.host.scheduleScreenshot(launch.host.frame() + 1, (mShots / (std::to_string(mHeight) + "-" + mEdition + "-" + name + ".png")).string());
        launch.run(1);
        EXPECT_TRUE(launch.host.failedScreenshots().empty());
        return notices[0];
    }

    const std::string mEdition;
    const int32_t mHeight;
    const std::filesystem::path mShots;
    Launch launch;
};

void visit(const std::string& systemLanguage, const std::string& edition, const std::vector<std::string>& expected) {
    SCOPED_TRACE(edition);
    TempDataDir dir;
    Visit v(systemLanguage, edition);
    ASSERT_TRUE(v.started());
    ASSERT_EQ(v.world().sysinfo().language, edition);
    ASSERT_TRUE(v.element("gamecenter").visible()) << "the local Game Center is there";

    v.tap("gamecenter");
    EXPECT_EQ(v.shown("leaderboard-empty"), expected[0]);
    // The tap on the settings button while the box is open only closes the box.
    v.tap("menusetting", 60);
    EXPECT_TRUE(v.launch.host.noticesOnStage().empty());
    EXPECT_FALSE(v.layerShown("menusettingstage")) << "the tap made while the box was open did something";
    v.tap("menusetting", 60);  // its buttons work once it is in
    EXPECT_TRUE(v.layerShown("menusettingstage"));
    v.tap("menusetingclose", 90);

    {
        auto controller = platform::makeRef<platform::GameCenterController>();
        ASSERT_TRUE(controller->authenticated());
        controller->submitScore(37, "KillMobID");
        for (const char* id : {"ClearAllStageID", "Get1000GoldID", "SuperHeroID", "FindAllMobsID"})
            controller->submitAchievement(id, 100);
    }
    v.tap("gamecenter");
    EXPECT_EQ(v.shown("leaderboard"), expected[1]);
    v.tap("newgame", 2);  // closes the box only
    EXPECT_TRUE(v.launch.host.noticesOnStage().empty());

    // The data folder becomes a file: nothing can be saved there any more.
    std::filesystem::remove_all(dir.path());
    TempDataDir::write(dir.path(), {1});
    platform::ScopeExit folderAgain([&] {
        std::filesystem::remove(dir.path());
        std::filesystem::create_directories(dir.path());
    });
    v.tap("menusetting", 60);
    v.tap("menusetingsound", 2);
    const std::string told = v.shown("save-failed");
    EXPECT_NE(told.find((dir.path() / "Gloamreachsysinfo.store").string()), std::string::npos) << told;
    EXPECT_EQ(told.rfind(expected[2], 0), 0u) << told;
}

}  // namespace

TEST(ScreenTour, ThePlatformsOwnWordsAreInTheEditionsLanguage) {
    visit("en", "eng",
          {"Leaderboard\n\nBest scores:\n  none yet\nAchievements:\n  none yet",
           "Leaderboard\n\nBest scores:\n  Monsters slain: 37\nAchievements:\n  Every level cleared: 100%\n  1000 gold: "
           "100%\n  Super hero: 100%\n  Every monster found: 100%",
           "Your progress could not be saved: "});
    visit("zh-CN", "chn",
          {"排行榜\n\n最高分：\n  暂无\n成就：\n  暂无",
           "排行榜\n\n最高分：\n  击败的怪物：37\n成就：\n  通关全部关卡：100%\n  一千金币：100%\n  超级英雄：100%\n  "
           "发现全部怪物：100%",
           "进度未能保存："});
}

// The README's case: the taller layout (640 x 1136) on a screen 720 pixels high opens a window of
// 405 x 720, and the box over it draws every line it lays out, "(tap to close)" last.
TEST(ScreenTour, TheLeaderboardBoxIsWholeInTheWindowOfTheTallerLayoutOnASmallScreen) {
    for (const auto& [systemLanguage, edition] : {std::pair{"en", "eng"}, std::pair{"zh-CN", "chn"}}) {
        SCOPED_TRACE(edition);
        TempDataDir dir;
        Visit v(systemLanguage, edition, 1136);
        ASSERT_TRUE(v.started());
        v.launch.host.queueInput(v.launch.host.frame() + 1, platform::ResizeInput{405, 720});
        v.launch.run(2);
        v.tap("gamecenter");
        v.shown("leaderboard-405x720");
        EXPECT_TRUE(testsupport::noticeBoxDrawnWhole(v.launch.host.stage()));
        const std::vector<std::string> lines = testsupport::noticeBoxLines(v.launch.host.stage());
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), platform::say(platform::Say::TapToClose).in(platform::playerLanguage()));
    }
}
