#pragma once
// effect, the view kit: what every screen uses to show things — digit counters (point), floating
// message images (showMessage), the hero, monster, lamp and effect armatures (buildRig, RemoveDV,
// change, getinfo), the reload of the run copy (load) and the achievement check
// (gamecenterupgrade). World makes the one instance and keeps it in Sysinfo (kit).
//
// The game draws no text: a number is a row of digit images "num" + digit + set ("s" or "w"), and
// a short message is one atlas frame.
//
// A centred message, as most screens show one:
//   kit.showMessage(spArr, sysinfo, {.frame = "battle28", .x = "center", .y = "center", .fadeFrames = 1,
//                                    .stayFrames = 60, .yPerFrame = -2});
//
// Armatures are kept by key, their kind followed by a number ("mob" + 2 is "mob2", "dian" + "" is
// "dian"): MobArr holds the display sprite, MobArrani the armature. Every armature the kit builds
// is advanced by the skeleton world clock until it is removed.
//   kit.buildRig(sysinfo, spArr, {.kind = "mob", .layer = "MobStage", .index = 2, .x = x, .y = y, .shows = 5});
//   kit.MobArrani.at("mob2")->animation()->gotoAndPlay("atk");
//   kit.RemoveDV(spArr, "mob", 2, "MobStage");

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "devodeVuder/Armature.h"
#include "game/view/Img.h"
#include "game/view/NameMap.h"
#include "game/view/PlayElements.h"
#include "game/view/ScreenContext.h"
#include "game/view/Pos.h"
#include "game/view/SpArr.h"
#include "game/view/Sysinfo.h"
#include "platform/Object.h"
#include "platform/SharedObject.h"
#include "platform/Value.h"

namespace game {

// Plays a sound effect through the loader; TypeError when there is none.
void playSound(const Sysinfo& sysinfo, const std::string& sound);

class effect : public platform::Object {
public:
    // Registers the blend mode "overlay" (the lamp lights) the first time.
    effect();
    ~effect() override;
    std::string qualifiedClassName() const override { return "effect"; }

    // The random-event panel asks the play screen for a fight.
    bool rndmob = false;

    // Writes getpoint into the counter name of len digits: the decimal digits, with leading zeros
    // up to len, as frames "num" + digit + size from the atlas of slot n. A number longer than
    // the counter shows its leading digits; a negative or fractional one shows as 0 or truncated.
    // Nothing for len 0 or less.
    void point(double getpoint, Img& img, Sysinfo& sysinfo, int32_t len, const std::string& name,
               int32_t n = Sysinfo::BATTLE_ATLAS, const std::string& size = "s");
    // point for a counter found once: all its digits, in the style of its layout row, or in another
    // (a few counters are made of one digit set and written in another; the frames of the first
    // set their size).
    void point(Img::Counter& counter, double value);
    void point(Img::Counter& counter, double value, const Img::DigitStyle& style);

    // A floating message: after its delay it appears, stays, then fades out frame by frame while it
    // grows and moves, and goes.
    struct Message {
        std::string frame;
        Pos x = 0, y = 0;  // its top-left corner in pixels, or "center": centred on the screen
        int32_t fadeFrames = 100;
        int32_t stayFrames = 10;
        int32_t delayFrames = 0;
        bool releaseTexture = false;  // the frame's texture goes with the message
        double growPerFrame = 0;      // added to its scale
        double yPerFrame = 0;         // pixels
        double size = 1;              // times the layout scale
        std::string layer = "uistage";
    };
    // The layers "menustage", "stage" and "topstage" take the frame from the title atlas, every
    // other layer from the battle atlas. "battle24" (the low-food warning) plays the error sound and
    // shows once at a time: a second request while it is up is dropped. A frame missing from the
    // atlas is logged and not shown.
    void showMessage(SpArr& spArr, Sysinfo& sysinfo, const Message& message);
    // showMessage by position: S the frame, showt its fadeFrames, loset stayFrames, hold
    // delayFrames, lunm (not 0) releaseTexture, scr growPerFrame, fly yPerFrame, orgsize size, sp
    // its layer.
    void hitImage(SpArr& spArr, Sysinfo& sysinfo, const std::string& S, const Pos& showx = 0,
                  const Pos& showy = 0, int32_t showt = 100, int32_t loset = 10, int32_t hold = 0,
                  int32_t lunm = 0, double scr = 0, double fly = 0, double orgsize = 1,
                  const std::string& sp = "uistage");

    // The armatures built under each key: their display sprites and the armatures. A removed key
    // keeps null entries.
    NameMap<platform::Ref<lumen::Sprite>> MobArr;
    NameMap<platform::Ref<devodeVuder::Armature>> MobArrani;

    // An armature to build: of the kind, for the layer, kept under the key kind + index.
    struct Rig {
        std::string kind;
        std::string layer;
        platform::Value index = "";
        double x = 0, y = 0;  // design units in the layer
        // By kind: a monster's type, the value a bar shows, or the attack a strike effect follows.
        platform::Value shows = 0;
    };
    // Builds the rig's armature, scaled by the layout scale, added on top of its layer and to the
    // world clock, posed at once. Which armature, by layer and kind:
    //   a layer whose name contains "MobStage": "mob" the monster "Mob" + shows (its type 1 to 9);
    //     "mobhp", "mobatk" a value bar of the number shows; "mobhit" the strike effect of monster
    //     type shows;
    //   a layer whose name contains "HeroStage": "herohp", "heroatk" a value bar of the number
    //     shows; "herohit" the strike effect of the attack animation named by shows; any other kind
    //     the hero figure;
    //   "mobbmStage": "dengTX", "L", "wallL" the lamp lights (from the second factory), drawn at
    //     2.5 times the size with the blend mode "overlay";
    //   "PeopleStage": "deng" the lamp, "dian" the turn marker, a kind containing "hitmob" the hit
    //     effect, "skill1", "skill3" to "skill6", "skillhit" the skill effects;
    //   "bookstage": the monster "Mob" + shows.
    // Attack bars start hidden. Figures ("mob", "hero") face the way the party stepped into the
    // room (BattleRecord entry; either way at even odds when it stepped up or down); a hero
    // figure is dressed as its hero (its place is the index), and shown dead at 0 hit points. An
    // armature still up under the key is taken down first. Any other layer and kind builds
    // nothing (logged).
    void buildRig(Sysinfo& sysinfo, SpArr& spArr, const Rig& rig);
    // buildRig by position: type the kind, sp the layer, n the index, mobtype what it shows.
    void BuildDV(Sysinfo& sysinfo, SpArr& spArr, const std::string& type, const std::string& sp,
                 const platform::Value& n, double x, double y, const platform::Value& mobtype = 0);
    // Takes down the armature of key name + n from the layer sp: off the world clock, disposed,
    // its sprite out of the layer and disposed. Nothing when the key holds none.
    void RemoveDV(SpArr& spArr, const std::string& name, const platform::Value& n, const std::string& sp);
    // Shows the first factory's picture "Img/" + s on the bone l of the armature of key name. A
    // missing armature, bone or picture is logged and changes nothing.
    void change(Sysinfo& sysinfo, const std::string& s, const std::string& l, const std::string& name);
    // Dresses the hero figure of key name as hero type n (1 to 6): body, hair, eyes, face, weapon
    // and shield; any other n changes only the body.
    void getinfo(Sysinfo& sysinfo, const std::string& name, int32_t n);
    // The three digits of a bar value (hundreds, tens, units); "?" three times above 999; a
    // negative value shows as 0.
    static std::array<std::string, 3> getarr(double mobtype);

    // Reloads the run copy (Sysinfo run) from the run store: none when no run is stored.
    void load(Sysinfo& sysinfo);

    // Posts every achievement the save has earned to the main object, one every 5 frames over the
    // next 20 (frames of "stage"): "ClearAllStageID" (highest level 90) on the 5th,
    // "Get1000GoldID" (1000 gold) on the 10th, "SuperHeroID" (a hero with all four upgrades at 18,
    // decided now) on the 15th, "FindAllMobsID" (highest level 13 or more) on the 20th; the others
    // read the save copy of their frame. Nothing when Game Center is not supported.
    void gamecenterupgrade(SpArr& spArr, Sysinfo& sysinfo);

    // Puts the frame on an image, or as the up state of a button, releasing the old frame first;
    // TypeError for any other element.
    static void showFrame(lumen::DisplayObject& element, const platform::Ref<lumen::Texture>& frame);
    // Whether the image, or the button's up state, shows exactly this frame (never a null one).
    static bool shows(const lumen::DisplayObject& element, const platform::Ref<lumen::Texture>& frame);

    // Plays the animation of the armature under key from its start, showing its first pose in the
    // same frame; nothing when the key holds no armature.
    void pose(const std::string& key, const std::string& animation);
    // Whether the key holds an armature.
    bool holds(const std::string& key) const;

    // Gold from an award box: a coin (the title atlas's "battle26" at the layout scale) on the layer
    // at (x, y) pixels, or without a place centred across the screen 100 units below its middle,
    // flies in one second to the gold counter's corner (21, 16 units); landed runs as it arrives,
    // and the coin goes.
    void flyCoin(SpArr& spArr, Sysinfo& sysinfo, const std::string& layer, std::optional<platform::Point> at,
                 std::function<void()> landed);

    // ---- The play screen's level map ----
    // The level map's head-up display from the copies: gold, food, level, steps and the key; the
    // hint shown, the bag usable, the skill hidden.
    void changeBmapnum(SpArr& spArr, Sysinfo& sysinfo, Img& img);
    // Slides the party marker to the party's cell in 0.3 seconds.
    void changewalk(Sysinfo& sysinfo, SpArr& spArr);
    // Opens the rooms the party's room leads to, one food each for a room not yet walked, lifting
    // their fog and fading in what they hold; returns those cells (on the grid), opened or not.
    std::vector<Cell> renewBmap(SpArr& spArr, Sysinfo& sysinfo, Img& img);

    // What getevent tells the walk: stay on the map, the exit door opened, a fight.
    static constexpr int32_t EVENT_NONE = 0, EVENT_EXIT = 1, EVENT_MONSTER = 2, EVENT_BOSS = 3;
    // The event of the object n (none: an empty room) on cell (x, y), where the party has just
    // stepped: its rules at once, then its sound, message and flights.
    int32_t getevent(SpArr& spArr, Sysinfo& sysinfo, Img& img, std::optional<int32_t> n, int32_t x,
                     int32_t y);
    // Lays an image of the battle-atlas frame n over cell (x, y) of the level map and fades it out.
    void changeBthing(SpArr& spArr, Sysinfo& sysinfo, Img& img, int32_t x, int32_t y, const std::string& n);
    // Flies an image of the battle-atlas frame name from (x0, y0) to (x1, y1) pixels of "uistage"
    // in one second, then reads the copies again and redraws the gold and food counters. The bag is
    // redrawn before the flight (n 0), after it (1), or after it keeping the selection (2).
    void getthing(SpArr& spArr, Sysinfo& sysinfo, Img& img, const std::string& name, double x0, double y0,
                  double x1, double y1, int32_t n = 2);

    // ---- Panels of the play screen ----
    // The random-event panel for the event on cell (x, y): the offer, then the outcome box.
    void getrnd(SpArr& spArr, Sysinfo& sysinfo, Img& img, int32_t x, int32_t y);
    // The hero-info panel for party place n: values, prices and pips of its hero, the portraits,
    // gold and food; the selection frame slides to the place.
    void renewheroupgrade(Sysinfo& sysinfo, Img& img, int32_t n);
    // The battle's bars and the acting hero's counters after values have changed; with gegg the
    // monsters too (a fallen one is taken off the map).
    void renewhero(Sysinfo& sysinfo, SpArr& spArr, Img& img, bool gegg = false);
    // The bag panel: the bag's places, with b the gold and food counters too; v is the state of
    // the selection frame and the use button.
    void renewbag(Sysinfo& sysinfo, Img& img, bool b = true, bool v = false);
    // Bag place n selected: sell and use offered.
    void changebag(Img& img, Sysinfo& sysinfo, int32_t n);
    // Shop place n selected: buy offered for places 0 to 7; place 9 asks for the advertisement
    // reward, which first checks that the device is online.
    void changeshop(SpArr& spArr, Img& img, Sysinfo& sysinfo, int32_t n);
    // The advertisement reward panel for shop place n: a wait, then a box of gold.
    void showad(Sysinfo& sysinfo, Img& img, SpArr& spArr, int32_t n);
    // The monster book's page of the save copy; start: the book is just opening, no figure up.
    void bookleftrihgt(SpArr& spArr, Sysinfo& sysinfo, Img& img, bool start = false);
    // The reward slot's face while its check runs, up to the close of the reward panel.
    static inline const std::string REWARD_BUSY = "battle05";

    // ---- The battle's head-up display ----
    // The damage multiplier ("atknum" with "atkx", shown above 1) and the mark ("skillshow") of
    // hero place n (−1: the acting unit, which must then be a hero place; otherwise nothing).
    void showatknum(SpArr& spArr, Sysinfo& sysinfo, Img& img, int32_t n = -1);

    // ---- The start menu ----
    // The level-choice panel: six pages of five columns by three rows.
    static constexpr int32_t LEVEL_COLUMNS = 5, LEVEL_ROWS = 3, LEVELS_PER_PAGE = 15, LEVEL_PAGES = 6;

    // The level-choice panel for the save copy's level page: numbers 1 + 15 × page onwards on the
    // fifteen places, open ("level") up to the highest level reached, locked ("closed") beyond;
    // the arrows enabled except towards a page that does not exist.
    void renewlevelstage(SpArr& spArr, Sysinfo& sysinfo, Img& img);
    // The hero-choice panel for the save copy and the party being chosen (hero ids by party
    // place, places may be empty): gold, open and locked places with their heroes, the six hero
    // cards (taken ones marked), "start" enabled when the party holds a hero, no description.
    void renewchooseherostage(SpArr& spArr, Sysinfo& sysinfo, Img& img,
                              const std::vector<std::optional<int32_t>>& arr);
    // Whether the daily award is due: the date of the last one ("olddata") is before today. No
    // stored date, or one that is not [year, month, day], makes it due.
    bool GetTimeAward();
    // Today's local date as [year, month 1 to 12, day].
    std::array<int32_t, 3> gettime();

    // The screens' common sound effects: a panel opening or closing, a tap taken, gold or an item
    // got, a tap refused.
    static inline const std::string OPEN_SOUND = "res/sound/open.mp3";
    static inline const std::string CLICK_SOUND = "res/sound/click.mp3";
    static inline const std::string GET_SOUND = "res/sound/get.mp3";
    static inline const std::string ERROR_SOUND = "res/sound/error.mp3";
    // The message that shows once at a time, with the error sound.
    static inline const std::string LOW_FOOD = "battle24";

    // The refusal of a tap, as every screen gives it: the error sound, and the frame as a message
    // centred on the layer for a second.
    void refuse(SpArr& spArr, Sysinfo& sysinfo, const std::string& frame, const std::string& layer = "uistage");

private:
    // The screens' elements and layers, found the first time the kit needs them.
    PlayElements& play(const Img& img, const Sysinfo& sysinfo) { return mPlay.of(img, sysinfo); }
    PlayLayers& layers(const SpArr& spArr) { return mLayers.of(spArr); }
    MenuElements& menu(const Img& img) { return mMenu.of(img); }

    // Writes value into the first len digits in style.
    static void writeDigits(Img::Digits& digits, int32_t len, double value, const Img::DigitStyle& style);
    // Takes the armature of the key down, wherever its sprite is.
    void takeDown(const std::string& key, lumen::Sprite* from);

    // The random-event panel and the advertisement reward while they show: one of each at a time.
    struct RandomEvent;
    struct RewardBox;
    platform::Ref<RandomEvent> mRandomEvent;
    platform::Ref<RewardBox> mRewardBox;

    platform::Ref<platform::SharedObject> so;
    FoundOnce<PlayElements> mPlay;
    FoundOnce<PlayLayers> mLayers;
    FoundOnce<MenuElements> mMenu;
};

}  // namespace game
