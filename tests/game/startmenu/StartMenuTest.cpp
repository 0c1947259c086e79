// The start menu on the committed atlases: the start screen's buttons and their panels, the
// settings switches, the daily award, level choice, hero choice and the start of a run.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/play/PlayFixture.h"
#include "game/rules/Data.h"
#include "game/settings/ServiceSettings.h"
#include "game/settings/Settings.h"
#include "game/startmenu/MenuPanels.h"
#include "game/startmenu/SM.h"
#include "game/view/NoneCopyable.h"
#include "game/view/effect.h"
#include "lumen/display/Sprite.h"
#include "platform/storage/Assets.h"
#include "platform/network/Browser.h"
#include "platform/runtime/Calendar.h"
#include "platform/runtime/Random.h"

using game::Data;
using game::SaveRecord;
using game::SM;
using game::Sysinfo;

// The menu and its panels cannot be copied: a copy would carry hooks bound to the one it came from.
static_assert(testsupport::noneCopyable<SM, game::StartScreen, game::MenuSettingsPanel, game::AwardPanel,
                                        game::LevelPanel, game::HeroPanel>);
using platform::CalendarDate;
using platform::Value;

namespace {

// Every sound effect asked for, with whether sound effects were off at that moment.
class SoundLog : public game::Loadingstage {
public:
    using Loadingstage::Loadingstage;
    struct Ask {
        std::string path;
        bool effectsOff;
    };
    void PlaySound(const std::string& soundfile) override {
        asked.push_back({soundfile, game::flagOf(*game::openSettings(), game::settings::OTHERSOUNDOFF)});
        Loadingstage::PlaySound(soundfile);
    }
    bool asks(const std::string& path) const {
        for (const Ask& a : asked)
            if (a.path == path) return true;
        return false;
    }
    std::vector<Ask> asked;
};

const std::string CLICK = SM::CLICK_SOUND;
const std::string OPEN = SM::OPEN_SOUND;
const std::string ERROR = game::effect::ERROR_SOUND;
constexpr int32_t TITLE = Sysinfo::TITLE_ATLAS;
// Frames enough for any panel tween (0.6 s at 60 frames a second) to end.
constexpr int32_t SETTLE = 40;

class Menu : public testsupport::PlayFixture {
public:
    explicit Menu(testsupport::ScreenFixtureOptions o = {}) : PlayFixture(o) {
        sounds = platform::makeRef<SoundLog>(img(), sys(), sp());
        sys().loader = sounds.get();
    }

    SM& open() {
        sm = platform::makeRef<SM>(img(), sys(), sp());
        return *sm;
    }
    void tapOn(const std::string& key) { tap(center(key)); }
    // A tap that lands the given design units inside an element's top-left corner.
    void tapInside(const std::string& key, double dx, double dy) {
        const platform::Rectangle r = element(key).getBounds(&layer("stage"));
        tap({r.x + dx, r.y + dy});
    }
    // From the start screen through the level panel to the hero panel, settled.
    void toHeroes(const std::string& level) {
        tapOn("newgame");
        step(SETTLE);
        tapOn(level);
        step(SETTLE);
    }
    bool title(const std::string& key, const std::string& name) { return shows(key, TITLE, name); }
    // Changes the stored save and the save copy as the rules would have.
    void changeSave(const std::function<void(SaveRecord&)>& change) {
        SaveRecord s = Data::readSave();
        change(s);
        Data::writeSave(s);
        sys().save = Data::readSave();
    }
    // Whether a message of the title frame is on the start menu.
    bool message(const std::string& frameName) {
        lumen::Sprite& menu = layer("menustage");
        for (int32_t i = 0; i < menu.numChildren(); ++i) {
            auto* spr = dynamic_cast<lumen::Sprite*>(menu.getChildAt(i));
            auto* picture = spr && spr->numChildren() ? dynamic_cast<lumen::Image*>(spr->getChildAt(0)) : nullptr;
            if (picture && picture->texture() == frame(TITLE, frameName).get()) return true;
        }
        return false;
    }
    platform::ValueObject& settings() { return so->data(); }
    // The settings as the file holds them.
    platform::Ref<platform::SharedObject> stored() {
        testsupport::TempDataDir::reload();
        return game::openSettings();
    }

    platform::CalendarScope today{{2016, 3, 14}};
    platform::Ref<SoundLog> sounds;
    platform::Ref<platform::SharedObject> so = game::openSettings();
    platform::Ref<SM> sm;
};

}  // namespace

TEST(StartMenu, StartScreenButtonsOpenTheirPanelsWhichWorkOnlyOnceSettled) {
    struct Case {
        const char* button;
        const char* panel;
        const char* inside;  // a button of the panel
        const char* close;   // its close button
        bool restored;       // the closed panel gets y 0 and alpha 1 back
    };
    const Case cases[] = {{"menusetting", "menusettingstage", "menusetingsound", "menusetingclose", false},
                          {"newgame", "levelstage", "levelright", "levelback", true},
                          {"everyaward", "everyawardstage", "everyawardbox", nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Menu f;
        f.settings().set(game::settings::DATAGET, true);
        f.open();
        ASSERT_TRUE(f.element("everyaward").visible());
        lumen::Sprite& panel = f.layer(c.panel);
        f.tapOn(c.button);
        EXPECT_TRUE(panel.visible());
        EXPECT_TRUE(f.element("bg").visible());
        EXPECT_TRUE(f.sounds->asks(OPEN));
        EXPECT_LT(panel.y(), 0);

        // Mid-entrance the panel's own button is still dead.
        f.sounds->asked.clear();
        f.tapOn(c.inside);
        EXPECT_TRUE(f.sounds->asked.empty());
        f.step(SETTLE);
        EXPECT_DOUBLE_EQ(panel.y(), 0);
        EXPECT_DOUBLE_EQ(panel.alpha(), 1);
        EXPECT_DOUBLE_EQ(f.element("bg").alpha(), 0.95);

        // The dimmer keeps the touches from the start screen's buttons.
        const bool levels = c.panel == std::string("levelstage");
        f.tapOn(levels ? "menusetting" : "newgame");
        EXPECT_FALSE(f.layer(levels ? "menusettingstage" : "levelstage").visible());

        f.sounds->asked.clear();
        f.tapOn(c.inside);
        EXPECT_FALSE(f.sounds->asked.empty()) << "the panel's button works once it has settled";
        if (!c.close) continue;
        f.tapOn(c.close);
        f.step(SETTLE);
        EXPECT_FALSE(panel.visible());
        EXPECT_FALSE(f.element("bg").visible());
        EXPECT_DOUBLE_EQ(panel.alpha(), c.restored ? 1 : 0);
        EXPECT_DOUBLE_EQ(panel.y(), c.restored ? 0 : -100);
    }
}

TEST(StartMenu, ContinueAndLeaderboardFollowTheStoredRunAndTheServices) {
    Menu f;
    f.open();
    EXPECT_FALSE(f.button("continuegame").enabled());
    EXPECT_TRUE(f.element("gamecenter").visible());

    // A run left without ending it enables the next menu's continue button.
    ASSERT_TRUE(f.data->NewGame({1}, 1));
    f.kit->load(f.sys());
    f.settings().set(game::settings::GC, 1);
    f.open();
    EXPECT_TRUE(f.button("continuegame").enabled());
    EXPECT_FALSE(f.element("gamecenter").visible());

    // Every new menu posts the achievements again, unless the services are missing.
    f.settings().set(game::settings::GC, 0);
    f.changeSave([](SaveRecord& s) { s.highestLevel = 90; });
    f.open();
    f.step(5);
    EXPECT_EQ(f.settings().get(game::settings::ACHIEID).toString(), "ClearAllStageID");
    EXPECT_TRUE(game::flagOf(*f.so, game::settings::ACHIEUPDATA));

    f.tapOn("gamecenter");
    EXPECT_TRUE(game::flagOf(*f.so, game::settings::SHOWLEADER));
    EXPECT_TRUE(f.sounds->asks(CLICK));
}

// The address is the one supplied with the application, in its service settings.
TEST(StartMenu, MoreGamesOpensOnlyTheConfiguredWebAddress) {
    struct Case {
        std::optional<std::string> configured;
        std::optional<std::string> opened;
    };
    const Case cases[] = {{"https://games.test/maker", "https://games.test/maker"},
                          {"file:///etc/passwd", std::nullopt},
                          {"https://x.test/a; rm -rf ~", std::nullopt},
                          {std::nullopt, std::nullopt}};
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("gloamreach-services-" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configured.value_or("none"));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "config");
        if (c.configured)
            std::ofstream(root / game::ServiceSettings::FILE) << "moregames.url = " << *c.configured << "\n";
        Menu f;
        std::vector<std::vector<std::string>> launched;
        platform::ProgramLauncher previous = platform::setBrowserLauncher([&](const std::vector<std::string>& argv) {
            launched.push_back(argv);
            return true;
        });
        f.open();
        platform::setAssetRoot(root.string());
        f.tapOn("moregame");
        platform::setBrowserLauncher(previous);
        if (c.opened) {
            ASSERT_EQ(launched.size(), 1u);
            EXPECT_EQ(launched[0].back(), *c.opened);
        } else {
            EXPECT_TRUE(launched.empty());
        }
    }
    std::filesystem::remove_all(root);
}

TEST(StartMenu, SettingsSwitchesWriteTheMailboxAndBothFaces) {
    Menu f;
    f.open();
    f.tapOn("menusetting");
    f.step(SETTLE);

    f.tapOn("menusetingsound");
    EXPECT_TRUE(game::flagOf(*f.so, game::settings::SOUNDOFF));
    EXPECT_TRUE(f.title("menusetingsound", "button09"));
    EXPECT_TRUE(f.title("settingsound", "button09"));
    f.tapOn("menusetingsound");
    EXPECT_FALSE(game::flagOf(*f.so, game::settings::SOUNDOFF));
    EXPECT_TRUE(f.title("settingsound", "button10"));

    // The click comes before the switch: heard when turning the effects off, not when turning
    // them on.
    f.sounds->asked.clear();
    f.tapOn("menusetingeffect");
    f.tapOn("menusetingeffect");
    ASSERT_EQ(f.sounds->asked.size(), 2u);
    EXPECT_FALSE(f.sounds->asked[0].effectsOff);
    EXPECT_TRUE(f.sounds->asked[1].effectsOff);
    EXPECT_FALSE(game::flagOf(*f.so, game::settings::OTHERSOUNDOFF));
    EXPECT_TRUE(f.title("menusetingeffect", "button07"));
    EXPECT_TRUE(f.title("settingeffect", "button07"));

    // A language other than "chn" switches to "chn", and back; every switch asks for a rebuild.
    f.settings().set(game::settings::CHN, "eng");
    f.tapOn("language");
    EXPECT_EQ(f.settings().get(game::settings::CHN).toString(), "chn");
    EXPECT_TRUE(game::numberIs(*f.so, game::settings::REL, 0));
    EXPECT_TRUE(f.title("language", "button13"));
    f.settings().set(game::settings::REL, 1);
    f.tapOn("language");
    EXPECT_EQ(f.settings().get(game::settings::CHN).toString(), "eng");
    EXPECT_TRUE(game::numberIs(*f.so, game::settings::REL, 0));
    EXPECT_TRUE(f.title("language", "button12"));

    // Flushed, through a handle that has been closed in between.
    f.tapOn("menusetingsound");
    auto file = f.stored();
    EXPECT_TRUE(game::flagOf(*file, game::settings::SOUNDOFF));
    EXPECT_EQ(file->data().get(game::settings::CHN).toString(), "eng");
}

TEST(StartMenu, TheAwardIsDueWhenTodayIsAfterTheStoredDate) {
    struct Case {
        Value stored;
        CalendarDate today;
        bool due;
    };
    const Case cases[] = {
        {Value(), {2016, 1, 1}, true},
        {Value::newArray({2015, 12, 31}), {2016, 1, 1}, true},
        {Value::newArray({2016, 1, 2}), {2016, 1, 1}, false},  // the clock set back
        {Value::newArray({2016, 1, 31}), {2016, 2, 1}, true},
        {Value::newArray({2016, 2, 1}), {2016, 2, 1}, false},
        {Value::newArray({2016, 2, 1}), {2016, 2, 2}, true},
        {Value("yesterday"), {2016, 2, 1}, true},  // not a date: as if none were stored
        {Value::newArray({2016, "x", 1}), {2016, 2, 1}, true},
    };
    Menu f;
    for (const Case& c : cases) {
        platform::CalendarScope day(c.today);
        f.settings().set(game::settings::OLDDATA, c.stored);
        EXPECT_EQ(f.kit->GetTimeAward(), c.due) << c.stored.toString() << " on " << c.today.day;
    }
}

TEST(StartMenu, TheAwardIsOfferedFromTheSecondMenuOnceADay) {
    Menu f;
    f.settings().set(game::settings::OLDDATA, Value::newArray({2014, 12, 7}));
    // A fresh install: the first menu keeps it back and remembers it has been there.
    f.open();
    EXPECT_FALSE(f.element("everyaward").visible());
    EXPECT_TRUE(game::flagOf(*f.so, game::settings::DATAGET));
    f.open();
    EXPECT_TRUE(f.element("everyaward").visible());

    platform::RandomScope draws(std::make_unique<platform::ScriptedRandom>(std::vector<double>{0.5, 0.5}));
    f.changeSave([](SaveRecord& s) { s.gold = 970; });
    f.tapOn("everyaward");
    f.step(SETTLE);
    EXPECT_EQ(f.counter("everyawardgold"), "00970");
    f.tapOn("everyawardbox");
    EXPECT_TRUE(f.title("everyawardbox", "image35"));
    EXPECT_FALSE(f.element("everyaward").visible());
    EXPECT_TRUE(f.layer("getgold").visible());
    EXPECT_EQ(f.counter("getgold"), "40");
    EXPECT_EQ(f.sys().save.gold, 1010);
    EXPECT_EQ(f.settings().get(game::settings::OLDDATA).array().at(2).toNumber(), 14);

    // An opened box takes no second tap; the coin lands after a second, then "yes" shows.
    f.sounds->asked.clear();
    f.tapOn("everyawardbox");
    EXPECT_TRUE(f.sounds->asked.empty());
    EXPECT_EQ(f.sys().save.gold, 1010);
    EXPECT_FALSE(f.element("yes").visible());
    f.step(60);
    EXPECT_TRUE(f.element("yes").visible());
    EXPECT_EQ(f.counter("everyawardgold"), "01010");
    // 1000 gold and more is an achievement.
    EXPECT_EQ(f.settings().get(game::settings::ACHIEID).toString(), "Get1000GoldID");
    f.tapOn("yes");
    f.step(SETTLE);
    EXPECT_FALSE(f.layer("everyawardstage").visible());

    f.open();
    EXPECT_FALSE(f.element("everyaward").visible()) << "the same day";

    // The next day, with the screens still built: the box is closed again and pays again.
    platform::CalendarScope tomorrow({2016, 3, 15});
    f.open();
    ASSERT_TRUE(f.element("everyaward").visible());
    f.tapOn("everyaward");
    EXPECT_TRUE(f.title("everyawardbox", "rnd0"));
    EXPECT_FALSE(f.element("yes").visible());
    EXPECT_FALSE(f.layer("getgold").visible());
    f.step(SETTLE);
    f.tapOn("everyawardbox");
    EXPECT_EQ(f.sys().save.gold, 1050);

    // The gold and the date of the claim are in the file.
    auto file = f.stored();
    EXPECT_EQ(SaveRecord::fromValue(file->data().get(Data::SAVE_KEY)).gold, 1050);
    const Value& date = file->data().get(game::settings::OLDDATA);
    EXPECT_EQ(date.array().at(0).toNumber(), 2016);
    EXPECT_EQ(date.array().at(1).toNumber(), 3);
    EXPECT_EQ(date.array().at(2).toNumber(), 15);
    EXPECT_TRUE(game::flagOf(*file, game::settings::DATAGET));
}

TEST(StartMenu, LevelPagesShowOpenAndLockedLevels) {
    struct Case {
        int32_t highest, page;
        const char* open;  // "o" open, "-" locked, by place k
        const char* first;  // the number of place 0
        bool left, right;   // arrows enabled
    };
    const Case cases[] = {{1, 0, "o--------------", "01", false, true},
                          {15, 0, "ooooooooooooooo", "01", false, true},
                          {15, 1, "---------------", "16", true, true},
                          {16, 1, "o--------------", "16", true, true},
                          {52, 3, "ooooooo--------", "46", true, true},
                          {90, 5, "ooooooooooooooo", "76", true, false},
                          // An edited save with a page that does not exist shows the last one.
                          {90, 9, "ooooooooooooooo", "76", true, false}};
    Menu f;
    for (const Case& c : cases) {
        f.sys().save.highestLevel = c.highest;
        f.sys().save.levelPage = c.page;
        f.kit->renewlevelstage(f.sp(), f.sys(), f.img());
        std::string open;
        for (int32_t k = 0; k < 15; ++k) open += f.title("level" + std::to_string(k), "level") ? "o" : "-";
        EXPECT_EQ(open, c.open) << c.highest << " page " << c.page;
        EXPECT_EQ(f.counter("levelnum0"), c.first);
        EXPECT_EQ(f.button("levelleft").enabled(), c.left);
        EXPECT_EQ(f.button("levelright").enabled(), c.right);
    }
    // Numbered along each row.
    EXPECT_EQ(f.counter("levelnum5"), "81");
    EXPECT_EQ(f.counter("levelnum14"), "90");
}

TEST(StartMenu, LevelTapsPickOpenLevelsAndTheArrowsStoreThePage) {
    Menu f;
    f.changeSave([](SaveRecord& s) { s.highestLevel = 16; });
    f.open();
    // Built with the numbers 1 to 15.
    EXPECT_EQ(f.counter("levelnum7"), "08");
    f.tapOn("newgame");
    f.step(SETTLE);

    f.tapOn("levelright");
    EXPECT_EQ(Data::readSave().levelPage, 1);
    EXPECT_EQ(f.sys().save.levelPage, 1);
    EXPECT_EQ(f.counter("levelnum0"), "16");

    f.tapOn("level1");
    f.step();
    EXPECT_TRUE(f.message("image09"));
    EXPECT_TRUE(f.sounds->asks(ERROR));
    EXPECT_FALSE(f.layer("chooseherostage").visible());

    // Only where the touch ends counts, and an edge is not inside.
    f.sounds->asked.clear();
    f.tapInside("level0", 0, 20);
    EXPECT_TRUE(f.sounds->asked.empty());
    f.touch("began", f.center("levelstagelogo"));
    f.touch("ended", f.center("level0"));
    EXPECT_TRUE(f.layer("chooseherostage").visible());
    EXPECT_TRUE(f.sounds->asks(OPEN));
    f.step(SETTLE);
    EXPECT_FALSE(f.layer("levelstage").visible());
    EXPECT_DOUBLE_EQ(f.layer("levelstage").alpha(), 1);
    EXPECT_DOUBLE_EQ(f.layer("chooseherostage").alpha(), 1);
    EXPECT_TRUE(f.element("bg").visible());

    // Back to the levels: the page is where it was, and taps work once the panel is in.
    f.tapOn("chooseheroback");
    f.step(SETTLE);
    EXPECT_TRUE(f.layer("levelstage").visible());
    EXPECT_FALSE(f.layer("chooseherostage").visible());
    f.tapOn("levelleft");
    EXPECT_EQ(f.sys().save.levelPage, 0);
    f.open();
    f.tapOn("level0");
    EXPECT_TRUE(f.layer("chooseherostage").visible()) << "a menu made over the open level panel takes its taps";
    EXPECT_EQ(f.stored()->data().get(Data::SAVE_KEY).array().at(15).toNumber(), 0);
}

TEST(StartMenu, HeroChoiceFillsOpenPlacesAndRefusesWhatTheRulesRefuse) {
    Menu f;
    f.changeSave([](SaveRecord& s) { s.gold = 150; });
    SM& sm = f.open();
    f.toHeroes("level0");
    auto places = [&] {
        std::string out;
        for (int32_t i = 0; i < 5; ++i) {
            const std::string n = std::to_string(i);
            out += f.title("choose" + n, "image14") ? (f.element("choosehero" + n).visible() ? "H" : "o")
                   : f.title("choose" + n, "image15") ? "-"
                                                       : "$";
        }
        return out;
    };
    using Party = std::vector<std::optional<int32_t>>;
    EXPECT_EQ(places(), "oo---");
    EXPECT_FALSE(f.button("start").enabled());
    EXPECT_EQ(f.counter("menugold"), "00150");

    // A first tap chooses a card and shows its hero; a tap on another moves the choice.
    f.tapOn("use2");
    EXPECT_TRUE(f.title("usehero2", "image16"));
    EXPECT_TRUE(f.element("heroinfo").visible());
    EXPECT_TRUE(f.title("heroinfo", "image26"));
    f.tapOn("use4");
    EXPECT_TRUE(f.title("usehero2", "map13"));
    EXPECT_TRUE(f.title("usehero4", "image16"));
    // A second tap adds the hero to the first free place.
    f.tapOn("use4");
    EXPECT_EQ(sm.party(), (Party{5, {}, {}, {}, {}}));
    EXPECT_TRUE(f.title("usehero4", "image13"));
    EXPECT_TRUE(f.title("choosehero0", "map15"));
    EXPECT_TRUE(f.button("start").enabled());
    EXPECT_FALSE(f.element("heroinfo").visible());
    // A taken card does nothing.
    f.sounds->asked.clear();
    f.tapOn("use4");
    EXPECT_TRUE(f.sounds->asked.empty());

    f.tapOn("use0");
    f.tapOn("use0");
    EXPECT_EQ(places(), "HH---");
    // Full: refused, and the card shows its hero again.
    f.tapOn("use1");
    f.tapOn("use1");
    f.step();
    EXPECT_TRUE(f.message("image32"));
    EXPECT_TRUE(f.title("usehero1", "map12"));
    EXPECT_EQ(sm.party(), (Party{5, 1, {}, {}, {}}));

    // Taking the first hero out leaves a gap, which the next hero fills.
    f.tapOn("choose0");
    EXPECT_EQ(sm.party(), (Party{{}, 1, {}, {}, {}}));
    EXPECT_TRUE(f.button("start").enabled());
    EXPECT_TRUE(f.title("usehero4", "map15"));

    // Locked places: beyond the first is refused; the first offers itself, then needs the gold.
    f.tapOn("choose3");
    f.step();
    EXPECT_TRUE(f.message("image30"));
    f.tapOn("choose2");
    EXPECT_TRUE(f.title("choose2", "image17"));
    f.tapOn("choose2");
    f.step();
    EXPECT_TRUE(f.message("battle28"));
    EXPECT_TRUE(f.title("choose2", "image15"));
    EXPECT_EQ(Data::readSave().partyPlaces, 2);

    f.changeSave([](SaveRecord& s) { s.gold = 200; });
    f.tapOn("choose2");
    f.tapOn("choose2");
    EXPECT_TRUE(f.title("choose2", "image14"));
    EXPECT_TRUE(f.sounds->asks(SM::GET_SOUND));
    EXPECT_EQ(f.counter("menugold"), "00000");
    EXPECT_EQ(Data::readSave().partyPlaces, 3);
    EXPECT_EQ(Data::readSave().gold, 0);
    // An offer disappears when an open place is tapped.
    f.tapOn("choose3");
    EXPECT_TRUE(f.title("choose3", "image18"));
    f.tapOn("choose2");
    EXPECT_EQ(places(), "oHo--");

    f.tapOn("use5");
    f.tapOn("use5");
    EXPECT_EQ(sm.party(), (Party{6, 1, {}, {}, {}}));
    // Picking a level again starts with an empty party.
    f.tapOn("chooseheroback");
    f.step(SETTLE);
    f.tapOn("level0");
    EXPECT_EQ(sm.party(), Party(5));
    EXPECT_EQ(places(), "ooo--");
}

TEST(StartMenu, StartingARunStoresItAndRaisesTheFlagOnceTheMenuHasFaded) {
    struct Case {
        int32_t width, height;
        int32_t rows;
    };
    for (const Case c : {Case{640, 960, 7}, Case{640, 1136, 9}}) {
        Menu f({.width = c.width, .height = c.height});
        f.changeSave([](SaveRecord& s) { s.highestLevel = 3; });
        SM& sm = f.open();
        f.toHeroes("level2");
        // A party whose first place is empty still starts.
        f.tapOn("use2");
        f.tapOn("use2");
        f.tapOn("use4");
        f.tapOn("use4");
        f.tapOn("choose0");
        EXPECT_EQ(sm.party(), (std::vector<std::optional<int32_t>>{{}, 5, {}, {}, {}}));
        f.tapOn("start");

        const std::optional<game::RunRecord> run = Data::readRun();
        ASSERT_TRUE(run);
        EXPECT_EQ(run->level, 3);
        EXPECT_EQ(run->party, (std::vector<std::optional<int32_t>>{{}, 5}));
        EXPECT_EQ(run->map.rows(), c.rows);
        EXPECT_EQ(f.sys().run, run);
        // The level map is drawn, its marker from the empty first place.
        EXPECT_TRUE(f.shows("Bstart", Sysinfo::BATTLE_ATLAS, "map10"));

        // Half a second of fading out, half a second of the play layers fading in.
        EXPECT_FALSE(sm.gameplayboolean);
        f.step(32);
        EXPECT_FALSE(sm.gameplayboolean);
        EXPECT_FALSE(f.layer("menustage").visible());
        EXPECT_DOUBLE_EQ(f.layer("menustage").alpha(), 1);
        EXPECT_TRUE(f.layer("totgamestage").visible());
        f.sys().battleView = true;
        f.step(30);
        EXPECT_TRUE(sm.gameplayboolean);
        EXPECT_DOUBLE_EQ(f.layer("totgamestage").alpha(), 1);
        EXPECT_FALSE(f.layer("chooseherostage").visible());
        EXPECT_FALSE(f.element("bg").visible());
        EXPECT_FALSE(f.sys().battleView);
        auto file = f.stored();
        EXPECT_TRUE(game::flagOf(*file, game::settings::BGM));
        EXPECT_TRUE(file->data().get(game::settings::BATTLESTOP).isBoolean());
        EXPECT_FALSE(game::flagOf(*file, game::settings::BATTLESTOP));
    }
}

TEST(StartMenu, ContinuingResumesTheStoredRun) {
    Menu f;
    ASSERT_TRUE(f.data->NewGame({2, 1}, 1));
    ASSERT_TRUE(f.data->openwalk(0, 0));
    const std::optional<game::RunRecord> before = Data::readRun();
    f.kit->load(f.sys());
    SM& sm = f.open();
    f.tapOn("continuegame");
    f.step(60);
    EXPECT_TRUE(sm.gameplayboolean);
    EXPECT_EQ(Data::readRun(), before);
    EXPECT_EQ(f.sys().run, before);
    EXPECT_TRUE(f.sounds->asks(CLICK));
    EXPECT_TRUE(f.shows("Bstart", Sysinfo::BATTLE_ATLAS, "map12"));
}

// A part's element that the screen lacks is found missing as the menu is made, and named in the log;
// the menu is still there for World to poll.
TEST(StartMenu, AMenuWhoseScreenLacksAnElementSaysWhichAsItIsMade) {
    for (const char* key : {"continuegame", "menusetingclose", "yes", "level14", "usehero5", "settingsound"}) {
        SCOPED_TRACE(key);
        Menu f;
        f.img().erase(key);
        f.clearLog();
        SM& sm = f.open();
        EXPECT_TRUE(f.f.app.trace.contains("the start menu could not start"));
        EXPECT_TRUE(f.f.app.trace.contains(std::string("\"") + key + "\""));
        EXPECT_FALSE(sm.gameplayboolean);
        EXPECT_THROW(sm.newgame(), platform::TypeError);
    }
}
