/*
 * Turns taps and finished touches into panel changes and, at the end, into a started run.
 * Listeners held by the panel parts call the handlers here; each forwards to its part or starts a
 * motion, and a panel's listeners are attached only in the callback that ends its entrance. On the
 * way out they are detached before the motion begins. The parts share Sysinfo and the settings
 * store, and the hero part keeps the party and level that start() hands to the rules. start() then
 * stores the run, has the map drawn, runs two fades and raises the flag World polls.
 */
#include "game/startmenu/SM.h"

#include "game/rules/Data.h"
#include "game/screens/Build.h"
#include "game/settings/Settings.h"
#include "game/startmenu/MenuPanels.h"
#include "game/view/effect.h"
#include "lumen/display/Image.h"
#include "lumen/display/Sprite.h"
#include "lumen/events/Touch.h"
#include "lumen/events/TouchEvent.h"
#include "platform/core/Trace.h"

using lumen::TouchEvent;
using platform::Ref;
using platform::WeakRef;

namespace game {

// The parts keep references to the menu and to its settings store. SM declares its pointer to this
// struct last, so it is destroyed first, while the store is still held.
struct SM::Screens {
    Screens(SM& owner, const ScreenContext& screen, platform::SharedObject& so)
        : start(owner, screen, so),
          settings(owner, screen, so),
          award(owner, screen, so),
          levels(owner, screen, so),
          heroes(owner, screen, so),
          stage(screen.spArr.handle("stage")),
          menu(screen.spArr.handle("menustage")),
          play(screen.spArr.handle("totgamestage")),
          dimmer(screen.img.handle<lumen::Image>("bg")) {}

    MenuPanel& of(Handlers set) {
        switch (set) {
            case Handlers::StartScreen: return start;
            case Handlers::Settings: return settings;
            case Handlers::Award: return award;
            case Handlers::Levels: return levels;
            case Handlers::Heroes: return heroes;
        }
        // Reached only by a value outside the enumeration, since the switch covers all five sets.
        return start;
    }

    StartScreen start;
    MenuSettingsPanel settings;
    AwardPanel award;
    LevelPanel levels;
    HeroPanel heroes;
    Ref<lumen::Sprite> stage, menu, play;  // "stage", "menustage", "totgamestage"
    Ref<lumen::Image> dimmer;              // "bg", under every panel
};

SM::SM(Img& img, Sysinfo& sysinfo, SpArr& spArr) : mImg(img), mSysinfo(sysinfo), mSpArr(spArr) {
    gameplayboolean = false;
    // Opened before the parts are built, because they take the store by reference.
    so = openSettings();
    try {
        mScreens = std::make_unique<Screens>(*this, ScreenContext{spArr, sysinfo, img}, *so);
        // Needs mScreens already assigned, since it reaches the parts through screens().
        startmenu();
    } catch (const platform::Error& e) {
        platform::trace("[game] Error: the start menu could not start: " + e.message());
    }
}

// Defined here because the unique_ptr can delete Screens only where the type is complete.
SM::~SM() = default;

// Throws when construction failed, so a handler called on such a menu raises an error instead of
// following a null pointer.
SM::Screens& SM::screens() const {
    if (!mScreens) throw platform::TypeError("the start menu has no screen to run");
    return *mScreens;
}

const std::vector<std::optional<int32_t>>& SM::party() const { return screens().heroes.party(); }

void SM::startmenu() {
    Screens& p = screens();
    p.start.show();
    attach(Handlers::StartScreen);
    p.heroes.emptyParty();
    if (p.levels.layer().visible()) attach(Handlers::Levels);
    posE = platform::Point(0, 0);
}

void SM::attach(Handlers set) { screens().of(set).attach(); }

void SM::detach(Handlers set) { screens().of(set).detach(); }

// ---- Motions ----

void SM::panelEntrance(lumen::Sprite& panel, Handlers handlers) {
    sound(OPEN_SOUND);
    // Held weakly because World may replace this menu before the slide ends; in that case nothing
    // is attached.
    WeakRef<SM> self(this);
    slideIn(panel, mSysinfo.scale, [self, handlers] {
        if (SM* sm = self.get()) sm->attach(handlers);
    });
    dimIn(*screens().dimmer);
}

// The handlers are the caller's to detach first.
void SM::panelExit(lumen::Sprite& panel, bool restore) {
    leave(panel, restore);
    dimmerOut();
}

void SM::leave(lumen::Sprite& panel, bool restore) {
    // The callback holds the panel and not the menu, so the panel is put back even if the menu is
    // gone by then.
    lumen::Sprite* p = &panel;
    slideOut(panel, mSysinfo.scale, [p, restore] {
        // Needed for panels that return through fadeIn(), which sets alpha but not y: without it
        // they would fade in where the slide left them.
        if (restore) {
            p->setY(0);
            p->setAlpha(1);
        }
    });
}

void SM::dimmerOut() { dimOut(*screens().dimmer); }

void SM::fadeIn(lumen::Sprite& panel, Handlers handlers) {
    // Made transparent before it is made visible, so it cannot flash at full strength.
    panel.setAlpha(0);
    panel.setVisible(true);
    WeakRef<SM> self(this);
    tweenTo(panel, 0.6, "linear", {{"alpha", 1}}, [self, handlers] {
        if (SM* sm = self.get()) sm->attach(handlers);
    });
}

void SM::sound(const std::string& path) { playSound(mSysinfo, path); }

bool SM::finishedTouch(TouchEvent* event) {
    lumen::Sprite& stage = *screens().stage;
    lumen::Touch* touch = event ? event->getTouch(&stage) : nullptr;
    // Without an event, a touch on the stage or the "ended" phase, posE keeps its earlier point.
    if (!touch || touch->phase() != "ended") return false;
    posE = touch->getLocation(&stage);
    return true;
}

// ---- The start screen and the settings panel ----

void SM::menusetting() { panelEntrance(screens().settings.layer(), Handlers::Settings); }

void SM::menusetingclose() {
    sound(OPEN_SOUND);
    detach(Handlers::Settings);
    panelExit(screens().settings.layer(), false);
}

void SM::menusetingsound() { screens().settings.flipSound(); }

void SM::menusetingeffect() { screens().settings.flipEffects(); }

void SM::language() { screens().settings.switchLanguage(); }

void SM::gamecenter() { screens().start.showLeaderboard(); }

void SM::moregame() { screens().start.openMoreGames(); }

// ---- The daily award ----

void SM::everyaward() {
    screens().award.prepare();
    panelEntrance(screens().award.layer(), Handlers::Award);
}

void SM::everyawardbox() { screens().award.openBox(); }

void SM::yes() {
    sound(OPEN_SOUND);
    detach(Handlers::Award);
    panelExit(screens().award.layer(), false);
}

// ---- Level choice ----

void SM::newgame() {
    platform::deref(mSysinfo.kit, "the view kit").renewlevelstage(mSpArr, mSysinfo, mImg);
    panelEntrance(screens().levels.layer(), Handlers::Levels);
}

// Only where a touch ends counts.
void SM::levelontouch(TouchEvent* event) {
    if (finishedTouch(event)) screens().levels.touch(posE);
}

// turnPage() clamps the result: on page 0 a step of -1 gives -1, which becomes 0.
void SM::levelleft() { screens().levels.turnPage(-1); }

void SM::levelright() { screens().levels.turnPage(1); }

void SM::levelback() {
    sound(OPEN_SOUND);
    detach(Handlers::Levels);
    panelExit(screens().levels.layer(), true);
}

// ---- Hero choice ----

void SM::choosehero(int32_t n) {
    // n counts from 1 across pages: the third place (k = 2) on the second page (pg = 1) is 2 + 1 +
    // 15 = 18. Both panels listen for touches on the same stage, so the level listeners go now and
    // the hero ones come only after the fade; the touch that picked the level cannot also pick a
    // hero.
    Screens& p = screens();
    p.heroes.choose(n);
    sound(OPEN_SOUND);
    detach(Handlers::Levels);
    leave(p.levels.layer(), true);
    // The dimmer stays up from the level panel.
    fadeIn(p.heroes.layer(), Handlers::Heroes);
}

void SM::chooseheroontouch(TouchEvent* event) {
    if (finishedTouch(event)) screens().heroes.touch(posE);
}

void SM::startgame() {
    start(screens().heroes.level());
    // Runs even when start() found no run: the hero panel and dimmer leave, and the start screen
    // is back with its handlers still attached.
    chooseheroback(true);
}

void SM::chooseheroback(bool eff) {
    Screens& p = screens();
    sound(OPEN_SOUND);
    detach(Handlers::Heroes);
    leave(p.heroes.layer(), true);
    if (eff) {
        dimmerOut();
        return;
    }
    // The page is not refreshed, and the party stays until a level is picked again.
    fadeIn(p.levels.layer(), Handlers::Levels);
}

// ---- The run ----

void SM::continuegame() { start(-1); }

void SM::start(int32_t ff) {
    std::optional<RunRecord> run;
    // The party is trimmed on a copy, and inner gaps stay because the index is the party place:
    // {2, none, 5, none, none} is passed as {2, none, 5}.
    if (ff != -1) {
        // The party with its gaps, up to its last hero.
        std::vector<std::optional<int32_t>> party = screens().heroes.party();
        while (!party.empty() && !party.back()) party.pop_back();
        run = platform::deref(mSysinfo.rules, "the rules").NewGame(party, ff, mSysinfo.rows == NINE_ROWS);
    } else {
        run = mSysinfo.run;
    }
    // The rules refused the party or the level, or there is no run to continue: the start screen
    // stays as it is.
    if (!run) {
        platform::trace("[game] Warning: no run to start");
        return;
    }
    sound(CLICK_SOUND);
    detach(Handlers::StartScreen);
    // Stored before the drawing calls, as changeBmapnum() is given mSysinfo but not the run
    // itself.
    mSysinfo.run = run;

    platform::deref(mSysinfo.builder, "the screen builder")
        .changeBmap(mSpArr, mSysinfo, mImg, run->map, run->partyHero(0).value_or(0));
    platform::deref(mSysinfo.kit, "the view kit").changeBmapnum(mSpArr, mSysinfo, mImg);

    lumen::Sprite* menu = screens().menu.get();
    lumen::Sprite* play = screens().play.get();
    WeakRef<SM> self(this);
    Sysinfo* sys = &mSysinfo;
    Ref<platform::SharedObject> store = so;
    // The menu fades out first, then the play layers fade in. Its alpha goes back to 1 once it is
    // hidden, so that it is opaque when next shown.
    tweenTo(*menu, 0.5, "linear", {{"alpha", 0}}, [self, menu, play, sys, store] {
        menu->setVisible(false);
        menu->setAlpha(1);
        play->setVisible(true);
        play->setAlpha(0);
        tweenTo(*play, 0.5, "linear", {{"alpha", 1}}, [self, sys, store] {
            // Only the flag needs this menu; the store and Sysinfo are captured separately and are
            // updated even if it has been replaced.
            if (SM* sm = self.get()) sm->gameplayboolean = true;
            store->data().set(settings::BGM, true);
            store->data().set(settings::BATTLESTOP, false);
            store->flush();
            sys->battleView = false;
        });
    });
}

}  // namespace game
