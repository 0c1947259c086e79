#pragma once
// World, the root scene: the class the main object names as the framework's root class. The
// framework makes one once its GPU context exists, and a new one after each restart for a change of
// language.
//
// It makes what the screens share — Sysinfo, SpArr (with the layers "stage", then "bgstage" on top)
// and Img — and the game objects (rules, view kit, battle, play screen, loader), then runs the
// start-up chain, one frame handler at a time: wait for the loader's six asset groups; make the
// screen builder; when both screens are built, fade the loading layer out and make the start menu
// under it; when the fade is over, write "complete" (the main object starts the music). From then
// on, every frame: start the play screen when the start menu asks, make a new start menu when the
// play screen hands back, and advance the skeleton world clock.

#include <cstdint>
#include <string>

#include "game/view/Img.h"
#include "game/view/SpArr.h"
#include "game/view/Sysinfo.h"
#include "lumen/display/Sprite.h"
#include "platform/storage/SharedObject.h"

namespace game {

class Build;
class Data;
class GP;
class Loadingstage;
class SM;
class effect;
class fight;

class World : public lumen::Sprite {
public:
    enum class Phase : uint8_t { Loading, Building, Fading, Running };

    World();
    ~World() override;
    std::string qualifiedClassName() const override { return "World"; }

    Sysinfo& sysinfo() const noexcept { return *mSysinfo; }
    SpArr& spArr() const noexcept { return *mSpArr; }
    Img& img() const noexcept { return *mImg; }
    // The current start menu (none until the screens are built) and the play screen.
    SM* startmenu() const noexcept { return mStartmenu.get(); }
    GP* gameplay() const noexcept { return mGameplay.get(); }
    Phase phase() const noexcept { return mPhase; }

private:
    void loading();
    void loadingcomplete();
    void buildcomplete();
    void Loadingfadecomplete();
    void startcom();
    // Registers the frame handler of the next phase in place of the running one.
    void advance(void (World::*from)(), void (World::*to)(), Phase phase);

    platform::Ref<platform::SharedObject> so;
    platform::Ref<Sysinfo> mSysinfo;
    platform::Ref<Img> mImg;
    platform::Ref<SpArr> mSpArr;
    platform::Ref<Data> mData;
    platform::Ref<effect> mEffect;
    platform::Ref<fight> mFight;
    platform::Ref<GP> mGameplay;
    platform::Ref<SM> mStartmenu;
    platform::Ref<Loadingstage> mLoader;
    platform::Ref<Build> mBuild;
    Phase mPhase = Phase::Loading;
};

}  // namespace game
