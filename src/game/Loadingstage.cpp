/*
 * Fades out the layer "bgstage" in steps of 0.05 per frame: Fade shows it and attaches StartON,
 * which detaches itself at zero alpha and sets loadfade to report the end.
 */
#include "game/Loadingstage.h"

#include "game/Settings.h"
#include "lumen/display/Sprite.h"
#include "platform/Error.h"
#include "platform/Trace.h"

namespace game {

Loadingstage::Loadingstage(Img& img, Sysinfo& sysinfo, SpArr& spArr)
    : mImg(img), mSysinfo(sysinfo), mSpArr(spArr), mStartON(this, &Loadingstage::StartON) {
    loadfade = false;
    loadingcom = 0;
    so = openSettings();
}

Loadingstage::~Loadingstage() {
    // mFading is set only while a fade runs, so a loader destroyed halfway takes its handler off
    // the layer, which may outlive it.
    if (lumen::Sprite* layer = mFading.get()) layer->removeEventListener("enterFrame", mStartON);
}

void Loadingstage::Fade(SpArr& spArr) {
    lumen::Sprite& bgstage = spArr.at("bgstage");
    bgstage.setAlpha(1);
    bgstage.setVisible(true);
    mFading = &bgstage;
    bgstage.addEventListener("enterFrame", mStartON);
}

void Loadingstage::StartON() {
    lumen::Sprite& bgstage = platform::deref(mFading.get(), "bgstage");
    // The framework keeps alpha within 0 and 1, so the twentieth step reads back as 0 exactly.
    bgstage.setAlpha(bgstage.alpha() - 0.05);
    if (bgstage.alpha() <= 0) {
        bgstage.setVisible(false);
        // Hidden first, then made opaque again, so the reset does not show and the layer is ready
        // for reuse.
        bgstage.setAlpha(1);
        loadfade = true;
        bgstage.removeEventListener("enterFrame", mStartON);
        mFading = nullptr;
    }
}

void Loadingstage::PlaySound(const std::string& soundfile) {
    if (flagOf(*so, settings::OTHERSOUNDOFF)) return;
    platform::trace("[game] Warning: the sound effect \"" + soundfile + "\" is not loaded");
}

}  // namespace game
