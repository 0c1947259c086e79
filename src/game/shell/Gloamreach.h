#pragma once
// Gloamreach, the main object: a plain native sprite the host puts on the native stage when the
// application starts. It draws nothing. It keeps the device awake, waits 45 frames, records the
// screen metrics and the language in the settings store, writes the first save on a first launch,
// and starts the display framework with the root scene World. The framework's stage keeps the
// full-screen size it was laid out for; in a window of any other size (or one resized later) it
// is shown whole, scaled and centred.
//
// Afterwards it stays for the application's whole life as the reader of the settings mailbox
// (Settings.h): every frame its handler `menu` starts the music once loading is over and restarts
// the framework after a change of language (a new World loads everything again); the music
// switches play the menu or the level track as the keys and the application's activity say; and
// the service handlers post scores and achievements to Game Center, show the leaderboard, and
// show a full-screen advertisement 301 frames after it is asked for. Nothing calls into it: the
// screens only write keys of the settings store. When the application goes to the background it
// saves every store.
//
//   auto main = platform::makeRef<game::Gloamreach>();
//   host.stage().addChild(main);
//   host.runFrames(120);

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/settings/ServiceSettings.h"
#include "lumen/core/Lumen.h"
#include "platform/core/Callback.h"
#include "platform/native/NativeDisplay.h"
#include "platform/native/NativeEventDispatcher.h"
#include "platform/storage/SharedObject.h"
#include "platform/media/Sound.h"
#include "platform/ext/AdMediation.h"
#include "platform/ext/GameCenter.h"

namespace game {

class Gloamreach : public platform::NativeSprite {
public:
    // Frames waited before anything happens.
    static constexpr int32_t START_FRAMES = 45;
    static constexpr double DESIGN_WIDTH = 640;
    static inline const std::string MENU_TRACK = "res/sound/bgm.mp3";
    static inline const std::string LEVEL_TRACK = "res/sound/bgm2.mp3";
    static constexpr double MUSIC_VOLUME = 0.3;
    // An advertisement shows on this frame after it was asked for; the next one is prepared on
    // this frame after the showing.
    static constexpr int32_t AD_DELAY = 301;
    static constexpr int32_t AD_PREPARE_DELAY = 61;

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
    // One music track: its sound, its volume, the channel of its latest start, and whether its
    // switch has stopped it.
    struct Track {
        platform::Ref<platform::Sound> MSound;
        platform::Ref<platform::SoundTransform> Ttrans;
        platform::Ref<platform::SoundChannel> Tchannel;
        bool Stoped = true;
        platform::Callback played;
    };

    void StarLand();
    void onTimer();
    void GetScreenInfo();
    void buildstage();
    void startFramework();
    void fitViewPort();
    void menu();
    void onActivate();
    void onDeactivate();
    void setActivity(bool active);

    // Background music (GloamreachMusic.cpp).
    void Playsound();
    void Playsound2();
    void loadTrack(Track& track, const std::string& file, void (Gloamreach::*SoundOff)());
    void startTrack(Track& track);
    void stopTrack(Track& track);
    void SoundOff();   // the menu track's switch
    void SoundOff2();  // the level track's switch
    void switchTrack(Track& track, bool wanted, bool& pending, bool selected);

    // Game Center and advertising (GloamreachServices.cpp).
    void GCStart();
    void GCScore();
    void Redata();
    void AdStart();
    void Mdmob();
    void ADload();
    void Outfun();
    // The tablet key on a tablet, else the given phone key.
    const std::string& adKey(const std::string& phoneKey);

    platform::Ref<platform::SharedObject> so;
    bool Dsound = true;   // in the foreground
    bool Dstop = false;   // a change of activity is pending for the menu track
    bool Dstop2 = false;  // the same for the level track
    int32_t StarHold = 0;
    platform::Ref<lumen::Lumen> mWorldstage;
    bool iL = false;  // the music has been requested

    Track mMenuTrack;
    Track mLevelTrack;

    platform::Ref<platform::GameCenterController> gcController;
    platform::Ref<platform::AdMediationView> adview;
    int32_t Adint = 0;  // frames since the advertisement was asked for
    int32_t Adout = 0;  // frames since it was shown
    ServiceSettings mServices;

    platform::Callback mOnTimer;
    // The handlers on the native stage end with this object.
    std::vector<platform::ScopedConnection> mStageHandlers;
};

}  // namespace game
