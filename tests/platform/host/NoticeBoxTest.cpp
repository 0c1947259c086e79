// The box the host shows notices and messages in, at every stage width from 320 to 1280 (half as
// high again, as a phone's screen is) in both editions, with the device fonts the game draws
// with: every line the box lays out is drawn whole inside it. Its type is a fraction of the width,
// so most widths give a size between whole pixels; a size measured one way and drawn another
// cuts lines or drops the last one there.
//
// The stage goes from width to width as a window's resize takes it, which lays the box out anew.
// A few of the pictures go to screenshots/notice-box/ under the tests' build folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/ext/ExtensionContext.h"
#include "platform/ext/GameCenter.h"
#include "platform/host/headless/HeadlessHost.h"
#include "platform/image/BitmapData.h"
#include "platform/image/ImageCodec.h"
#include "platform/native/Notice.h"
#include "platform/native/PlayerText.h"
#include "platform/native/TextEngine.h"
#include "platform/text/FreeTypeTextEngine.h"
#include "support/NoticeBox.h"
#include "support/TempDataDir.h"

using namespace platform;

namespace {

// Resizes the stage to every width and checks the box at each; stops telling after a few widths.
void everyWidth(HeadlessHost& host, const std::string& name) {
    const std::filesystem::path shots = std::filesystem::path(GLOAMREACH_SCREENSHOTS) / "notice-box";
    std::filesystem::create_directories(shots);
    const std::string edition = playerLanguage() == Language::Chinese ? "chn" : "eng";
    int failures = 0;
    for (int32_t width = 320; width <= 1280 && failures < 5; ++width) {
        const int32_t height = width * 3 / 2;
        host.deliver(ResizeInput{width, height});
        const ::testing::AssertionResult whole = testsupport::noticeBoxDrawnWhole(host.stage());
        EXPECT_TRUE(whole) << name << ", " << edition;
        if (!whole) ++failures;
        if (std::set<int32_t>{320, 405, 406, 410, 530, 640, 1280}.count(width)) {
            auto picture = makeRef<BitmapData>(width, height, false, 0xFF000000u);
            const std::vector<uint32_t> pixels = testsupport::paintOverlay(host.stage());
            std::copy(pixels.begin(), pixels.end(), picture->pixels());
            savePNG(*picture, (shots / (name + "-" + edition + "-" + std::to_string(width) + ".png")).string());
        }
    }
}

}  // namespace

TEST(NoticeBox, EveryLineIsDrawnWholeInsideTheBoxAtEveryWidth) {
    TextEngineScope fonts(makeRef<FreeTypeTextEngine>());
    for (const Language language : {Language::English, Language::Chinese}) {
        {
            // The local leaderboard, empty: a message, "(tap to close)" its last line.
            testsupport::TempDataDir dir;
            HeadlessHost host({.width = 320, .height = 480});
            setPlayerLanguage(language);
            installLocalGameCenter();
            auto controller = makeRef<GameCenterController>();
            controller->authenticate();
            host.runFrames(2);
            controller->showLeaderboardView();
            everyWidth(host, "leaderboard");
            ExtensionContext::registerExtension(GameCenterController::EXTENSION_ID, {});
        }
        {
            // A fatal notice as the loader gives it: in English, a cause line as wide as the box.
            HeadlessHost host({.width = 320, .height = 480});
            setPlayerLanguage(language);
            const std::string path = "/usr/share/games/gloamreach/res/loading.png";
            showFatalNotice(say(Say::CannotStart, {"res/loading.png"}) + "\n" + say(Say::LookedFor, {path}) + "\n" +
                            Words("Cannot read the image file " + path + ": No such file or directory",
                                  say(Say::FileMissing).chinese));
            everyWidth(host, "fatal");
        }
    }
}
