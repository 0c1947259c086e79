/*
 * Inverts one stored sound-off flag per tap; the new value picks the single title-atlas texture
 * that goes on both buttons, and the settings handle is flushed and closed last.
 */
#include "game/view/Switches.h"

#include "game/settings/Settings.h"
#include "game/view/Frames.h"
#include "game/view/effect.h"

namespace game {

const SoundSwitch MUSIC_SWITCH{settings::SOUNDOFF, "button09", "button10"};
const SoundSwitch EFFECTS_SWITCH{settings::OTHERSOUNDOFF, "button08", "button07"};

void flipSwitch(platform::SharedObject& so, const Sysinfo& sysinfo, const SoundSwitch& which, lumen::Button& menuButton,
                lumen::Button& playButton) {
    // A stored true means silence, so true becomes false here and onFace is shown.
    const bool off = !flagOf(so, which.key);
    so.data().set(which.key, off);
    const platform::Ref<lumen::Texture> face = titleAtlasOf(sysinfo).getTexture(off ? which.offFace : which.onFace);
    effect::showFrame(menuButton, face);
    effect::showFrame(playButton, face);
    so.flush();
    so.close();
}

}  // namespace game
