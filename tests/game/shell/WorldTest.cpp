/*
 * Runs a World as the root of a headless application and checks what it sets up, how it starts and
 * how it switches screens. WorldFixture writes the settings first, because World reads them while
 * it is constructed. The tests then play the other parties themselves: they set the loader's
 * loadingcom to GROUPS as if loading had ended, and raise flags on the start menu or the play
 * screen. Each app.step() lets World look at these and move on, from Loading through Fading to
 * Running. Once running, it lowers a flag as it acts on it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "game/play/GP.h"
#include "game/rules/Data.h"
#include "game/screens/Build.h"
#include "game/settings/Settings.h"
#include "game/shell/World.h"
#include "game/startmenu/SM.h"
#include "game/view/Loadingstage.h"
#include "game/view/effect.h"
#include "platform/runtime/Random.h"
#include "support/LumenFixture.h"
#include "support/TempDataDir.h"

using game::Sysinfo;
using game::World;
using testsupport::HeadlessLumen;
using testsupport::TempDataDir;

namespace {

// A World on a screen of the given size, with the settings the main object leaves at start-up.
class WorldFixture {
public:
    // The initialisers run in the order the members are declared: the directory, then prepare(),
    // then the application that makes the World. The ready member exists to fit prepare() into
    // that place.
    WorldFixture(int32_t width, int32_t height, const std::function<void()>& before = {})
        : ready(prepare(width, height, before)),
          app({.width = width, .height = height, .rootClass = lumen::RootClass::of<World>()}),
          world(*app.root<World>()) {}

    static bool prepare(int32_t width, int32_t height, const std::function<void()>& before) {
        auto so = game::openSettings();
        so->data().set(game::settings::FWIDTH, width);
        so->data().set(game::settings::FHEIGHT, height);
        // A width of 768 gives a scale of 1.2, and 768 by 1024 a ratio of about 1.333. The cast
        // below keeps the ratio from being an integer division.
        so->data().set(game::settings::T, width / 640.0);
        so->data().set(game::settings::HW, static_cast<double>(height) / width);
        so->data().set(game::settings::CHN, "eng");
        // Runs last, so a test can add to or replace these settings and store a save before the
        // World is made.
        if (before) before();
        return true;
    }
    Sysinfo& sys() { return world.sysinfo(); }
    game::Loadingstage& loader() { return *sys().loader; }
    // Runs frames until the condition holds; false when it does not within limit frames.
    bool stepUntil(const std::function<bool()>& condition, int limit = 100) {
        // The condition is tested before each frame, so one that already holds costs no frame, and
        // once more after the last.
        for (int i = 0; i < limit; ++i) {
            if (condition()) return true;
            app.step();
        }
        return condition();
    }

    // Keep this order: the constructor depends on it, and in reverse it ends the application
    // before its directory goes.
    TempDataDir dir;
    bool ready;
    HeadlessLumen app;
    World& world;
};

}  // namespace

TEST(World, SharedSlotsFollowTheScreen) {
    struct Case {
        int32_t width, height;
        double scale;
        int32_t rows;
        double gridTop;
    };
    // The expected top is half the unscaled height less 4.5 cells of 91 for seven rows, or 5.5
    // cells for nine. So 1136 gives 568 - 500.5 = 67.5, and 960 gives 480 - 409.5 = 70.5.
    const Case cases[] = {{640, 1136, 1, 9, 67.5},
                          {768, 1024, 1.2, 7, 1024 / 1.2 * 0.5 - 91 * 4.5},
                          {640, 960, 1, 7, 70.5},
                          {640, 1024, 1, 7, 512 - 91 * 4.5}};  // exactly 1.6: seven rows
    for (const Case& c : cases) {
        WorldFixture f(c.width, c.height);
        const Sysinfo& s = f.sys();
        EXPECT_DOUBLE_EQ(s.scale, c.scale);
        EXPECT_DOUBLE_EQ(s.width, c.width);
        EXPECT_DOUBLE_EQ(s.height, c.height);
        EXPECT_DOUBLE_EQ(s.heightRatio, static_cast<double>(c.height) / c.width);
        EXPECT_EQ(s.rows, c.rows) << c.width << "x" << c.height;
        EXPECT_DOUBLE_EQ(s.gridTop, c.gridTop) << c.width << "x" << c.height;
    }
    EXPECT_NEAR(Sysinfo::gridTopFor(1.2, 1024, 7), 17.1667, 1e-4);
}

TEST(World, TheConstructorFillsWhatItMakesAndLeavesTheRestForLater) {
    // A fixed seed makes the run that NewGame draws the same each time.
    platform::RandomScope random(std::make_unique<platform::SeededRandom>(5));
    std::optional<game::RunRecord> stored;
    // The run and the gold are stored before the World exists, so finding them in its slots proves
    // that the constructor loads them.
    WorldFixture f(640, 960, [&] {
        game::Data data;
        stored = data.NewGame({2}, 3);
        game::SaveRecord save = game::Data::readSave();
        save.gold = 777;
        game::Data::writeSave(save);
    });
    const Sysinfo& s = f.sys();
    EXPECT_EQ(s.language, "eng");
    EXPECT_EQ(s.titleAtlas, nullptr);
    EXPECT_EQ(s.mapAtlas, nullptr);
    EXPECT_EQ(s.battleAtlas, nullptr);
    EXPECT_EQ(s.builder, nullptr);
    EXPECT_FALSE(s.battleRecord.has_value());
    EXPECT_NE(s.rules, nullptr);
    EXPECT_NE(s.kit, nullptr);
    EXPECT_NE(s.battle, nullptr);
    EXPECT_NE(s.loader, nullptr);
    EXPECT_EQ(s.shop, (std::array<int32_t, 10>{1, 2, 3, 12, 8, 4, 5, 6, 10, 11}));
    EXPECT_DOUBLE_EQ(s.cellSize, 91);
    EXPECT_EQ(s.run, stored);
    EXPECT_EQ(s.save.gold, 777);
    EXPECT_FALSE(s.battleView);
    EXPECT_FALSE(s.gaveUp);
    // "stage" first, "bgstage" on top of it.
    lumen::Sprite& stage = f.world.spArr().at("stage");
    lumen::Sprite& bgstage = f.world.spArr().at("bgstage");
    EXPECT_EQ(f.world.getChildIndex(&stage), 0);
    EXPECT_EQ(f.world.getChildIndex(&bgstage), 1);
    // The play screen exists from the start, while the start menu is made only when the fade
    // begins.
    EXPECT_NE(f.world.gameplay(), nullptr);
    EXPECT_EQ(f.world.startmenu(), nullptr);
}

TEST(World, StartUpChainWaitsForEachStepInTurn) {
    WorldFixture f(640, 960);
    auto so = game::openSettings();
    // Frames alone do not leave Loading; World waits for loadingcom.
    f.app.step(10);
    EXPECT_EQ(f.world.phase(), World::Phase::Loading);
    EXPECT_EQ(f.sys().builder, nullptr);

    // Every group in: the screens are built in the next frame, then the fade starts with the start
    // menu made beneath it.
    f.loader().loadingcom = game::Loadingstage::GROUPS;
    f.app.step();
    ASSERT_NE(f.sys().builder, nullptr);
    EXPECT_EQ(f.sys().builder->bulidcomplete, 2);
    EXPECT_EQ(f.world.startmenu(), nullptr);
    f.app.step();
    EXPECT_EQ(f.world.phase(), World::Phase::Fading);
    EXPECT_NE(f.world.startmenu(), nullptr);

    // Twenty fade frames; "complete" only once the layer has gone.
    lumen::Sprite& bgstage = f.world.spArr().at("bgstage");
    // Each frame takes 0.05 off the alpha, so 19 of them leave 1 - 0.95 = 0.05 and the twentieth
    // ends the fade.
    f.app.step(19);
    EXPECT_TRUE(bgstage.visible());
    EXPECT_NEAR(bgstage.alpha(), 0.05, 1e-9);
    EXPECT_FALSE(f.loader().loadfade);
    // The setting is absent until then, not merely false.
    EXPECT_TRUE(game::isAbsent(so->data().get(game::settings::COMPLETE)));
    f.app.step();
    EXPECT_TRUE(f.loader().loadfade);
    EXPECT_FALSE(bgstage.visible());
    // The alpha returns to 1 once the layer is hidden, so it is opaque when next made visible.
    EXPECT_DOUBLE_EQ(bgstage.alpha(), 1);
    ASSERT_TRUE(f.stepUntil([&] { return f.world.phase() == World::Phase::Running; }, 2));
    EXPECT_TRUE(game::flagOf(*so, game::settings::COMPLETE));
}

TEST(World, RunningSwitchesBetweenTheStartMenuAndThePlayScreen) {
    WorldFixture f(640, 960);
    f.loader().loadingcom = game::Loadingstage::GROUPS;
    // The chain needs one frame to build, one to start the fade, twenty to fade and at most two to
    // finish, so 30 leaves some room.
    ASSERT_TRUE(f.stepUntil([&] { return f.world.phase() == World::Phase::Running; }, 30));

    // Holding a reference keeps the old menu alive, so its flag can still be read and a new menu
    // cannot land on the same address and pass for the old one.
    platform::Ref<game::SM> first(f.world.startmenu());
    first->gameplayboolean = true;
    f.app.step();
    EXPECT_FALSE(first->gameplayboolean);
    EXPECT_EQ(f.world.startmenu(), first.get());

    // Clearing the play screen, unlike starting it, replaces the start menu with a new one.
    f.world.gameplay()->clear = true;
    f.app.step();
    EXPECT_FALSE(f.world.gameplay()->clear);
    EXPECT_NE(f.world.startmenu(), first.get());

    // Both in one frame: the play screen starts from the old menu, then a new menu is made.
    platform::Ref<game::SM> second(f.world.startmenu());
    second->gameplayboolean = true;
    f.world.gameplay()->clear = true;
    f.app.step();
    EXPECT_FALSE(second->gameplayboolean);
    EXPECT_NE(f.world.startmenu(), second.get());
}
