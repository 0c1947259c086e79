// The game from its command line: a headless run from the launch through the loading screen to the
// start menu, with screenshots along the way.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "game/rules/Data.h"
#include "game/settings/Settings.h"
#include "game/view/Loadingstage.h"
#include "platform/image/ImageCodec.h"
#include "platform/storage/SharedObject.h"
#include "platform/data/Xml.h"
#include "support/RunProgram.h"
#include "support/TempDataDir.h"

using testsupport::ProgramEnd;
using testsupport::runProgram;
using testsupport::TempDataDir;

namespace {

uint32_t rgb(const platform::BitmapData& frame, int x, int y) { return frame.getPixel(x, y); }

}  // namespace

// The colour at the centre of a frame of the title atlas.
uint32_t titleFrameColour(const std::string& frame) {
    const std::string res = std::string(GLOAMREACH_SOURCE_DIR) + "/res/";
    std::vector<uint8_t> xml = TempDataDir::bytes(res + "tittleEN.xml");
    platform::Ref<platform::Xml> table = platform::Xml::parse(std::string_view(reinterpret_cast<const char*>(xml.data()), xml.size()));
    platform::Ref<platform::BitmapData> sheet = platform::loadImageFile(res + "tittleEN.png");
    for (platform::XmlElement e : table->root().children("SubTexture"))
        if (e.attribute("name") == frame)
            return sheet->getPixel(std::stoi(std::string(e.attribute("x"))) + std::stoi(std::string(e.attribute("width"))) / 2,
                                   std::stoi(std::string(e.attribute("y"))) + std::stoi(std::string(e.attribute("height"))) / 2);
    ADD_FAILURE() << "no frame " << frame;
    return 0;
}

// 45 frames of waiting, the loading screen while the assets load, its fade, and the start screen
// beneath it.
TEST(StartUp, FromTheLaunchThroughTheLoadingScreenToTheStartMenu) {
    TempDataDir dir;
    const std::string shots = dir.path().string();
    const ProgramEnd run = runProgram(
        GLOAMREACH_APP, {"--headless", "--frames", "110", "--renderer", "soft", "--size", "640x960", "--seed", "7",
                         "--lang", "eng", "--data-dir", shots + "/data", "--res", GLOAMREACH_SOURCE_DIR,
                         "--screenshot", "60:" + shots + "/loading.png", "--screenshot", "110:" + shots + "/menu.png"});
    ASSERT_EQ(run.status, 0) << run.output;

    platform::Ref<platform::BitmapData> loading = platform::loadImageFile(shots + "/loading.png");
    ASSERT_EQ(loading->width(), 640);
    ASSERT_EQ(loading->height(), 960);
    EXPECT_EQ(rgb(*loading, 20, 20), game::Loadingstage::BACKDROP);
    EXPECT_EQ(rgb(*loading, 620, 940), game::Loadingstage::BACKDROP);
    // The loading picture, centred across with three quarters of the free height above it.
    platform::Ref<platform::BitmapData> picture =
        platform::loadImageFile(std::string(GLOAMREACH_SOURCE_DIR) + "/" + game::Loadingstage::LOADING_IMAGE);
    const int left = (640 - picture->width()) / 2, top = (960 - picture->height()) * 3 / 4;
    int compared = 0;
    for (int y = 0; y < picture->height(); y += 7)
        for (int x = 0; x < picture->width(); x += 7)
            if (picture->getPixel32(x, y) >> 24 == 0xFF) {
                EXPECT_EQ(rgb(*loading, left + x, top + y), picture->getPixel(x, y)) << x << "," << y;
                ++compared;
            }
    EXPECT_GT(compared, 100);

    // The loading layer has gone: the start screen's backdrop, the title atlas's "image08" drawn over
    // the whole screen, shows at its edge, and no pixel of the loading picture is left.
    platform::Ref<platform::BitmapData> menu = platform::loadImageFile(shots + "/menu.png");
    const uint32_t backdrop = titleFrameColour("image08");
    EXPECT_EQ(rgb(*menu, 20, 20), backdrop);
    EXPECT_EQ(rgb(*menu, 20, 480), backdrop);
    EXPECT_EQ(rgb(*menu, 620, 700), backdrop);

    // The settings of a first launch, and the end of loading taken by the main object.
    platform::SharedObject::setDataDirectory(shots + "/data");
    auto so = game::openSettings();
    EXPECT_EQ(so->data().get(game::settings::CHN).toString(), "eng");
    EXPECT_EQ(so->data().get(game::settings::FWIDTH).toNumber(), 640);
    EXPECT_EQ(so->data().get(game::settings::GC).toNumber(), 0);
    EXPECT_FALSE(game::flagOf(*so, game::settings::COMPLETE));
    EXPECT_EQ(game::Data::readSave(), game::SaveRecord());
}

TEST(StartUp, AHeadlessRunWantsAFrameCount) {
    TempDataDir dir;
    EXPECT_EQ(runProgram(GLOAMREACH_APP, {"--headless", "--data-dir", dir.path().string()}).status, 2);
}

// Bad options, an endless input script, a folder without the game's files, a resource the game
// cannot start without: the run ends at once, non-zero, with a line that says what is wrong and,
// for a file, where the game looked. A sound effect that cannot be played leaves the game going.
TEST(StartUp, BadOptionsAndResourcesEndTheRunAtOnceWithAClearError) {
    namespace fs = std::filesystem;
    const fs::path source = GLOAMREACH_SOURCE_DIR;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::function<void(const fs::path& game)> spoil;
        int status;  // -1: any but 0
        std::string says;
    };
    const auto remove = [](const char* file) { return [file](const fs::path& game) { fs::remove(game / file); }; };
    const auto replace = [](const char* file, std::string content) {
        return [file, content](const fs::path& game) { std::ofstream(game / file, std::ios::trunc) << content; };
    };
    const Case cases[] = {
        {"a size beyond the back buffer", {"--size", "4096x4096"}, {}, -1, "sides from 1 to 2048"},
        {"a screenshot after the last frame", {"--screenshot", "900:x.png"}, {}, 2,
         "--screenshot 900:x.png is after the last frame (150)"},
        {"an endless input script", {"--input", "/dev/zero"}, {}, 1, "it is larger than 16777216 bytes"},
        {"a script that shrinks the stage to nothing", {"--input", "@script"}, replace("script", "5 resize 0 0\n"), 1,
         "script:1: width 0 is outside 1 to 2048"},
        {"a folder without res/", {"--res", "@empty"}, {}, 2, "with --res DIR"},
        {"a missing atlas picture", {}, remove("res/map.png"), 1, "The game cannot start without res/map.png."},
        {"a damaged atlas table", {}, replace("res/battleEN.xml", "<TextureAtlas><SubTexture"), 1,
         "The game cannot start without res/battleEN.xml."},
        {"a damaged package", {}, replace("res/skeleton/human.pkg", "not a package"), 1,
         "The game cannot start without res/skeleton/human.pkg."},
        {"a loading picture in another format", {}, replace("res/loading.png", "GIF89a"), 1,
         "not a PNG or JPEG image"},
        {"a missing sound effect", {}, remove("res/sound/click.mp3"), 0, "res/sound/click.mp3"},
        {"a damaged music loop", {}, replace("res/sound/bgm.mp3", "not music"), 0, "res/sound/bgm.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDataDir dir;
        const fs::path game = dir.path() / "game";
        fs::create_directories(game / "empty");
        fs::copy(source / "res", game / "res", fs::copy_options::recursive);
        fs::copy(source / "config", game / "config", fs::copy_options::recursive);
        if (c.spoil) c.spoil(game);
        std::vector<std::string> args = {"--headless", "--frames", "150", "--renderer", "soft", "--seed", "7",
                                         "--data-dir", (dir.path() / "data").string()};
        if (c.args.empty() || c.args[0] != "--res") args.insert(args.end(), {"--res", game.string()});
        for (std::string a : c.args) args.push_back(a.front() == '@' ? (game / a.substr(1)).string() : a);
        const auto [status, output] = runProgram(GLOAMREACH_APP, args);
        if (c.status < 0) {
            EXPECT_NE(status, 0) << output;
        } else {
            EXPECT_EQ(status, c.status) << output;
        }
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
        if (c.status == 0) {
            // A sound that cannot play is told once, and the game goes on.
            EXPECT_EQ(output.find(c.says, output.find(c.says) + 1), std::string::npos) << output;
        }
        if (c.status == 1 && c.spoil && c.args.empty()) {
            // Where the game looked, and the end of the run that could not go on.
            EXPECT_NE(output.find((game / "res").string()), std::string::npos) << output;
            EXPECT_NE(output.find("gloamreach: the game cannot go on"), std::string::npos) << output;
        }
    }
}
