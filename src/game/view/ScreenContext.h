#pragma once
// ScreenContext: the three tables a screen's objects work with, carried together — the layers
// (SpArr), the shared table (Sysinfo) and the elements (Img). It refers and never owns: World owns
// all three, and they outlive every screen, wait and motion that holds a context.
//
//   const ScreenContext screen{spArr, sysinfo, img};
//   onFrames(stage, [this, screen](int32_t frame) { renew(screen.spArr, screen.sysinfo, screen.img, 5); … });

#include "game/view/Img.h"
#include "game/view/SpArr.h"
#include "game/view/Sysinfo.h"

namespace game {

struct ScreenContext {
    SpArr& spArr;
    Sysinfo& sysinfo;
    Img& img;
};

}  // namespace game
