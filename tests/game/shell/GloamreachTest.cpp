/*
 * Launches the whole game on a test host, steps it frame by frame and checks what reaches the
 * settings, the framework and the notices. A TempDataDir is made before the launch so that the
 * stores are files of the test's own. openSettings() gives the live settings, while
 * Launch::stored() shows what was flushed, and several tests depend on that difference. The
 * settings also steer the running game: a test sets a flag such as REL or COMPLETE and runs a
 * frame for the game to act on it. The last test puts a real SDL window in place of the headless
 * host.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "game/rules/Data.h"
#include "game/shell/Gloamreach.h"
#include "game/settings/Settings.h"
#include "game/shell/World.h"
#include "platform/storage/Assets.h"
#include "platform/runtime/Capabilities.h"
#include "platform/native/NativeApplication.h"
#include "platform/core/ScopeExit.h"
#include "platform/native/Notice.h"
#include "platform/core/Trace.h"
#include "platform/host/headless/HeadlessHost.h"
#include "platform/host/sdl/SdlHost.h"
#include "lumen/display/Stage.h"
#include "lumen/events/Touch.h"
#include "lumen/events/TouchEvent.h"
#include "support/LaunchFixture.h"
#include "support/TempDataDir.h"

using game::Gloamreach;
using platform::Value;
using testsupport::Launch;
using testsupport::TempDataDir;
namespace keys = game::settings;

namespace {

bool has(const platform::SharedObject& so, const std::string& key) { return so.data().has(key); }

}  // namespace

TEST(Gloamreach, NothingHappensBeforeTheFortyFifthFrame) {
    TempDataDir dir;
    Launch launch;
    // This is set at launch and does not wait for the start-up on the 45th frame.
    EXPECT_EQ(platform::NativeApplication::nativeApplication().systemIdleMode(), "keepAwake");
    launch.run(44);
    EXPECT_EQ(launch.main->worldstage(), nullptr);
    EXPECT_TRUE(dir.filesStartingWith("Gloamreachsysinfo").empty());
    // The live settings are checked as well as the directory, since a value that was set but not
    // yet flushed would leave no file.
    EXPECT_EQ(game::openSettings()->data().size(), 0u);
    launch.run(1);
    EXPECT_NE(launch.main->worldstage(), nullptr);
    EXPECT_FALSE(dir.filesStartingWith("Gloamreachsysinfo").empty());
}

TEST(Gloamreach, AFirstLaunchWritesDefaultsALaterOneKeepsThem) {
    TempDataDir dir;
    {
        // The inner scope ends the first launch before its settings are read back.
        Launch launch;
        launch.run(45);
    }
    auto so = Launch::stored();
    EXPECT_EQ(so->data().get(keys::CHN).toString(), "eng");
    // A missing value would also convert to false, so the strict comparison is needed to show that
    // false was really written.
    EXPECT_TRUE(so->data().get(keys::SOUNDOFF).strictEquals(Value(false)));
    EXPECT_TRUE(so->data().get(keys::OTHERSOUNDOFF).strictEquals(Value(false)));
    const Value olddata = so->data().get(keys::OLDDATA);
    ASSERT_TRUE(olddata.isArray());
    EXPECT_EQ(olddata[0].toInt(), 2014);
    EXPECT_EQ(olddata[1].toInt(), 12);
    EXPECT_EQ(olddata[2].toInt(), 7);
    EXPECT_EQ(game::SaveRecord::fromValue(so->data().get(keys::GAMESAVE)), game::SaveRecord());
    // These keys must be absent altogether, not merely false or empty.
    for (const std::string& key : {keys::REL, keys::DATAGET, keys::MGSHOW, keys::DATA}) EXPECT_FALSE(has(*so, key)) << key;

    // The player's settings stay; the screen and the state flags are written afresh.
    so->data().set(keys::CHN, "chn");
    so->data().set(keys::SOUNDOFF, true);
    so->data().set(keys::OLDDATA, Value::newArray({2024, 3, 1}));
    game::SaveRecord save;
    save.gold = 4321;
    so->data().set(keys::GAMESAVE, save.toValue());
    // The flags are set to true and the width to a wrong 1, so that the second launch visibly has
    // to overwrite them.
    for (const std::string& key : {keys::LOSE, keys::COMPLETE, keys::BGM, keys::BATTLESTOP}) so->data().set(key, true);
    so->data().set(keys::FWIDTH, 1);
    // Puts the edits on disk, where a launch that opens the store anew finds them.
    so->flush();
    {
        Launch launch({.width = 768, .height = 1024});
        launch.run(45);
    }
    so = Launch::stored();
    EXPECT_EQ(so->data().get(keys::CHN).toString(), "chn");
    EXPECT_TRUE(so->data().get(keys::SOUNDOFF).toBoolean());
    EXPECT_EQ(so->data().get(keys::OLDDATA)[0].toInt(), 2024);
    EXPECT_EQ(game::Data::readSave().gold, 4321);
    for (const std::string& key : {keys::LOSE, keys::COMPLETE, keys::BGM, keys::BATTLESTOP})
        EXPECT_TRUE(so->data().get(key).strictEquals(Value(false))) << key;
    EXPECT_EQ(so->data().get(keys::FWIDTH).toNumber(), 768);
    EXPECT_EQ(so->data().get(keys::FHEIGHT).toNumber(), 1024);
    // T is the width over the 640 units of the design, 768 / 640 = 1.2, and HW is the height over
    // the width.
    EXPECT_DOUBLE_EQ(so->data().get(keys::T).toNumber(), 1.2);
    EXPECT_DOUBLE_EQ(so->data().get(keys::HW).toNumber(), 1024.0 / 768);
}

TEST(Gloamreach, LayoutScaleFollowsTheFullScreenWidth) {
    TempDataDir dir;
    Launch launch({.width = 1536, .height = 2048});
    launch.run(45);
    auto so = game::openSettings();
    // 1536 / 640 = 2.4: the scale keeps growing with the screen and is not capped.
    EXPECT_DOUBLE_EQ(so->data().get(keys::T).toNumber(), 2.4);
    EXPECT_EQ(launch.main->worldstage()->viewPort(), platform::Rectangle(0, 0, 1536, 2048));
}

TEST(Gloamreach, TheLayoutIsShownWholeOnAStageOfAnySize) {
    struct Case {
        int32_t width, height;
        platform::Rectangle viewPort;
    };
    // The smaller of the two ratios decides. For 1000 × 500 it is 500 / 960, which makes the
    // layout 333 pixels wide and leaves 333 on its left after rounding down. For 640 × 1136 it is
    // 1, with (1136 - 960) / 2 = 88 above.
    const Case cases[] = {
        {640, 960, {0, 0, 640, 960}},
        {512, 768, {0, 0, 512, 768}},      // a window scaled down to fit the display
        {1000, 500, {333, 0, 333, 500}},   // bars left and right
        {640, 1136, {0, 88, 640, 960}},    // bars above and below
        {1280, 1920, {0, 0, 1280, 1920}},  // a high-density display
    };
    for (const Case& c : cases) {
        TempDataDir dir;
        Launch launch;
        // The window took its size before start-up; the layout is the full screen's all the same.
        launch.host.stage().setStageSize(c.width, c.height);
        launch.run(45);
        lumen::Lumen& framework = *launch.main->worldstage();
        // The stage keeps the 640 × 960 of the layout whatever the window measures; only the view
        // port changes.
        EXPECT_EQ(framework.stage()->stageWidth(), 640);
        EXPECT_EQ(framework.stage()->stageHeight(), 960);
        EXPECT_EQ(framework.viewPort(), c.viewPort) << c.width << "x" << c.height;
    }

    // A resize later, and a new framework after a change of language, are fitted the same way.
    TempDataDir dir;
    Launch launch;
    launch.run(46);
    // Input is queued by frame number. 46 frames have run, so the resize arrives in the next one,
    // number 47.
    launch.host.queueInput(47, platform::ResizeInput{1000, 500});
    launch.run(1);
    EXPECT_EQ(launch.main->worldstage()->viewPort(), platform::Rectangle(333, 0, 333, 500));
    auto so = game::openSettings();
    so->data().set(keys::CHN, "chn");
    // A REL of 0 asks for the restart, which the next frame carries out.
    so->data().set(keys::REL, 0);
    launch.run(1);
    EXPECT_EQ(launch.main->worldstage()->stage()->stageWidth(), 640);
    // The new framework is fitted to the stage as it is now, 1000 × 500, and not to the size at
    // launch.
    EXPECT_EQ(launch.main->worldstage()->viewPort(), platform::Rectangle(333, 0, 333, 500));
}

TEST(Gloamreach, LanguageFromTheSystemWhenNoneIsStored) {
    struct Case {
        const char* system;
        const char* language;
    };
    // Only zh-CN and zh-TW give "chn". zh-HK falls to "eng" like an unknown or empty language, so
    // matching on "zh" alone would be wrong.
    for (const Case c : {Case{"en", "eng"}, Case{"zh-CN", "chn"}, Case{"zh-TW", "chn"}, Case{"zh-HK", "eng"},
                         Case{"en-GB", "eng"}, Case{"fr", "eng"}, Case{"", "eng"}})
        EXPECT_EQ(Gloamreach::languageFor(c.system), c.language) << c.system;

    TempDataDir dir;
    // A key that is present but null counts as no stored language, so the system's is taken.
    game::openSettings()->data().set(keys::CHN, nullptr);
    Launch launch({.language = "zh-CN"});
    launch.run(45);
    EXPECT_EQ(game::openSettings()->data().get(keys::CHN).toString(), "chn");
}

TEST(Gloamreach, ActivityIsRecordedAndFlushed) {
    TempDataDir dir;
    Launch launch;
    launch.run(46);
    launch.host.queueInput(47, platform::FocusInput{false});
    launch.run(1);
    EXPECT_FALSE(launch.main->active());
    // Losing the focus sets LOSE and flushes in the same frame, which is why the stored copy
    // already shows it.
    EXPECT_TRUE(Launch::stored()->data().get(keys::LOSE).toBoolean());
    launch.host.queueInput(48, platform::FocusInput{true});
    launch.run(1);
    EXPECT_TRUE(launch.main->active());
    EXPECT_FALSE(Launch::stored()->data().get(keys::LOSE).toBoolean());
}

TEST(Gloamreach, GoingToTheBackgroundSavesEveryStore) {
    TempDataDir dir;
    Launch launch;
    launch.run(46);
    // Changed without a flush, as a rules operation's change to a shared list would be.
    platform::SharedObject::getLocal(game::Data::RUN_STORE)->data().set("probe", 1);
    launch.host.queueInput(47, platform::FocusInput{false});
    launch.run(1);
    // Without the reload the store still in memory would answer 1 even if nothing had been
    // written.
    TempDataDir::reload();
    EXPECT_EQ(platform::SharedObject::getLocal(game::Data::RUN_STORE)->data().get("probe").toInt(), 1);
}

namespace {
// The notices about saves: the launch has no atlases, whose loss is told by a lasting notice.
std::vector<platform::Notice> passingNotices() {
    std::vector<platform::Notice> told;
    // Told apart by duration alone: a notice marked LASTING is left out, whatever its text.
    for (const platform::Notice& n : platform::noticesShown())
        if (n.seconds != platform::Notice::LASTING) told.push_back(n);
    return told;
}
}  // namespace

TEST(Gloamreach, ADamagedSaveIsToldOnceWithWhereItWasKept) {
    TempDataDir dir;
    TempDataDir::write(dir.file("Gloamreachsysinfo.store"), {'G', 'R', 'S', 'O', 0, 0, 0, 1, 0, 0, 0, 9});
    // The list of notices outlives a launch, so those of earlier tests must go before this one
    // counts its own.
    platform::clearNoticesShown();
    Launch launch;
    launch.run(50);
    const auto aside = dir.filesStartingWith("Gloamreachsysinfo.store.damaged-");
    ASSERT_EQ(aside.size(), 1u);
    // The file was moved aside whole: all twelve bytes written above are still there.
    EXPECT_EQ(TempDataDir::bytes(dir.file(aside[0])).size(), 12u);
    ASSERT_EQ(passingNotices().size(), 1u);
    const std::string told = passingNotices()[0].text;
    // The notice must give the full path of the copy, so that the player can find it.
    EXPECT_NE(told.find(dir.file(aside[0]).string()), std::string::npos) << told;
    EXPECT_EQ(launch.host.noticesOnStage().front(), told);
    // The game goes on from the first save, and saves it.
    EXPECT_NE(launch.main->worldstage(), nullptr);
    // The start-up wrote a fresh default record under the original name after the damaged file was
    // moved.
    EXPECT_EQ(game::SaveRecord::fromValue(Launch::stored()->data().get(keys::GAMESAVE)), game::SaveRecord());
}

TEST(Gloamreach, ASaveThatCannotBeReadIsLeftAloneAndTheGameRunsWithoutSaving) {
    TempDataDir dir;
    // Reading fails: not damage, so nothing may be moved or written over.
    std::filesystem::create_directory(dir.file("Gloamreachsysinfo.store"));
    // A directory in the file's place makes reading fail, and the file inside it would show
    // whether anything was moved or replaced.
    TempDataDir::write(dir.file("Gloamreachsysinfo.store") / "inside", {1, 2, 3});
    platform::clearNoticesShown();
    Launch launch;
    launch.run(50);
    // Losing the focus saves every store, so this also tries the moment at which an unreadable
    // save could be written over.
    launch.host.queueInput(51, platform::FocusInput{false});
    launch.run(1);
    EXPECT_NE(launch.main->worldstage(), nullptr);
    ASSERT_EQ(passingNotices().size(), 1u);
    EXPECT_NE(passingNotices()[0].text.find("nothing will be saved"), std::string::npos);
    EXPECT_EQ(TempDataDir::bytes(dir.file("Gloamreachsysinfo.store") / "inside"), (std::vector<uint8_t>{1, 2, 3}));
    // The final dot in the prefix leaves out the directory itself and matches only names with a
    // further suffix, such as a copy set aside.
    EXPECT_TRUE(dir.filesStartingWith("Gloamreachsysinfo.store.").empty());
}

TEST(Gloamreach, TheEndOfLoadingIsTakenOnce) {
    TempDataDir dir;
    Launch launch;
    launch.run(46);
    auto so = game::openSettings();
    so->data().set(keys::COMPLETE, true);
    launch.run(1);
    // The frame that takes the flag also clears it and flushes, so the stored copy is false from
    // here on.
    EXPECT_FALSE(game::flagOf(*so, keys::COMPLETE));
    // Only once per launch: a later "complete" (after a language change) stays set.
    so->data().set(keys::COMPLETE, true);
    launch.run(1);
    EXPECT_TRUE(game::flagOf(*so, keys::COMPLETE));
    // Only the reset was flushed.
    EXPECT_FALSE(Launch::stored()->data().get(keys::COMPLETE).toBoolean());
}

TEST(Gloamreach, ALanguageChangeRestartsTheFrameworkOnce) {
    TempDataDir dir;
    Launch launch;
    launch.run(47);
    lumen::Lumen* first = launch.main->worldstage();
    ASSERT_NE(first, nullptr);
    // A weak reference shows that the first framework is really destroyed. Comparing pointers
    // would not do, since the second one may be given the same address.
    const platform::WeakRef<lumen::Lumen> firstAlive(first);
    auto* firstWorld = dynamic_cast<game::World*>(first->root());
    ASSERT_NE(firstWorld, nullptr);
    EXPECT_EQ(firstWorld->sysinfo().language, "eng");

    auto so = game::openSettings();
    // Only the number 0 asks for a restart. "0", false, null and an empty value are close to zero
    // but must leave the framework alone, so the comparison has to be strict.
    for (const Value& notZero : {Value(1), Value(), Value(nullptr), Value("0"), Value(false)}) {
        so->data().set(keys::REL, notZero);
        launch.run(1);
        EXPECT_EQ(launch.main->worldstage(), first) << notZero.toString();
    }

    so->data().set(keys::CHN, "chn");
    so->data().set(keys::REL, 0);
    // Asking twice before a frame runs must still give a single restart, which secondAlive
    // confirms two frames later.
    so->data().set(keys::REL, 0);
    launch.run(1);
    EXPECT_TRUE(firstAlive.expired());
    lumen::Lumen* second = launch.main->worldstage();
    ASSERT_NE(second, nullptr);
    // The restart sets REL back to 1; if it stayed 0, each following frame would build the
    // framework again.
    EXPECT_EQ(so->data().get(keys::REL).toNumber(), 1);
    const platform::WeakRef<lumen::Lumen> secondAlive(second);
    launch.run(2);
    EXPECT_FALSE(secondAlive.expired());
    EXPECT_EQ(launch.main->worldstage(), second);
    auto* world = dynamic_cast<game::World*>(second->root());
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->sysinfo().language, "chn");
    EXPECT_EQ(Launch::stored()->data().get(keys::REL).toNumber(), 1);
}

TEST(Gloamreach, InAWindowOfAnySizeTheClicksLandWhereTheStageShows) {
    // SDL's dummy video driver stands in for a display of 1024 × 768.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    platform::ScopeExit video([] { unsetenv("SDL_VIDEODRIVER"); });
    TempDataDir dir;
    platform::CapabilitiesScope caps({.language = "en"});
    const std::string root = platform::assetRoot();
    // No assets can be found here, so the launch runs without atlases; the guard below puts the
    // old root back for later tests.
    platform::setAssetRoot("/nonexistent");
    platform::ScopeExit assets([&] { platform::setAssetRoot(root); });

    platform::SdlHost host({.width = 640, .height = 960}, {.hidden = true, .audio = false});
    auto main = platform::makeRef<Gloamreach>();
    host.stage().addChild(main);
    // Declared after the host and the game, so it runs before either is destroyed and takes the
    // game off a stage that still exists.
    platform::ScopeExit gone([&] { host.stage().removeChild(main.get()); });
    for (int i = 0; i < 50; ++i) host.step();
    lumen::Lumen& framework = *main->worldstage();
    // A window of 640 × 960 is too high for a display of 768, so it opens at 0.8 of its size.
    EXPECT_EQ(framework.viewPort(), platform::Rectangle(0, 0, 512, 768)) << "the window opened scaled to the display";

    std::vector<std::string> touches;
    lumen::Stage& stage = *framework.stage();
    stage.addEventListener(
        lumen::TouchEvent::TOUCH, platform::Callback([&](lumen::TouchEvent* e) {
            // Positions are rounded because the scale to a view port of 333 pixels is not exact.
            for (const auto& t : e->getTouches(&stage))
                touches.push_back(t->phase() + " " + std::to_string(std::lround(t->globalX())) + "," +
                                  std::to_string(std::lround(t->globalY())));
        }));
    auto click = [&](int x, int y) {
        // Each event gets a step of its own, so that press and release fall in different frames
        // and both phases are reported.
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
            SDL_PushEvent(&e);
            host.step();
        }
    };
    click(256, 384);
    // At 0.8 the point maps to 256 / 0.8 = 320 and 384 / 0.8 = 480. The mouse stays in place after
    // the release, hence the closing hover.
    EXPECT_EQ(touches, (std::vector<std::string>{"began 320,480", "ended 320,480", "hover 320,480"}));

    // Wider than the layout: bars left and right, the stage 333 pixels wide in the middle.
    SDL_SetWindowSize(host.window(), 1000, 500);
    touches.clear();
    // 333 / 4 is 83 in whole numbers, and 83 * 640 / 333 is about 159.5, which rounds to 160; 375
    // * 960 / 500 gives 720. The left bar has to be subtracted before scaling.
    click(333 + 333 / 4, 375);
    // Checked after the click because the new size reaches the framework only when the host steps.
    EXPECT_EQ(framework.viewPort(), platform::Rectangle(333, 0, 333, 500));
    EXPECT_EQ(stage.stageWidth(), 640);
    EXPECT_EQ(touches, (std::vector<std::string>{"began 160,720", "ended 160,720", "hover 160,720"}));
    // The stage colour in the bars, the stage's own frame between them.
    const platform::Ref<platform::BitmapData> shown = host.windowFrame();
    ASSERT_EQ(shown->width(), 1000);
    // x = 10 lies in the left bar, outside the view port. The colour has no alpha of its own, so
    // full opacity is added for the comparison.
    EXPECT_EQ(shown->getPixel32(10, 250), 0xFF000000u | host.stage().color());
}
