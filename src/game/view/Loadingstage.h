#pragma once
// Loadingstage, the loader: shows the loading screen on "bgstage", loads every asset of the game —
// three texture atlases, two skeleton-data packages, 24 sound effects — into Sysinfo, counts the
// finished groups in loadingcom (6: everything is in), fades the loading layer out when World asks,
// and then stays on as the sound-effect player of every screen (PlaySound).
//
// World makes one right after its own construction and keeps it in Sysinfo (loader). What it
// loaded lives as long as it does; loads still under way when it goes are dropped.
//
// The groups load side by side and each counts once, in any order. The game cannot start without
// its loading picture, an atlas or a package: when one fails, the loading screen stays up and a
// fatal notice tells the player what is missing and where the game looked (a run without a window
// ends there). A sound effect that fails is logged once, plays as silence and still counts.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "game/view/Img.h"
#include "game/view/NameMap.h"
#include "game/view/SpArr.h"
#include "game/view/Sysinfo.h"
#include "lumen/display/Sprite.h"
#include "platform/image/BitmapData.h"
#include "platform/data/ByteArray.h"
#include "platform/core/Callback.h"
#include "platform/runtime/Completions.h"
#include "platform/core/Object.h"
#include "platform/storage/SharedObject.h"
#include "platform/media/Sound.h"

namespace lumen {
class TextureAtlas;
}
namespace devodeVuder {
class LumenFactory;
}

namespace game {

class Loadingstage : public platform::Object {
public:
    // The sound effects, in table order; PlaySound takes one of these paths.
    static constexpr std::array<std::string_view, 24> SOUND_PATHS = {
        "res/sound/click.mp3", "res/sound/get.mp3",   "res/sound/error.mp3", "res/sound/open.mp3",
        "res/sound/win.mp3",   "res/sound/fail.mp3",  "res/sound/drink.mp3", "res/sound/unlock.mp3",
        "res/sound/atk0.mp3",  "res/sound/atk1.mp3",  "res/sound/atk2.mp3",  "res/sound/atk3.mp3",
        "res/sound/atk4.mp3",  "res/sound/atk5.mp3",  "res/sound/dead0.mp3", "res/sound/dead1.mp3",
        "res/sound/dead2.mp3", "res/sound/dead3.mp3", "res/sound/dead4.mp3", "res/sound/dead5.mp3",
        "res/sound/walk2.mp3", "res/sound/fuwen.mp3", "res/sound/walk.mp3",  "res/sound/door.mp3"};
    // Asset groups that make loading complete: three atlases, two packages, the sound effects.
    static constexpr int32_t GROUPS = 6;
    static constexpr double EFFECT_VOLUME = 0.4;
    // The loading screen: its picture, drawn at the layout scale, and the backdrop colour.
    static inline const std::string LOADING_IMAGE = "res/loading.png";
    static constexpr uint32_t BACKDROP = 0x272321;

    // Starts the loading screen; every load starts once its picture has arrived.
    Loadingstage(Img& img, Sysinfo& sysinfo, SpArr& spArr);
    ~Loadingstage() override;
    std::string qualifiedClassName() const override { return "Loadingstage"; }

    // Finished asset groups, 0 to 6.
    int32_t loadingcom = 0;
    // Set once the loading layer has faded out.
    bool loadfade = false;

    // The two skeleton-data packages, each a new byte array of the package's bytes; IOError when
    // its file cannot be read.
    static platform::Ref<platform::ByteArray> human();
    static platform::Ref<platform::ByteArray> Overlay();

    // Fades "bgstage" out by 0.05 alpha a frame; at the end it is hidden (alpha back to 1) and
    // loadfade is set.
    void Fade(SpArr& spArr);
    // Plays one of the sound effects once at volume 0.4, unless sound effects are off. A path
    // that is not one of the loaded sound effects is logged (once) and plays nothing.
    virtual void PlaySound(const std::string& soundfile);

private:
    void showLoadingScreen(const platform::Ref<platform::BitmapData>& picture);
    void loadingtexture();
    // The title, map and battle atlases of the player's language, without the file extension.
    std::array<std::string, 3> atlasNames() const;
    void loadAtlas(const std::string& name, lumen::TextureAtlas*& slot);
    // The atlases go to the GPU one a frame, in the order they arrive: each is tens of megabytes
    // of texels with its levels, and those arriving together would otherwise stall one frame for
    // all of them.
    void queueAtlas(std::function<void()> make);
    void makeNextAtlas();
    void loadingbone();
    void loadPackage(const std::string& package, platform::Ref<platform::ByteArray> (*bytes)(),
                     devodeVuder::LumenFactory*& slot);
    // The sound effects load one after another: the next starts in the first frame of "stage"
    // after the one before has loaded; all 24 count as one group.
    void loadingmp3();
    void Resload();
    void Loadres(int32_t i);
    void lenstart();
    void StartON();
    // Runs a step of loading; when it throws, the game cannot start without what (a file).
    template <class F>
    void required(const std::string& what, F&& step);
    void cannotLoad(const std::string& what, const std::string& why);
    // The sound effect that has loaded or failed; either way the chain goes on.
    void soundSettled(const std::string& path, bool loaded);

    Img& mImg;
    Sysinfo& mSysinfo;
    SpArr& mSpArr;
    // World's two layers: the loading screen's backdrop, and the frames that pace the loading.
    platform::Ref<lumen::Sprite> mBackdropLayer, mStage;
    platform::Ref<platform::SharedObject> so;
    std::vector<platform::Ref<lumen::TextureAtlas>> mAtlases;
    std::vector<platform::Ref<devodeVuder::LumenFactory>> mFactories;
    std::deque<std::function<void()>> mAtlasesToMake;
    platform::WeakRef<lumen::Sprite> mAtlasPump;
    platform::Callback mMakeNextAtlas;
    platform::WeakRef<lumen::Sprite> mFading;
    platform::Callback mStartON;

    // The sound effects by path, once their loading has begun.
    NameMap<platform::Ref<platform::Sound>> mSounds;
    // Paths PlaySound was asked for that are no loaded sound effect, logged once each.
    NameMap<bool> mUnknownSounds;
    int32_t Nowloaded = 0;    // sound effects loaded
    int32_t Startloaded = 0;  // sound effects asked for
    platform::WeakRef<lumen::Sprite> mSoundChain;
    platform::Callback mLenstart;
    platform::Lifeline mLifeline;
};

}  // namespace game
