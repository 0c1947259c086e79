// The start menu's parts: the start screen's buttons, the settings switches, the daily award, and
// the level and hero choices.

#include "game/startmenu/MenuPanels.h"

#include <algorithm>

#include "game/rules/Data.h"
#include "game/settings/ServiceSettings.h"
#include "game/settings/Settings.h"
#include "game/startmenu/SM.h"
#include "game/view/Frames.h"
#include "game/view/Switches.h"
#include "game/view/effect.h"
#include "lumen/events/Event.h"
#include "lumen/events/TouchEvent.h"
#include "lumen/textures/TextureAtlas.h"
#include "platform/network/Browser.h"

using lumen::Event;
using lumen::TouchEvent;
using platform::Callback;
using platform::Point;
using platform::Ref;
using platform::Value;

namespace game {

namespace {

std::string str(int32_t n) { return std::to_string(n); }

}  // namespace

Ref<lumen::Texture> MenuPanel::frame(const std::string& name) const { return titleAtlasOf(mSys).getTexture(name); }

// ---- The start screen ----

StartScreen::StartScreen(SM& menu, const ScreenContext& screen, platform::SharedObject& so)
    : MenuPanel(menu, screen, so),
      mNew(mImg.handle<lumen::Button>("newgame")),
      mContinue(mImg.handle<lumen::Button>("continuegame")),
      mSettings(mImg.handle<lumen::Button>("menusetting")),
      mMoreGames(mImg.handle<lumen::Button>("moregame")),
      mLeaderboard(mImg.handle<lumen::Button>("gamecenter")),
      mAward(mImg.handle<lumen::Button>("everyaward")) {
    const std::string& tap = Event::TRIGGERED;
    mHooks = {{mNew.get(), tap, Callback(&menu, &SM::newgame)},
              {mContinue.get(), tap, Callback(&menu, &SM::continuegame)},
              {mSettings.get(), tap, Callback(&menu, &SM::menusetting)},
              {mMoreGames.get(), tap, Callback(&menu, &SM::moregame)},
              {mLeaderboard.get(), tap, Callback(&menu, &SM::gamecenter)},
              {mAward.get(), tap, Callback(&menu, &SM::everyaward)}};
}

void StartScreen::show() {
    mContinue->setEnabled(mSys.run.has_value());

    const bool due = kit().GetTimeAward();
    const bool offered = due && !isAbsent(so.data().get(settings::DATAGET));
    mAward->setVisible(offered);
    if (!offered && isAbsent(so.data().get(settings::DATAGET))) {
        so.data().set(settings::DATAGET, true);
        so.flush();
    }

    if (numberIs(so, settings::GC, 1)) {
        mLeaderboard->setVisible(false);
    } else {
        mLeaderboard->setVisible(true);
        kit().gamecenterupgrade(mSpArr, mSys);
    }
}

// Read by the main object through its own handle on its next frame; no flush needed.
void StartScreen::showLeaderboard() {
    so.data().set(settings::SHOWLEADER, true);
    sound(effect::CLICK_SOUND);
}

void StartScreen::openMoreGames() {
    sound(effect::CLICK_SOUND);
    // The address supplied with the application; the opener takes only http and https ones.
    platform::openInBrowser(ServiceSettings::load().moreGamesUrl);
}

// ---- Settings ----

MenuSettingsPanel::MenuSettingsPanel(SM& menu, const ScreenContext& screen, platform::SharedObject& so)
    : MenuPanel(menu, screen, so),
      mLayer(mSpArr.handle("menusettingstage")),
      mSound(mImg.handle<lumen::Button>("menusetingsound")),
      mEffects(mImg.handle<lumen::Button>("menusetingeffect")),
      mLanguage(mImg.handle<lumen::Button>("language")),
      mClose(mImg.handle<lumen::Button>("menusetingclose")),
      mPlaySound(mImg.handle<lumen::Button>("settingsound")),
      mPlayEffects(mImg.handle<lumen::Button>("settingeffect")) {
    const std::string& tap = Event::TRIGGERED;
    mHooks = {{mSound.get(), tap, Callback(&menu, &SM::menusetingsound)},
              {mEffects.get(), tap, Callback(&menu, &SM::menusetingeffect)},
              {mLanguage.get(), tap, Callback(&menu, &SM::language)},
              {mClose.get(), tap, Callback(&menu, &SM::menusetingclose)}};
}

void MenuSettingsPanel::flipSound() {
    sound(effect::CLICK_SOUND);
    flipSwitch(so, mSys, MUSIC_SWITCH, *mSound, *mPlaySound);
}

// The click comes before the switch: turning the effects off still clicks, turning them on is silent.
void MenuSettingsPanel::flipEffects() {
    sound(effect::CLICK_SOUND);
    flipSwitch(so, mSys, EFFECTS_SWITCH, *mEffects, *mPlayEffects);
}

// The main object sees "rel" = 0 on its next frame and builds every screen again in the language.
void MenuSettingsPanel::switchLanguage() {
    sound(effect::CLICK_SOUND);
    const bool wasChinese = so.data().get(settings::CHN).toString() == "chn";
    so.data().set(settings::REL, 0);
    so.data().set(settings::CHN, wasChinese ? "eng" : "chn");
    so.flush();
    effect::showFrame(*mLanguage, frame(wasChinese ? "button12" : "button13"));
}

// ---- The daily award ----

AwardPanel::AwardPanel(SM& menu, const ScreenContext& screen, platform::SharedObject& so)
    : MenuPanel(menu, screen, so),
      mLayer(mSpArr.handle("everyawardstage")),
      mWon(mSpArr.handle("getgold")),
      mBox(mImg.handle<lumen::Button>("everyawardbox")),
      mYes(mImg.handle<lumen::Button>("yes")),
      mOffer(mImg.handle<lumen::Button>("everyaward")),
      mGold(mImg.counter("everyawardgold")),
      mWonGold(mImg.counter("getgold")) {
    const std::string& tap = Event::TRIGGERED;
    mHooks = {{mBox.get(), tap, Callback(&menu, &SM::everyawardbox)}, {mYes.get(), tap, Callback(&menu, &SM::yes)}};
}

// The panel's elements outlive the start menu: a box opened on an earlier day is closed again, or
// the award now due could never be claimed.
void AwardPanel::prepare() {
    kit().point(*mGold, mSys.save.gold);
    effect::showFrame(*mBox, frame("rnd0"));
    mYes->setVisible(false);
    mWon->setVisible(false);
}

void AwardPanel::openBox() {
    if (effect::shows(*mBox, frame("image35"))) return;
    sound(effect::GET_SOUND);
    effect::showFrame(*mBox, frame("image35"));
    effect& k = kit();
    const std::array<int32_t, 3> today = k.gettime();
    // Not flushed before the gold is added: the award's own flush writes both, so that no crash
    // can keep the date without the gold.
    so.data().set(settings::OLDDATA, Value::newArray({today[0], today[1], today[2]}));
    mOffer->setVisible(false);
    const int32_t g = platform::deref(mSys.rules, "the rules").everyaward();
    so.flush();
    // Made of "w" digits, written with "s" ones.
    k.point(*mWonGold, g, {.atlas = mWonGold->style.atlas, .set = "s"});
    mWon->setVisible(true);
    mSys.save = Data::readSave();
    if (mSys.save.gold >= 1000) k.gamecenterupgrade(mSpArr, mSys);

    // The coin may land after a new start menu has replaced this one; it needs only what outlives
    // menus.
    Sysinfo* sys = &mSys;
    effect* landedKit = &k;
    Ref<lumen::Button> yes = mYes;
    Ref<Img::Counter> gold = mGold;
    k.flyCoin(mSpArr, mSys, "menustage", std::nullopt, [sys, landedKit, yes, gold] {
        landedKit->point(*gold, sys->save.gold);
        yes->setVisible(true);
    });
}

// ---- Level choice ----

LevelPanel::LevelPanel(SM& menu, const ScreenContext& screen, platform::SharedObject& so)
    : MenuPanel(menu, screen, so),
      mLayer(mSpArr.handle("levelstage")),
      mBack(mImg.handle<lumen::Button>("levelback")),
      mLeft(mImg.handle<lumen::Button>("levelleft")),
      mRight(mImg.handle<lumen::Button>("levelright")) {
    for (int32_t k = 0; k < effect::LEVELS_PER_PAGE; ++k)
        mLevels.push_back(mImg.handle<lumen::Image>("level" + str(k)));
    const std::string& tap = Event::TRIGGERED;
    mHooks = {{mSpArr.handle("stage").get(), TouchEvent::TOUCH, Callback(&menu, &SM::levelontouch)},
              {mBack.get(), tap, Callback(&menu, &SM::levelback)},
              {mLeft.get(), tap, Callback(&menu, &SM::levelleft)},
              {mRight.get(), tap, Callback(&menu, &SM::levelright)}};
}

int32_t LevelPanel::page() const { return std::clamp(mSys.save.levelPage, 0, effect::LEVEL_PAGES - 1); }

// The panel sits at the origin once it has settled, so the level places' own rectangles are on the
// stage's coordinates.
void LevelPanel::touch(Point p) {
    const int32_t pg = page();
    const Ref<lumen::Texture> open = frame("level");
    for (int32_t column = 0; column < effect::LEVEL_COLUMNS; ++column) {
        for (int32_t row = 0; row < effect::LEVEL_ROWS; ++row) {
            const int32_t k = column + effect::LEVEL_COLUMNS * row;
            lumen::Image& level = *mLevels[static_cast<size_t>(k)];
            if (!strictlyInside(level, p)) continue;
            if (effect::shows(level, open))
                mMenu.choosehero(k + 1 + effect::LEVELS_PER_PAGE * pg);
            else
                refuse("image09");
            break;
        }
    }
}

// The arrow of a page that does not exist is disabled; an edited save's page is kept in range.
void LevelPanel::turnPage(int32_t by) {
    sound(effect::CLICK_SOUND);
    const int32_t to = std::clamp(page() + by, 0, effect::LEVEL_PAGES - 1);
    platform::deref(mSys.rules, "the rules").setLevelPage(to);
    mSys.save = Data::readSave();
    kit().renewlevelstage(mSpArr, mSys, mImg);
}

// ---- Hero choice ----

HeroPanel::HeroPanel(SM& menu, const ScreenContext& screen, platform::SharedObject& so)
    : MenuPanel(menu, screen, so),
      mLayer(mSpArr.handle("chooseherostage")),
      mBack(mImg.handle<lumen::Button>("chooseheroback")),
      mStart(mImg.handle<lumen::Button>("start")),
      mInfo(mImg.handle<lumen::Image>("heroinfo")),
      mGold(mImg.counter("menugold")),
      arr(PARTY_PLACES) {
    for (int32_t i = 0; i < PARTY_PLACES; ++i)
        mPlaces[static_cast<size_t>(i)] = mImg.handle<lumen::Image>("choose" + str(i));
    for (int32_t j = 0; j < HERO_TYPES; ++j) {
        mCards[static_cast<size_t>(j)] = mImg.handle<lumen::Image>("use" + str(j));
        mFaces[static_cast<size_t>(j)] = mImg.handle<lumen::Image>("usehero" + str(j));
    }
    const std::string& tap = Event::TRIGGERED;
    mHooks = {{mSpArr.handle("stage").get(), TouchEvent::TOUCH, Callback(&menu, &SM::chooseheroontouch)},
              {mBack.get(), tap, Callback(this, &HeroPanel::back)},
              {mStart.get(), tap, Callback(&menu, &SM::startgame)}};
}

void HeroPanel::back() { mMenu.chooseheroback(false); }

void HeroPanel::renew() { kit().renewchooseherostage(mSpArr, mSys, mImg, arr); }

void HeroPanel::emptyParty() { arr.assign(PARTY_PLACES, std::nullopt); }

void HeroPanel::choose(int32_t n) {
    emptyParty();
    mLevel = n;
    renew();
}

// The places and cards in the order they are tested; the first one hit decides.
void HeroPanel::touch(Point p) {
    for (int32_t i = 0; i < PARTY_PLACES; ++i) {
        if (strictlyInside(*mPlaces[static_cast<size_t>(i)], p)) return tapPlace(i);
        if (strictlyInside(*mCards[static_cast<size_t>(i)], p)) return tapCard(i);
    }
    if (strictlyInside(*mCards[HERO_TYPES - 1], p)) tapCard(HERO_TYPES - 1);
}

// A card is chosen by a first tap (its description shows) and joins the party by a second.
void HeroPanel::tapCard(int32_t j) {
    lumen::Image& face = *mFaces[static_cast<size_t>(j)];
    if (effect::shows(face, frame("image13"))) return;
    if (effect::shows(face, frame("image16"))) {
        const int32_t open = std::min(mSys.save.partyPlaces, PARTY_PLACES);
        for (int32_t k = 0; k < open; ++k) {
            if (arr[static_cast<size_t>(k)]) continue;
            sound(effect::CLICK_SOUND);
            arr[static_cast<size_t>(k)] = j + 1;
            renew();
            return;
        }
        refuse("image32");
        effect::showFrame(face, frame("map" + str(11 + j)));
        return;
    }
    renew();
    sound(effect::CLICK_SOUND);
    effect::showFrame(face, frame("image16"));
    mInfo->setVisible(true);
    effect::showFrame(*mInfo, frame("image" + str(24 + j)));
}

// The first locked place offers itself for gold on a first tap and is bought on a second; an open
// place gives its hero back.
void HeroPanel::tapPlace(int32_t i) {
    const int32_t m = mSys.save.partyPlaces;
    lumen::Image& place = *mPlaces[static_cast<size_t>(i)];
    if (i == m) {
        if (effect::shows(place, frame("image15"))) {
            renew();
            sound(effect::CLICK_SOUND);
            effect::showFrame(place, frame("image" + str(15 + i)));
        } else if (platform::deref(mSys.rules, "the rules").lock()) {
            mSys.save = Data::readSave();
            sound(effect::GET_SOUND);
            // Made of the title atlas's digits, written with the battle atlas's.
            kit().point(*mGold, mSys.save.gold, {.atlas = mSys.atlas(Sysinfo::BATTLE_ATLAS), .set = "s"});
            effect::showFrame(place, frame("image14"));
        } else {
            refuse("battle28");
            effect::showFrame(place, frame("image15"));
        }
        return;
    }
    renew();
    if (i > m) {
        refuse("image30");
    } else if (arr[static_cast<size_t>(i)]) {
        sound(effect::CLICK_SOUND);
        arr[static_cast<size_t>(i)].reset();
        renew();
    }
}

}  // namespace game
