#pragma once
// SM, the start menu: runs the start screen and its panels on the elements the screen builder
// made under "menustage". World makes a new one once the screens are built and every time the
// play screen hands back; a start menu is never reused.

#include <string>

#include "game/Img.h"
#include "game/SpArr.h"
#include "game/Sysinfo.h"
#include "platform/Object.h"

namespace game {

class SM : public platform::Object {
public:
    SM(Img& img, Sysinfo& sysinfo, SpArr& spArr);
    std::string qualifiedClassName() const override { return "SM"; }

    // Set when the player has started or continued a run; World then starts the play screen and
    // sets it back.
    bool gameplayboolean = false;

private:
    Img& mImg;
    Sysinfo& mSysinfo;
    SpArr& mSpArr;
};

}  // namespace game
