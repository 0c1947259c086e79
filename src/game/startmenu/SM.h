#pragma once
// SM, the start menu: runs the start screen and its panels on the elements the screen builder
// made under "menustage". World makes a new one once the screens are built and every time the
// play screen hands back; a start menu is never reused, and the elements keep whatever state the
// previous one left on them.
//
// The start screen leads to four panels: the settings (music, sound effects, language), the daily
// award, the level choice and, from a level, the hero choice, which starts the run. A panel comes
// in from above while the dimmer "bg" fades in over the start screen, and its buttons work only
// once it has settled; the hero panel cross-fades with the level panel instead. A run starts by
// drawing its level map and fading the menu into the play layers; then gameplayboolean is raised.
//
// The start screen and each panel are objects of their own (MenuPanels.h) that find their
// elements when the menu is made; the menu's handlers of their buttons forward to them.
//
// The settings store is the mailbox to the main object: the switches write "soundoff",
// "othersoundoff", "chn" with "rel" = 0 (rebuild in the new language), the leaderboard button
// "showleader"; a starting run "bgm" and "battlestop".

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/view/Img.h"
#include "game/view/SpArr.h"
#include "game/view/Sysinfo.h"
#include "game/view/effect.h"
#include "platform/geom/Geom.h"
#include "platform/core/Object.h"
#include "platform/storage/SharedObject.h"

namespace lumen {
class Sprite;
class TouchEvent;
}  // namespace lumen

namespace game {

class SM : public platform::Object {
public:
    static inline const std::string& CLICK_SOUND = effect::CLICK_SOUND;
    static inline const std::string& OPEN_SOUND = effect::OPEN_SOUND;
    static inline const std::string& GET_SOUND = effect::GET_SOUND;

    // Finds the start menu's elements and shows the start screen. A start menu whose elements are
    // missing still leaves one that World can poll; what went wrong is in the log.
    SM(Img& img, Sysinfo& sysinfo, SpArr& spArr);
    ~SM() override;
    std::string qualifiedClassName() const override { return "SM"; }

    // Set when the player has started or continued a run; World then starts the play screen and
    // sets it back.
    bool gameplayboolean = false;

    // The party being chosen: hero ids by party place 0 to 4, empty where none.
    const std::vector<std::optional<int32_t>>& party() const;
    // Where the last finished touch on a panel ended, on "stage".
    platform::Point lastTouch() const noexcept { return posE; }

    // ---- The start screen and the settings panel ----
    // Shows the start screen's buttons as they apply now and attaches their handlers; attaches
    // the level panel's at once when it is up (the play screen opened it on its way back).
    void startmenu();
    void moregame();
    void gamecenter();
    void menusetting();
    void menusetingsound();
    void menusetingeffect();
    void language();
    void menusetingclose();

    // ---- The daily award ----
    void everyaward();
    void everyawardbox();
    void yes();

    // ---- Level choice ----
    void newgame();
    void levelontouch(lumen::TouchEvent* event);
    void levelleft();
    void levelright();
    void levelback();

    // ---- Hero choice and the run ----
    // Opens the hero choice for level n with an empty party.
    void choosehero(int32_t n);
    void chooseheroontouch(lumen::TouchEvent* event);
    // Leaves the hero choice: back to the levels, or (eff) with the dimmer as a run starts.
    void chooseheroback(bool eff = false);
    void startgame();
    // Starts a new run of level ff with the party, or continues the stored run (−1).
    void start(int32_t ff = -1);
    void continuegame();

private:
    // The start screen, its panels, and the elements the menu moves itself.
    struct Screens;
    // Which screen's handlers a motion attaches once it has ended.
    enum class Handlers : uint8_t { StartScreen, Settings, Award, Levels, Heroes };

    Screens& screens() const;
    void attach(Handlers set);
    void detach(Handlers set);
    void panelEntrance(lumen::Sprite& panel, Handlers handlers);
    void panelExit(lumen::Sprite& panel, bool restore);
    // The panel leaves upwards, fading out, and is hidden (with restore, at y 0 and alpha 1 again).
    void leave(lumen::Sprite& panel, bool restore);
    void dimmerOut();
    // The panel fades in where it stands; its handlers come when it is in.
    void fadeIn(lumen::Sprite& panel, Handlers handlers);
    void sound(const std::string& path);
    // Whether the event holds a touch on "stage" that has ended; if so, its point is kept.
    bool finishedTouch(lumen::TouchEvent* event);

    Img& mImg;
    Sysinfo& mSysinfo;
    SpArr& mSpArr;
    platform::Ref<platform::SharedObject> so;
    platform::Point posE;
    std::unique_ptr<Screens> mScreens;
};

}  // namespace game
