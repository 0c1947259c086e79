#pragma once
// PlayLevel: one level on the play screen, from GP::GamePlay until the screen is handed back to
// the start menu. It holds the level's shared state and every handler of the play screen: the
// frame and the result routing, the map touches and walking, the battle controls, and the panels
// it owns (settings, monster book, hero info, bag and shop, ending).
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

#include "game/view/Handlers.h"
#include "game/view/Img.h"
#include "game/view/SpArr.h"
#include "game/view/Sysinfo.h"
#include "lumen/events/TouchEvent.h"
#include "platform/Geom.h"
#include "platform/Object.h"
#include "platform/SharedObject.h"

namespace game {

// How a level goes on or ends: the argument of settingclose.
enum class LevelResult : uint8_t {
    Close,       // the settings panel closed: back to the same view
    Leave,       // left from the map: to the start menu, the run kept
    GiveUp,      // gave up a fight: run deleted, level choice shown
    Battle,      // a monster's cell: into a fight
    Exit,        // through the exit door: level cleared, level choice shown
    BattleWon,   // back to the level map
    BattleLost,  // run deleted, level choice shown
    Starved,     // the food ran out: run deleted, level choice shown
    Boss,        // the boss's cell: into the boss fight
};

class PlayLevel : public platform::Object {
public:
    // settings: the play screen's handle of the settings store; handBack: gives the screen back to
    // the start menu.
    PlayLevel(platform::Ref<platform::SharedObject> settings, std::function<void()> handBack, Img& img,
              Sysinfo& sysinfo, SpArr& spArr);
    ~PlayLevel() override;
    std::string qualifiedClassName() const override { return "PlayLevel"; }

    // The start of the level: the map view's handlers, then a fight at once when the party stands
    // on a monster, else the monster book when the highest level reached brings a new monster.
    void start();

    // ---- The shared state ----
    int32_t choosething = -1;  // the selected place of the bag or hero-info panel, −1 none
    bool show = false;         // the battle's attack values are shown
    int32_t movingy = 0, movingx = 0;  // swipe displacement in pixels
    // The swipe's step, None without a swipe; once the step is taken, swipeWaits holds the repeat
    // back (waitingtime frames so far). ontouchtime: the touch has been taken as a swipe.
    Step ontouchdirect = Step::None;
    bool swipeWaits = false;
    // The party's last step; None once a fight has been set up.
    Step direct = Step::None;
    bool ontouchtime = false;
    int32_t waitingtime = 0;
    bool showbook = false;  // the book has opened at the level's first fight
    int32_t tipnum = 0;     // frames since the hint last changed
    platform::Point posS, posM, posE;  // where the touch began, moved and ended, on "stage"
    Cell P{0, 0};                      // the target cell of the next step
    std::vector<Cell> fff;             // the cells the party can step to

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

    // ---- Panels ----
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
    // Button handlers that take their own argument.
    void heroup0() { heroup(0); }
    void heroup1() { heroup(1); }
    void heroup2() { heroup(2); }
    void heroup3() { heroup(3); }
    void endingbox0() { endingbox(0); }
    void endingbox1() { endingbox(1); }
    void endingbox2() { endingbox(2); }
    void bookFromSettings() { book(true); }
    void closeSettings() { settingclose(LevelResult::Close); }

    void resetSwipe();
    void play(const std::string& sound);
    // A refusal: the error sound and the centred message of the battle atlas.
    void refuse(const std::string& frame);
    void on(const std::string& key, const std::string& type, void (PlayLevel::*handler)());
    void off(const std::string& key, const std::string& type, void (PlayLevel::*handler)());
    // The settings panel's, the book's, the hero-info panel's, the bag's and the ending panel's
    // buttons.
    void panelButtons(bool attach, std::initializer_list<std::pair<const char*, void (PlayLevel::*)()>> buttons);
    bool isBusyRewardSlot() const;
    bool inMapBand(platform::Point p) const;
    Cell cellUnder(platform::Point p) const;
    bool isWalkedGridCell(Cell c) const;
    const RunRecord& run() const;
    // Keeps the save copy's book page, and the stored save with it.
    void setBookPage(int32_t page);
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
    Connections mConnections;
    bool mBookHidesSetting = false;
    LevelResult mEndingCode = LevelResult::Close;
};

}  // namespace game
