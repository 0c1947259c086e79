// The play screen's own panels: settings, the monster book, hero info and upgrades, the bag and
// shop, and the ending panel. Each slides in, takes its buttons once it is up, and gives them back
// as it leaves.

#include "game/play/PlayPanels.h"

#include "game/battle/fight.h"
#include "game/play/PlayLevel.h"
#include "game/rules/Data.h"
#include "game/settings/Settings.h"
#include "game/view/Frames.h"
#include "game/view/Switches.h"
#include "game/view/effect.h"
#include "lumen/events/Event.h"
#include "lumen/textures/TextureAtlas.h"

using lumen::Event;
using platform::Callback;
using platform::Point;
using platform::Ref;

namespace game {

namespace {

std::string str(int32_t n) { return std::to_string(n); }

// The element at place i of a row of handles; TypeError naming its key, as the element tables would,
// when the row has none there.
template <class T, size_t N>
T& placeOf(const std::array<Ref<T>, N>& row, int32_t i, const char* key) {
    // Both tests are needed: a selection of -1 must not reach the cast to an unsigned index, and
    // the shop row has an empty handle at place 8. Asking for that one throws with the name
    // "shopthing8".
    if (i < 0 || i >= static_cast<int32_t>(N) || !row[static_cast<size_t>(i)])
        throw platform::TypeError("no element \"" + std::string(key) + str(i) + "\"");
    return *row[static_cast<size_t>(i)];
}

}  // namespace

// The panels are members of the level, so a closure that holds the level also keeps the panel's
// own this valid. Tween callbacks that use this capture both.
Ref<PlayLevel> PlayPanel::hold() const { return Ref<PlayLevel>(&mLevel); }

// ---- Settings ----

SettingsPanel::SettingsPanel(PlayLevel& level, const ScreenContext& screen,
                             Ref<platform::SharedObject> settings)
    : PlayPanel(level, screen),
      mSettings(std::move(settings)),
      mLayer(mSpArr.handle("settingstage")),
      mDimmer(mImg.handle<lumen::Image>("settingbg")),
      mBook(mImg.handle<lumen::Button>("book")),
      mSound(mImg.handle<lumen::Button>("settingsound")),
      mEffects(mImg.handle<lumen::Button>("settingeffect")),
      mFail(mImg.handle<lumen::Button>("fail")),
      mClose(mImg.handle<lumen::Button>("close")),
      mMenuSound(mImg.handle<lumen::Button>("menusetingsound")),
      mMenuEffects(mImg.handle<lumen::Button>("menusetingeffect")) {
    const std::string& tap = Event::TRIGGERED;
    mHooks = {{mBook.get(), tap, Callback(this, &SettingsPanel::openBook)},
              {mSound.get(), tap, Callback(&mLevel, &PlayLevel::sound)},
              {mEffects.get(), tap, Callback(&mLevel, &PlayLevel::othersound)},
              {mFail.get(), tap, Callback(&mLevel, &PlayLevel::fail)},
              {mClose.get(), tap, Callback(this, &SettingsPanel::close)}};
}

// Opens the book over this panel; BookPanel::open then calls goUnderBook, and closing the book
// calls comeBack.
void SettingsPanel::openBook() { mLevel.book(true); }

void SettingsPanel::close() { mLevel.settingclose(LevelResult::Close); }

void SettingsPanel::open() {
    sound(effect::OPEN_SOUND);
    // The map or battle must take no input under the panel. The handlers come back through
    // settingclose(Close), once the dimmer has faded.
    mLevel.removelistener();
    // The picture follows the view, as the button's effect does in PlayLevel::fail: giving up in a
    // fight, leaving on the map.
    effect::showFrame(*mFail, titleAtlasOf(mSys).getTexture(mSys.battleView ? "button19" : "button11"));
    // A decided fight is not given up: its end is on its way.
    mFail->setEnabled(!(mSys.battleView && mSys.battleRecord && decided(*mSys.battleRecord)));
    Ref<PlayLevel> level = hold();
    // The buttons are attached only when the panel has arrived, so a tap during the slide does
    // nothing.
    slideIn(*mLayer, mSys.scale, [level, this] { attach(); });
    dimIn(*mDimmer);
}

void SettingsPanel::flipSound() {
    sound(effect::CLICK_SOUND);
    // Both settings panels have a button for this switch; the start menu's is passed along with
    // this one so that the two can show the same state.
    flipSwitch(*mSettings, mSys, MUSIC_SWITCH, *mMenuSound, *mSound);
}

void SettingsPanel::flipEffects() {
    // The click comes before the switch: switching the effects back on is silent.
    sound(effect::CLICK_SOUND);
    flipSwitch(*mSettings, mSys, EFFECTS_SWITCH, *mMenuEffects, *mEffects);
}

// Called by settingclose for every result, whether or not the panel is up. The dimmer takes 0.6 s
// and the panel 0.4 s, so faded hangs on the dimmer, by whose end both are gone. An empty faded is
// allowed.
void SettingsPanel::leave(std::function<void()> faded) {
    lumen::Image* dimmer = mDimmer.get();
    tweenTo(*dimmer, 0.6, "linear", {{"alpha", 0}}, [dimmer, faded = std::move(faded)] {
        dimmer->setVisible(false);
        if (faded) faded();
    });
    lumen::Sprite* panel = mLayer.get();
    tweenTo(*panel, 0.4, "easeOutBack", {{"alpha", 0}, {"y", -100 * mSys.scale}}, [panel] {
        panel->setVisible(false);
        // Alpha goes back to 1 while the panel is hidden, which also undoes a fadeAway(false)
        // before it.
        panel->setAlpha(1);
    });
}

// With restore false the panel stays fully transparent after it is hidden. The ending panel uses
// this for a fight given up; the leave that follows its confirmation sets alpha back to 1.
void SettingsPanel::fadeAway(bool restore) {
    lumen::Sprite* panel = mLayer.get();
    tweenTo(*panel, 0.6, "easeInOutBack", {{"alpha", 0}}, [panel, restore] {
        panel->setVisible(false);
        if (restore) panel->setAlpha(1);
    });
}

void SettingsPanel::goUnderBook() {
    // Its buttons are off until it is back: a tap on MONSTER BOOK while the book is still on its
    // way out would open the book again only for that way out to hide it, and the panel would fade
    // away under a book that is gone, leaving the dimmer over a map that takes no input.
    detach();
    fadeAway(true);
}

// The dimmer is not touched, as it stayed up behind the book. The buttons that goUnderBook took
// off return only when the slide has ended.
void SettingsPanel::comeBack() {
    mLayer->setVisible(true);
    mLayer->setAlpha(0);
    mLayer->setY(-100 * mSys.scale);
    tweenTo(*mLayer, 0.6, "easeInOutBack", {{"alpha", 1}, {"y", 0}}, [level = hold(), this] { attach(); });
}

// ---- The monster book ----

BookPanel::BookPanel(PlayLevel& level, const ScreenContext& screen, Ref<platform::SharedObject> settings,
                     SettingsPanel& settingsPanel)
    : PlayPanel(level, screen),
      mSettings(std::move(settings)),
      mSettingsPanel(settingsPanel),
      mLayer(mSpArr.handle("bookstage")),
      mDimmer(mImg.handle<lumen::Image>("settingbg")),
      mLeft(mImg.handle<lumen::Button>("bookleft")),
      mRight(mImg.handle<lumen::Button>("bookright")),
      mBack(mImg.handle<lumen::Button>("bookback")) {
    const std::string& tap = Event::TRIGGERED;
    mHooks = {{mLeft.get(), tap, Callback(&mLevel, &PlayLevel::bookleft)},
              {mRight.get(), tap, Callback(&mLevel, &PlayLevel::bookright)},
              {mBack.get(), tap, Callback(&mLevel, &PlayLevel::bookback)}};
}

// The page goes to the rules as well as to the copy in Sysinfo. Other handlers replace that copy
// with Data::readSave(), so a page known only to the copy would not outlast them.
void BookPanel::setPage(int32_t page) {
    mSys.save.bookPage = page;
    platform::deref(mSys.rules, "the rules").setBookPage(page);
    // A copy the play screen keeps beside the save; nothing reads it back.
    mSettings->data().set(settings::DATA, mSys.save.toValue());
    mSettings->flush();
}

// hidesetting is remembered because close has to undo the same way in. From the settings panel the
// level's handlers are already off and the dimmer, an image both panels share, is already up;
// without it the book has to see to both itself.
void BookPanel::open(bool hidesetting) {
    mHidesSetting = hidesetting;
    if (!hidesetting) mLevel.removelistener();
    kit().bookleftrihgt(mSpArr, mSys, mImg, true);
    Ref<PlayLevel> level = hold();
    slideIn(*mLayer, mSys.scale, [level, this] { attach(); });
    // Over the settings panel, which goes away under the book; its dimmer stays.
    if (hidesetting)
        mSettingsPanel.goUnderBook();
    else
        dimIn(*mDimmer);
}

// showbook lets this happen once; later calls return at once. open takes no page number, so the
// page is set before it.
void BookPanel::openAtFirstFight() {
    if (showbook) return;
    showbook = true;
    setPage(1);
    open(false);
}

// The handlers pass +1 for right and -1 for left. The page is stored before the redraw, which is
// given no page number and works from Sysinfo.
void BookPanel::turn(int32_t by) {
    setPage(mSys.save.bookPage + by);
    kit().bookleftrihgt(mSpArr, mSys, mImg);
    sound(effect::OPEN_SOUND);
}

void BookPanel::close() {
    // The book goes back to page 0, so opening it next from the settings panel starts there. The
    // openings at a level start and at the first fight set their own page.
    setPage(0);
    sound(effect::OPEN_SOUND);
    detach();
    // The callback below keeps this value, not the member, so it finishes the opening that is
    // being closed even if the member has changed by then.
    const bool hidesetting = mHidesSetting;
    // Over the settings panel the dimmer stays and the panel slides back while the book fades;
    // otherwise the dimmer goes with the book.
    if (hidesetting)
        mSettingsPanel.comeBack();
    else
        dimOut(*mDimmer);
    Ref<PlayLevel> level = hold();
    tweenTo(*mLayer, 0.4, "easeOutBack", {{"alpha", 0}}, [level, this, hidesetting] {
        mLayer->setVisible(false);
        mLayer->setAlpha(1);
        kit().RemoveDV(mSpArr, "showmob", "", "bookstage");
        // Three cases. Over the settings panel the level's input stays off, as that panel is still
        // up. In the battle view openCurtain attached it right after opening the book. Only a book
        // opened straight over the level map has to give it back here.
        if (!hidesetting && !mSys.battleView) level->addlistener();
        level->resetSwipe();
    });
}

// ---- Hero info and upgrades ----

HeroInfoPanel::HeroInfoPanel(PlayLevel& level, const ScreenContext& screen, int32_t& selection)
    : PlayPanel(level, screen),
      choosething(selection),
      mLayer(mSpArr.handle("heroinfostage")),
      mSetting(mImg.handle<lumen::Button>("setting")),
      mBack(mImg.handle<lumen::Button>("heroinfoback")) {
    // The keys run from "heroup0" upwards, and a button's place in mUps is the upgrade number
    // passed on to the rules.
    for (int32_t i = 0; i < static_cast<int32_t>(mUps.size()); ++i)
        mUps[static_cast<size_t>(i)] = mImg.handle<lumen::Button>("heroup" + str(i));
    const std::string& tap = Event::TRIGGERED;
    mHooks = {{mUps[0].get(), tap, Callback(this, &HeroInfoPanel::up0)},
              {mUps[1].get(), tap, Callback(this, &HeroInfoPanel::up1)},
              {mUps[2].get(), tap, Callback(this, &HeroInfoPanel::up2)},
              {mUps[3].get(), tap, Callback(this, &HeroInfoPanel::up3)},
              {mBack.get(), tap, Callback(&mLevel, &PlayLevel::heroinfoback)}};
}

// A Callback names a method without arguments, so each button needs a small method of its own to
// pass its number. The boxes of the ending panel work the same way.
void HeroInfoPanel::up0() { mLevel.heroup(0); }
void HeroInfoPanel::up1() { mLevel.heroup(1); }
void HeroInfoPanel::up2() { mLevel.heroup(2); }
void HeroInfoPanel::up3() { mLevel.heroup(3); }

// Unlike the settings panel, this one leaves the level's handlers attached. Only the settings
// button is switched off, until the panel has slid out again, so that the two panels cannot be
// opened over each other.
void HeroInfoPanel::open() {
    mSetting->setEnabled(false);
    // The panel opens on the first place of the party that holds a hero (a party may start with a
    // gap, and an empty place has no hero to show).
    choosething = 0;
    // Takes the first place with a hero: with places empty, hero, hero it is 1. If none holds a
    // hero the selection stays at 0, and upgrade then finds no hero and does nothing.
    for (int32_t j = 0; j < PARTY_PLACES; ++j) {
        if (runOf(mSys).partyHero(static_cast<size_t>(j))) {
            choosething = j;
            break;
        }
    }
    kit().renewheroupgrade(mSys, mImg, choosething);
    sound(effect::OPEN_SOUND);
    Ref<PlayLevel> level = hold();
    tweenTo(*mLayer, 0.5, "easeInOut", {{"y", 0}}, [level, this] { attach(); });
}

void HeroInfoPanel::close() {
    // The selection is dropped at once, but the settings button returns only at the end of the
    // slide, when the panel is below the screen.
    choosething = -1;
    detach();
    sound(effect::OPEN_SOUND);
    Ref<PlayLevel> level = hold();
    tweenTo(*mLayer, 0.5, "easeInOut", {{"y", mSys.height}}, [level, this] {
        mSetting->setEnabled(true);
        level->resetSwipe();
    });
}

// All bounds are layout pixels times the scale, with y measured up from the bottom edge, so the
// areas follow the panel on screens of different height.
void HeroInfoPanel::touch(Point p0) {
    const double s = mSys.scale, H = mSys.height;
    if (p0.y > H - 440 * s) {
        for (int32_t j = 0; j < PARTY_PLACES; ++j) {
            // Place j is 116 wide and starts 124 after the one before it, which leaves a gap of 8.
            // At scale 1 place 0 covers x 14 to 130 and place 1 covers 138 to 254; with H = 960
            // both cover y 520 to 630.
            const bool hit = (124 * j + 14) * s <= p0.x && p0.x <= (124 * j + 130) * s && H - 440 * s <= p0.y &&
                             p0.y <= H - 330 * s;
            // An empty place or the hero already shown gives neither a click nor a redraw.
            if (hit && runOf(mSys).partyHero(static_cast<size_t>(j)) && j != choosething) {
                choosething = j;
                sound(effect::CLICK_SOUND);
                kit().renewheroupgrade(mSys, mImg, j);
            }
        }
    }
    // A touch above the panel closes it. Between H - 515 and H - 440 at scale 1 a touch does
    // nothing.
    if (p0.y < H - 515 * s) mLevel.heroinfoback();
}

void HeroInfoPanel::upgrade(int32_t i) {
    // With nothing selected (-1) the first place is taken, since the number is cast to an unsigned
    // index.
    const std::optional<int32_t> id = runOf(mSys).partyHero(static_cast<size_t>(std::max(choosething, 0)));
    if (!id) return;
    switch (platform::deref(mSys.rules, "the rules").upgrade(i, *id)) {
        case Data::NOT_ENOUGH_GOLD: refuse("battle28"); break;
        case Data::AT_MAXIMUM: refuse("battle36"); break;
        case Data::DONE:
            sound(effect::GET_SOUND);
            // The rules change the stored run, so the copy is loaded again before the panel is
            // redrawn from it. The achievement check comes last because one achievement depends on
            // the heroes' upgrades.
            kit().load(mSys);
            kit().renewheroupgrade(mSys, mImg, choosething);
            kit().gamecenterupgrade(mSpArr, mSys);
            break;
        default: break;
    }
}

// ---- Bag and shop ----

BagPanel::BagPanel(PlayLevel& level, const ScreenContext& screen, int32_t& selection)
    : PlayPanel(level, screen),
      choosething(selection),
      mLayer(mSpArr.handle("bagpackstage")),
      mSetting(mImg.handle<lumen::Button>("setting")),
      mSell(mImg.handle<lumen::Button>("bagsell")),
      mUse(mImg.handle<lumen::Button>("baguse")),
      mBack(mImg.handle<lumen::Button>("bagback")) {
    for (int32_t i = 0; i < BAG_PLACES; ++i)
        mPlaces[static_cast<size_t>(i)] = mImg.handle<lumen::Image>("thing" + str(i));
    // Shop place 8 has no image and its handle stays empty. That is why touch walks an explicit
    // list of places and buy goes through placeOf.
    for (int32_t i = 0; i < static_cast<int32_t>(mShop.size()); ++i)
        if (i != 8) mShop[static_cast<size_t>(i)] = mImg.handle<lumen::Image>("shopthing" + str(i));
    const std::string& tap = Event::TRIGGERED;
    mHooks = {{mSell.get(), tap, Callback(&mLevel, &PlayLevel::bagsell)},
              {mUse.get(), tap, Callback(&mLevel, &PlayLevel::baguse)},
              {mBack.get(), tap, Callback(&mLevel, &PlayLevel::bagback)}};
}

// No flag is kept for this: the picture on shop place 9 is the state. While it shows the busy
// frame, close, touch and buy return at once, so the panel stays as it is until the picture
// changes.
bool BagPanel::isBusyRewardSlot() const {
    return effect::shows(*mShop[9], battleAtlasOf(mSys).getTexture(effect::REWARD_BUSY));
}

void BagPanel::open() {
    mSetting->setEnabled(false);
    // The selection is shared with the hero-info panel, so a number left from there must not count
    // as a bag place.
    choosething = -1;
    kit().renewbag(mSys, mImg);
    sound(effect::OPEN_SOUND);
    Ref<PlayLevel> level = hold();
    tweenTo(*mLayer, 0.5, "easeInOut", {{"y", 0}}, [level, this] { attach(); });
}

void BagPanel::close() {
    if (isBusyRewardSlot()) return;
    sound(effect::OPEN_SOUND);
    detach();
    Ref<PlayLevel> level = hold();
    tweenTo(*mLayer, 0.5, "easeInOut", {{"y", mSys.height}}, [level, this] {
        mSetting->setEnabled(true);
        level->resetSwipe();
    });
}

// The panel is split by height. At scale 1 with H = 960 the bag covers y 540 to 870 and the shop
// 220 to just under 540, while a touch above 220 closes the panel and one below 870 does nothing.
void BagPanel::touch(Point p) {
    if (isBusyRewardSlot()) return;
    const double s = mSys.scale, H = mSys.height;
    if (H - 420 * s <= p.y && p.y <= H - 90 * s) {
        for (int32_t i = 0; i < BAG_PLACES; ++i) {
            lumen::Image& place = *mPlaces[static_cast<size_t>(i)];
            // A hidden place image cannot be selected, even when the touch falls inside its
            // bounds.
            if (place.visible() && strictlyInside(place, p)) {
                sound(effect::CLICK_SOUND);
                kit().changebag(mImg, mSys, i);
                choosething = i;
                return;
            }
        }
    } else if (H - 740 * s <= p.y && p.y < H - 420 * s) {
        for (int32_t i : {0, 1, 2, 3, 4, 5, 6, 7, 9}) {
            if (strictlyInside(*mShop[static_cast<size_t>(i)], p)) {
                sound(effect::CLICK_SOUND);
                kit().changeshop(mSpArr, mImg, mSys, i);
                // Bag and shop places share this one number, so 3 may mean either. use tells them
                // apart by the picture on its button.
                choosething = i;
                return;
            }
        }
    } else if (p.y < H - 740 * s) {
        mLevel.bagback();
    }
}

void BagPanel::use() {
    Sysinfo& sys = mSys;
    // The button serves both halves of the panel: with the frame "battle18" it uses the selected
    // bag item, with another frame it buys the selected shop item.
    if (!effect::shows(*mUse, battleAtlasOf(sys).getTexture("battle18"))) {
        mLevel.shop();
        return;
    }
    const int32_t k = choosething;
    if (k < 0 || k >= BAG_PLACES) return;
    const std::optional<int32_t> item = sys.save.bag[static_cast<size_t>(k)];
    Data& rules = platform::deref(sys.rules, "the rules");
    // Null before the first fight has been set up; usebag is handed the pointer as it is.
    BattleRecord* battle = sys.battleRecord ? &*sys.battleRecord : nullptr;
    // A range test, so the food codes have to stay consecutive from FOOD_20 to FOOD_80. An empty
    // place counts as no food.
    const bool isFood = item && *item >= ItemCode::FOOD_20 && *item <= ItemCode::FOOD_80;
    const double s = sys.scale;
    // Shared by the fight and the map. The image starts 42 and 38 layout pixels inside the bag
    // place and ends, at scale 1 with H = 960, at (323, 475). It works from k, as the selection is
    // cleared right after.
    auto flyFood = [&] {
        lumen::Image& place = *mPlaces[static_cast<size_t>(k)];
        kit().getthing(mSpArr, sys, mImg, "battle37", place.x() + 42 * s, place.y() + 38 * s, 323 * s,
                       sys.height - 485 * s, 0);
        choosething = -1;
    };
    if (sys.battleView) {
        if (isFood) {
            (void)rules.usebag(battle, k);  // food is never refused in a fight
            sound(effect::GET_SOUND);
            flyFood();
            return;
        }
        // An item for the acting hero does nothing while a monster acts, nor once the fight is
        // decided: it stays in the bag.
        if ((battle && decided(*battle)) || !rules.usebag(battle, k)) {
            // The order of the two tests above matters: in a decided fight usebag is not called at
            // all, so the item is not used up.
            refuse("battle35");
            return;
        }
        sound("res/sound/drink.mp3");
        // usebag has changed the stored save; without reading it again renewbag would still draw
        // the item just used.
        sys.save = Data::readSave();
        kit().renewbag(sys, mImg);
        choosething = -1;
        kit().renewhero(sys, mSpArr, mImg);
        return;
    }
    // On the level map the rules decide alone: what they accept is shown flying off as food, and
    // the rest is refused with the message a fight uses too.
    if (rules.usebag(battle, k, false)) {
        sound(effect::GET_SOUND);
        flyFood();
    } else {
        refuse("battle35");
    }
}

void BagPanel::buy() {
    if (isBusyRewardSlot()) return;
    Sysinfo& sys = mSys;
    // The result is either a bag place or a refusal code. The two codes are tested first, then the
    // range of places; another value shows nothing.
    const int32_t m = platform::deref(sys.rules, "the rules").buy(choosething);
    // Read before the image is chosen, because the frame name comes from the item now lying in
    // place m: item 3 gives "potion3".
    sys.save = Data::readSave();
    if (m == Data::NOT_ENOUGH_GOLD) {
        refuse("battle28");
    } else if (m == Data::BAG_FULL) {
        refuse("button26");
    } else if (m >= 0 && m < BAG_PLACES) {
        sound(effect::GET_SOUND);
        // A bought item lands in a bag place from the shop place selected.
        lumen::Image& from = placeOf(mShop, choosething, "shopthing");
        lumen::Image& to = *mPlaces[static_cast<size_t>(m)];
        kit().getthing(mSpArr, sys, mImg, "potion" + str(sys.save.bag[static_cast<size_t>(m)].value_or(0)), from.x(),
                       from.y(), to.x(), to.y(), 2);
    }
}

void BagPanel::sell() {
    Sysinfo& sys = mSys;
    const int32_t k = choosething;
    // Without a selection there is nothing to sell, and a number past the bag's places, such as a
    // high shop place, is turned away as well.
    if (k < 0 || k >= BAG_PLACES) return;
    sound(effect::GET_SOUND);
    platform::deref(sys.rules, "the rules").sellbag(k);
    sys.save = Data::readSave();
    const double s = sys.scale;
    lumen::Image& place = *mPlaces[static_cast<size_t>(k)];
    kit().getthing(mSpArr, sys, mImg, "battle26", place.x() + 42 * s, place.y() + 38 * s, 443 * s,
                   sys.height - 483 * s, 0);
    // The save was read again above, so this gold includes the sale. Below 1000 the gold
    // achievement cannot be due and the check is left out.
    if (sys.save.gold >= 1000) kit().gamecenterupgrade(mSpArr, sys);
    choosething = -1;
}

// ---- The ending panel ----

EndingPanel::EndingPanel(PlayLevel& level, const ScreenContext& screen, SettingsPanel& settingsPanel)
    : PlayPanel(level, screen),
      mSettingsPanel(settingsPanel),
      mLayer(mSpArr.handle("endingstage")),
      mDimmer(mImg.handle<lumen::Image>("settingbg")),
      mLogo(mImg.handle<lumen::Image>("endinggoldlogo")),
      mLogo2(mImg.handle<lumen::Image>("endinggoldlogo2")),
      mYes(mImg.handle<lumen::Button>("endingyes")),
      mLevelNumber(mImg.counter("endinglevelnum")),
      mGold(mImg.counter("endinggold")) {
    // Each box has three parts under the same number: the button, the layer that shows its gold
    // and the digits on that layer. Layer and digits share the key "endinggetgold" + number but
    // come from different tables.
    for (int32_t i = 0; i < static_cast<int32_t>(mBoxes.size()); ++i) {
        mBoxes[static_cast<size_t>(i)] = mImg.handle<lumen::Button>("endingbox" + str(i));
        mBoxGold[static_cast<size_t>(i)] = mSpArr.handle("endinggetgold" + str(i));
        mBoxGoldDigits[static_cast<size_t>(i)] = mImg.counter("endinggetgold" + str(i));
    }
    const std::string& tap = Event::TRIGGERED;
    mHooks = {{mBoxes[0].get(), tap, Callback(this, &EndingPanel::box0)},
              {mBoxes[1].get(), tap, Callback(this, &EndingPanel::box1)},
              {mBoxes[2].get(), tap, Callback(this, &EndingPanel::box2)},
              {mYes.get(), tap, Callback(&mLevel, &PlayLevel::endingyes)}};
}

void EndingPanel::box0() { mLevel.endingbox(0); }
void EndingPanel::box1() { mLevel.endingbox(1); }
void EndingPanel::box2() { mLevel.endingbox(2); }

void EndingPanel::open(LevelResult result) {
    Sysinfo& sys = mSys;
    // Kept until the panel is confirmed: openBox picks the award by it and confirm routes it.
    mResult = result;
    const bool victory = result == LevelResult::Exit;
    lumen::TextureAtlas& title = titleAtlasOf(sys);
    // Hidden until a box has paid out, so the panel cannot be left without opening at least one.
    mYes->setVisible(false);
    for (size_t i = 0; i < mBoxes.size(); ++i) {
        mBoxGold[i]->setVisible(false);
        // The closed picture is put back on every opening, since openBox reads from the picture
        // whether a box has been opened.
        effect::showFrame(*mBoxes[i], title.getTexture("rnd0"));
    }
    sound(victory ? "res/sound/win.mp3" : "res/sound/fail.mp3");
    // A cleared level offers all three boxes; after any other result the outer two are hidden and
    // only box 1 is left.
    mBoxes[0]->setVisible(victory);
    mBoxes[2]->setVisible(victory);
    effect::showFrame(*mLogo, title.getTexture(victory ? "image04" : "image02"));
    effect::showFrame(*mLogo2, title.getTexture(victory ? "image33" : "image37"));
    // The level number is made of "w" digits and written with "s" ones, as the gold each box gave.
    kit().point(*mLevelNumber, runOf(sys).level, {.atlas = mLevelNumber->style.atlas, .set = "s"});
    kit().point(*mGold, sys.save.gold);
    // Giving up starts from the settings panel, which is still up and has to make way. The other
    // results open this panel with no settings panel to remove.
    if (result == LevelResult::GiveUp) mSettingsPanel.fadeAway(false);
    Ref<PlayLevel> level = hold();
    slideIn(*mLayer, sys.scale, [level, this] { attach(); });
    dimIn(*mDimmer);
}

void EndingPanel::openBox(int32_t n) {
    Sysinfo& sys = mSys;
    lumen::Button& box = placeOf(mBoxes, n, "endingbox");
    const Ref<lumen::Texture> opened = titleAtlasOf(sys).getTexture("image35");
    // A second tap on an opened box gives nothing. After a cleared level each of the three boxes
    // can be opened once.
    if (effect::shows(box, opened)) return;
    sound(effect::GET_SOUND);
    effect::showFrame(box, opened);
    const int32_t g = platform::deref(sys.rules, "the rules")
                          .everyaward(mResult == LevelResult::Exit ? Data::AWARD_EXIT_BOX : Data::AWARD_LOST_BOX);
    Img::Counter& won = *mBoxGoldDigits.at(static_cast<size_t>(n));
    kit().point(won, g, {.atlas = won.style.atlas, .set = "s"});
    mBoxGold[static_cast<size_t>(n)]->setVisible(true);
    // The award went into the stored save; the copy is read now so that the callback below shows
    // the new total.
    sys.save = Data::readSave();

    const double s = sys.scale;
    Ref<PlayLevel> level = hold();
    // The total and the confirm button change only when the coin has landed, so the gold is seen
    // to arrive before the panel can be left.
    kit().flyCoin(mSpArr, sys, "endingstage", Point{box.x() + 42 * s, box.y() + 38 * s}, [level, this] {
        kit().point(*mGold, mSys.save.gold);
        if (mSys.save.gold >= 1000) kit().gamecenterupgrade(mSpArr, mSys);
        mYes->setVisible(true);
    });
}

void EndingPanel::confirm() {
    sound(effect::OPEN_SOUND);
    detach();
    Ref<PlayLevel> level = hold();
    // Copied because the result is needed only after the panel has slid out; settingclose then
    // starts the route that the result names.
    const LevelResult result = mResult;
    slideOut(*mLayer, mSys.scale, [level, result] { level->settingclose(result); });
    dimOut(*mDimmer);
}

// ---- The level's handlers of the panels ----

void PlayLevel::setting() { mSettingsPanel.open(); }

void PlayLevel::sound() { mSettingsPanel.flipSound(); }

void PlayLevel::othersound() { mSettingsPanel.flipEffects(); }

void PlayLevel::book(bool hidesetting) { mBook.open(hidesetting); }

void PlayLevel::bookright() { mBook.turn(1); }

void PlayLevel::bookleft() { mBook.turn(-1); }

void PlayLevel::bookback() { mBook.close(); }

void PlayLevel::heroinfo() { mHeroInfo.open(); }

void PlayLevel::heroinfoback() { mHeroInfo.close(); }

void PlayLevel::hero(Point p0) { mHeroInfo.touch(p0); }

void PlayLevel::heroup(int32_t p0) { mHeroInfo.upgrade(p0); }

void PlayLevel::bag() { mBag.open(); }

void PlayLevel::bagback() { mBag.close(); }

void PlayLevel::bagontouch(Point p) { mBag.touch(p); }

void PlayLevel::baguse() { mBag.use(); }

// Not tied to a button of its own: BagPanel::use calls it when its button stands for buying.
void PlayLevel::shop() { mBag.buy(); }

void PlayLevel::bagsell() { mBag.sell(); }

// Opens the panel and nothing more. The result waits there until endingyes, and only then does
// settingclose detach the level's handlers and route it.
void PlayLevel::endinggetgold(LevelResult f) { mEnding.open(f); }

void PlayLevel::endingbox(int32_t n) { mEnding.openBox(n); }

void PlayLevel::endingyes() { mEnding.confirm(); }

}  // namespace game
