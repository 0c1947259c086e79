#pragma once
// effect, the view kit: what every screen uses to show things — digit counters (point), floating
// message images (hitImage), the reload of the run copy (load) and the achievement check
// (gamecenterupgrade). World makes the one instance and keeps it in Sysinfo (kit).
//
// The game draws no text: a number is a row of digit images "num" + digit + set ("s" or "w"), and
// a short message is one atlas frame.
//
// A centred message, as most screens show one:
//   kit.hitImage(spArr, sysinfo, "battle28", "center", "center", 1, 60, 0, 0, 0, -2);

#include <cstdint>
#include <string>

#include "game/Img.h"
#include "game/Layout.h"
#include "game/SpArr.h"
#include "game/Sysinfo.h"
#include "platform/Object.h"
#include "platform/SharedObject.h"

namespace game {

class effect : public platform::Object {
public:
    // Registers the blend mode "overlay" (the lamp lights) the first time.
    effect();
    std::string qualifiedClassName() const override { return "effect"; }

    // The random-event panel asks the play screen for a fight.
    bool rndmob = false;

    // Writes getpoint into the counter name of len digits: the decimal digits, with leading zeros
    // up to len, as frames "num" + digit + size from the atlas of slot n. A number longer than
    // the counter shows its leading digits; a negative or fractional one shows as 0 or truncated.
    // Nothing for len 0 or less.
    virtual void point(double getpoint, Img& img, Sysinfo& sysinfo, int32_t len, const std::string& name,
                       int32_t n = Sysinfo::BATTLE_ATLAS, const std::string& size = "s");

    // Shows the frame S as a floating message on the layer sp: after hold frames it appears with
    // its top-left corner at (showx, showy) pixels ("center": centred on the screen on that axis),
    // drawn at orgsize × the layout scale; it stays loset frames, then fades over showt frames
    // while its scale grows by scr and its y moves by fly pixels per frame, and is removed (its
    // texture released too when lunm is not 0). The layers "menustage", "stage" and "topstage"
    // take the frame from the title atlas, every other layer from the battle atlas.
    // "battle24" (the low-food warning) plays the error sound and shows once at a time: a second
    // request while it is up is dropped. A frame missing from the atlas is logged and not shown.
    virtual void hitImage(SpArr& spArr, Sysinfo& sysinfo, const std::string& S, const Pos& showx = 0,
                          const Pos& showy = 0, int32_t showt = 100, int32_t loset = 10, int32_t hold = 0,
                          int32_t lunm = 0, double scr = 0, double fly = 0, double orgsize = 1,
                          const std::string& sp = "uistage");

    // Reloads the run copy (Sysinfo run) from the run store: none when no run is stored.
    virtual void load(Sysinfo& sysinfo);

    // Posts every achievement the save has earned to the main object, one every 5 frames over the
    // next 20 (frames of "stage"): "ClearAllStageID" (highest level 90) on the 5th,
    // "Get1000GoldID" (1000 gold) on the 10th, "SuperHeroID" (a hero with all four upgrades at 18,
    // decided now) on the 15th, "FindAllMobsID" (highest level 13 or more) on the 20th; the others
    // read the save copy of their frame. Nothing when Game Center is not supported.
    virtual void gamecenterupgrade(SpArr& spArr, Sysinfo& sysinfo);

    static inline const std::string ERROR_SOUND = "res/sound/error.mp3";
    // The message that shows once at a time, with the error sound.
    static inline const std::string LOW_FOOD = "battle24";

private:
    platform::Ref<platform::SharedObject> so;
};

}  // namespace game
