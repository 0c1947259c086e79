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
// The settings store is the mailbox to the main object: the switches write "soundoff",
// "othersoundoff", "chn" with "rel" = 0 (rebuild in the new language), the leaderboard button
// "showleader"; a starting run "bgm" and "battlestop".

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/view/Handlers.h"
#include "game/view/Img.h"
#include "game/view/SpArr.h"
#include "game/view/Sysinfo.h"
#include "platform/Callback.h"
#include "platform/Geom.h"
#include "platform/Object.h"
#include "platform/SharedObject.h"

namespace lumen {
class EventDispatcher;
class Sprite;
class TouchEvent;
}  // namespace lumen

namespace game {

class SM : public platform::Object {
public:
    static inline const std::string CLICK_SOUND = "res/sound/click.mp3";
    static inline const std::string OPEN_SOUND = "res/sound/open.mp3";
    static inline const std::string GET_SOUND = "res/sound/get.mp3";

    SM(Img& img, Sysinfo& sysinfo, SpArr& spArr);
    std::string qualifiedClassName() const override { return "SM"; }

    // Set when the player has started or continued a run; World then starts the play screen and
    // sets it back.
    bool gameplayboolean = false;

    // The party being chosen: hero ids by party place 0 to 4, empty where none.
    const std::vector<std::optional<int32_t>>& party() const noexcept { return arr; }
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
    // The handlers attached in each state: the start screen's six buttons, a panel's buttons, the
    // touches on "stage" of the level and hero panels.
    enum class Handlers : uint8_t { StartScreen, Settings, Award, Levels, Heroes };
    struct Hook {
        lumen::EventDispatcher* target;
        const std::string* type;
        platform::Callback listener;
    };

    void panelEntrance(lumen::Sprite& panel, Handlers handlers);
    void panelExit(lumen::Sprite& panel, bool restore);
    // The panel leaves upwards, fading out, and is hidden (with restore, at y 0 and alpha 1 again).
    void leave(lumen::Sprite& panel, bool restore);
    void dimmerOut();
    // The panel fades in where it stands; its handlers come when it is in.
    void fadeIn(lumen::Sprite& panel, Handlers handlers);
    // The refusal of a tap: the error sound and the message frame centred on the menu.
    void refuse(const std::string& frame);
    void sound(const std::string& path);
    // The frame of the title atlas.
    platform::Ref<lumen::Texture> frame(const std::string& name) const;
    // Whether the event holds a touch on "stage" that has ended; if so, its point is kept.
    bool finishedTouch(lumen::TouchEvent* event);
    // Whether the touch point lies strictly inside the element's own rectangle.
    bool hit(const std::string& key) const;

    std::vector<Hook> hooks(Handlers set);
    void attach(Handlers set);
    void detach(Handlers set);
    void backToLevels() { chooseheroback(false); }
    // Flips a sound switch of the settings and shows its state on the menu's and the play
    // screen's button.
    void flipSwitch(const std::string& key, const std::string& button, const std::string& twin, const char* offFace,
                    const char* onFace);
    void tapCard(int32_t j);
    void tapPlace(int32_t i);
    void renewHeroes();
    void turnPage(int32_t by);
    int32_t levelPage() const;

    Img& mImg;
    Sysinfo& mSysinfo;
    SpArr& mSpArr;
    platform::Ref<platform::SharedObject> so;
    std::vector<std::optional<int32_t>> arr;
    platform::Point posE;
    // The level picked for the run.
    int32_t mLevel = 1;
    Connections mConnections;
};

}  // namespace game
