// The play screen's own panels: settings, the monster book, hero info and upgrades, the bag and
// shop, and the ending panel. Each slides in, takes its buttons once it is up, and gives them back
// as it leaves.

#include "game/play/PlayLevel.h"
#include "game/rules/Data.h"
#include "game/settings/Settings.h"
#include "game/view/Loadingstage.h"
#include "game/view/effect.h"
#include "lumen/display/Button.h"
#include "lumen/display/Image.h"
#include "lumen/events/Event.h"
#include "lumen/textures/TextureAtlas.h"

using lumen::Event;
using platform::makeRef;
using platform::Point;
using platform::Ref;

namespace game {

namespace {

const std::string OPEN = "res/sound/open.mp3";
const std::string CLICK = "res/sound/click.mp3";
const std::string GET = "res/sound/get.mp3";

lumen::TextureAtlas& titleAtlas(const Sysinfo& s) { return platform::deref(s.titleAtlas, "the title atlas"); }
lumen::TextureAtlas& battleAtlas(const Sysinfo& s) { return platform::deref(s.battleAtlas, "the battle atlas"); }

// Shows a modal panel of "topstage": in from above over 0.6 seconds, then done.
void slideIn(lumen::DisplayObject& panel, double s, std::function<void()> done) {
    panel.setVisible(true);
    panel.setAlpha(0);
    panel.setY(-100 * s);
    lumen::DisplayObject* p = &panel;
    tweenTo(panel, 0.6, "easeInOutBack", {{"alpha", 1}, {"y", 0}}, [p, done = std::move(done)] {
        p->setY(0);
        p->setAlpha(1);
        if (done) done();
    });
}

// The dimmer under the modal panels comes up.
void dimIn(lumen::DisplayObject& dimmer) {
    dimmer.setVisible(true);
    dimmer.setAlpha(0);
    tweenTo(dimmer, 0.3, "linear", {{"alpha", 0.95}}, [&dimmer] { dimmer.setAlpha(0.95); });
}

void dimOut(lumen::DisplayObject& dimmer) {
    tweenTo(dimmer, 0.6, "linear", {{"alpha", 0}}, [&dimmer] { dimmer.setVisible(false); });
}

// Strictly inside the element's rectangle, in its own position and size.
bool strictlyInside(lumen::DisplayObject& e, Point p) {
    return e.x() < p.x && p.x < e.x() + e.width() && e.y() < p.y && p.y < e.y() + e.height();
}

}  // namespace

// ---- Settings ----

void PlayLevel::setting() {
    play(OPEN);
    removelistener();
    effect::showFrame(mImg.at("fail"), titleAtlas(mSysinfo).getTexture(mSysinfo.battleView ? "button19" : "button11"));
    Ref<PlayLevel> self(this);
    slideIn(mSpArr.at("settingstage"), mSysinfo.scale, [self] {
        self->panelButtons(true, {{"book", &PlayLevel::bookFromSettings},
                                  {"settingsound", &PlayLevel::sound},
                                  {"settingeffect", &PlayLevel::othersound},
                                  {"fail", &PlayLevel::fail},
                                  {"close", &PlayLevel::closeSettings}});
    });
    dimIn(mImg.at("settingbg"));
}

namespace {

// Flips a switch of the settings and shows its face on both settings panels.
void flip(platform::SharedObject& so, Img& img, const Sysinfo& sys, const std::string& key, const char* on,
          const char* off, std::initializer_list<const char*> buttons) {
    const bool value = !flagOf(so, key);
    so.data().set(key, value);
    const Ref<lumen::Texture> face = titleAtlas(sys).getTexture(value ? on : off);
    for (const char* b : buttons)
        if (auto* button = img.get<lumen::Button>(b)) button->setUpState(face);
    so.flush();
    so.close();
}

}  // namespace

void PlayLevel::sound() {
    play(CLICK);
    flip(*mSettings, mImg, mSysinfo, settings::SOUNDOFF, "button09", "button10",
         {"menusetingsound", "settingsound"});
}

void PlayLevel::othersound() {
    // The click comes before the switch: switching the effects back on is silent.
    play(CLICK);
    flip(*mSettings, mImg, mSysinfo, settings::OTHERSOUNDOFF, "button08", "button07",
         {"menusetingeffect", "settingeffect"});
}

// ---- The monster book ----

void PlayLevel::book(bool hidesetting) {
    mBookHidesSetting = hidesetting;
    if (!hidesetting) removelistener();
    mSysinfo.kit->bookleftrihgt(mSpArr, mSysinfo, mImg, true);
    Ref<PlayLevel> self(this);
    slideIn(mSpArr.at("bookstage"), mSysinfo.scale, [self] {
        self->panelButtons(true, {{"bookleft", &PlayLevel::bookleft},
                                  {"bookright", &PlayLevel::bookright},
                                  {"bookback", &PlayLevel::bookback}});
    });
    if (hidesetting) {
        // The settings panel goes away under the book; its dimmer stays.
        lumen::Sprite& panel = mSpArr.at("settingstage");
        tweenTo(panel, 0.6, "easeInOutBack", {{"alpha", 0}}, [&panel] {
            panel.setVisible(false);
            panel.setAlpha(1);
        });
    } else {
        dimIn(mImg.at("settingbg"));
    }
}

void PlayLevel::bookright() {
    setBookPage(mSysinfo.save.bookPage + 1);
    mSysinfo.kit->bookleftrihgt(mSpArr, mSysinfo, mImg);
    play(OPEN);
}

void PlayLevel::bookleft() {
    setBookPage(mSysinfo.save.bookPage - 1);
    mSysinfo.kit->bookleftrihgt(mSpArr, mSysinfo, mImg);
    play(OPEN);
}

void PlayLevel::bookback() {
    setBookPage(0);
    play(OPEN);
    panelButtons(false, {{"bookleft", &PlayLevel::bookleft},
                         {"bookright", &PlayLevel::bookright},
                         {"bookback", &PlayLevel::bookback}});
    const bool hidesetting = mBookHidesSetting;
    if (hidesetting) {
        lumen::Sprite& panel = mSpArr.at("settingstage");
        panel.setVisible(true);
        panel.setAlpha(0);
        panel.setY(-100 * mSysinfo.scale);
        tweenTo(panel, 0.6, "easeInOutBack", {{"alpha", 1}, {"y", 0}});
    } else {
        dimOut(mImg.at("settingbg"));
    }
    Ref<PlayLevel> self(this);
    lumen::Sprite& book = mSpArr.at("bookstage");
    tweenTo(book, 0.4, "easeOutBack", {{"alpha", 0}}, [self, hidesetting, &book] {
        book.setVisible(false);
        book.setAlpha(1);
        self->mSysinfo.kit->RemoveDV(self->mSpArr, "showmob", "", "bookstage");
        if (!hidesetting && !self->mSysinfo.battleView) self->addlistener();
        self->resetSwipe();
    });
}

// ---- Hero info and upgrades ----

void PlayLevel::heroinfo() {
    mImg.at<lumen::Button>("setting").setEnabled(false);
    // The panel opens on the first place of the party that holds a hero (a party may start with a
    // gap, and an empty place has no hero to show).
    choosething = 0;
    for (int32_t j = 0; j < PARTY_PLACES; ++j) {
        if (run().partyHero(static_cast<size_t>(j))) {
            choosething = j;
            break;
        }
    }
    mSysinfo.kit->renewheroupgrade(mSysinfo, mImg, choosething);
    play(OPEN);
    Ref<PlayLevel> self(this);
    tweenTo(mSpArr.at("heroinfostage"), 0.5, "easeInOut", {{"y", 0}}, [self] {
        self->panelButtons(true, {{"heroup0", &PlayLevel::heroup0},
                                  {"heroup1", &PlayLevel::heroup1},
                                  {"heroup2", &PlayLevel::heroup2},
                                  {"heroup3", &PlayLevel::heroup3},
                                  {"heroinfoback", &PlayLevel::heroinfoback}});
    });
}

void PlayLevel::heroinfoback() {
    choosething = -1;
    panelButtons(false, {{"heroup0", &PlayLevel::heroup0},
                         {"heroup1", &PlayLevel::heroup1},
                         {"heroup2", &PlayLevel::heroup2},
                         {"heroup3", &PlayLevel::heroup3},
                         {"heroinfoback", &PlayLevel::heroinfoback}});
    play(OPEN);
    Ref<PlayLevel> self(this);
    tweenTo(mSpArr.at("heroinfostage"), 0.5, "easeInOut", {{"y", mSysinfo.height}}, [self] {
        self->mImg.at<lumen::Button>("setting").setEnabled(true);
        self->resetSwipe();
    });
}

void PlayLevel::hero(Point p0) {
    const double s = mSysinfo.scale, H = mSysinfo.height;
    if (p0.y > H - 440 * s) {
        for (int32_t j = 0; j < PARTY_PLACES; ++j) {
            const bool hit = (124 * j + 14) * s <= p0.x && p0.x <= (124 * j + 130) * s && H - 440 * s <= p0.y &&
                             p0.y <= H - 330 * s;
            if (hit && run().partyHero(static_cast<size_t>(j)) && j != choosething) {
                choosething = j;
                play(CLICK);
                mSysinfo.kit->renewheroupgrade(mSysinfo, mImg, j);
            }
        }
    }
    if (p0.y < H - 515 * s) heroinfoback();
}

void PlayLevel::heroup(int32_t p0) {
    const std::optional<int32_t> id = run().partyHero(static_cast<size_t>(std::max(choosething, 0)));
    if (!id) return;
    switch (platform::deref(mSysinfo.rules, "the rules").upgrade(p0, *id)) {
        case Data::NOT_ENOUGH_GOLD: refuse("battle28"); break;
        case Data::AT_MAXIMUM: refuse("battle36"); break;
        case Data::DONE:
            play(GET);
            mSysinfo.kit->load(mSysinfo);
            mSysinfo.kit->renewheroupgrade(mSysinfo, mImg, choosething);
            mSysinfo.kit->gamecenterupgrade(mSpArr, mSysinfo);
            break;
        default: break;
    }
}

// ---- Bag and shop ----

bool PlayLevel::isBusyRewardSlot() const {
    const lumen::DisplayObject* slot = mImg.get("shopthing9");
    return slot && effect::shows(*slot, battleAtlas(mSysinfo).getTexture(effect::REWARD_BUSY));
}

void PlayLevel::bag() {
    mImg.at<lumen::Button>("setting").setEnabled(false);
    choosething = -1;
    mSysinfo.kit->renewbag(mSysinfo, mImg);
    play(OPEN);
    Ref<PlayLevel> self(this);
    tweenTo(mSpArr.at("bagpackstage"), 0.5, "easeInOut", {{"y", 0}}, [self] {
        self->panelButtons(true, {{"bagsell", &PlayLevel::bagsell},
                                  {"baguse", &PlayLevel::baguse},
                                  {"bagback", &PlayLevel::bagback}});
    });
}

void PlayLevel::bagback() {
    if (isBusyRewardSlot()) return;
    play(OPEN);
    panelButtons(false, {{"bagsell", &PlayLevel::bagsell},
                         {"baguse", &PlayLevel::baguse},
                         {"bagback", &PlayLevel::bagback}});
    Ref<PlayLevel> self(this);
    tweenTo(mSpArr.at("bagpackstage"), 0.5, "easeInOut", {{"y", mSysinfo.height}}, [self] {
        self->mImg.at<lumen::Button>("setting").setEnabled(true);
        self->resetSwipe();
    });
}

void PlayLevel::bagontouch(Point p) {
    if (isBusyRewardSlot()) return;
    const double s = mSysinfo.scale, H = mSysinfo.height;
    if (H - 420 * s <= p.y && p.y <= H - 90 * s) {
        for (int32_t i = 0; i < BAG_PLACES; ++i) {
            lumen::DisplayObject& place = mImg.at("thing" + std::to_string(i));
            if (place.visible() && strictlyInside(place, p)) {
                play(CLICK);
                mSysinfo.kit->changebag(mImg, mSysinfo, i);
                choosething = i;
                return;
            }
        }
    } else if (H - 740 * s <= p.y && p.y < H - 420 * s) {
        for (int32_t i : {0, 1, 2, 3, 4, 5, 6, 7, 9}) {
            if (strictlyInside(mImg.at("shopthing" + std::to_string(i)), p)) {
                play(CLICK);
                mSysinfo.kit->changeshop(mSpArr, mImg, mSysinfo, i);
                choosething = i;
                return;
            }
        }
    } else if (p.y < H - 740 * s) {
        bagback();
    }
}

void PlayLevel::baguse() {
    Sysinfo& sys = mSysinfo;
    if (!effect::shows(mImg.at("baguse"), battleAtlas(sys).getTexture("battle18"))) {
        shop();
        return;
    }
    const int32_t k = choosething;
    if (k < 0 || k >= BAG_PLACES) return;
    const std::optional<int32_t> item = sys.save.bag[static_cast<size_t>(k)];
    Data& rules = platform::deref(sys.rules, "the rules");
    BattleRecord* battle = sys.battleRecord ? &*sys.battleRecord : nullptr;
    const bool isFood = item && *item >= ItemCode::FOOD_20 && *item <= ItemCode::FOOD_80;
    const double s = sys.scale;
    auto flyFood = [&] {
        lumen::DisplayObject& place = mImg.at("thing" + std::to_string(k));
        sys.kit->getthing(mSpArr, sys, mImg, "battle37", place.x() + 42 * s, place.y() + 38 * s, 323 * s,
                          sys.height - 485 * s, 0);
        choosething = -1;
    };
    if (sys.battleView) {
        if (isFood) {
            rules.usebag(battle, k);
            play(GET);
            flyFood();
            return;
        }
        // An item for the acting hero does nothing while a monster acts: it stays in the bag.
        if (!rules.usebag(battle, k)) {
            refuse("battle35");
            return;
        }
        play("res/sound/drink.mp3");
        sys.save = Data::readSave();
        sys.kit->renewbag(sys, mImg);
        choosething = -1;
        sys.kit->renewhero(sys, mSpArr, mImg);
        return;
    }
    if (rules.usebag(battle, k, false)) {
        play(GET);
        flyFood();
    } else {
        refuse("battle35");
    }
}

void PlayLevel::shop() {
    if (isBusyRewardSlot()) return;
    Sysinfo& sys = mSysinfo;
    const int32_t m = platform::deref(sys.rules, "the rules").buy(choosething);
    sys.save = Data::readSave();
    if (m == Data::NOT_ENOUGH_GOLD) {
        refuse("battle28");
    } else if (m == Data::BAG_FULL) {
        refuse("button26");
    } else if (m >= 0 && m < BAG_PLACES) {
        play(GET);
        lumen::DisplayObject& from = mImg.at("shopthing" + std::to_string(choosething));
        lumen::DisplayObject& to = mImg.at("thing" + std::to_string(m));
        sys.kit->getthing(mSpArr, sys, mImg, "potion" + std::to_string(sys.save.bag[static_cast<size_t>(m)].value_or(0)),
                          from.x(), from.y(), to.x(), to.y(), 2);
    }
}

void PlayLevel::bagsell() {
    Sysinfo& sys = mSysinfo;
    const int32_t k = choosething;
    if (k < 0 || k >= BAG_PLACES) return;
    play(GET);
    platform::deref(sys.rules, "the rules").sellbag(k);
    sys.save = Data::readSave();
    const double s = sys.scale;
    lumen::DisplayObject& place = mImg.at("thing" + std::to_string(k));
    sys.kit->getthing(mSpArr, sys, mImg, "battle26", place.x() + 42 * s, place.y() + 38 * s, 443 * s,
                      sys.height - 483 * s, 0);
    if (sys.save.gold >= 1000) sys.kit->gamecenterupgrade(mSpArr, sys);
    choosething = -1;
}

// ---- The ending panel ----

void PlayLevel::endinggetgold(LevelResult f) {
    Sysinfo& sys = mSysinfo;
    mEndingCode = f;
    const bool victory = f == LevelResult::Exit;
    lumen::TextureAtlas& title = titleAtlas(sys);
    mImg.at("endingyes").setVisible(false);
    for (int32_t i = 0; i < 3; ++i) {
        mSpArr.at("endinggetgold" + std::to_string(i)).setVisible(false);
        effect::showFrame(mImg.at("endingbox" + std::to_string(i)), title.getTexture("rnd0"));
    }
    play(victory ? "res/sound/win.mp3" : "res/sound/fail.mp3");
    mImg.at("endingbox0").setVisible(victory);
    mImg.at("endingbox2").setVisible(victory);
    effect::showFrame(mImg.at("endinggoldlogo"), title.getTexture(victory ? "image04" : "image02"));
    effect::showFrame(mImg.at("endinggoldlogo2"), title.getTexture(victory ? "image33" : "image37"));
    sys.kit->point(run().level, mImg, sys, 2, "endinglevelnum", Sysinfo::TITLE_ATLAS);
    sys.kit->point(sys.save.gold, mImg, sys, 5, "endinggold", Sysinfo::TITLE_ATLAS);
    if (f == LevelResult::GiveUp) {
        lumen::Sprite& panel = mSpArr.at("settingstage");
        tweenTo(panel, 0.6, "easeInOutBack", {{"alpha", 0}}, [&panel] { panel.setVisible(false); });
    }
    Ref<PlayLevel> self(this);
    slideIn(mSpArr.at("endingstage"), sys.scale, [self] {
        self->panelButtons(true, {{"endingbox0", &PlayLevel::endingbox0},
                                  {"endingbox1", &PlayLevel::endingbox1},
                                  {"endingbox2", &PlayLevel::endingbox2},
                                  {"endingyes", &PlayLevel::endingyes}});
    });
    dimIn(mImg.at("settingbg"));
}

void PlayLevel::endingbox(int32_t n) {
    Sysinfo& sys = mSysinfo;
    lumen::DisplayObject& box = mImg.at("endingbox" + std::to_string(n));
    const Ref<lumen::Texture> opened = titleAtlas(sys).getTexture("image35");
    if (effect::shows(box, opened)) return;
    play(GET);
    effect::showFrame(box, opened);
    const int32_t g = platform::deref(sys.rules, "the rules")
                          .everyaward(mEndingCode == LevelResult::Exit ? Data::AWARD_EXIT_BOX : Data::AWARD_LOST_BOX);
    const std::string counter = "endinggetgold" + std::to_string(n);
    sys.kit->point(g, mImg, sys, 2, counter, Sysinfo::TITLE_ATLAS);
    mSpArr.at(counter).setVisible(true);
    sys.save = Data::readSave();

    const double s = sys.scale;
    Ref<PlayLevel> self(this);
    sys.kit->flyCoin(mSpArr, sys, "endingstage", Point{box.x() + 42 * s, box.y() + 38 * s}, [self] {
        Sysinfo& landed = self->mSysinfo;
        landed.kit->point(landed.save.gold, self->mImg, landed, 5, "endinggold", Sysinfo::TITLE_ATLAS);
        if (landed.save.gold >= 1000) landed.kit->gamecenterupgrade(self->mSpArr, landed);
        self->mImg.at("endingyes").setVisible(true);
    });
}

void PlayLevel::endingyes() {
    play(OPEN);
    panelButtons(false, {{"endingbox0", &PlayLevel::endingbox0},
                         {"endingbox1", &PlayLevel::endingbox1},
                         {"endingbox2", &PlayLevel::endingbox2},
                         {"endingyes", &PlayLevel::endingyes}});
    Ref<PlayLevel> self(this);
    const LevelResult f = mEndingCode;
    lumen::Sprite& panel = mSpArr.at("endingstage");
    tweenTo(panel, 0.5, "easeOutBack", {{"alpha", 0}, {"y", -100 * mSysinfo.scale}}, [self, f, &panel] {
        panel.setVisible(false);
        self->settingclose(f);
    });
    dimOut(mImg.at("settingbg"));
}

}  // namespace game
