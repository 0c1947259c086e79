#pragma once
// The two sound switches, which both settings panels show (the start menu's and the play
// screen's): a tap on either panel's switch flips the setting and shows its state on both.
//
//   flipSwitch(*so, sysinfo, MUSIC_SWITCH, menuButton, playButton);

#include <string>

#include "game/view/Sysinfo.h"
#include "lumen/display/Button.h"
#include "platform/storage/SharedObject.h"

namespace game {

struct SoundSwitch {
    const std::string& key;  // the setting it flips
    const char* offFace;     // the title-atlas frame of the switch when the setting is on (sound off)
    const char* onFace;
};

// Background music, and sound effects.
extern const SoundSwitch MUSIC_SWITCH;
extern const SoundSwitch EFFECTS_SWITCH;

// Flips the setting, shows its face on both panels' buttons, and flushes and closes the handle
// (it stays in use after).
void flipSwitch(platform::SharedObject& so, const Sysinfo& sysinfo, const SoundSwitch& which, lumen::Button& menuButton,
                lumen::Button& playButton);

}  // namespace game
