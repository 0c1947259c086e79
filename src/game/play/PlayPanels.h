#pragma once
// The play screen's own panels: settings, the monster book, hero info and upgrades, the bag and
// shop, and the ending. PlayLevel owns one of each for its level.
//
// Each panel finds its elements once, when the level starts, so that a key that is not there
// fails then and not at a tap. It takes its buttons once it has come in and gives them back as it
// leaves. Its buttons call the level's handlers (PlayLevel::bagsell …), which forward to the
// panel: the level's handlers stay the one way in, whether from a tap or a caller.
//
// A panel holds its level by reference (the level owns it). A motion a panel starts holds the
// level until it ends, as the level's own motions do: a level handed back while a panel still
// moves lets the motion finish.
//
//   level.bag();                  // BagPanel::open: "bagpackstage" rises, its buttons work once up
//   level.bagontouch(point);      // BagPanel::touch: a touch that ended on the panel

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/play/LevelResult.h"
#include "game/view/MotionAndListeners.h"
#include "game/view/Img.h"
#include "game/view/Panel.h"
#include "game/view/ScreenContext.h"
#include "game/view/SpArr.h"
#include "game/view/Sysinfo.h"
#include "lumen/display/Button.h"
#include "lumen/display/Image.h"
#include "lumen/display/Sprite.h"
#include "platform/geom/Geom.h"
#include "platform/storage/SharedObject.h"

namespace game {

class PlayLevel;

// A panel of the play screen: it holds its level by reference (the level owns it).
class PlayPanel : public Panel {
protected:
    PlayPanel(PlayLevel& level, const ScreenContext& screen) : Panel(screen, "uistage"), mLevel(level) {}
    ~PlayPanel() = default;

    // The level, held for a motion that calls back into it or into this panel when it ends.
    platform::Ref<PlayLevel> hold() const;

    PlayLevel& mLevel;
};

// "settingstage": the monster book, the two sound switches, leave (or give up a fight), close.
class SettingsPanel : PlayPanel {
public:
    SettingsPanel(PlayLevel& level, const ScreenContext& screen, platform::Ref<platform::SharedObject> settings);

    // In from above over the dimmer, the view's handlers gone; its buttons once it is in.
    void open();
    // The switches: each flips its setting and shows it on this panel's and the start menu's switch.
    void flipSound();
    void flipEffects();
    using Panel::detach;
    // The dimmer fades out (then faded runs) and the panel leaves upwards, whether it was up or not.
    void leave(std::function<void()> faded);
    // The panel fades away under another one; with restore it is opaque again, hidden, once gone.
    void fadeAway(bool restore);
    // Away under the book, its buttons off.
    void goUnderBook();
    // Back in from above as the book over it closes; its buttons once it is in.
    void comeBack();

private:
    void openBook();
    void close();

    platform::Ref<platform::SharedObject> mSettings;
    platform::Ref<lumen::Sprite> mLayer;
    platform::Ref<lumen::Image> mDimmer;
    platform::Ref<lumen::Button> mBook, mSound, mEffects, mFail, mClose;
    // The start menu's switches, which show the same settings.
    platform::Ref<lumen::Button> mMenuSound, mMenuEffects;
};

// "bookstage": one page about the game or a monster, and the arrows between pages.
class BookPanel : PlayPanel {
public:
    BookPanel(PlayLevel& level, const ScreenContext& screen, platform::Ref<platform::SharedObject> settings,
              SettingsPanel& settingsPanel);

    // Opens on the save's page: over the settings panel, which fades away under it (hidesetting),
    // or on its own over the dimmer, taking the view's handlers away.
    void open(bool hidesetting);
    void turn(int32_t by);
    // Back to page 0; the settings panel comes back, or the dimmer goes and the map's handlers
    // come back.
    void close();
    // The book opens on the monster page at the level's first fight, once a level.
    void openAtFirstFight();
    // Keeps the save copy's book page, and the stored save with it.
    void setPage(int32_t page);
    lumen::Sprite& layer() const noexcept { return *mLayer; }

private:
    platform::Ref<platform::SharedObject> mSettings;
    SettingsPanel& mSettingsPanel;
    platform::Ref<lumen::Sprite> mLayer;
    platform::Ref<lumen::Image> mDimmer;
    platform::Ref<lumen::Button> mLeft, mRight, mBack;
    bool mHidesSetting = false;
    bool showbook = false;  // the book has opened at the level's first fight
};

// "heroinfostage", waiting below the screen: one party place's hero, its upgrades and their prices.
// The selected place is the play screen's one selection, shared with the bag panel.
class HeroInfoPanel : PlayPanel {
public:
    HeroInfoPanel(PlayLevel& level, const ScreenContext& screen, int32_t& choosething);

    // Rises on the party's first hero; the settings button is off while it is up.
    void open();
    void close();
    // A touch that ended while the panel is up: a portrait selects its place; above the panel closes it.
    void touch(platform::Point p);
    // Buys upgrade kind i for the selected hero.
    void upgrade(int32_t i);
    lumen::Sprite& layer() const noexcept { return *mLayer; }

private:
    void up0();
    void up1();
    void up2();
    void up3();

    int32_t& choosething;
    platform::Ref<lumen::Sprite> mLayer;
    platform::Ref<lumen::Button> mSetting, mBack;
    std::array<platform::Ref<lumen::Button>, 4> mUps;
};

// "bagpackstage", waiting below the screen: the bag's places over the shop's, sell and use (or
// buy). The selected place is the play screen's one selection, shared with the hero-info panel.
class BagPanel : PlayPanel {
public:
    BagPanel(PlayLevel& level, const ScreenContext& screen, int32_t& choosething);

    void open();
    // Down again, unless the reward slot's check is running.
    void close();
    // A touch that ended while the panel is up: a bag place, a shop place, or above the panel.
    void touch(platform::Point p);
    // Uses the selected bag place, or buys the selected shop place.
    void use();
    void buy();
    void sell();
    lumen::Sprite& layer() const noexcept { return *mLayer; }

private:
    // Whether the reward slot's check runs: the panel ignores the player meanwhile.
    bool isBusyRewardSlot() const;

    int32_t& choosething;
    platform::Ref<lumen::Sprite> mLayer;
    platform::Ref<lumen::Button> mSetting, mSell, mUse, mBack;
    std::array<platform::Ref<lumen::Image>, BAG_PLACES> mPlaces;
    // By shop place; there is no place 8, and place 9 is the advertisement reward.
    std::array<platform::Ref<lumen::Image>, 10> mShop;
};

// "endingstage": how the level ended, three boxes of gold (one unless the exit was reached), and
// the button that routes the result on.
class EndingPanel : PlayPanel {
public:
    EndingPanel(PlayLevel& level, const ScreenContext& screen, SettingsPanel& settingsPanel);

    void open(LevelResult result);
    void openBox(int32_t n);
    // Leaves, then hands its result to the level (settingclose).
    void confirm();
    lumen::Sprite& layer() const noexcept { return *mLayer; }

private:
    void box0();
    void box1();
    void box2();

    SettingsPanel& mSettingsPanel;
    platform::Ref<lumen::Sprite> mLayer;
    platform::Ref<lumen::Image> mDimmer, mLogo, mLogo2;
    platform::Ref<lumen::Button> mYes;
    std::array<platform::Ref<lumen::Button>, 3> mBoxes;
    std::array<platform::Ref<lumen::Sprite>, 3> mBoxGold;  // the counters of what each box gave
    std::array<platform::Ref<Img::Counter>, 3> mBoxGoldDigits;
    platform::Ref<Img::Counter> mLevelNumber, mGold;
    LevelResult mResult = LevelResult::Close;
};

}  // namespace game
