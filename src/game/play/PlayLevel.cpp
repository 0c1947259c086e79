// The play screen's frame: the start of a level, the two views' handlers, the per-frame handler
// and the routing of level results between the level map, the battle map and the start menu.

#include "game/play/PlayLevel.h"

#include <array>
#include <cmath>

#include "game/battle/fight.h"
#include "game/rules/Data.h"
#include "game/rules/Draws.h"
#include "game/screens/Build.h"
#include "game/settings/Settings.h"
#include "game/view/Frames.h"
#include "game/view/effect.h"
#include "lumen/display/Button.h"
#include "lumen/display/Image.h"
#include "lumen/events/Event.h"
#include "lumen/textures/TextureAtlas.h"
#include "platform/core/Trace.h"

using lumen::Event;
using lumen::TouchEvent;
using platform::Callback;
using platform::Ref;

namespace game {

namespace {
// Sounds twice for a fight: as the curtain halves start to close and again as they start to open.
const std::string DOOR = "res/sound/door.mp3";
// Frames the curtain stays closed while the fight is set up behind it.
constexpr int32_t CURTAIN_FRAMES = 46;

// The step a fight is entered by when the party took none: one of four drawn as a list index.
Step drawStep() {
    // The drawn number is used as the index without a check, so drawNear(3) has to stay within 0
    // to 3, the size of this list.
    constexpr std::array<Step, 4> STEPS = {Step::Up, Step::Down, Step::Right, Step::Left};
    return STEPS[static_cast<size_t>(drawNear(3))];
}
}  // namespace

PlayLevel::Screen::Screen(Img& img, SpArr& spArr, int32_t rows)
    : stage(spArr.handle("stage")),
      play(spArr.handle("totgamestage")),
      menu(spArr.handle("menustage")),
      levels(spArr.handle("levelstage")),
      menuDimmer(img.handle<lumen::Image>("bg")),
      setting(img.handle<lumen::Button>("setting")),
      bag(img.handle<lumen::Button>("bag")),
      skill(img.handle<lumen::Button>("skill")),
      atkinfo(img.handle<lumen::Button>("atkinfo")),
      tip(img.handle<lumen::Image>("tip")),
      curtain(spArr.handle("fightstage")),
      upperCurtain(spArr.handle("fightstage0")),
      lowerCurtain(spArr.handle("fightstage1")),
      curtainPicture(img.handle<lumen::Image>("fightup1")),
      rewardPanel(spArr.handle("adgoldstage")),
      eventPanel(spArr.handle("rndthingstage")),
      ap(img.counter("ap")) {
    // The tiles are stored in the order of their cell numbers, so a cell's number is also its
    // place in highlights. The row count comes from Sysinfo, as the grid does not have the same
    // height on every screen.
    for (int32_t k = 0; k < COLUMNS * rows; ++k)
        highlights.push_back(img.handle<lumen::Image>("chooseland" + std::to_string(k)));
}

// Member order matters. The settings handle is moved into mSettings first, and the panels are
// given that member, as the parameter is empty by then. mSettingsPanel is built before the book
// and the ending panel, which keep a reference to it. Hero info and bag share the one choosething
// by reference, so a selection made in one is seen by the other.
PlayLevel::PlayLevel(Ref<platform::SharedObject> settings, std::function<void()> handBack, const ScreenContext& screen)
    : mSettings(std::move(settings)),
      mHandBack(std::move(handBack)),
      mImg(screen.img),
      mSysinfo(screen.sysinfo),
      mSpArr(screen.spArr),
      mScreen(screen.img, screen.spArr, screen.sysinfo.rows),
      mSettingsPanel(*this, screen, mSettings),
      mBook(*this, screen, mSettings, mSettingsPanel),
      mHeroInfo(*this, screen, choosething),
      mBag(*this, screen, choosething),
      mEnding(*this, screen, mSettingsPanel) {}

PlayLevel::~PlayLevel() = default;

void PlayLevel::play(const std::string& sound) { playSound(mSysinfo, sound); }

// Leaves mWalk.direct alone on purpose: settingclose calls this before it routes to a fight, and
// curtainClosed still needs the party's last step to know from which side the fight is entered.
void PlayLevel::resetSwipe() {
    mWalk.ontouchdirect = Step::None;
    mWalk.swipeWaits = false;
    mWalk.ontouchtime = false;
    mWalk.waitingtime = 0;
}

void PlayLevel::start() {
    // A result the last level left unread must not end this one.
    platform::deref(mSysinfo.battle, "the battle").complete = fight::Outcome::None;
    // Attached even when a fight follows at once; settingclose takes the handlers off again before
    // it routes.
    addlistener();
    const LevelMap& map = run().map;
    const Cell c = map.party;
    // hasCell comes first because the cell's index goes straight into the object list.
    if (map.hasCell(c.index()) && map.objects[static_cast<size_t>(c.index())] == ObjectCode::MONSTER) {
        mSysinfo.gaveUp = false;
        mWalk.direct = drawStep();
        settingclose(LevelResult::Battle);
        return;
    }
    // Odd levels up to 13 open the book on a page of their own: level 1 on page 0, level 3 on 1 +
    // 4 = 5, level 13 on 6 + 4 = 10. Even levels and those above 13 open nothing.
    const int32_t g = mSysinfo.save.highestLevel;
    if (g % 2 == 1 && g <= 13) {
        mBook.setPage(g == 1 ? 0 : truncate(g * 0.5) + 4);
        book(false);
    }
}

// The one list for both attaching and detaching: a handler added here is covered by addlistener
// and removelistener alike. Which list addlistener takes depends on battleView, so the routes set
// that flag before they call it.
std::vector<Connections::Hook> PlayLevel::hooks(bool battleView) {
    lumen::Sprite* stage = mScreen.stage.get();
    std::vector<Connections::Hook> hooks = {{stage, TouchEvent::TOUCH, Callback(this, &PlayLevel::mapstageontouch)},
                                            {mScreen.setting.get(), Event::TRIGGERED, Callback(this, &PlayLevel::setting)},
                                            {mScreen.bag.get(), Event::TRIGGERED, Callback(this, &PlayLevel::bag)},
                                            {stage, Event::ENTER_FRAME, Callback(this, &PlayLevel::a)}};
    if (battleView) {
        hooks.push_back({mScreen.skill.get(), Event::TRIGGERED, Callback(this, &PlayLevel::skill)});
    } else {
        hooks.push_back({mScreen.atkinfo.get(), Event::TRIGGERED, Callback(this, &PlayLevel::heroinfo)});
        hooks.push_back({stage, Event::ENTER_FRAME, Callback(this, &PlayLevel::ontouchmoving)});
    }
    return hooks;
}

void PlayLevel::addlistener() {
    mConnections.on(hooks(mSysinfo.battleView));
    // The cells the party can step to are worked out anew each time the map view takes input
    // again, since the party or the map may have changed in between. The battle view has no use
    // for them.
    if (!mSysinfo.battleView) mWalk.fff = mSysinfo.kit->renewBmap(mSpArr, mSysinfo, mImg);
}

void PlayLevel::removelistener() {
    // Both views' handlers go: whatever the view, nothing of the last attach stays.
    mConnections.off(hooks(true));
    // The four handlers common to both views are in both lists and so are passed to off a second
    // time; off has to accept a hook that is no longer attached.
    mConnections.off(hooks(false));
}

void PlayLevel::a() {
    // The outcome is set back to None before it is routed. This matters most for a lost fight: the
    // ending panel opens without detaching this handler, so an outcome left standing would open
    // the panel again on every frame.
    fight& battle = platform::deref(mSysinfo.battle, "the battle");
    if (battle.complete == fight::Outcome::Won) {
        battle.complete = fight::Outcome::None;
        settingclose(LevelResult::BattleWon);
    } else if (battle.complete == fight::Outcome::Lost) {
        battle.complete = fight::Outcome::None;
        endinggetgold(LevelResult::BattleLost);
    }
    effect& kit = *mSysinfo.kit;
    // Cleared before routing for the same reason as the outcome: the next attach would otherwise
    // start the same fight again.
    if (kit.rndmob) {
        kit.rndmob = false;
        settingclose(LevelResult::Battle);
    }
    tipnum += 1;
    lumen::Image& tip = *mScreen.tip;
    // The count runs on while the hint is hidden, so a hint that comes back after more than 600
    // frames changes on its first visible frame.
    if (tipnum > 600 && tip.visible()) {
        tipnum = 0;
        lumen::TextureAtlas& atlas = battleAtlasOf(mSysinfo);
        Ref<lumen::Texture> next;
        // Draws again until the picture differs from the one shown. A frame missing from the atlas
        // also ends the loop; the old hint then stays for another 600 frames.
        do {
            next = atlas.getTexture("tips" + std::to_string(drawNear(10)));
        } while (next && next.get() == tip.texture());
        if (next) effect::showFrame(tip, next);
    }
}

// The single exit of both views. Input goes first, because every route is a chain of tweens and a
// tap in the middle could start a second one. Who attaches it again depends on the route: Close
// does so below, a fight in openCurtain, a won fight in battleMapFaded, and the ways to the start
// menu not at all.
void PlayLevel::settingclose(LevelResult fffn) {
    removelistener();
    resetSwipe();
    play(effect::OPEN_SOUND);
    mSettingsPanel.detach();
    switch (fffn) {
        case LevelResult::Leave:
        case LevelResult::GiveUp:
        case LevelResult::Exit:
        case LevelResult::BattleLost:
        case LevelResult::Starved: returnmenu(fffn); break;
        case LevelResult::Battle:
        case LevelResult::BattleWon:
        case LevelResult::Boss: BmapAndSmap(fffn); break;
        case LevelResult::Close: break;
    }
    // The captured Ref keeps this level alive until the tween ends, even if GP has replaced it
    // meanwhile. The other routes do the same.
    Ref<PlayLevel> self(this);
    mSettingsPanel.leave([self, fffn] {
        if (fffn == LevelResult::Close) self->addlistener();
    });
}

// One button, two meanings. In a fight it opens the ending panel, and the result is routed only
// when that panel is confirmed; on the level map it leaves directly, with no panel.
void PlayLevel::fail() {
    if (mSysinfo.battleView) {
        mSysinfo.gaveUp = true;
        endinggetgold(LevelResult::GiveUp);
    } else {
        settingclose(LevelResult::Leave);
    }
}

void PlayLevel::returnmenu(LevelResult fffn) {
    Ref<PlayLevel> self(this);
    tweenTo(*mScreen.play, 0.5, "linear", {{"alpha", 0}}, [self, fffn] { self->playScreenFaded(fffn); });
}

// Runs once the play screen is invisible, so its map can be taken away unseen. GiveUp and
// BattleLost come from the battle map and remove that one; the other results come from the level
// map.
void PlayLevel::playScreenFaded(LevelResult fffn) {
    Sysinfo& sys = mSysinfo;
    Data& rules = platform::deref(sys.rules, "the rules");
    Build& builder = platform::deref(sys.builder, "the screen builder");
    effect& kit = *sys.kit;
    switch (fffn) {
        case LevelResult::GiveUp:
        case LevelResult::BattleLost:
            rules.levelclear(false);
            if (sys.battleRecord) builder.removeSmap(mSpArr, sys, mImg, *sys.battleRecord);
            kit.load(sys);
            break;
        case LevelResult::Starved:
            rules.levelclear(false);
            // run() reads the run copy, so the map has to be removed before load, which leaves no
            // copy once the stored run is deleted.
            builder.removeBmap(mSpArr, sys, mImg, run().map);
            kit.load(sys);
            break;
        case LevelResult::Exit:
            builder.removeBmap(mSpArr, sys, mImg, run().map);
            rules.levelclear();
            // Clearing the level changes the stored save; the copy in Sysinfo is read again so
            // that the level choice drawn later shows the new state.
            sys.save = Data::readSave();
            kit.load(sys);
            break;
        // Leave ends here: nothing is cleared or reloaded, as the run goes on later.
        default: builder.removeBmap(mSpArr, sys, mImg, run().map); break;
    }
    lumen::Sprite& menu = *mScreen.menu;
    menu.setVisible(true);
    menu.setAlpha(0);
    Ref<PlayLevel> self(this);
    tweenTo(menu, 0.5, "linear", {{"alpha", 1}}, [self, fffn] { self->menuShown(fffn); });
}

void PlayLevel::menuShown(LevelResult fffn) {
    Sysinfo& sys = mSysinfo;
    platform::SharedObject& so = *mSettings;
    if (fffn == LevelResult::Leave) {
        // Leaving hands the screen back as soon as the menu has faded in; the other results wait
        // until the level choice has come in too.
        mHandBack();
        so.data().set(settings::BGM, false);
        sys.battleView = false;
        so.flush();
        return;
    }
    // Every other way out shows the level choice before the start menu takes over.
    sys.kit->renewlevelstage(mSpArr, sys, mImg);
    play(effect::OPEN_SOUND);
    lumen::Sprite& levels = *mScreen.levels;
    levels.setVisible(true);
    levels.setAlpha(0);
    // The level choice drops in from 100 layout pixels above its place: at scale 0.5 it starts at
    // y = -50.
    levels.setY(-100 * sys.scale);
    Ref<PlayLevel> self(this);
    tweenTo(levels, 0.5, "easeInOutBack", {{"alpha", 1}, {"y", 0}}, [self, fffn] { self->levelChoiceShown(fffn); });
    dimIn(*mScreen.menuDimmer);
}

void PlayLevel::levelChoiceShown(LevelResult fffn) {
    Sysinfo& sys = mSysinfo;
    lumen::Sprite& levels = *mScreen.levels;
    levels.setY(0);
    levels.setAlpha(1);
    mHandBack();
    platform::SharedObject& so = *mSettings;
    so.data().set(settings::BGM, false);
    so.flush();
    // Back to the map view, so that the next level's addlistener attaches the map's handlers and
    // not the battle's.
    sys.battleView = false;
    if (fffn == LevelResult::GiveUp && sys.battleRecord)
        platform::deref(sys.builder, "the screen builder").removeSmap(mSpArr, sys, mImg, *sys.battleRecord);
}

void PlayLevel::BmapAndSmap(LevelResult fffn) {
    Sysinfo& sys = mSysinfo;
    // The achievement check is asked for here only at highest level 13 or 15, and not when the GC
    // setting is 1.
    if (!numberIs(*mSettings, settings::GC, 1) && (sys.save.highestLevel == 13 || sys.save.highestLevel == 15))
        sys.kit->gamecenterupgrade(mSpArr, sys);
    Ref<PlayLevel> self(this);
    if (fffn == LevelResult::Battle || fffn == LevelResult::Boss) {
        const double h = mScreen.curtainPicture->height();
        const double H = sys.height;
        play(DOOR);
        lumen::Sprite& upper = *mScreen.upperCurtain;
        lumen::Sprite& lower = *mScreen.lowerCurtain;
        // Both halves start just off the screen and meet in the middle. With H = 960 and h = 500
        // the upper one moves from -500 to -20, its lower edge at 480, and the lower one from 960
        // to 480. The tweens last equally long, so the upper one's end alone continues the route.
        upper.setY(-h);
        lower.setY(H);
        mScreen.curtain->setVisible(true);
        tweenTo(lower, 0.5, "easeInBack", {{"y", H * 0.5}});
        tweenTo(upper, 0.5, "easeInBack", {{"y", H * 0.5 - h}}, [self, fffn] { self->curtainClosed(fffn); });
    } else if (fffn == LevelResult::BattleWon) {
        tweenTo(*mScreen.play, 0.5, "linear", {{"alpha", 0}}, [self] { self->battleMapFaded(); });
    }
}

void PlayLevel::curtainClosed(LevelResult fffn) {
    // Behind the closed curtain: the level map goes, the fight is drawn and its first turn starts.
    Sysinfo& sys = mSysinfo;
    Build& builder = platform::deref(sys.builder, "the screen builder");
    builder.removeBmap(mSpArr, sys, mImg, run().map);
    // A fight that starts before any step (a random event on the start cell of a continued run)
    // has no side to come from: one is drawn as at a level start.
    if (mWalk.direct == Step::None) mWalk.direct = drawStep();
    sys.battleRecord = platform::deref(sys.rules, "the rules")
                           .GetSmapData(fffn == LevelResult::Boss, mWalk.direct, sys.rows == NINE_ROWS);
    // The step is used up: a later fight entered without a new step draws its own side instead of
    // repeating this one.
    mWalk.direct = Step::None;
    builder.changeSmap(mSpArr, sys, mImg,
                       platform::deref(sys.battleRecord ? &*sys.battleRecord : nullptr, "the battle record"));
    fight& battle = platform::deref(sys.battle, "the battle");
    // The fight starts afresh, whatever way it was entered: no result of an earlier one, and not
    // given up.
    battle.complete = fight::Outcome::None;
    sys.gaveUp = false;
    battle.renew(mSpArr, sys, mImg, 0);
    Ref<PlayLevel> self(this);
    // The callback is asked every frame and ends its own run by returning true, here once 46
    // frames have passed.
    onFrames(*mScreen.stage, [self, fffn](int32_t frame) {
        if (frame < CURTAIN_FRAMES) return false;
        self->openCurtain(fffn);
        return true;
    });
}

void PlayLevel::openCurtain(LevelResult fffn) {
    const double h = mScreen.curtainPicture->height();
    play(DOOR);
    Ref<PlayLevel> self(this);
    tweenTo(*mScreen.upperCurtain, 0.5, "easeInOutBack", {{"y", -h}}, [self, fffn] {
        Sysinfo& sys = self->mSysinfo;
        self->mScreen.curtain->setVisible(false);
        // Set only now, right before addlistener, which picks the battle's handlers by it.
        sys.battleView = true;
        // The book has to open before addlistener. Opening it detaches the level's handlers, and
        // closing it in the battle view does not attach them again; in the other order the fight
        // would be left without input.
        if (fffn == LevelResult::Battle && sys.save.highestLevel == 1) self->mBook.openAtFirstFight();
        self->addlistener();
    });
    tweenTo(*mScreen.lowerCurtain, 0.5, "easeInOutBack", {{"y", mSysinfo.height}});
}

void PlayLevel::battleMapFaded() {
    Sysinfo& sys = mSysinfo;
    Build& builder = platform::deref(sys.builder, "the screen builder");
    if (sys.battleRecord) builder.removeSmap(mSpArr, sys, mImg, *sys.battleRecord);
    // The map is drawn with the hero in the first party place, or with 0 when that place is empty.
    builder.changeBmap(mSpArr, sys, mImg, run().map, run().partyHero(0).value_or(0));
    sys.kit->changeBmapnum(mSpArr, sys, mImg);
    lumen::Sprite& screen = *mScreen.play;
    screen.setAlpha(0);
    Ref<PlayLevel> self(this);
    tweenTo(screen, 0.5, "linear", {{"alpha", 1}}, [self] {
        // The view changes before addlistener, which then attaches the map's handlers and
        // refreshes the cells the party can step to.
        self->mSysinfo.battleView = false;
        self->addlistener();
    });
}

}  // namespace game
