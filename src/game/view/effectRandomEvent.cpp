// The random-event panel: for 5 food the player opens a box with one of seven outcomes. The
// outcome is drawn when the panel first opens and waits in the save until it is used, so declining
// never changes it.

#include "game/rules/Data.h"
#include "game/rules/Draws.h"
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

// The outcomes.
enum Outcome : int32_t { GOLD = 0, FIGHT = 1, FOOD = 2, HEAL = 3, LOST_FOOD = 4, LOST_HP = 5, MAP = 6 };

}  // namespace

// Defined where effectPanels.h has completed the nested panel types, because destroying the kit
// releases its hold on them.
effect::~effect() = default;

// Keeps references to the screen's collections, so these must outlive the showing and its running
// tweens. The outcome f is still 0 here; getrnd settles it before it returns.
effect::RandomEvent::RandomEvent(effect& kit, const ScreenContext& screen, int32_t x, int32_t y)
    : kit(kit),
      sp(screen.spArr),
      sys(screen.sysinfo),
      img(screen.img),
      x(x),
      y(y),
      panel(screen.spArr.handle("rndthingstage")),
      offer(screen.spArr.handle("rndthingstage0")),
      outcome(screen.spArr.handle("rndthingstage1")),
      won(screen.spArr.handle("rndgold")),
      accept(screen.img.handle<lumen::Button>("getrndthing")),
      decline(screen.img.handle<lumen::Button>("loserndthing")),
      box(screen.img.handle<lumen::Button>("rndthingevent")),
      close(screen.img.handle<lumen::Button>("rndthingyes")),
      outcomeTip(screen.img.handle<lumen::Image>("rndthingtip2")),
      dimmer(screen.img.handle<lumen::Image>("settingbg")),
      gold(screen.img.counter("rndthinggold")),
      food(screen.img.counter("rndthingfood")),
      wonGold(screen.img.counter("rndgold")) {}

void effect::getrnd(SpArr& spArr, Sysinfo& sysinfo, Img& img, int32_t x, int32_t y) {
    // The kit's hold moves to the new showing. The local Ref is what the tween's callback copies,
    // so this showing lives until its slide ends even if another replaces it meanwhile.
    mRandomEvent = makeRef<RandomEvent>(*this, ScreenContext{spArr, sysinfo, img}, x, y);
    Ref<RandomEvent> panel = mRandomEvent;
    const RunRecord& run = runOf(sysinfo);
    point(*panel->gold, sysinfo.save.gold);
    point(*panel->food, run.food);
    playSound(sysinfo, OPEN_SOUND);
    panel->offer->setVisible(true);
    panel->outcome->setVisible(false);

    const double s = sysinfo.scale;
    lumen::Sprite& stage = *panel->panel;
    stage.setVisible(true);
    stage.setAlpha(0);
    stage.setY(-100 * s);
    // The buttons are connected only when the slide has finished, so a tap during those 0.6
    // seconds neither pays nor closes.
    tweenTo(stage, 0.6, "easeInOutBack", {{"alpha", 1}, {"y", 0}}, [panel, &stage] {
        panel->connections.on(*panel->accept, Event::TRIGGERED, Callback(panel.get(), &RandomEvent::getrndthing));
        panel->connections.on(*panel->decline, Event::TRIGGERED, Callback(panel.get(), &RandomEvent::loserndthing));
        stage.setY(0);
        stage.setAlpha(1);
    });
    lumen::Image& dimmer = *panel->dimmer;
    dimmer.setVisible(true);
    dimmer.setAlpha(0);
    tweenTo(dimmer, 0.3, "linear", {{"alpha", 0.95}}, [&dimmer] {
        dimmer.setAlpha(0.95);
        dimmer.setVisible(true);
    });

    // The outcome waits in the save until it is used: declining or leaving keeps it.
    const int32_t drawn = drawNear(6);
    // -1 means that no outcome is waiting. A new draw goes into both the save copy and the rules;
    // otherwise the draw is dropped. With 3 waiting and 5 drawn, f becomes 3.
    if (sysinfo.save.pendingEvent == -1) {
        panel->f = drawn;
        sysinfo.save.pendingEvent = drawn;
        platform::deref(sysinfo.rules, "the rules").setPendingEvent(drawn);
    } else {
        panel->f = sysinfo.save.pendingEvent;
    }
}

void effect::RandomEvent::getrndthing() {
    // When the rules refuse the payment, the offer page stays with both buttons connected, so the
    // player can still decline.
    if (!platform::deref(sys.rules, "the rules").getrndthing()) {
        kit.refuse(sp, sys, "battle29", "topstage");
        return;
    }
    // The payment was made in the rules, so the run copy is loaded again before its food is shown.
    kit.load(sys);
    kit.point(*food, sys.run ? sys.run->food : 0);
    // Both belong to the gold outcome alone, which shows them later; the other outcomes close the
    // panel by themselves.
    won->setVisible(false);
    close->setVisible(false);
    // Both pictures are chosen by the outcome's number: for 3 they are "rnd3" and "rnds3".
    showFrame(*box, titleAtlasOf(sys).getTexture("rnd" + std::to_string(f)));
    showFrame(*outcomeTip, titleAtlasOf(sys).getTexture("rnds" + std::to_string(f)));
    playSound(sys, CLICK_SOUND);
    // Taken off before the pages fade, so a second tap during the change cannot pay again.
    connections.off(*accept, Event::TRIGGERED, Callback(this, &RandomEvent::getrndthing));
    connections.off(*decline, Event::TRIGGERED, Callback(this, &RandomEvent::loserndthing));

    lumen::Sprite& offerPage = *offer;
    // Alpha returns to 1 once the page is hidden, because the next showing only makes it visible
    // and does not set its alpha.
    tweenTo(offerPage, 0.5, "easeOutBack", {{"alpha", 0}}, [&offerPage] {
        offerPage.setVisible(false);
        offerPage.setAlpha(1);
    });
    lumen::Sprite& outcomePage = *outcome;
    outcomePage.setAlpha(0);
    outcomePage.setVisible(true);
    Ref<RandomEvent> self(this);
    tweenTo(outcomePage, 0.5, "linear", {{"alpha", 1}}, [self] {
        self->connections.on(*self->box, Event::TRIGGERED, Callback(self.get(), &RandomEvent::rndthingevent));
        self->connections.on(*self->close, Event::TRIGGERED, Callback(self.get(), &RandomEvent::loserndthing));
    });
}

void effect::RandomEvent::loserndthing() {
    playSound(sys, OPEN_SOUND);
    // All twelve pairs of button and handler are taken off, though only some are connected, so
    // this need not know which page is showing. The waiting outcome is left untouched.
    for (lumen::Button* button : {accept.get(), decline.get(), box.get(), close.get()}) {
        for (auto handler : {&RandomEvent::getrndthing, &RandomEvent::loserndthing, &RandomEvent::rndthingevent})
            connections.off(*button, Event::TRIGGERED, Callback(this, handler));
    }
    slideOut(*panel, sys.scale);
    lumen::Image& d = *dimmer;
    tweenTo(d, 0.3, "linear", {{"alpha", 0}}, [&d] { d.setVisible(false); });
}

void effect::RandomEvent::rndthingevent() {
    Data& rules = platform::deref(sys.rules, "the rules");
    // Cells are numbered row by row: x 2, y 1 is cell COLUMNS + 2.
    const int32_t cell = x + COLUMNS * y;
    const std::string thingKey = "Bthing" + std::to_string(cell);
    auto dropThing = [&] {
        if (lumen::DisplayObject* thing = img.get(thingKey)) {
            thing->removeFromParent();
            thing->dispose();
        }
        img.erase(thingKey);
    };
    // Clears both copies, so that the next panel draws a new outcome.
    auto usedUp = [&] {
        sys.save.pendingEvent = -1;
        rules.setPendingEvent(-1);
    };
    switch (f) {
        case GOLD: {
            const Ref<lumen::Texture> opened = titleAtlasOf(sys).getTexture("image35");
            // The gold page stays open with its box connected, so the opened picture doubles as
            // the mark that the gold was paid. The test relies on the atlas giving the same
            // texture object for the same name.
            if (shows(*box, opened)) return;
            playSound(sys, GET_SOUND);
            showFrame(*box, opened);
            const int32_t g = rules.everyaward(Data::AWARD_EVENT, cell);
            // Made of "w" digits, written with "s" ones.
            kit.point(*wonGold, g, {.atlas = wonGold->style.atlas, .set = "s"});
            won->setVisible(true);
            // The award was made through the rules, so the save copy is read again before the
            // counters are drawn from it. usedUp must come after this, since the reread replaces
            // the whole copy, pendingEvent included.
            sys.save = Data::readSave();
            kit.load(sys);
            kit.changeBmapnum(sp, sys, img);
            dropThing();
            usedUp();

            Ref<RandomEvent> self(this);
            // The gold counter and the close button wait for the coin to land, so the panel cannot
            // be closed before the new total is shown.
            kit.flyCoin(sp, sys, "topstage", std::nullopt, [self] {
                Sysinfo& landed = self->sys;
                self->kit.point(*self->gold, landed.save.gold);
                if (landed.save.gold >= 1000) self->kit.gamecenterupgrade(self->sp, landed);
                self->close->setVisible(true);
            });
            return;
        }
        case FIGHT:
            // The cell and the outcome stay until the fight has ended.
            kit.rndmob = true;
            // Only closes the panel: returning here skips dropThing and usedUp.
            loserndthing();
            return;
        case FOOD:
            playSound(sys, GET_SOUND);
            rules.getfood(cell, false);
            break;
        case HEAL:
            playSound(sys, GET_SOUND);
            rules.getfullhp(cell, false);
            sys.save = Data::readSave();
            break;
        case LOST_FOOD:
            playSound(sys, ERROR_SOUND);
            // The third argument, left at its default for a gain, is false for a loss; getfullhp
            // is called the same way.
            rules.getfood(cell, false, false);
            break;
        case LOST_HP:
            playSound(sys, ERROR_SOUND);
            rules.getfullhp(cell, false, false);
            sys.save = Data::readSave();
            break;
        case MAP:
            playSound(sys, GET_SOUND);
            rules.openallmap(cell);
            // Cells that hold no thing have no element under their key and are skipped.
            for (int32_t i = 0; i < COLUMNS * sys.rows; ++i)
                if (lumen::DisplayObject* thing = img.get("Bthing" + std::to_string(i))) thing->setVisible(true);
            break;
        default: return;
    }
    // Shared ending of the outcomes that leave the switch by break. Gold and the fight return
    // earlier, since gold keeps the panel open and the fight keeps the cell.
    loserndthing();
    kit.load(sys);
    kit.point(*kit.play(img, sys).food3, sys.run ? sys.run->food : 0);
    dropThing();
    usedUp();
}

}  // namespace game
