#include "game/shell/Gloamreach.h"

#include <cmath>

#include "game/rules/Data.h"
#include "game/rules/Records.h"
#include "game/settings/Settings.h"
#include "game/shell/World.h"
#include "lumen/display/Stage.h"
#include "lumen/utils/RectangleUtil.h"
#include "lumen/utils/ScaleMode.h"
#include "platform/runtime/Capabilities.h"
#include "platform/native/NativeApplication.h"
#include "platform/native/NativeEvent.h"
#include "platform/native/PlayerText.h"
#include "platform/core/Value.h"

using platform::NativeEvent;
using platform::Value;

namespace game {

Gloamreach::Gloamreach() : mOnTimer(this, &Gloamreach::onTimer) {
    so = openSettings();
    // A player who chose the other edition reads the platform's notices in it from the start.
    const Value chosen = so->data().get(settings::CHN);
    if (!isAbsent(chosen))
        platform::setPlayerLanguage(chosen.toString() == "chn" ? platform::Language::Chinese : platform::Language::English);
    Dsound = true;
    Dstop = false;
    Dstop2 = false;
    StarLand();
}

Gloamreach::~Gloamreach() {
    mStageHandlers.clear();
    for (Track* track : {&mMenuTrack, &mLevelTrack}) stopTrack(*track);
    if (gcController) gcController->removeEventListener(platform::GameCenterAuthenticationEvent::PLAYER_AUTHENTICATED,
                                                        platform::Callback(this, &Gloamreach::Redata));
    if (mWorldstage) mWorldstage->dispose();
}

std::string Gloamreach::languageFor(std::string_view systemLanguage) {
    if (systemLanguage == "en") return "eng";
    if (systemLanguage == "zh-CN" || systemLanguage == "zh-TW") return "chn";
    return "eng";
}

void Gloamreach::StarLand() {
    StarHold = 0;
    addEventListener(NativeEvent::ENTER_FRAME, mOnTimer);
    platform::NativeApplication::nativeApplication().setSystemIdleMode("keepAwake");
}

void Gloamreach::onTimer() {
    StarHold += 1;
    if (StarHold == START_FRAMES) {
        removeEventListener(NativeEvent::ENTER_FRAME, mOnTimer);
        GetScreenInfo();
    }
}

void Gloamreach::GetScreenInfo() {
    platform::NativeStage& nativeStage = platform::deref(stage(), "the native stage");
    platform::ValueObject& data = so->data();
    data.set(settings::FWIDTH, nativeStage.fullScreenWidth());
    data.set(settings::FHEIGHT, nativeStage.fullScreenHeight());
    const double fwidth = data.get(settings::FWIDTH).toNumber();
    const double fheight = data.get(settings::FHEIGHT).toNumber();
    data.set(settings::T, fwidth / DESIGN_WIDTH);
    data.set(settings::HW, fheight / fwidth);

    if (isAbsent(data.get(settings::CHN))) data.set(settings::CHN, languageFor(platform::Capabilities::language()));
    if (isAbsent(data.get(settings::SOUNDOFF))) data.set(settings::SOUNDOFF, false);
    if (isAbsent(data.get(settings::OTHERSOUNDOFF))) data.set(settings::OTHERSOUNDOFF, false);
    if (isAbsent(data.get(settings::OLDDATA))) data.set(settings::OLDDATA, Value::newArray({2014, 12, 7}));
    if (isAbsent(data.get(settings::GAMESAVE))) data.set(settings::GAMESAVE, SaveRecord().toValue());

    for (const std::string* key : {&settings::LOSE, &settings::COMPLETE, &settings::BGM, &settings::BATTLESTOP})
        data.set(*key, false);
    so->flush();
    so->close();

    buildstage();
    GCStart();
    AdStart();
}

void Gloamreach::startFramework() {
    const platform::ValueObject& data = so->data();
    const platform::Rectangle viewPort(0, 0, data.get(settings::FWIDTH).toNumber(),
                                       data.get(settings::FHEIGHT).toNumber());
    mWorldstage = platform::makeRef<lumen::Lumen>(lumen::RootClass::of<World>(),
                                                  platform::Ref<platform::NativeStage>(stage()), viewPort, nullptr,
                                                  "auto", Value("baselineConstrained"));
    // The framework's stage took the laid-out size above; the viewport only says where it shows.
    fitViewPort();
    mWorldstage->start();
}

// The screen is laid out once, for fwidth × fheight. A window of another size (or one resized
// later) shows that layout whole, scaled and centred with bars on the free sides; the framework
// maps the pointer through the same rectangle.
void Gloamreach::fitViewPort() {
    if (!mWorldstage) return;
    const platform::NativeStage& nativeStage = platform::deref(stage(), "the native stage");
    const lumen::Stage& laidOut = *mWorldstage->stage();
    const platform::Rectangle fitted = lumen::RectangleUtil::fit(
        platform::Rectangle(0, 0, laidOut.stageWidth(), laidOut.stageHeight()),
        platform::Rectangle(0, 0, nativeStage.stageWidth(), nativeStage.stageHeight()), lumen::ScaleMode::SHOW_ALL);
    // Whole pixels: the back buffer is made of them, and a frame placed between two would blur.
    mWorldstage->setViewPort(platform::Rectangle(std::round(fitted.x), std::round(fitted.y), std::round(fitted.width),
                                                 std::round(fitted.height)));
}

void Gloamreach::buildstage() {
    startFramework();
    platform::NativeStage& nativeStage = platform::deref(stage(), "the native stage");
    mStageHandlers.emplace_back(
        nativeStage.addEventListener(NativeEvent::DEACTIVATE, platform::Callback(this, &Gloamreach::onDeactivate)));
    mStageHandlers.emplace_back(
        nativeStage.addEventListener(NativeEvent::ACTIVATE, platform::Callback(this, &Gloamreach::onActivate)));
    mStageHandlers.emplace_back(
        nativeStage.addEventListener(NativeEvent::ENTER_FRAME, platform::Callback(this, &Gloamreach::menu)));
    mStageHandlers.emplace_back(
        nativeStage.addEventListener(NativeEvent::RESIZE, platform::Callback(this, &Gloamreach::fitViewPort)));
    iL = false;
}

void Gloamreach::menu() {
    if (flagOf(*so, settings::COMPLETE) && !iL) {
        Playsound();
        Playsound2();
        iL = true;
        so->data().set(settings::COMPLETE, false);
        so->flush();
    }
    if (numberIs(*so, settings::REL, 0)) {
        so->data().set(settings::REL, 1);
        // Flushed at once: a request left at 0 in the file would restart the next launch's
        // framework in the middle of its loading.
        so->flush();
        // The old instance goes at once, and with it the old World and every load it still waits
        // for; its native listeners are gone, so the frame being dispatched does not reach it.
        mWorldstage->stop();
        mWorldstage->dispose();
        mWorldstage = nullptr;
        startFramework();
    }
}

void Gloamreach::onDeactivate() { setActivity(false); }

void Gloamreach::onActivate() { setActivity(true); }

// Both music tracks react on their next frame. Going to the background may be the last the
// program sees before the system ends it, so every store is saved then, whatever was changed
// without a flush.
void Gloamreach::setActivity(bool active) {
    Dsound = active;
    Dstop = true;
    Dstop2 = true;
    so->data().set(settings::LOSE, !active);
    if (active)
        so->flush();
    else
        platform::SharedObject::flushAll();
}

}  // namespace game
