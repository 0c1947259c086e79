#pragma once
// The start menu's parts: the start screen's buttons and the four panels it leads to (settings,
// daily award, level choice, hero choice). SM owns one of each.
//
// Each part finds its elements once, when the start menu is made, so that a key that is not there
// fails then and not at a tap. It keeps the listeners of its buttons (and touches) and attaches
// them when the start menu says so: a panel's once it has come in. The listeners call the start
// menu's handlers (SM::levelback …), which forward to the part: the menu's handlers stay the one
// way in, whether from a tap or a caller.
//
//   menu.newgame();            // the level panel comes in; LevelPanel::attach once it is in
//   menu.levelontouch(event);  // LevelPanel::touch: the level under the touch, or a refusal

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

class SM;

// A part of the start menu: it holds its menu by reference (the menu owns it) and the menu's
// handle of the settings store.
class MenuPanel : public Panel {
protected:
    MenuPanel(SM& menu, const ScreenContext& screen, platform::SharedObject& so)
        : Panel(screen, "menustage"), mMenu(menu), so(so) {}
    ~MenuPanel() = default;

    // The frame of the title atlas.
    platform::Ref<lumen::Texture> frame(const std::string& name) const;

    SM& mMenu;
    platform::SharedObject& so;
};

// The start screen's buttons: new game, continue, settings, more games, leaderboard, daily award.
class StartScreen : public MenuPanel {
public:
    StartScreen(SM& menu, const ScreenContext& screen, platform::SharedObject& so);

    // The buttons as they apply now: continue with a stored run, the daily award when due (never
    // on the first menu after a fresh install), the leaderboard where the services are.
    void show();
    void showLeaderboard();
    void openMoreGames();

private:
    platform::Ref<lumen::Button> mNew, mContinue, mSettings, mMoreGames, mLeaderboard, mAward;
};

// "menusettingstage": the two sound switches, the language, close.
class MenuSettingsPanel : public MenuPanel {
public:
    MenuSettingsPanel(SM& menu, const ScreenContext& screen, platform::SharedObject& so);

    // The switches: each flips its setting and shows it on this panel's and the play screen's switch.
    void flipSound();
    void flipEffects();
    // Asks the main object to build every screen again in the other language.
    void switchLanguage();
    lumen::Sprite& layer() const noexcept { return *mLayer; }

private:
    platform::Ref<lumen::Sprite> mLayer;
    platform::Ref<lumen::Button> mSound, mEffects, mLanguage, mClose;
    // The play screen's switches, which show the same settings.
    platform::Ref<lumen::Button> mPlaySound, mPlayEffects;
};

// "everyawardstage": a closed box of gold, and the button that closes the panel once the gold has
// landed.
class AwardPanel : public MenuPanel {
public:
    AwardPanel(SM& menu, const ScreenContext& screen, platform::SharedObject& so);

    // The panel as a new day finds it: the gold, the box closed, nothing won yet.
    void prepare();
    void openBox();
    lumen::Sprite& layer() const noexcept { return *mLayer; }

private:
    platform::Ref<lumen::Sprite> mLayer, mWon;  // mWon: the counter of the gold won
    platform::Ref<lumen::Button> mBox, mYes;
    platform::Ref<lumen::Button> mOffer;  // the start screen's button
    platform::Ref<Img::Counter> mGold, mWonGold;
};

// "levelstage": a page of fifteen levels, open ones up to the highest level reached, the arrows
// between pages, and back.
class LevelPanel : public MenuPanel {
public:
    LevelPanel(SM& menu, const ScreenContext& screen, platform::SharedObject& so);

    // A touch that ended at p: the open level under it starts the hero choice, a locked one is refused.
    void touch(platform::Point p);
    void turnPage(int32_t by);
    lumen::Sprite& layer() const noexcept { return *mLayer; }

private:
    int32_t page() const;

    platform::Ref<lumen::Sprite> mLayer;
    platform::Ref<lumen::Button> mBack, mLeft, mRight;
    std::vector<platform::Ref<lumen::Image>> mLevels;  // by place, row after row
};

// "chooseherostage": the party's places, the six hero cards, back and start. It keeps the party
// being chosen and the level it is for.
class HeroPanel : public MenuPanel {
public:
    HeroPanel(SM& menu, const ScreenContext& screen, platform::SharedObject& so);

    // An empty party for level n, shown.
    void choose(int32_t n);
    void emptyParty();
    // A touch that ended at p: on a place, or on a card.
    void touch(platform::Point p);
    // Hero ids by party place 0 to 4, empty where none.
    const std::vector<std::optional<int32_t>>& party() const noexcept { return arr; }
    int32_t level() const noexcept { return mLevel; }
    lumen::Sprite& layer() const noexcept { return *mLayer; }

private:
    void back();
    void tapCard(int32_t j);
    void tapPlace(int32_t i);
    void renew();

    platform::Ref<lumen::Sprite> mLayer;
    platform::Ref<lumen::Button> mBack, mStart;
    std::array<platform::Ref<lumen::Image>, PARTY_PLACES> mPlaces;  // "choose" + place
    std::array<platform::Ref<lumen::Image>, HERO_TYPES> mCards;     // "use" + card: where a tap lands
    std::array<platform::Ref<lumen::Image>, HERO_TYPES> mFaces;     // "usehero" + card: what it shows
    platform::Ref<lumen::Image> mInfo;                              // the chosen card's description
    platform::Ref<Img::Counter> mGold;
    std::vector<std::optional<int32_t>> arr;
    int32_t mLevel = 1;
};

}  // namespace game
