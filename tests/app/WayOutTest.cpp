// The game as a program, played from an input script into a state a player once could not leave:
// it must end on the lit level map, in both editions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/image/ImageCodec.h"
#include "support/RunProgram.h"
#include "support/TempDataDir.h"

using testsupport::TempDataDir;

namespace {

// The share of the level map's grid band (rows 160 to 800 of a 640 × 960 frame) that two frames
// show alike.
double sameMap(const std::string& a, const std::string& b) {
    platform::Ref<platform::BitmapData> one = platform::loadImageFile(a), other = platform::loadImageFile(b);
    int same = 0, n = 0;
    for (int y = 160; y < 800; y += 4)
        for (int x = 2; x < 640; x += 4, ++n) same += one->getPixel(x, y) == other->getPixel(x, y);
    return static_cast<double>(same) / n;
}

}  // namespace

// On the map: the settings, the monster book from there, its BACK, then a tap on MONSTER BOOK (the
// end of a swipe) while the settings panel comes back, and later the settings panel's BACK. The
// tap that came while the panel was on its way is not taken; BACK leads to the lit map. One run per
// edition, so that the two (slow in sanitized builds) run side by side.
class WayOut : public ::testing::TestWithParam<const char*> {};

TEST_P(WayOut, TheBookOpenedAgainAsItClosesLeavesAWayBackToTheMap) {
    const std::string lang = GetParam();
    TempDataDir dir;
    const std::string d = dir.path().string();
    const std::string script =
        std::string(GLOAMREACH_SOURCE_DIR) + "/tests/monkey/replays/book-opened-again-as-it-closes.txt";
    const std::vector<std::string> args = {
        "--headless", "--frames", "1200", "--renderer", "soft", "--size", "640x960", "--seed", "1", "--lang", lang,
        "--data-dir", d + "/data", "--res", GLOAMREACH_SOURCE_DIR, "--input", script,
        "--screenshot", "690:" + d + "/lit.png", "--screenshot", "950:" + d + "/veiled.png",
        "--screenshot", "1200:" + d + "/end.png"};
    const testsupport::ProgramEnd run = testsupport::runProgram(GLOAMREACH_APP, args);
    if (run.status != 0) FAIL() << run.output;
    // The settings panel is up over its dimmer; then BACK has taken both away: the map is as it
    // was before the settings opened.
    EXPECT_LT(sameMap(d + "/lit.png", d + "/veiled.png"), 0.5);
    EXPECT_GT(sameMap(d + "/lit.png", d + "/end.png"), 0.99);
}

INSTANTIATE_TEST_SUITE_P(Editions, WayOut, ::testing::Values("eng", "chn"),
                         [](const ::testing::TestParamInfo<const char*>& edition) { return std::string(edition.param); });
