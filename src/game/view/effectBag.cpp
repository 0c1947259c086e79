// The view kit's bag and shop panel, and the shop's advertisement reward slot: a check that the
// device is online, then a panel that offers a box of gold after a wait.

#include "game/rules/Data.h"
#include "game/settings/ServiceSettings.h"
#include "game/settings/Settings.h"
#include "game/view/Loadingstage.h"
#include "game/view/effectPanels.h"
#include "lumen/display/Button.h"
#include "lumen/display/Image.h"
#include "lumen/display/Sprite.h"
#include "lumen/events/Event.h"
#include "lumen/textures/TextureAtlas.h"

using lumen::Event;
using platform::Callback;
using platform::makeRef;
using platform::Ref;

namespace game {

namespace {

// Redraws the bag and shop panels from the loaded save, and runs the reward slot as a chain of
// listeners. A choice in the bag goes through changebag and one in the shop through changeshop;
// both move the same selection frame and switch the two shared buttons between their bag and shop
// states. Place 9 of the shop creates a RewardBox, which races an online check against a frame
// count. A positive answer leads to showad and then waiting, which attaches the listeners adbox
// and adyes; adbox reveals the button that closes the panel.
const std::string USE_MODE = "battle18";
const std::string BUY_MODE = "battle23";
// Frames the check may take, and frames the reward panel waits before it offers the box.
constexpr int32_t PROBE_FRAMES = 121;
constexpr int32_t AD_WAIT = 361;

}  // namespace

// With b set the gold and food counters are rewritten too, food counting as 0 when no run is
// loaded; v decides whether the selection frame shows and the use button works. The sell button is
// off after this call, until changebag picks a place.
void effect::renewbag(Sysinfo& sysinfo, Img& img, bool b, bool v) {
    PlayElements& e = play(img, sysinfo);
    if (b) {
        const int32_t food = sysinfo.run ? sysinfo.run->food : 0;
        point(*e.gold, sysinfo.save.gold);
        point(*e.food, food);
        point(*e.gold3, sysinfo.save.gold);
        point(*e.food3, food);
    }
    e.thingChoose->setVisible(v);
    e.bagSell->setEnabled(false);
    e.bagUse->setEnabled(v);
    for (int32_t i = 0; i < BAG_PLACES; ++i) {
        lumen::DisplayObject& place = *e.bagPlaces[static_cast<size_t>(i)];
        // Item 3 shows the frame "potion3"; an empty place is hidden and keeps its old frame.
        const std::optional<int32_t> item = sysinfo.save.bag[static_cast<size_t>(i)];
        place.setVisible(item.has_value());
        if (item) showFrame(place, battleAtlasOf(sysinfo).getTexture("potion" + std::to_string(*item)));
    }
}

// Undoes what changeshop did to the shared buttons: the sell button is shown again and the other
// one gets its bag face back.
void effect::changebag(Img& img, Sysinfo& sysinfo, int32_t n) {
    PlayElements& e = play(img, sysinfo);
    lumen::Button& sell = *e.bagSell;
    sell.setVisible(true);
    sell.setEnabled(true);
    lumen::Button& use = *e.bagUse;
    use.setEnabled(true);
    showFrame(use, battleAtlasOf(sysinfo).getTexture(USE_MODE));
    lumen::DisplayObject& frame = *e.thingChoose;
    lumen::DisplayObject& place = *e.bagPlaces.at(static_cast<size_t>(n));
    frame.setX(place.x());
    frame.setY(place.y());
    frame.setVisible(true);
    // The bag's tips end in "s" where the shop's end in "g", so item 3 gives "potion3s". An empty
    // place leaves the last tip standing.
    if (const std::optional<int32_t> item = sysinfo.save.bag.at(static_cast<size_t>(n)))
        showFrame(*e.thingTip, battleAtlasOf(sysinfo).getTexture("potion" + std::to_string(*item) + "s"));
}

void effect::changeshop(SpArr& spArr, Img& img, Sysinfo& sysinfo, int32_t n) {
    PlayElements& e = play(img, sysinfo);
    lumen::Button& use = *e.bagUse;
    // Off first, and turned on again only in the ordinary branch, so the reward slot leaves the
    // buy button disabled.
    use.setEnabled(false);
    e.bagSell->setVisible(false);
    showFrame(use, battleAtlasOf(sysinfo).getTexture(BUY_MODE));
    lumen::DisplayObject& slot = e.shopPlace(n);
    if (n == 9) {
        // The reward slot: its busy face stays up until the reward panel closes.
        showFrame(slot, battleAtlasOf(sysinfo).getTexture(REWARD_BUSY));
        mRewardBox = makeRef<RewardBox>(*this, ScreenContext{spArr, sysinfo, img}, n);
        RewardBox& box = *mRewardBox;
        // The address supplied with the application; its answer tells that the device is online.
        box.monitor = makeRef<platform::UrlMonitor>(ServiceSettings::load().probeUrl);
        box.timeout = 0;
        // The listener goes on before start(), so that an early answer is not lost.
        box.monitor->addEventListener(platform::UrlMonitor::STATUS, Callback(&box, &RewardBox::checkHTTP));
        box.monitor->start();
        // The frame count runs beside the check. Whichever ends first detaches the other, so only
        // one of TimeoutFun and checkHTTP settles the outcome.
        box.connections.on(*box.stage, Event::ENTER_FRAME, Callback(&box, &RewardBox::TimeoutFun));
    } else {
        use.setEnabled(true);
        showFrame(*e.thingTip, battleAtlasOf(sysinfo).getTexture(
                                   "potion" + std::to_string(sysinfo.shop.at(static_cast<size_t>(n))) + "g"));
        e.thingChoose->setVisible(true);
    }
    // The frame moves for the reward slot too, but only the ordinary branch makes it visible.
    lumen::DisplayObject& frame = *e.thingChoose;
    frame.setX(slot.x());
    frame.setY(slot.y());
}

effect::RewardBox::RewardBox(effect& kit, const ScreenContext& screen, int32_t n)
    : kit(kit),
      sp(screen.spArr),
      sys(screen.sysinfo),
      img(screen.img),
      n(n),
      stage(screen.spArr.handle("stage")),
      panel(screen.spArr.handle("adgoldstage")),
      won(screen.spArr.handle("adgetgold")),
      box(screen.img.handle<lumen::Button>("adbox")),
      yes(screen.img.handle<lumen::Button>("adyes")),
      logo(screen.img.handle<lumen::Image>("adgoldlogo")),
      tip(screen.img.handle<lumen::Image>("adgoldtip")),
      dimmer(screen.img.handle<lumen::Image>("settingbg")),
      gold(screen.img.counter("adgold")),
      wonGold(screen.img.counter("adgetgold")) {}

// Does nothing but count for 120 frames and gives up on the 121st.
void effect::RewardBox::TimeoutFun() {
    timeout += 1;
    if (timeout < PROBE_FRAMES) return;
    connections.off(*stage, Event::ENTER_FRAME, Callback(this, &RewardBox::TimeoutFun));
    // A late answer is ignored, and the check itself ends too.
    monitor->removeEventListener(platform::UrlMonitor::STATUS, Callback(this, &RewardBox::checkHTTP));
    monitor->stop();
    refuse();
}

// Both listeners are removed before the answer is looked at. If the frame count went on,
// TimeoutFun would later refuse a reward whose panel is already open.
void effect::RewardBox::checkHTTP() {
    monitor->stop();
    monitor->removeEventListener(platform::UrlMonitor::STATUS, Callback(this, &RewardBox::checkHTTP));
    connections.off(*stage, Event::ENTER_FRAME, Callback(this, &RewardBox::TimeoutFun));
    if (!monitor->available()) {
        refuse();
        return;
    }
    platform::SharedObject& so = *kit.so;
    so.data().set(settings::MGSHOW, true);
    so.flush();
    kit.showad(sys, img, sp, n);
}

void effect::RewardBox::refuse() {
    kit.refuse(sp, sys, "battle27", "topstage");
    restoreFace();
}

// The slot is the one the showing was asked for, found when its panel closes.
void effect::RewardBox::restoreFace() {
    showFrame(kit.play(img, sys).shopPlace(n),
              battleAtlasOf(sys).getTexture("potion" + std::to_string(sys.shop.at(static_cast<size_t>(n)))));
}

void effect::showad(Sysinfo& sysinfo, Img& img, SpArr& spArr, int32_t n) {
    // The panel goes on with the check's showing, or starts one of its own.
    if (!mRewardBox) mRewardBox = makeRef<RewardBox>(*this, ScreenContext{spArr, sysinfo, img}, n);
    Ref<RewardBox> box = mRewardBox;
    playSound(sysinfo, OPEN_SOUND);
    lumen::TextureAtlas& title = titleAtlasOf(sysinfo);
    showFrame(*box->logo, title.getTexture("battle24"));
    showFrame(*box->box, title.getTexture("rnd0"));
    showFrame(*box->tip, title.getTexture("battle23"));
    box->won->setVisible(false);
    box->box->setVisible(false);
    box->yes->setVisible(false);
    point(*box->gold, sysinfo.save.gold);

    // The wait is counted from slideIn's callback, not from this call. The captured Ref keeps the
    // RewardBox alive until then, even if changeshop puts a new one in mRewardBox.
    slideIn(*box->panel, sysinfo.scale, [box] {
        box->fff = 0;
        box->connections.on(*box->stage, Event::ENTER_FRAME, Callback(box.get(), &RewardBox::waiting));
    });
    dimIn(*box->dimmer);
}

void effect::RewardBox::waiting() {
    fff += 1;
    if (fff < AD_WAIT) return;
    // The frame listener must go first: left attached, it would add the two button listeners again
    // on the next frame.
    connections.off(*stage, Event::ENTER_FRAME, Callback(this, &RewardBox::waiting));
    connections.on(*box, Event::TRIGGERED, Callback(this, &RewardBox::adbox));
    connections.on(*yes, Event::TRIGGERED, Callback(this, &RewardBox::adyes));
    showFrame(*tip, titleAtlasOf(sys).getTexture("battle25"));
    box->setVisible(true);
}

void effect::RewardBox::adbox() {
    const Ref<lumen::Texture> opened = titleAtlasOf(sys).getTexture("image35");
    // The opened texture doubles as the mark that the reward was taken. The listener stays
    // attached until adyes, so without this return a second tap would call everyaward again.
    if (shows(*box, opened)) return;
    playSound(sys, GET_SOUND);
    showFrame(*box, opened);
    const int32_t g = platform::deref(sys.rules, "the rules").everyaward(Data::AWARD_ADVERT);
    // Made of "w" digits, written with "s" ones.
    kit.point(*wonGold, g, {.atlas = wonGold->style.atlas, .set = "s"});
    won->setVisible(true);
    // Read after everyaward, so that the test below and the counters in the callback work from the
    // save as it stands after the award. A total of 999 does not pass the test, 1000 does.
    sys.save = Data::readSave();
    if (sys.save.gold >= 1000) kit.gamecenterupgrade(sp, sys);

    Ref<RewardBox> self(this);
    kit.flyCoin(sp, sys, "topstage", std::nullopt, [self] {
        Sysinfo& sys = self->sys;
        const int32_t gold = sys.save.gold;
        const PlayElements& e = self->kit.play(self->img, sys);
        self->kit.point(*self->gold, gold);
        self->kit.point(*e.gold3, gold);
        self->kit.point(*e.gold, gold);
        // Shown only here, so the panel cannot be closed with this button before the counters have
        // been updated.
        self->yes->setVisible(true);
    });
}

// Taking both listeners off matters for the next showing, because waiting attaches them afresh.
void effect::RewardBox::adyes() {
    restoreFace();
    playSound(sys, OPEN_SOUND);
    connections.off(*box, Event::TRIGGERED, Callback(this, &RewardBox::adbox));
    connections.off(*yes, Event::TRIGGERED, Callback(this, &RewardBox::adyes));
    slideOut(*panel, sys.scale);
    dimOut(*dimmer);
}

}  // namespace game
