#include "game/startmenu/SM.h"

#include <algorithm>

#include "game/rules/Data.h"
#include "game/screens/Build.h"
#include "game/settings/ServiceSettings.h"
#include "game/settings/Settings.h"
#include "game/view/Loadingstage.h"
#include "game/view/effect.h"
#include "lumen/display/Button.h"
#include "lumen/display/Image.h"
#include "lumen/display/Sprite.h"
#include "lumen/events/Event.h"
#include "lumen/events/Touch.h"
#include "lumen/events/TouchEvent.h"
#include "lumen/textures/TextureAtlas.h"
#include "platform/Browser.h"
#include "platform/Trace.h"

using lumen::Button;
using lumen::Event;
using lumen::TouchEvent;
using platform::Callback;
using platform::Ref;
using platform::Value;
using platform::WeakRef;

namespace game {

namespace {

const std::string& TRIGGERED = Event::TRIGGERED;
const std::string& TOUCH = TouchEvent::TOUCH;

std::string str(int32_t n) { return std::to_string(n); }

}  // namespace

SM::SM(Img& img, Sysinfo& sysinfo, SpArr& spArr) : mImg(img), mSysinfo(sysinfo), mSpArr(spArr) {
    gameplayboolean = false;
    so = openSettings();
    // A start screen that cannot be set up (elements missing) still leaves a start menu that World
    // can poll; what went wrong is in the log.
    try {
        startmenu();
    } catch (const platform::Error& e) {
        platform::trace("[game] Error: the start menu could not start: " + e.message());
    }
}

void SM::startmenu() {
    mImg.at<Button>("continuegame").setEnabled(mSysinfo.run.has_value());

    // The daily award: never on the first start menu after a fresh install, then whenever due.
    const bool due = platform::deref(mSysinfo.kit, "the view kit").GetTimeAward();
    const bool offered = due && !isAbsent(so->data().get(settings::DATAGET));
    mImg.at("everyaward").setVisible(offered);
    if (!offered && isAbsent(so->data().get(settings::DATAGET))) {
        so->data().set(settings::DATAGET, true);
        so->flush();
    }

    if (numberIs(*so, settings::GC, 1)) {
        mImg.at("gamecenter").setVisible(false);
    } else {
        mImg.at("gamecenter").setVisible(true);
        mSysinfo.kit->gamecenterupgrade(mSpArr, mSysinfo);
    }

    attach(Handlers::StartScreen);
    arr.assign(PARTY_PLACES, std::nullopt);
    if (mSpArr.at("levelstage").visible()) attach(Handlers::Levels);
    posE = platform::Point(0, 0);
}

// ---- Panels ----

void SM::panelEntrance(lumen::Sprite& panel, Handlers handlers) {
    sound(OPEN_SOUND);
    const double s = mSysinfo.scale;
    panel.setVisible(true);
    panel.setAlpha(0);
    panel.setY(-100 * s);
    WeakRef<SM> self(this);
    lumen::Sprite* p = &panel;
    tweenTo(panel, 0.6, "easeInOutBack", {{"alpha", 1}, {"y", 0}}, [self, p, handlers] {
        p->setY(0);
        p->setAlpha(1);
        if (SM* sm = self.get()) sm->attach(handlers);
    });
    lumen::DisplayObject& bg = mImg.at("bg");
    bg.setVisible(true);
    bg.setAlpha(0);
    lumen::DisplayObject* b = &bg;
    tweenTo(bg, 0.3, "linear", {{"alpha", 0.95}}, [b] { b->setAlpha(0.95); });
}

// The handlers are the caller's to detach first.
void SM::panelExit(lumen::Sprite& panel, bool restore) {
    leave(panel, restore);
    dimmerOut();
}

void SM::leave(lumen::Sprite& panel, bool restore) {
    lumen::Sprite* p = &panel;
    tweenTo(panel, 0.5, "easeOutBack", {{"alpha", 0}, {"y", -100 * mSysinfo.scale}}, [p, restore] {
        p->setVisible(false);
        if (restore) {
            p->setY(0);
            p->setAlpha(1);
        }
    });
}

void SM::dimmerOut() {
    lumen::DisplayObject* b = &mImg.at("bg");
    tweenTo(*b, 0.6, "linear", {{"alpha", 0}}, [b] { b->setVisible(false); });
}

void SM::fadeIn(lumen::Sprite& panel, Handlers handlers) {
    panel.setAlpha(0);
    panel.setVisible(true);
    WeakRef<SM> self(this);
    tweenTo(panel, 0.6, "linear", {{"alpha", 1}}, [self, handlers] {
        if (SM* sm = self.get()) sm->attach(handlers);
    });
}

void SM::refuse(const std::string& frame) {
    sound(effect::ERROR_SOUND);
    platform::deref(mSysinfo.kit, "the view kit")
        .showMessage(mSpArr, mSysinfo, {.frame = frame, .x = "center", .y = "center", .fadeFrames = 1, .stayFrames = 60,
                                        .yPerFrame = -2, .layer = "menustage"});
}

void SM::sound(const std::string& path) { platform::deref(mSysinfo.loader, "the loader").PlaySound(path); }

Ref<lumen::Texture> SM::frame(const std::string& name) const {
    return platform::deref(mSysinfo.titleAtlas, "the title atlas").getTexture(name);
}

bool SM::finishedTouch(TouchEvent* event) {
    lumen::Sprite& stage = mSpArr.at("stage");
    lumen::Touch* touch = event ? event->getTouch(&stage) : nullptr;
    if (!touch || touch->phase() != "ended") return false;
    posE = touch->getLocation(&stage);
    return true;
}

bool SM::hit(const std::string& key) const {
    lumen::DisplayObject& b = mImg.at(key);
    return b.x() < posE.x && posE.x < b.x() + b.width() && b.y() < posE.y && posE.y < b.y() + b.height();
}

// The handlers of each state, by element and event.
std::vector<SM::Hook> SM::hooks(Handlers set) {
    auto button = [this](const char* key, auto method) {
        return Hook{&mImg.at(key), &TRIGGERED, Callback(this, method)};
    };
    auto touch = [this](auto method) { return Hook{&mSpArr.at("stage"), &TOUCH, Callback(this, method)}; };
    switch (set) {
        case Handlers::StartScreen:
            return {button("newgame", &SM::newgame),         button("continuegame", &SM::continuegame),
                    button("menusetting", &SM::menusetting), button("moregame", &SM::moregame),
                    button("gamecenter", &SM::gamecenter),   button("everyaward", &SM::everyaward)};
        case Handlers::Settings:
            return {button("menusetingsound", &SM::menusetingsound), button("menusetingeffect", &SM::menusetingeffect),
                    button("language", &SM::language), button("menusetingclose", &SM::menusetingclose)};
        case Handlers::Award: return {button("everyawardbox", &SM::everyawardbox), button("yes", &SM::yes)};
        case Handlers::Levels:
            return {touch(&SM::levelontouch), button("levelback", &SM::levelback), button("levelleft", &SM::levelleft),
                    button("levelright", &SM::levelright)};
        case Handlers::Heroes:
            return {touch(&SM::chooseheroontouch), button("chooseheroback", &SM::backToLevels),
                    button("start", &SM::startgame)};
    }
    return {};
}

void SM::attach(Handlers set) {
    for (const Hook& h : hooks(set)) mConnections.on(*h.target, *h.type, h.listener);
}

void SM::detach(Handlers set) {
    for (const Hook& h : hooks(set)) mConnections.off(*h.target, *h.type, h.listener);
}

// ---- The start screen and the settings panel ----

void SM::menusetting() { panelEntrance(mSpArr.at("menusettingstage"), Handlers::Settings); }

void SM::menusetingclose() {
    sound(OPEN_SOUND);
    detach(Handlers::Settings);
    panelExit(mSpArr.at("menusettingstage"), false);
}

void SM::menusetingsound() {
    sound(CLICK_SOUND);
    flipSwitch(settings::SOUNDOFF, "menusetingsound", "settingsound", "button09", "button10");
}

// The click comes before the switch: turning the effects off still clicks, turning them on is silent.
void SM::menusetingeffect() {
    sound(CLICK_SOUND);
    flipSwitch(settings::OTHERSOUNDOFF, "menusetingeffect", "settingeffect", "button08", "button07");
}

// The play screen's twin shows the same state without refreshing it. The handle stays in use
// after it is closed.
void SM::flipSwitch(const std::string& key, const std::string& button, const std::string& twin, const char* offFace,
                    const char* onFace) {
    const bool off = !flagOf(*so, key);
    so->data().set(key, off);
    const Ref<lumen::Texture> face = frame(off ? offFace : onFace);
    effect::showFrame(mImg.at(button), face);
    effect::showFrame(mImg.at(twin), face);
    so->flush();
    so->close();
}

// The main object sees "rel" = 0 on its next frame and builds every screen again in the language.
void SM::language() {
    sound(CLICK_SOUND);
    const bool wasChinese = so->data().get(settings::CHN).toString() == "chn";
    so->data().set(settings::REL, 0);
    so->data().set(settings::CHN, wasChinese ? "eng" : "chn");
    so->flush();
    effect::showFrame(mImg.at("language"), frame(wasChinese ? "button12" : "button13"));
}

// Read by the main object through its own handle on its next frame; no flush needed.
void SM::gamecenter() {
    so->data().set(settings::SHOWLEADER, true);
    sound(CLICK_SOUND);
}

void SM::moregame() {
    sound(CLICK_SOUND);
    // The address supplied with the application; the opener takes only http and https ones.
    platform::openInBrowser(ServiceSettings::load().moreGamesUrl);
}

// ---- The daily award ----

void SM::everyaward() {
    platform::deref(mSysinfo.kit, "the view kit")
        .point(mSysinfo.save.gold, mImg, mSysinfo, 5, "everyawardgold", Sysinfo::TITLE_ATLAS, "s");
    // The panel's elements outlive the start menu: a box opened on an earlier day is closed again,
    // or the award now due could never be claimed.
    effect::showFrame(mImg.at("everyawardbox"), frame("rnd0"));
    mImg.at("yes").setVisible(false);
    mSpArr.at("getgold").setVisible(false);
    panelEntrance(mSpArr.at("everyawardstage"), Handlers::Award);
}

void SM::everyawardbox() {
    lumen::DisplayObject& box = mImg.at("everyawardbox");
    if (effect::shows(box, frame("image35"))) return;
    sound(GET_SOUND);
    effect::showFrame(box, frame("image35"));
    effect& kit = platform::deref(mSysinfo.kit, "the view kit");
    const std::array<int32_t, 3> today = kit.gettime();
    // Not flushed before the gold is added: the award's own flush writes both, so that no crash
    // can keep the date without the gold.
    so->data().set(settings::OLDDATA, Value::newArray({today[0], today[1], today[2]}));
    mImg.at("everyaward").setVisible(false);
    const int32_t g = platform::deref(mSysinfo.rules, "the rules").everyaward();
    so->flush();
    kit.point(g, mImg, mSysinfo, 2, "getgold", Sysinfo::TITLE_ATLAS, "s");
    mSpArr.at("getgold").setVisible(true);
    mSysinfo.save = Data::readSave();
    if (mSysinfo.save.gold >= 1000) kit.gamecenterupgrade(mSpArr, mSysinfo);

    const double s = mSysinfo.scale;
    auto coin = platform::makeRef<lumen::Image>(frame("battle26"));
    coin->setScaleX(s);
    coin->setScaleY(s);
    coin->setX((mSysinfo.width - coin->width()) * 0.5);
    coin->setY((mSysinfo.height - coin->height()) * 0.5 + 100 * s);
    lumen::Sprite* menustage = &mSpArr.at("menustage");
    menustage->addChild(coin);
    lumen::Image* c = coin.get();
    Sysinfo* sys = &mSysinfo;
    Img* img = &mImg;
    effect* k = &kit;
    lumen::DisplayObject* yesButton = &mImg.at("yes");
    tweenTo(*coin, 1, "easeInBack", {{"x", 21 * s}, {"y", 16 * s}}, [c, menustage, sys, img, k, yesButton] {
        k->point(sys->save.gold, *img, *sys, 5, "everyawardgold", Sysinfo::TITLE_ATLAS, "s");
        menustage->removeChild(c);
        c->dispose();
        yesButton->setVisible(true);
    });
}

void SM::yes() {
    sound(OPEN_SOUND);
    detach(Handlers::Award);
    panelExit(mSpArr.at("everyawardstage"), false);
}

// ---- Level choice ----

int32_t SM::levelPage() const { return std::clamp(mSysinfo.save.levelPage, 0, effect::LEVEL_PAGES - 1); }

void SM::newgame() {
    platform::deref(mSysinfo.kit, "the view kit").renewlevelstage(mSpArr, mSysinfo, mImg);
    panelEntrance(mSpArr.at("levelstage"), Handlers::Levels);
}

// Only where a touch ends counts; the panel sits at the origin once it has settled, so the level
// buttons' own rectangles are on the stage's coordinates.
void SM::levelontouch(TouchEvent* event) {
    if (!finishedTouch(event)) return;
    const int32_t p = levelPage();
    const Ref<lumen::Texture> open = frame("level");
    for (int32_t column = 0; column < effect::LEVEL_COLUMNS; ++column) {
        for (int32_t row = 0; row < effect::LEVEL_ROWS; ++row) {
            const int32_t k = column + effect::LEVEL_COLUMNS * row;
            if (!hit("level" + str(k))) continue;
            if (effect::shows(mImg.at("level" + str(k)), open))
                choosehero(k + 1 + effect::LEVELS_PER_PAGE * p);
            else
                refuse("image09");
            break;
        }
    }
}

void SM::levelleft() { turnPage(-1); }

void SM::levelright() { turnPage(1); }

// The arrow of a page that does not exist is disabled; an edited save's page is kept in range.
void SM::turnPage(int32_t by) {
    sound(CLICK_SOUND);
    const int32_t page = std::clamp(levelPage() + by, 0, effect::LEVEL_PAGES - 1);
    platform::deref(mSysinfo.rules, "the rules").setLevelPage(page);
    mSysinfo.save = Data::readSave();
    mSysinfo.kit->renewlevelstage(mSpArr, mSysinfo, mImg);
}

void SM::levelback() {
    sound(OPEN_SOUND);
    detach(Handlers::Levels);
    panelExit(mSpArr.at("levelstage"), true);
}

// ---- Hero choice ----

void SM::renewHeroes() {
    platform::deref(mSysinfo.kit, "the view kit").renewchooseherostage(mSpArr, mSysinfo, mImg, arr);
}

void SM::choosehero(int32_t n) {
    arr.assign(PARTY_PLACES, std::nullopt);
    mLevel = n;
    renewHeroes();
    sound(OPEN_SOUND);
    detach(Handlers::Levels);

    leave(mSpArr.at("levelstage"), true);
    // The dimmer stays up from the level panel.
    fadeIn(mSpArr.at("chooseherostage"), Handlers::Heroes);
}

// The places and cards in the order they are tested; the first one hit decides.
void SM::chooseheroontouch(TouchEvent* event) {
    if (!finishedTouch(event)) return;
    for (int32_t i = 0; i < PARTY_PLACES; ++i) {
        if (hit("choose" + str(i))) return tapPlace(i);
        if (hit("use" + str(i))) return tapCard(i);
    }
    if (hit("use" + str(HERO_TYPES - 1))) tapCard(HERO_TYPES - 1);
}

// A card is chosen by a first tap (its description shows) and joins the party by a second.
void SM::tapCard(int32_t j) {
    lumen::DisplayObject& face = mImg.at("usehero" + str(j));
    if (effect::shows(face, frame("image13"))) return;
    if (effect::shows(face, frame("image16"))) {
        const int32_t open = std::min(mSysinfo.save.partyPlaces, PARTY_PLACES);
        for (int32_t k = 0; k < open; ++k) {
            if (arr[static_cast<size_t>(k)]) continue;
            sound(CLICK_SOUND);
            arr[static_cast<size_t>(k)] = j + 1;
            renewHeroes();
            return;
        }
        refuse("image32");
        effect::showFrame(face, frame("map" + str(11 + j)));
        return;
    }
    renewHeroes();
    sound(CLICK_SOUND);
    effect::showFrame(face, frame("image16"));
    lumen::DisplayObject& info = mImg.at("heroinfo");
    info.setVisible(true);
    effect::showFrame(info, frame("image" + str(24 + j)));
}

// The first locked place offers itself for gold on a first tap and is bought on a second; an open
// place gives its hero back.
void SM::tapPlace(int32_t i) {
    const int32_t m = mSysinfo.save.partyPlaces;
    lumen::DisplayObject& place = mImg.at("choose" + str(i));
    if (i == m) {
        if (effect::shows(place, frame("image15"))) {
            renewHeroes();
            sound(CLICK_SOUND);
            effect::showFrame(place, frame("image" + str(15 + i)));
        } else if (platform::deref(mSysinfo.rules, "the rules").lock()) {
            mSysinfo.save = Data::readSave();
            sound(GET_SOUND);
            mSysinfo.kit->point(mSysinfo.save.gold, mImg, mSysinfo, 5, "menugold", Sysinfo::BATTLE_ATLAS, "s");
            effect::showFrame(place, frame("image14"));
        } else {
            refuse("battle28");
            effect::showFrame(place, frame("image15"));
        }
        return;
    }
    renewHeroes();
    if (i > m) {
        refuse("image30");
    } else if (arr[static_cast<size_t>(i)]) {
        sound(CLICK_SOUND);
        arr[static_cast<size_t>(i)].reset();
        renewHeroes();
    }
}

void SM::startgame() {
    start(mLevel);
    chooseheroback(true);
}

void SM::chooseheroback(bool eff) {
    sound(OPEN_SOUND);
    detach(Handlers::Heroes);
    leave(mSpArr.at("chooseherostage"), true);
    if (eff) {
        dimmerOut();
        return;
    }
    // The page is not refreshed, and the party stays until a level is picked again.
    fadeIn(mSpArr.at("levelstage"), Handlers::Levels);
}

// ---- The run ----

void SM::continuegame() { start(-1); }

void SM::start(int32_t ff) {
    std::optional<RunRecord> run;
    if (ff != -1) {
        // The party with its gaps, up to its last hero.
        std::vector<std::optional<int32_t>> party = arr;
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
    mSysinfo.run = run;

    platform::deref(mSysinfo.builder, "the screen builder")
        .changeBmap(mSpArr, mSysinfo, mImg, run->map, run->partyHero(0).value_or(0));
    platform::deref(mSysinfo.kit, "the view kit").changeBmapnum(mSpArr, mSysinfo, mImg);

    lumen::Sprite* menu = &mSpArr.at("menustage");
    lumen::Sprite* play = &mSpArr.at("totgamestage");
    WeakRef<SM> self(this);
    Sysinfo* sys = &mSysinfo;
    Ref<platform::SharedObject> store = so;
    tweenTo(*menu, 0.5, "linear", {{"alpha", 0}}, [self, menu, play, sys, store] {
        menu->setVisible(false);
        menu->setAlpha(1);
        play->setVisible(true);
        play->setAlpha(0);
        tweenTo(*play, 0.5, "linear", {{"alpha", 1}}, [self, sys, store] {
            if (SM* sm = self.get()) sm->gameplayboolean = true;
            store->data().set(settings::BGM, true);
            store->data().set(settings::BATTLESTOP, false);
            store->flush();
            sys->battleView = false;
        });
    });
}

}  // namespace game
