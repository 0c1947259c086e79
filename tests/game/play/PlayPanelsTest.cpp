// The play screen's panels: settings, the monster book, hero info and upgrades, bag and shop, the
// advertisement reward box and the ending panel, each opened, used and closed through its buttons.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "game/play/PlayFixture.h"
#include "game/play/PlayLevel.h"
#include "game/play/PlayPanels.h"
#include "game/settings/ServiceSettings.h"
#include "game/view/NoneCopyable.h"
#include "platform/storage/Assets.h"
#include "platform/network/UrlMonitor.h"

using game::Cell;
using game::Sysinfo;
using platform::Point;
using testsupport::PlayFixture;

// A level and its panels cannot be copied: a copy would carry hooks bound to the one it came from.
static_assert(testsupport::noneCopyable<game::PlayLevel, game::SettingsPanel, game::BookPanel, game::HeroInfoPanel,
                                        game::BagPanel, game::EndingPanel>);

namespace {

// Long enough for any panel's entrance or exit (0.6 seconds and a little).
constexpr int64_t SETTLE = 40;

bool settingOn(const std::string& key) { return game::flagOf(*game::openSettings(), key); }

// The number as a counter of len places shows it.
std::string padded(int32_t n, size_t len) {
    std::string text = std::to_string(n);
    return std::string(len - text.size(), '0') + text;
}

class ProbeScope {
public:
    explicit ProbeScope(std::unique_ptr<platform::UrlMonitor::Probe> p)
        : mPrevious(platform::UrlMonitor::setProbe(std::move(p))) {}
    ~ProbeScope() { platform::UrlMonitor::setProbe(std::move(mPrevious)); }

private:
    std::unique_ptr<platform::UrlMonitor::Probe> mPrevious;
};

// Keeps the addresses it is asked about and answers that none is there.
class AddressLog : public platform::UrlMonitor::Probe {
public:
    explicit AddressLog(std::vector<std::string>& asked) : mAsked(asked) {}
    void check(const std::string& url, std::function<void(bool)> answer) override {
        mAsked.push_back(url);
        answer(false);
    }

private:
    std::vector<std::string>& mAsked;
};

}  // namespace

// The network is asked through the address supplied with the application, in its service settings.
TEST(PlayPanels, TheRewardSlotAsksTheConfiguredAddress) {
    std::vector<std::string> asked;
    ProbeScope probe(std::make_unique<AddressLog>(asked));
    PlayFixture f;
    f.startLevel(testsupport::corridor());
    platform::setAssetRoot(GLOAMREACH_SOURCE_DIR);
    f.tap(f.center("bag"));
    f.step(SETTLE);
    f.tap(f.center("shopthing9"));
    f.step(2);
    const std::string configured = game::ServiceSettings::load().probeUrl;
    EXPECT_FALSE(configured.empty());
    EXPECT_EQ(asked, std::vector<std::string>{configured});
}

TEST(PlayPanels, SettingsSwitchTheSoundsAndCloseBackToTheMap) {
    PlayFixture f;
    f.startLevel(testsupport::corridor());
    f.tap(f.center("setting"));
    EXPECT_TRUE(f.shows("fail", Sysinfo::TITLE_ATLAS, "button11"));
    // The map is deaf from the press on.
    f.tap(f.cellPoint({4, 3}));
    EXPECT_EQ(f.run().steps, 0);
    f.step(SETTLE);

    f.tap(f.center("settingsound"));
    EXPECT_TRUE(settingOn(game::settings::SOUNDOFF));
    for (const char* face : {"settingsound", "menusetingsound"}) EXPECT_TRUE(f.shows(face, Sysinfo::TITLE_ATLAS, "button09"));
    // Effects off: the click still sounds, played before the switch; back on, it does not.
    f.clearLog();
    f.tap(f.center("settingeffect"));
    EXPECT_TRUE(settingOn(game::settings::OTHERSOUNDOFF));
    EXPECT_TRUE(f.shows("menusetingeffect", Sysinfo::TITLE_ATLAS, "button08"));
    EXPECT_EQ(f.sounds(), std::vector<std::string>{"res/sound/click.mp3"});
    f.clearLog();
    f.tap(f.center("settingeffect"));
    EXPECT_FALSE(settingOn(game::settings::OTHERSOUNDOFF));
    EXPECT_TRUE(f.sounds().empty());

    f.tap(f.center("close"));
    f.step(SETTLE);
    EXPECT_FALSE(f.layer("settingstage").visible());
    EXPECT_FALSE(f.element("settingbg").visible());
    f.tap(f.cellPoint({4, 3}));
    EXPECT_EQ(f.run().steps, 1);
}

TEST(PlayPanels, LeavingFromTheMapKeepsTheRun) {
    PlayFixture f;
    f.startLevel(testsupport::corridor());
    f.tap(f.cellPoint({4, 3}));
    f.tap(f.center("setting"));
    f.step(SETTLE);
    f.tap(f.center("fail"));
    f.step(70);  // the play screen fades out, the start menu in
    EXPECT_TRUE(f.gp->clear);
    EXPECT_TRUE(f.layer("menustage").visible());
    EXPECT_FALSE(f.layer("levelstage").visible());
    EXPECT_FALSE(f.layer("Bmapstage").visible());
    EXPECT_FALSE(settingOn(game::settings::BGM));
    ASSERT_TRUE(game::Data::readRun());
    EXPECT_EQ(game::Data::readRun()->map.party, (Cell{4, 3}));
}

TEST(PlayPanels, TheBookOpensForANewMonsterAndTurnsItsPages) {
    struct Case {
        int32_t highest;
        std::optional<int32_t> page;  // the page the level opens the book at
    };
    for (const Case& c : {Case{1, 0}, Case{2, std::nullopt}, Case{3, 5}, Case{13, 10}, Case{15, std::nullopt}}) {
        PlayFixture f;
        f.changeSave([&](game::SaveRecord& s) { s.highestLevel = c.highest; });
        f.keepSave();
        f.startLevel(testsupport::corridor());
        f.step(SETTLE);
        EXPECT_EQ(f.layer("bookstage").visible(), c.page.has_value()) << c.highest;
        if (c.page) {
            EXPECT_EQ(f.counter("bookpage"), padded(*c.page + 1, 2));
        }
    }

    PlayFixture f;
    f.changeSave([](game::SaveRecord& s) { s.highestLevel = 1; });
    f.keepSave();
    f.startLevel(testsupport::corridor());
    f.step(SETTLE);
    // The map is deaf under the book.
    f.tap(f.cellPoint({4, 3}));
    EXPECT_EQ(f.run().steps, 0);
    EXPECT_FALSE(f.button("bookleft").enabled());

    struct Page {
        const char* counter;
        bool gameInfo, name;
        const char* info;
        bool figure;
    };
    const Page pages[] = {{"02", true, true, "tips2", false},  {"03", false, true, "tips3", true},
                          {"04", false, true, "tips4", true},  {"05", false, true, "tips5", true},
                          {"06", false, false, "tips12", false}};
    for (const Page& p : pages) {
        f.tap(f.center("bookright"));
        EXPECT_EQ(f.counter("bookpage"), p.counter);
        EXPECT_EQ(f.element("bookgameinfo").visible(), p.gameInfo) << p.counter;
        EXPECT_EQ(f.element("bookname").visible(), p.name) << p.counter;
        EXPECT_TRUE(f.shows("bookinfo", Sysinfo::TITLE_ATLAS, p.info)) << p.counter;
        const auto* figure = f.kit->MobArr.lookup("showmob");
        EXPECT_EQ(figure && *figure, p.figure) << p.counter;
    }
    for (int i = 0; i < 5; ++i) f.tap(f.center("bookright"));
    EXPECT_EQ(f.counter("bookpage"), "11");
    EXPECT_FALSE(f.button("bookright").enabled());

    f.tap(f.center("bookback"));
    f.step(SETTLE);
    EXPECT_FALSE(f.layer("bookstage").visible());
    EXPECT_EQ(f.sys().save.bookPage, 0);
    const auto* figure = f.kit->MobArr.lookup("showmob");
    EXPECT_FALSE(figure && *figure);
    f.tap(f.cellPoint({4, 3}));
    EXPECT_EQ(f.run().steps, 1);
}

TEST(PlayPanels, HeroInfoBuysUpgradesForTheChosenHero) {
    PlayFixture f;
    f.startLevel(testsupport::corridor(), {std::nullopt, 1, 3});
    f.changeSave([](game::SaveRecord& s) {
        s.gold = 450;
        s.heroes[0].attackUps = 4;
        s.heroes[0].defenceUps = 18;
    });
    f.tap(f.center("atkinfo"));
    f.step(SETTLE);
    EXPECT_DOUBLE_EQ(f.layer("heroinfostage").y(), 0);
    EXPECT_FALSE(f.button("setting").enabled());
    // A party with a gap opens on its first hero.
    EXPECT_EQ(f.gp->level()->selection(), 1);
    EXPECT_FALSE(f.element("herobg0").visible());
    EXPECT_TRUE(f.shows("herobg1", Sysinfo::BATTLE_ATLAS, "button32"));
    const game::HeroRecord one = game::Data::readSave().heroes[0];
    EXPECT_EQ(f.counter("heroatk"), padded(one.attack(), 3));
    EXPECT_EQ(f.counter("heroatkup"), "0350");

    f.tap(f.center("heroup0"));  // 350 gold
    game::SaveRecord save = game::Data::readSave();
    EXPECT_EQ(save.gold, 100);
    EXPECT_EQ(save.heroes[0].attackUps, 5);
    EXPECT_EQ(f.counter("heroatkup"), "0420");
    EXPECT_TRUE(f.element("heroup0tip4").visible());
    EXPECT_FALSE(f.element("heroup0tip5").visible());
    EXPECT_EQ(f.counter("gold3"), "00100");

    // Refusals: too little gold (tested first), an upgrade at 18.
    struct Refusal {
        int32_t gold;
        const char* button;
    };
    for (const Refusal& r : {Refusal{30, "heroup1"}, Refusal{2000, "heroup1"}, Refusal{30, "heroup0"}}) {
        f.changeSave([&](game::SaveRecord& s) { s.gold = r.gold; });
        f.clearLog();
        f.tap(f.center(r.button));
        EXPECT_EQ(f.sounds(), std::vector<std::string>{"res/sound/error.mp3"});
        EXPECT_EQ(game::Data::readSave().gold, r.gold);
    }

    // The next portrait shows hero 3; a tap above the panel closes it.
    f.clearLog();
    f.tap(f.center("herobg2"));
    EXPECT_EQ(f.gp->level()->selection(), 2);
    EXPECT_TRUE(f.played("res/sound/click.mp3"));
    f.tap(f.center("herobg0"));  // an empty place
    EXPECT_EQ(f.gp->level()->selection(), 2);
    f.tap({320, 100});
    f.step(SETTLE);
    EXPECT_DOUBLE_EQ(f.layer("heroinfostage").y(), f.sys().height);
    EXPECT_TRUE(f.button("setting").enabled());
    EXPECT_EQ(f.gp->level()->selection(), -1);
}

TEST(PlayPanels, TheBagUsesSellsAndBuys) {
    PlayFixture f;
    f.startLevel(testsupport::corridor(), {1}, 50);
    f.changeSave([](game::SaveRecord& s) {
        s.gold = 100;
        s.bag[0] = game::ItemCode::FOOD_20;
        s.bag[1] = game::ItemCode::HEAL_20;
    });
    f.tap(f.center("bag"));
    f.step(SETTLE);
    EXPECT_DOUBLE_EQ(f.layer("bagpackstage").y(), 0);
    EXPECT_FALSE(f.element("thing2").visible());
    EXPECT_FALSE(f.button("baguse").enabled());

    // Food is used on the map.
    const int32_t food = f.storedRun().food;
    f.tap(f.center("thing0"));
    EXPECT_TRUE(f.shows("thingtip", Sysinfo::BATTLE_ATLAS, "potion7s"));
    EXPECT_TRUE(f.button("bagsell").enabled());
    f.tap(f.center("baguse"));
    EXPECT_EQ(f.storedRun().food, food + 20);
    EXPECT_FALSE(game::Data::readSave().bag[0].has_value());
    f.step(62);
    EXPECT_EQ(f.counter("food"), padded(food + 20, 4));

    // A potion is not; sold, it gives its price.
    f.clearLog();
    f.tap(f.center("thing1"));
    f.tap(f.center("baguse"));
    EXPECT_TRUE(f.played("res/sound/error.mp3"));
    EXPECT_EQ(game::Data::readSave().bag[1], game::ItemCode::HEAL_20);
    f.tap(f.center("bagsell"));
    EXPECT_EQ(game::Data::readSave().gold, 130);
    EXPECT_FALSE(game::Data::readSave().bag[1].has_value());
    f.step(62);

    // The shop: food for 40, bought into the first free place; the selection stays on the shop.
    f.tap(f.center("shopthing4"));
    EXPECT_TRUE(f.shows("baguse", Sysinfo::BATTLE_ATLAS, "battle23"));
    EXPECT_TRUE(f.shows("thingtip", Sysinfo::BATTLE_ATLAS, "potion8g"));
    for (int i = 0; i < 3; ++i) f.tap(f.center("baguse"));
    const game::SaveRecord save = game::Data::readSave();
    EXPECT_EQ(save.gold, 10);
    EXPECT_EQ(save.bag[0], game::ItemCode::FOOD_40);
    EXPECT_EQ(save.bag[1], game::ItemCode::FOOD_40);
    EXPECT_EQ(save.bag[2], game::ItemCode::FOOD_40);
    f.clearLog();
    f.tap(f.center("baguse"));  // 10 gold left
    EXPECT_TRUE(f.played("res/sound/error.mp3"));
    f.step(62);
    EXPECT_TRUE(f.shows("thing2", Sysinfo::BATTLE_ATLAS, "potion8"));

    // A touch above the panel closes it.
    f.tap({320, 60});
    f.step(SETTLE);
    EXPECT_DOUBLE_EQ(f.layer("bagpackstage").y(), f.sys().height);
    EXPECT_TRUE(f.button("setting").enabled());
}

// Each case plays the whole panel through, so they run as tests of their own, side by side.
namespace {

struct RewardCase {
    const char* name;
    bool available;
    double delayMs;
    bool panel;
};

void PrintTo(const RewardCase& c, std::ostream* os) { *os << c.name; }

class RewardSlot : public ::testing::TestWithParam<RewardCase> {};

}  // namespace

// 2000 ms is 120 frames: an answer then still comes in time; none at all is refused on the 121st
// frame.
INSTANTIATE_TEST_SUITE_P(PlayPanels, RewardSlot,
                         ::testing::Values(RewardCase{"Online", true, 0, true}, RewardCase{"Offline", false, 0, false},
                                           RewardCase{"LateAnswer", true, 1990, true},
                                           RewardCase{"NoAnswer", true, -1, false}),
                         [](const ::testing::TestParamInfo<RewardCase>& param) { return std::string(param.param.name); });

TEST_P(RewardSlot, ChecksTheNetworkBeforeItsPanel) {
    const RewardCase& c = GetParam();
    ProbeScope probe(std::make_unique<platform::FixedProbe>(c.available, c.delayMs));
    PlayFixture f;
    f.startLevel(testsupport::corridor());
    f.changeSave([](game::SaveRecord& s) { s.gold = 100; });
    f.tap(f.center("bag"));
    f.step(SETTLE);
    f.clearLog();
    f.tap(f.center("shopthing9"));
    EXPECT_TRUE(f.shows("shopthing9", Sysinfo::BATTLE_ATLAS, "battle05"));
    if (c.delayMs != 0) {
        // Busy while the check runs: the bag ignores the player.
        f.tap({320, 60});
        EXPECT_DOUBLE_EQ(f.layer("bagpackstage").y(), 0);
    }
    f.step(125);
    EXPECT_EQ(f.layer("adgoldstage").visible(), c.panel);
    EXPECT_EQ(settingOn(game::settings::MGSHOW), c.panel);
    if (!c.panel) {
        EXPECT_TRUE(f.played("res/sound/error.mp3"));
        EXPECT_TRUE(f.shows("shopthing9", Sysinfo::BATTLE_ATLAS, "potion11"));
        return;
    }
    f.step(500);  // the panel's entrance, then its wait of 361 frames
    ASSERT_TRUE(f.element("adbox").visible());
    EXPECT_FALSE(f.element("adyes").visible());
    f.draws->push({0.5});  // 30 + near(0.5 × 20) = 40
    f.tap(f.center("adbox"));
    EXPECT_EQ(game::Data::readSave().gold, 140);
    EXPECT_EQ(f.counter("adgetgold"), "40");
    f.step(62);
    f.tap(f.center("adbox"));
    EXPECT_EQ(game::Data::readSave().gold, 140);
    f.tap(f.center("adyes"));
    EXPECT_TRUE(f.shows("shopthing9", Sysinfo::BATTLE_ATLAS, "potion11"));
    f.step(SETTLE);
    EXPECT_FALSE(f.layer("adgoldstage").visible());
    EXPECT_EQ(f.counter("gold"), "00140");
}

TEST(PlayPanels, TheEndingPanelGivesItsBoxesAndLeadsToTheLevelChoice) {
    struct Case {
        bool victory;
        int32_t highestAfter;
    };
    for (const Case& c : {Case{true, 3}, Case{false, 2}}) {
        SCOPED_TRACE(c.victory);
        PlayFixture f;
        game::LevelMap map = testsupport::corridor();
        map.objects[static_cast<size_t>((Cell{4, 3}).index())] = game::ObjectCode::EXIT;
        f.startLevel(map, {1}, c.victory ? 90 : 3, 2);
        if (c.victory) {
            game::RunRecord run = f.storedRun();
            run.keyFound = true;
            game::Data::writeRun(run);
            f.sys().run = run;
        }
        f.changeSave([](game::SaveRecord& s) { s.gold = 100; });
        const int32_t walked = [&] {
            int32_t n = 0;
            for (uint8_t w : f.storedRun().map.walked) n += w;
            return n;
        }();
        f.tap(f.cellPoint({4, 3}));  // the exit, or the step on which the food is gone
        f.step(SETTLE);
        ASSERT_TRUE(f.layer("endingstage").visible());
        EXPECT_EQ(f.counter("endinglevelnum"), "02");
        EXPECT_FALSE(f.element("endingyes").visible());

        // A victory's box: 20 + near(0.5 × 10) + int(2 × 2 / 3) = 26; a defeat's: walked cells / 5 + 1.
        const int32_t award = c.victory ? 26 : walked / 5 + 1;
        f.draws->push({0.5});
        f.tap(f.center("endingbox1"));
        EXPECT_EQ(game::Data::readSave().gold, 100 + award);
        f.tap(f.center("endingbox1"));
        EXPECT_EQ(game::Data::readSave().gold, 100 + award);
        f.step(62);
        EXPECT_TRUE(f.element("endingyes").visible());
        EXPECT_EQ(f.counter("endinggold"), padded(100 + award, 5));

        f.tap(f.center("endingyes"));
        f.step(125);  // panel out, play screen out, start menu in, level choice in
        EXPECT_FALSE(game::Data::readRun().has_value());
        EXPECT_EQ(game::Data::readSave().highestLevel, c.highestAfter);
        EXPECT_TRUE(f.layer("levelstage").visible());
        EXPECT_TRUE(f.gp->clear);
        EXPECT_FALSE(f.sys().battleView);
        EXPECT_FALSE(f.layer("Bmapstage").visible());
    }
}

// A panel's element that the screen lacks stops the level as it is made, naming the element,
// instead of at the first tap on it.
TEST(PlayPanels, ALevelWhoseScreenLacksAnElementFailsAsItIsMadeNamingIt) {
    struct Case {
        const char* key;
        bool layer;
    };
    for (const Case c : {Case{"bookback", false}, Case{"heroup3", false}, Case{"shopthing9", false},
                         Case{"endingbox2", false}, Case{"fightstage1", true}, Case{"endinggetgold0", true}}) {
        SCOPED_TRACE(c.key);
        PlayFixture f;
        f.startLevel(testsupport::corridor());
        if (c.layer)
            f.sp().erase(c.key);
        else
            f.img().erase(c.key);
        try {
            platform::makeRef<game::PlayLevel>(game::openSettings(), [] {},
                                               game::ScreenContext{f.sp(), f.sys(), f.img()});
            ADD_FAILURE() << "the level was made";
        } catch (const platform::TypeError& e) {
            EXPECT_NE(e.message().find(std::string("\"") + c.key + "\""), std::string::npos) << e.message();
        }
    }
}
