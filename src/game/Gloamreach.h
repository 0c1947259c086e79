#pragma once
// Gloamreach, the main object: a plain native sprite the host puts on the native stage when the
// application starts. It draws nothing. It keeps the device awake, waits 45 frames, records the
// screen metrics and the language in the settings store, writes the first save on a first launch,
// and starts the display framework with the root scene World.
//
// Afterwards it stays for the application's whole life as the reader of the settings mailbox
// (Settings.h): every frame its handler `menu` starts the music once loading is over and restarts
// the framework after a change of language (a new World loads everything again). Nothing calls
// into it: the screens only write keys of the settings store.
//
//   auto main = platform::makeRef<game::Gloamreach>();
//   host.stage().addChild(main);
//   host.runFrames(120);

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lumen/core/Lumen.h"
#include "platform/Callback.h"
#include "platform/NativeDisplay.h"
#include "platform/NativeEventDispatcher.h"
#include "platform/SharedObject.h"

namespace game {

class Gloamreach : public platform::NativeSprite {
public:
    // Frames waited before anything happens.
    static constexpr int32_t START_FRAMES = 45;
    static constexpr double DESIGN_WIDTH = 640;

    Gloamreach();
    ~Gloamreach() override;
    std::string qualifiedClassName() const override { return "Gloamreach"; }

    // The running framework instance; null until start-up, replaced by a language change.
    lumen::Lumen* worldstage() const noexcept { return mWorldstage.get(); }
    // Whether the application is in the foreground.
    bool active() const noexcept { return Dsound; }

    // "chn" for the system languages "zh-CN" and "zh-TW", "eng" for any other.
    static std::string languageFor(std::string_view systemLanguage);

private:
    void StarLand();
    void onTimer();
    void GetScreenInfo();
    void buildstage();
    void startFramework();
    void menu();
    void onActivate();
    void onDeactivate();
    void setActivity(bool active);

    platform::Ref<platform::SharedObject> so;
    bool Dsound = true;   // in the foreground
    bool Dstop = false;   // a change of activity is pending for the menu track
    bool Dstop2 = false;  // the same for the level track
    int32_t StarHold = 0;
    platform::Ref<lumen::Lumen> mWorldstage;
    bool iL = false;  // the music has been requested

    platform::Callback mOnTimer;
    // The handlers on the native stage end with this object.
    std::vector<platform::ScopedConnection> mStageHandlers;
};

}  // namespace game
