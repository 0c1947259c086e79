#pragma once
// GP, the play screen: the screen of a level in play. World makes the one play screen when it
// starts and calls GamePlay for each run the start menu has prepared.

#include <string>

#include "game/Img.h"
#include "game/SpArr.h"
#include "game/Sysinfo.h"
#include "platform/Object.h"

namespace game {

class GP : public platform::Object {
public:
    GP() = default;
    std::string qualifiedClassName() const override { return "GP"; }

    // Starts the play screen for the run the start menu has prepared.
    virtual void GamePlay(Img& img, Sysinfo& sysinfo, SpArr& spArr);

    // Set when the play screen has gone back to the start menu; World then makes a new start menu
    // and sets it back.
    bool clear = false;
};

}  // namespace game
