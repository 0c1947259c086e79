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
#include "game/view/Loadingstage.h"
#include "game/view/effect.h"
#include "lumen/display/Button.h"
#include "lumen/display/Image.h"
#include "lumen/events/Event.h"
#include "lumen/textures/TextureAtlas.h"
#include "platform/Trace.h"

using lumen::Event;
using lumen::TouchEvent;
using platform::Callback;
using platform::Ref;

namespace game {

namespace {
const std::string OPEN = "res/sound/open.mp3";
const std::string DOOR = "res/sound/door.mp3";
// Frames the curtain stays closed while the fight is set up behind it.
constexpr int32_t CURTAIN_FRAMES = 46;

// The step a fight is entered by when the party took none: one of four drawn as a list index.
Step drawStep() {
    constexpr std::array<Step, 4> STEPS = {Step::Up, Step::Down, Step::Right, Step::Left};
    return STEPS[static_cast<size_t>(drawNear(3))];
}
}  // namespace

PlayLevel::PlayLevel(Ref<platform::SharedObject> settings, std::function<void()> handBack, Img& img, Sysinfo& sysinfo,
                     SpArr& spArr)
    : mSettings(std::move(settings)), mHandBack(std::move(handBack)), mImg(img), mSysinfo(sysinfo), mSpArr(spArr) {}

PlayLevel::~PlayLevel() = default;

const RunRecord& PlayLevel::run() const {
    return platform::deref(mSysinfo.run ? &*mSysinfo.run : nullptr, "the run copy");
}

void PlayLevel::play(const std::string& sound) { platform::deref(mSysinfo.loader, "the loader").PlaySound(sound); }

void PlayLevel::refuse(const std::string& frame) {
    play(effect::ERROR_SOUND);
    mSysinfo.kit->showMessage(mSpArr, mSysinfo, {.frame = frame, .x = "center", .y = "center", .fadeFrames = 1,
                                                 .stayFrames = 60, .yPerFrame = -2});
}

void PlayLevel::resetSwipe() {
    ontouchdirect = Step::None;
    swipeWaits = false;
    ontouchtime = false;
    waitingtime = 0;
}

void PlayLevel::on(const std::string& key, const std::string& type, void (PlayLevel::*handler)()) {
    lumen::EventDispatcher& target = mSpArr.has(key) ? static_cast<lumen::EventDispatcher&>(mSpArr.at(key))
                                                     : static_cast<lumen::EventDispatcher&>(mImg.at(key));
    mConnections.on(target, type, Callback(this, handler));
}

void PlayLevel::off(const std::string& key, const std::string& type, void (PlayLevel::*handler)()) {
    lumen::EventDispatcher* target = mSpArr.get(key);
    if (!target) target = mImg.get(key);
    if (target) mConnections.off(*target, type, Callback(this, handler));
}

void PlayLevel::panelButtons(bool attach,
                             std::initializer_list<std::pair<const char*, void (PlayLevel::*)()>> buttons) {
    for (const auto& [key, handler] : buttons) {
        if (attach)
            on(key, Event::TRIGGERED, handler);
        else
            off(key, Event::TRIGGERED, handler);
    }
}

void PlayLevel::setBookPage(int32_t page) {
    mSysinfo.save.bookPage = page;
    platform::deref(mSysinfo.rules, "the rules").setBookPage(page);
    // A copy the play screen keeps beside the save; nothing reads it back.
    mSettings->data().set(settings::DATA, mSysinfo.save.toValue());
    mSettings->flush();
}

void PlayLevel::start() {
    // A result the last level left unread must not end this one.
    platform::deref(mSysinfo.battle, "the battle").complete = fight::Outcome::None;
    addlistener();
    const LevelMap& map = run().map;
    const Cell c = map.party;
    if (map.hasCell(c.index()) && map.objects[static_cast<size_t>(c.index())] == ObjectCode::MONSTER) {
        mSysinfo.gaveUp = false;
        direct = drawStep();
        settingclose(LevelResult::Battle);
        return;
    }
    const int32_t g = mSysinfo.save.highestLevel;
    if (g % 2 == 1 && g <= 13) {
        setBookPage(g == 1 ? 0 : truncate(g * 0.5) + 4);
        book(false);
    }
}

void PlayLevel::addlistener() {
    lumen::Sprite& stage = mSpArr.at("stage");
    mConnections.on(stage, TouchEvent::TOUCH, Callback(this, &PlayLevel::mapstageontouch));
    on("setting", Event::TRIGGERED, &PlayLevel::setting);
    on("bag", Event::TRIGGERED, &PlayLevel::bag);
    on("stage", Event::ENTER_FRAME, &PlayLevel::a);
    if (mSysinfo.battleView) {
        on("skill", Event::TRIGGERED, &PlayLevel::skill);
    } else {
        on("atkinfo", Event::TRIGGERED, &PlayLevel::heroinfo);
        on("stage", Event::ENTER_FRAME, &PlayLevel::ontouchmoving);
        fff = mSysinfo.kit->renewBmap(mSpArr, mSysinfo, mImg);
    }
}

void PlayLevel::removelistener() {
    // Both views' handlers go: whatever the view, nothing of the last attach stays.
    if (lumen::Sprite* stage = mSpArr.get("stage"))
        mConnections.off(*stage, TouchEvent::TOUCH, Callback(this, &PlayLevel::mapstageontouch));
    off("setting", Event::TRIGGERED, &PlayLevel::setting);
    off("bag", Event::TRIGGERED, &PlayLevel::bag);
    off("stage", Event::ENTER_FRAME, &PlayLevel::a);
    off("skill", Event::TRIGGERED, &PlayLevel::skill);
    off("atkinfo", Event::TRIGGERED, &PlayLevel::heroinfo);
    off("stage", Event::ENTER_FRAME, &PlayLevel::ontouchmoving);
}

void PlayLevel::a() {
    fight& battle = platform::deref(mSysinfo.battle, "the battle");
    if (battle.complete == fight::Outcome::Won) {
        battle.complete = fight::Outcome::None;
        settingclose(LevelResult::BattleWon);
    } else if (battle.complete == fight::Outcome::Lost) {
        battle.complete = fight::Outcome::None;
        endinggetgold(LevelResult::BattleLost);
    }
    effect& kit = *mSysinfo.kit;
    if (kit.rndmob) {
        kit.rndmob = false;
        settingclose(LevelResult::Battle);
    }
    tipnum += 1;
    lumen::Image& tip = mImg.at<lumen::Image>("tip");
    if (tipnum > 600 && tip.visible()) {
        tipnum = 0;
        lumen::TextureAtlas& atlas = platform::deref(mSysinfo.battleAtlas, "the battle atlas");
        Ref<lumen::Texture> next;
        do {
            next = atlas.getTexture("tips" + std::to_string(drawNear(10)));
        } while (next && next.get() == tip.texture());
        if (next) effect::showFrame(tip, next);
    }
}

void PlayLevel::settingclose(LevelResult fffn) {
    removelistener();
    resetSwipe();
    play(OPEN);
    panelButtons(false, {{"book", &PlayLevel::bookFromSettings},
                         {"settingsound", &PlayLevel::sound},
                         {"settingeffect", &PlayLevel::othersound},
                         {"fail", &PlayLevel::fail},
                         {"close", &PlayLevel::closeSettings}});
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
    Ref<PlayLevel> self(this);
    lumen::DisplayObject& dimmer = mImg.at("settingbg");
    tweenTo(dimmer, 0.6, "linear", {{"alpha", 0}}, [self, fffn, &dimmer] {
        dimmer.setVisible(false);
        if (fffn == LevelResult::Close) self->addlistener();
    });
    const double s = mSysinfo.scale;
    lumen::Sprite& panel = mSpArr.at("settingstage");
    tweenTo(panel, 0.4, "easeOutBack", {{"alpha", 0}, {"y", -100 * s}}, [&panel] {
        panel.setVisible(false);
        panel.setAlpha(1);
    });
}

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
    tweenTo(mSpArr.at("totgamestage"), 0.5, "linear", {{"alpha", 0}}, [self, fffn] { self->playScreenFaded(fffn); });
}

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
            builder.removeBmap(mSpArr, sys, mImg, run().map);
            kit.load(sys);
            break;
        case LevelResult::Exit:
            builder.removeBmap(mSpArr, sys, mImg, run().map);
            rules.levelclear();
            sys.save = Data::readSave();
            kit.load(sys);
            break;
        default: builder.removeBmap(mSpArr, sys, mImg, run().map); break;
    }
    lumen::Sprite& menu = mSpArr.at("menustage");
    menu.setVisible(true);
    menu.setAlpha(0);
    Ref<PlayLevel> self(this);
    tweenTo(menu, 0.5, "linear", {{"alpha", 1}}, [self, fffn] { self->menuShown(fffn); });
}

void PlayLevel::menuShown(LevelResult fffn) {
    Sysinfo& sys = mSysinfo;
    platform::SharedObject& so = *mSettings;
    if (fffn == LevelResult::Leave) {
        mHandBack();
        so.data().set(settings::BGM, false);
        sys.battleView = false;
        so.flush();
        return;
    }
    // Every other way out shows the level choice before the start menu takes over.
    sys.kit->renewlevelstage(mSpArr, sys, mImg);
    play(OPEN);
    lumen::Sprite& levels = mSpArr.at("levelstage");
    levels.setVisible(true);
    levels.setAlpha(0);
    levels.setY(-100 * sys.scale);
    Ref<PlayLevel> self(this);
    tweenTo(levels, 0.5, "easeInOutBack", {{"alpha", 1}, {"y", 0}}, [self, fffn] { self->levelChoiceShown(fffn); });
    lumen::DisplayObject& dimmer = mImg.at("bg");
    dimmer.setVisible(true);
    dimmer.setAlpha(0);
    tweenTo(dimmer, 0.3, "linear", {{"alpha", 0.95}}, [&dimmer] { dimmer.setAlpha(0.95); });
}

void PlayLevel::levelChoiceShown(LevelResult fffn) {
    Sysinfo& sys = mSysinfo;
    lumen::Sprite& levels = mSpArr.at("levelstage");
    levels.setY(0);
    levels.setAlpha(1);
    mHandBack();
    platform::SharedObject& so = *mSettings;
    so.data().set(settings::BGM, false);
    so.flush();
    sys.battleView = false;
    if (fffn == LevelResult::GiveUp && sys.battleRecord)
        platform::deref(sys.builder, "the screen builder").removeSmap(mSpArr, sys, mImg, *sys.battleRecord);
}

void PlayLevel::BmapAndSmap(LevelResult fffn) {
    Sysinfo& sys = mSysinfo;
    if (!numberIs(*mSettings, settings::GC, 1) && (sys.save.highestLevel == 13 || sys.save.highestLevel == 15))
        sys.kit->gamecenterupgrade(mSpArr, sys);
    Ref<PlayLevel> self(this);
    if (fffn == LevelResult::Battle || fffn == LevelResult::Boss) {
        const double h = mImg.at("fightup1").height();
        const double H = sys.height;
        play(DOOR);
        lumen::Sprite& upper = mSpArr.at("fightstage0");
        lumen::Sprite& lower = mSpArr.at("fightstage1");
        upper.setY(-h);
        lower.setY(H);
        mSpArr.at("fightstage").setVisible(true);
        tweenTo(lower, 0.5, "easeInBack", {{"y", H * 0.5}});
        tweenTo(upper, 0.5, "easeInBack", {{"y", H * 0.5 - h}}, [self, fffn] { self->curtainClosed(fffn); });
    } else if (fffn == LevelResult::BattleWon) {
        tweenTo(mSpArr.at("totgamestage"), 0.5, "linear", {{"alpha", 0}}, [self] { self->battleMapFaded(); });
    }
}

void PlayLevel::curtainClosed(LevelResult fffn) {
    // Behind the closed curtain: the level map goes, the fight is drawn and its first turn starts.
    Sysinfo& sys = mSysinfo;
    Build& builder = platform::deref(sys.builder, "the screen builder");
    builder.removeBmap(mSpArr, sys, mImg, run().map);
    // A fight that starts before any step (a random event on the start cell of a continued run)
    // has no side to come from: one is drawn as at a level start.
    if (direct == Step::None) direct = drawStep();
    sys.battleRecord =
        platform::deref(sys.rules, "the rules").GetSmapData(fffn == LevelResult::Boss, direct, sys.rows == NINE_ROWS);
    direct = Step::None;
    builder.changeSmap(mSpArr, sys, mImg,
                       platform::deref(sys.battleRecord ? &*sys.battleRecord : nullptr, "the battle record"));
    fight& battle = platform::deref(sys.battle, "the battle");
    // The fight starts afresh, whatever way it was entered: no result of an earlier one, and not
    // given up.
    battle.complete = fight::Outcome::None;
    sys.gaveUp = false;
    battle.renew(mSpArr, sys, mImg, 0);
    Ref<PlayLevel> self(this);
    onFrames(mSpArr.at("stage"), [self, fffn](int32_t frame) {
        if (frame < CURTAIN_FRAMES) return false;
        self->openCurtain(fffn);
        return true;
    });
}

void PlayLevel::openCurtain(LevelResult fffn) {
    const double h = mImg.at("fightup1").height();
    play(DOOR);
    Ref<PlayLevel> self(this);
    tweenTo(mSpArr.at("fightstage0"), 0.5, "easeInOutBack", {{"y", -h}}, [self, fffn] {
        Sysinfo& sys = self->mSysinfo;
        self->mSpArr.at("fightstage").setVisible(false);
        sys.battleView = true;
        if (fffn == LevelResult::Battle && sys.save.highestLevel == 1 && !self->showbook) {
            self->showbook = true;
            self->setBookPage(1);
            self->book(false);
        }
        self->addlistener();
    });
    tweenTo(mSpArr.at("fightstage1"), 0.5, "easeInOutBack", {{"y", mSysinfo.height}});
}

void PlayLevel::battleMapFaded() {
    Sysinfo& sys = mSysinfo;
    Build& builder = platform::deref(sys.builder, "the screen builder");
    if (sys.battleRecord) builder.removeSmap(mSpArr, sys, mImg, *sys.battleRecord);
    builder.changeBmap(mSpArr, sys, mImg, run().map, run().partyHero(0).value_or(0));
    sys.kit->changeBmapnum(mSpArr, sys, mImg);
    lumen::Sprite& screen = mSpArr.at("totgamestage");
    screen.setAlpha(0);
    Ref<PlayLevel> self(this);
    tweenTo(screen, 0.5, "linear", {{"alpha", 1}}, [self] {
        self->mSysinfo.battleView = false;
        self->addlistener();
    });
}

}  // namespace game
