#pragma once
// PlayLevel: one level on the play screen, from GP::GamePlay until the screen is handed back to
// the start menu. It holds the level's shared state and every handler of the play screen: the
// frame and the result routing, the map touches and walking, and the battle's skill button. Its
// panels (settings, monster book, hero info, bag and shop, ending) are objects of their own
// (PlayPanels.h); the level's handlers of their buttons forward to them.
//
// The play screen is in one of two views, told apart by Sysinfo battleView: the level map or the
// battle map. Each view has its own set of input handlers, attached by addlistener and detached by
// removelistener:
//
//   event          source            handler          map view  battle view
//   "touch"        layer "stage"     mapstageontouch  yes       yes
//   "triggered"    button "setting"  setting          yes       yes
//   "triggered"    button "bag"      bag              yes       yes
//   "enterFrame"   layer "stage"     a                yes       yes
//   "triggered"    button "skill"    skill            no        yes
//   "triggered"    button "atkinfo"  heroinfo         yes       no
//   "enterFrame"   layer "stage"     ontouchmoving    yes       no
//
// Every way a level goes on or ends is a LevelResult handed to settingclose, which routes it back
// to the start menu (returnmenu) or between the level map and the battle map (BmapAndSmap). GiveUp,
// Exit, BattleLost and Starved reach it through the ending panel (endinggetgold).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/play/LevelResult.h"
#include "game/play/PlayPanels.h"
#include "game/view/MotionAndListeners.h"
#include "game/view/Img.h"
#include "game/view/ScreenContext.h"
#include "game/view/SpArr.h"
#include "game/view/Sysinfo.h"
#include "lumen/display/Button.h"
#include "lumen/display/Image.h"
#include "lumen/display/Sprite.h"
#include "lumen/events/TouchEvent.h"
#include "platform/geom/Geom.h"
#include "platform/core/Object.h"
#include "platform/storage/SharedObject.h"

namespace game {

class PlayLevel : public platform::Object {
public:
    // settings: the play screen's handle of the settings store; handBack: gives the screen back to
    // the start menu. Finds the play screen's elements: TypeError naming one that is missing.
    PlayLevel(platform::Ref<platform::SharedObject> settings, std::function<void()> handBack,
              const ScreenContext& screen);
    ~PlayLevel() override;
    std::string qualifiedClassName() const override { return "PlayLevel"; }

    // The start of the level: the map view's handlers, then a fight at once when the party stands
    // on a monster, else the monster book when the highest level reached brings a new monster.
    void start();

    // The map touches' state, shared by the touch handlers and the walk.
    struct MapTouch {
        int32_t movingy = 0, movingx = 0;  // swipe displacement in pixels
        // The swipe's step, None without a swipe; once the step is taken, swipeWaits holds the
        // repeat back (waitingtime frames so far). ontouchtime: the touch has been taken as a swipe.
        Step ontouchdirect = Step::None;
        bool swipeWaits = false;
        bool ontouchtime = false;
        int32_t waitingtime = 0;
        // The party's last step; None once a fight has been set up.
        Step direct = Step::None;
        platform::Point posS, posM, posE;  // where the touch began, moved and ended, on "stage"
        Cell P{0, 0};                      // the target cell of the next step
        std::vector<Cell> fff;             // the cells the party can step to
    };
    const MapTouch& walking() const noexcept { return mWalk; }
    // The selected place of the bag or hero-info panel, −1 none.
    int32_t selection() const noexcept { return choosething; }

    // ---- The frame and the result routing ----
    void addlistener();
    void removelistener();
    // Per frame: routes a fight's result, then a random event's fight, then rotates the hint.
    void a();
    void settingclose(LevelResult fffn = LevelResult::Close);
    void fail();
    void returnmenu(LevelResult fffn);
    void BmapAndSmap(LevelResult fffn);

    // ---- Map touches and walking ----
    void mapstageontouch(lumen::TouchEvent* e);
    void ontouchmoving();
    void changesite();
    void walk();
    void showatkinfo();
    // Ends the swipe in progress, as a panel closes over the map.
    void resetSwipe();

    // ---- The panels' handlers ----
    void setting();
    void sound();
    void othersound();
    void book(bool hidesetting = true);
    void bookleft();
    void bookright();
    void bookback();
    void heroinfo();
    void heroinfoback();
    void hero(platform::Point p0);
    void heroup(int32_t p0);
    void bag();
    void bagback();
    void bagontouch(platform::Point p);
    void baguse();
    void shop();
    void bagsell();
    void endinggetgold(LevelResult f);
    void endingbox(int32_t n);
    void endingyes();

    // ---- The battle's skill button ----
    void skill();

private:
    // The elements of the play screen the level itself works with, found once.
    struct Screen {
        Screen(Img& img, SpArr& spArr, int32_t rows);
        platform::Ref<lumen::Sprite> stage, play, menu, levels;  // "stage", "totgamestage", "menustage", "levelstage"
        platform::Ref<lumen::Image> menuDimmer;                  // "bg" of the start menu
        platform::Ref<lumen::Button> setting, bag, skill, atkinfo;
        platform::Ref<lumen::Image> tip;
        // The battle curtain "fightstage": its two halves, and the upper half's picture.
        platform::Ref<lumen::Sprite> curtain, upperCurtain, lowerCurtain;
        platform::Ref<lumen::Image> curtainPicture;
        // The view kit's panels: the advertisement reward and the random event.
        platform::Ref<lumen::Sprite> rewardPanel, eventPanel;
        // The battle grid's highlight tiles "chooseland" + cell.
        std::vector<platform::Ref<lumen::Image>> highlights;
        // The acting unit's action points.
        platform::Ref<Img::Counter> ap;
    };

    // The handlers of a view (the battle map's, or the level map's).
    std::vector<Connections::Hook> hooks(bool battleView);
    void play(const std::string& sound);
    bool inMapBand(platform::Point p) const;
    Cell cellUnder(platform::Point p) const;
    bool isWalkedGridCell(Cell c) const;
    const RunRecord& run() const { return runOf(mSysinfo); }
    // The steps of the routes, each when the motion before it has ended.
    void playScreenFaded(LevelResult fffn);
    void menuShown(LevelResult fffn);
    void levelChoiceShown(LevelResult fffn);
    void curtainClosed(LevelResult fffn);
    void openCurtain(LevelResult fffn);
    void battleMapFaded();
    // One frame of a skill's wait; true once it has ended.
    struct SkillUse;
    bool skillFrame(SkillUse& use, int32_t frame);
    // The end of a skill's wait: the turn goes on, passes, or the fight is won.
    void skillEnd(int32_t type, int32_t acting);

    platform::Ref<platform::SharedObject> mSettings;
    std::function<void()> mHandBack;
    Img& mImg;
    Sysinfo& mSysinfo;
    SpArr& mSpArr;
    Screen mScreen;
    MapTouch mWalk;
    bool show = false;      // the battle's attack values are shown
    int32_t tipnum = 0;     // frames since the hint last changed
    int32_t choosething = -1;
    SettingsPanel mSettingsPanel;
    BookPanel mBook;
    HeroInfoPanel mHeroInfo;
    BagPanel mBag;
    EndingPanel mEnding;
    Connections mConnections;
};

}  // namespace game
