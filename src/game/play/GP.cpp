#include "game/play/GP.h"

#include "game/play/PlayLevel.h"
#include "game/settings/Settings.h"
#include "platform/core/Trace.h"

namespace game {

GP::GP() : so(openSettings()) { clear = false; }

GP::~GP() = default;

void GP::GamePlay(Img& img, Sysinfo& sysinfo, SpArr& spArr) {
    if (!sysinfo.run) {
        platform::trace("[game] Warning: the play screen was started without a run");
        return;
    }
    // The last level has handed the screen back; whatever it still had attached goes with it.
    mLevel = platform::makeRef<PlayLevel>(so, [this] { clear = true; }, ScreenContext{spArr, sysinfo, img});
    mLevel->start();
}

}  // namespace game
