/*
 * Draws fixed-width digit counters, floats short-lived picture messages over a layer, loads a run
 * from the rules and posts achievement ids to the settings store. Messages and the achievement
 * check do not finish within their call: each adds an enter-frame listener whose counts live in a
 * shared heap object, and that listener removes itself when its last step is done. Those listeners
 * hold plain pointers to the Sysinfo and the layer, so both must outlive them. The store opened by
 * the constructor is shared with the achievement listener in the same way.
 */
#include "game/effect.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "game/Data.h"
#include "game/Loadingstage.h"
#include "game/Settings.h"
#include "lumen/display/BlendMode.h"
#include "lumen/display/Image.h"
#include "lumen/display/Sprite.h"
#include "lumen/textures/TextureAtlas.h"
#include "platform/Callback.h"
#include "platform/Numbers.h"
#include "platform/Trace.h"

using platform::Callback;
using platform::makeRef;
using platform::Ref;

namespace game {

namespace {

const std::string ENTER_FRAME = "enterFrame";

// One floating message: the call's counts, which its frame handler counts down.
struct Message : platform::Object {
    // Frame counts used up in this order: hold before the message appears, loset at full strength,
    // showt while it fades. The appearing frame already counts towards loset.
    int32_t hold = 0, loset = 0, showt = 0;
    bool lunm = false;
    // Added on each fading frame only: scr to both scales, fly to y, so a negative fly moves the
    // message up.
    double scr = 0, fly = 0;
    double Alphadown = 0;
    bool centerX = false, centerY = false;
    std::string frame;
    Ref<lumen::Sprite> MassSpr;
    Ref<lumen::Image> MassImg;
};

// One achievement check.
struct AchievementCheck : platform::Object {
    int32_t upgnum = 0;
    int32_t gamecenteri = 0;
};

}  // namespace

effect::effect() {
    // The static initialiser runs once per process, so further effect objects do not register the
    // mode again.
    static const bool overlayRegistered = [] {
        lumen::BlendMode::registerMode("overlay", "destinationColor", "destinationAlpha", true);
        return true;
    }();
    (void)overlayRegistered;
    so = openSettings();
}

void effect::point(double getpoint, Img& img, Sysinfo& sysinfo, int32_t len, const std::string& name, int32_t n,
                   const std::string& size) {
    if (len <= 0) return;
    // Frames exist only for the digits: a negative or fractional value, or one so large that it
    // prints with an exponent, would name frames that do not exist.
    const double whole = std::isfinite(getpoint) && getpoint > 0 ? std::min(std::trunc(getpoint), 1e20) : 0;
    std::string text = platform::numberToString(whole);
    // Pads on the left to len digits: 7.9 with len 3 is cut to 7, becomes "007" and selects num0,
    // num0 and num7, each followed by size.
    if (static_cast<int32_t>(text.size()) < len) text = std::string(len - text.size(), '0') + text;

    Img::Digits& digits = img.digitsAt(name);
    lumen::TextureAtlas& atlas = platform::deref(sysinfo.atlas(n), "the digits' atlas");
    for (int32_t i = 0; i < len && i < static_cast<int32_t>(digits.size()); ++i) {
        lumen::Image& digit = *digits[static_cast<size_t>(i)];
        digit.texture()->dispose();
        digit.setTexture(atlas.getTexture(std::string("num") + text[static_cast<size_t>(i)] + size));
    }
}

void effect::hitImage(SpArr& spArr, Sysinfo& sysinfo, const std::string& S, const Pos& showx, const Pos& showy,
                      int32_t showt, int32_t loset, int32_t hold, int32_t lunm, double scr, double fly,
                      double orgsize, const std::string& sp) {
    // The low-food message marks itself busy below, so repeats are dropped until the running one
    // has been removed.
    if (sysinfo.busy(S)) return;
    lumen::Sprite& layer = spArr.at(sp);
    lumen::TextureAtlas* atlas = (sp == "menustage" || sp == "stage" || sp == "topstage")
                                     ? sysinfo.titleAtlas
                                     : sysinfo.battleAtlas;
    Ref<lumen::Texture> frame = atlas ? atlas->getTexture(S) : nullptr;
    // Leaving here, before the busy flag is set, matters: only the frame handler clears that flag,
    // and no handler would exist.
    if (!frame) {
        platform::trace("[game] Warning: no frame \"" + S + "\" for a message on \"" + sp + "\"");
        return;
    }
    if (S == LOW_FOOD) {
        platform::deref(sysinfo.loader, "the loader").PlaySound(ERROR_SOUND);
        sysinfo.setBusy(S, true);
    }

    auto m = makeRef<Message>();
    m->hold = hold;
    m->loset = loset;
    m->showt = showt;
    m->lunm = lunm != 0;
    m->scr = scr;
    m->fly = fly;
    m->frame = S;
    m->centerX = showx.isCenter();
    m->centerY = showy.isCenter();
    m->MassSpr = makeRef<lumen::Sprite>();
    m->MassImg = makeRef<lumen::Image>(frame);
    m->MassImg->setScaleX(orgsize * sysinfo.scale);
    m->MassImg->setScaleY(orgsize * sysinfo.scale);
    // With showt 4 each fading frame takes 0.25 off alpha, reaching 0 on the fourth. A showt of 0
    // gives an infinite step that is never applied, since the fade branch needs showt above 0.
    m->Alphadown = 1.0 / showt;
    const double w = m->MassImg->width(), h = m->MassImg->height();
    // The sprite sits at the picture's middle and the image is later shifted back by half its
    // size, so scaling grows from the centre. For x 100 and width 40 the sprite is at 120, the
    // image at -20, and the left edge stays at 100.
    m->MassSpr->setX((showx.isNumber() ? showx.number() : 0) + w / 2);
    m->MassSpr->setY((showy.isNumber() ? showy.number() : 0) + h / 2);

    Sysinfo* sys = &sysinfo;
    lumen::Sprite* on = &layer;
    // The message runs for hold + loset + showt + 1 frames. With 3, 2 and 2 it appears on frame 4,
    // stays whole through frame 5, fades on 6 and 7 and is removed on 8.
    layer.addEventListener(ENTER_FRAME, Callback::withSelf([m, sys, on](const Callback& Massunload) {
        lumen::Sprite& spr = *m->MassSpr;
        lumen::Image& image = *m->MassImg;
        const bool appears = m->hold == 0;
        m->hold -= 1;
        if (appears) {
            spr.addChild(m->MassImg);
            on->addChild(m->MassSpr);
            const double iw = image.width(), ih = image.height();
            if (m->centerX)
                spr.setX((sys->width - iw) / 2);
            else
                image.setX(image.x() - iw / 2);
            if (m->centerY)
                spr.setY((sys->height - ih) / 2);
            else
                image.setY(image.y() - ih / 2);
        }
        if (m->hold >= 0) return;
        m->loset -= 1;
        if (m->loset >= 0) return;
        if (m->showt > 0) {
            m->showt -= 1;
            spr.setAlpha(spr.alpha() - m->Alphadown);
            spr.setScaleX(spr.scaleX() + m->scr);
            spr.setScaleY(spr.scaleY() + m->scr);
            spr.setY(spr.y() + m->fly);
            return;
        }
        on->removeEventListener(ENTER_FRAME, Massunload);
        spr.removeChild(m->MassImg.get());
        on->removeChild(m->MassSpr.get());
        m->MassSpr = nullptr;
        sys->setBusy(m->frame, false);
        // The texture must go before the image is released, because the local reference points
        // into the object that MassImg keeps alive.
        if (m->lunm) image.texture()->dispose();
        m->MassImg->dispose();
        m->MassImg = nullptr;
    }));
}

void effect::load(Sysinfo& sysinfo) { sysinfo.run = platform::deref(sysinfo.rules, "the rules").loadgame(); }

void effect::gamecenterupgrade(SpArr& spArr, Sysinfo& sysinfo) {
    if (numberIs(*so, settings::GC, 1)) return;
    lumen::Sprite& stage = spArr.at("stage");
    auto check = makeRef<AchievementCheck>();
    Sysinfo* sys = &sysinfo;
    lumen::Sprite* on = &stage;
    platform::SharedObject* store = so.get();
    // There is one id slot, so a later post replaces an id still standing there.
    auto post = [store](const char* id) {
        store->data().set(settings::ACHIEID, id);
        store->data().set(settings::ACHIEUPDATA, true);
    };
    // Save values are read on the frame of their check, whereas upgnum is counted during the call,
    // before the listener first runs.
    stage.addEventListener(ENTER_FRAME, Callback::withSelf([check, sys, on, post](const Callback& gamecenterwaiting) {
        const int32_t f = ++check->gamecenteri;
        const SaveRecord& save = sys->save;
        if (f == 5 && save.highestLevel == MAX_LEVEL) post("ClearAllStageID");
        if (f == 10 && save.gold >= 1000) post("Get1000GoldID");
        if (f == 15 && check->upgnum == 4) post("SuperHeroID");
        if (f == 20) {
            on->removeEventListener(ENTER_FRAME, gamecenterwaiting);
            if (save.highestLevel >= 13) post("FindAllMobsID");
        }
    }));
    for (const HeroRecord& hero : sysinfo.save.heroes) {
        const std::array<int32_t, 4> fff2 = {hero.attackUps, hero.defenceUps, hero.hpUps, hero.apUps};
        check->upgnum = 0;
        for (int32_t level : fff2)
            if (level == MAX_UPGRADES) ++check->upgnum;
        // Stopping keeps the 4 for the listener; otherwise the next hero would reset the count and
        // hide the fully upgraded one.
        if (check->upgnum == 4) break;
    }
    check->gamecenteri = 0;
}

}  // namespace game
