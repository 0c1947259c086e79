/*
 * Builds the root scene and takes it from loading to play through a chain of frame handlers. The
 * constructor creates the shared objects, gathers them in the Sysinfo that the screens receive,
 * and starts the loader. Each waiting handler tests its condition every frame and then uses
 * advance to attach the next one in its place. The last, startcom, stays attached and moves
 * between the start menu and the game.
 */
#include "game/shell/World.h"

#include "devodeVuder/animation/WorldClock.h"
#include "game/battle/fight.h"
#include "game/play/GP.h"
#include "game/rules/Data.h"
#include "game/screens/Build.h"
#include "game/settings/Settings.h"
#include "game/startmenu/SM.h"
#include "game/view/Loadingstage.h"
#include "game/view/effect.h"
#include "platform/core/Callback.h"
#include "platform/native/PlayerText.h"

using platform::Callback;
using platform::makeRef;

namespace game {

namespace {
const std::string ENTER_FRAME = "enterFrame";
}

World::World() {
    so = openSettings();
    const platform::ValueObject& stored = so->data();
    // The store must already hold the metrics and the language; Gloamreach::GetScreenInfo writes
    // them before it starts the framework.
    const double t = stored.get(settings::T).toNumber();
    const double fwidth = stored.get(settings::FWIDTH).toNumber();
    const double fheight = stored.get(settings::FHEIGHT).toNumber();
    const double hw = stored.get(settings::HW).toNumber();
    const std::string chn = stored.get(settings::CHN).toString();
    // What the platform itself tells the player follows the edition from here on.
    platform::setPlayerLanguage(chn == "chn" ? platform::Language::Chinese : platform::Language::English);

    mData = makeRef<Data>();
    mEffect = makeRef<effect>();
    mFight = makeRef<fight>();

    mSysinfo = makeRef<Sysinfo>();
    Sysinfo& s = *mSysinfo;
    s.setScreen(t, fwidth, fheight, hw);
    s.language = chn;
    // These pointers come from objects held by the World's own members, so those are created
    // first.
    s.rules = mData.get();
    s.kit = mEffect.get();
    s.battle = mFight.get();
    s.save = Data::readSave();

    mImg = makeRef<Img>();
    mSpArr = makeRef<SpArr>();
    mEffect->load(s);

    for (const char* name : {"stage", "bgstage"}) {
        auto layer = makeRef<lumen::Sprite>();
        mSpArr->set(name, layer);
        addChild(layer);
    }
    mGameplay = makeRef<GP>();
    loading();
}

// The clock is the process's: armatures of this World's screens must not outlive the tree they
// draw into.
World::~World() { devodeVuder::WorldClock::clock()->clear(); }

void World::loading() {
    mLoader = makeRef<Loadingstage>(*mImg, *mSysinfo, *mSpArr);
    mSysinfo->loader = mLoader.get();
    addEventListener(ENTER_FRAME, Callback(this, &World::loadingcomplete));
}

// from must be the handler now attached: removal goes by an equal Callback, and a wrong one would
// leave the old handler running beside the new.
void World::advance(void (World::*from)(), void (World::*to)(), Phase phase) {
    removeEventListener(ENTER_FRAME, Callback(this, from));
    addEventListener(ENTER_FRAME, Callback(this, to));
    mPhase = phase;
}

void World::loadingcomplete() {
    if (mLoader->loadingcom != Loadingstage::GROUPS) return;
    advance(&World::loadingcomplete, &World::buildcomplete, Phase::Building);
    mBuild = makeRef<Build>(*mSpArr, *mImg, *mSysinfo);
    mSysinfo->builder = mBuild.get();
}

void World::buildcomplete() {
    if (mBuild->bulidcomplete != 2) return;
    mLoader->Fade(*mSpArr);
    advance(&World::buildcomplete, &World::Loadingfadecomplete, Phase::Fading);
    // Created while the loading screen fades, so mStartmenu is set before startcom first reads it.
    mStartmenu = makeRef<SM>(*mImg, *mSysinfo, *mSpArr);
}

void World::Loadingfadecomplete() {
    if (!mLoader->loadfade) return;
    // Gloamreach::menu watches this key and loads both music tracks when it turns true.
    so->data().set(settings::COMPLETE, true);
    advance(&World::Loadingfadecomplete, &World::startcom, Phase::Running);
}

void World::startcom() {
    if (mStartmenu->gameplayboolean) {
        // Cleared before the call, so one press of the menu starts the game once and not on every
        // frame.
        mStartmenu->gameplayboolean = false;
        mGameplay->GamePlay(*mImg, *mSysinfo, *mSpArr);
    }
    if (mGameplay->clear) {
        mGameplay->clear = false;
        mStartmenu = makeRef<SM>(*mImg, *mSysinfo, *mSpArr);
    }
    devodeVuder::WorldClock::clock()->advanceTime(-1);
}

}  // namespace game
