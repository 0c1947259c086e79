/*
 * Draws and animates what the screens share: digit counters, fading message images and skeleton
 * armatures; it also checks achievements. showMessage and gamecenterupgrade each hang an
 * enterFrame listener on a layer, which counts frames in an object it holds and removes itself at
 * the end. buildRig picks an armature by layer and kind, files it under its key so that change and
 * getinfo can dress it, and puts it on the world clock. takeDown undoes that by the same key.
 */
#include "game/view/effect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "devodeVuder/Bone.h"
#include "devodeVuder/animation/Animation.h"
#include "devodeVuder/animation/WorldClock.h"
#include "devodeVuder/factories/LumenFactory.h"
#include "game/rules/Data.h"
#include "game/settings/Settings.h"
#include "game/view/Loadingstage.h"
#include "game/view/effectPanels.h"
#include "lumen/display/BlendMode.h"
#include "lumen/display/Image.h"
#include "lumen/display/Sprite.h"
#include "lumen/textures/TextureAtlas.h"
#include "platform/core/Callback.h"
#include "platform/core/Numbers.h"
#include "platform/runtime/Random.h"
#include "platform/core/Trace.h"

using platform::Callback;
using platform::makeRef;
using platform::Ref;

namespace game {

namespace {

const std::string ENTER_FRAME = "enterFrame";

// One floating message: the call's counts, which its frame handler counts down.
// A message on its way: the frames left of each phase, and what it changes every frame.
struct Floating : platform::Object {
    // hold is the delay, loset the stay and showt the fade, each in frames left. They run in that
    // order; hold goes on falling below zero, which is what lets the later phases run.
    int32_t hold = 0, loset = 0, showt = 0;
    bool lunm = false;
    // Both are applied on fade frames only, scr to the sprite's scale and fly to its y; nothing
    // moves during the stay.
    double scr = 0, fly = 0;
    double Alphadown = 0;
    bool centerX = false, centerY = false;
    std::string frame;
    Ref<lumen::Sprite> MassSpr;
    Ref<lumen::Image> MassImg;
};

bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

// Which armature buildRig builds, from which factory slot.
struct ArmatureChoice {
    int32_t factory = Sysinfo::HUMAN_FACTORY;
    std::string name;
};

// The first layer that matches settles the answer. A kind not listed there gives nullopt, except
// under HeroStage, where it gives the hero figure, and under bookstage, which does not look at the
// kind. MobStage and HeroStage match as part of a longer layer name; the others must match
// exactly.
std::optional<ArmatureChoice> chooseArmature(std::string_view type, std::string_view sp, const platform::Value& mobtype) {
    const std::string monster = "Mob" + mobtype.toString();
    auto first = [](std::string name) { return ArmatureChoice{Sysinfo::HUMAN_FACTORY, std::move(name)}; };
    if (contains(sp, "MobStage")) {
        if (type == "mob") return first(monster);
        if (type == "mobhp" || type == "mobatk") return first("Info");
        if (type == "mobhit") {
            // Compared as numbers, so a numeric string works too. A type outside 1 to 9 falls
            // through to nullopt.
            const double t = mobtype.toNumber();
            if (t == 6) return first("AP04");
            if (t == 1 || t == 4 || t == 5 || t == 9) return first("AP01");
            if (t == 2 || t == 8) return first("AP02");
            if (t == 3 || t == 7) return first("AP00");
        }
        return std::nullopt;
    }
    if (contains(sp, "HeroStage")) {
        if (type == "herohp" || type == "heroatk") return first("Info");
        if (type == "herohit") {
            // The tests run in order, so a name holding both "atk" and "magic" gets "AP00".
            const std::string attack = mobtype.toString();
            if (contains(attack, "atk")) return first("AP00");
            if (contains(attack, "shoot")) return first("AP02");
            if (contains(attack, "magic")) return first("AP01");
            return std::nullopt;
        }
        return first("Human");
    }
    if (sp == "mobbmStage") {
        if (type == "dengTX" || type == "L" || type == "wallL") return ArmatureChoice{Sysinfo::OVERLAY_FACTORY, "human"};
        return std::nullopt;
    }
    if (sp == "PeopleStage") {
        if (type == "deng") return first("Mob0A");
        if (type == "dian") return first("AP05");
        if (contains(type, "hitmob")) return first("AP08");
        static const std::pair<std::string_view, const char*> skills[] = {
            {"skill1", "AP07"}, {"skill3", "AP10"}, {"skill4", "AP11"},
            {"skill5", "AP09"}, {"skill6", "AP06"}, {"skillhit", "AP03"}};
        for (const auto& [kind, armature] : skills)
            if (type == kind) return first(armature);
        return std::nullopt;
    }
    if (sp == "bookstage") return first(monster);
    return std::nullopt;
}

bool isBar(std::string_view type) {
    return type == "mobhp" || type == "mobatk" || type == "herohp" || type == "heroatk";
}
bool isLamp(std::string_view type) { return type == "dengTX" || type == "L" || type == "wallL"; }

// The dressing of each hero type: hair, eyes, face, weapon, shield.
constexpr std::array<const char*, 5> DRESS_BONES = {"hair", "eye", "face", "wepon", "shield"};
// Row n − 1 dresses hero type n, and column i goes on the bone DRESS_BONES[i], so the two orders
// must stay in step: type 3 reads row 2 and puts "Hair4w" on "hair".
constexpr std::array<std::array<const char*, 5>, 6> DRESS = {{
    {"Hair2w", "Eye6w", "Face2w", "wepon0", "shield0"},
    {"Hair0w", "Eye3w", "Face0w", "wepon10", "shield10"},
    {"Hair4w", "Eye7w", "Face1w", "wepon20", "shield20"},
    {"Hair7w", "Eye2w", "Face0w", "wepon20", "shield20"},
    {"Hair5w", "Eye0w", "Face0w", "wepon10", "shield0"},
    {"Hair3w", "Eye4w", "Face0w", "wepon0", "shield10"},
}};

// The cast of a null pointer gives null, so a bone that shows nothing yet is passed over.
void disposeDisplay(platform::Object* display) {
    if (auto* d = dynamic_cast<lumen::DisplayObject*>(display)) d->dispose();
}

// One achievement check.
struct AchievementCheck : platform::Object {
    // How many of one hero's four upgrades are at the maximum; 4 earns the hero achievement.
    int32_t upgnum = 0;
    int32_t gamecenteri = 0;
};

}  // namespace

effect::effect() {
    static const bool overlayRegistered = [] {
        lumen::BlendMode::registerMode("overlay", "destinationColor", "destinationAlpha", true);
        return true;
    }();
    (void)overlayRegistered;
    so = openSettings();
}

void effect::point(double getpoint, Img& img, Sysinfo& sysinfo, int32_t len, const std::string& name, int32_t n,
                   const std::string& size) {
    // Tested before the counter is looked up, so a length of 0 needs no counter of that name.
    if (len <= 0) return;
    Img::Digits& digits = img.digitsAt(name);
    writeDigits(digits, len, getpoint, {.atlas = sysinfo.atlas(n), .set = size});
}

void effect::point(Img::Counter& counter, double value) { point(counter, value, counter.style); }

void effect::point(Img::Counter& counter, double value, const Img::DigitStyle& style) {
    writeDigits(counter.digits, static_cast<int32_t>(counter.digits.size()), value, style);
}

void effect::writeDigits(Img::Digits& digits, int32_t len, double value, const Img::DigitStyle& style) {
    if (len <= 0) return;
    // Frames exist only for the digits: a negative or fractional value, or one so large that it
    // prints with an exponent, would name frames that do not exist.
    const double whole = std::isfinite(value) && value > 0 ? std::min(std::trunc(value), 1e20) : 0;
    // Negative, infinite and NaN values have become 0 by now, and 3.9 has become 3. With len 3, 7
    // is padded to "007", while 1234 stays four characters long and the loop writes only "123".
    std::string text = platform::numberToString(whole);
    if (static_cast<int32_t>(text.size()) < len) text = std::string(len - text.size(), '0') + text;

    lumen::TextureAtlas& atlas = platform::deref(style.atlas, "the digits' atlas");
    for (int32_t i = 0; i < len && i < static_cast<int32_t>(digits.size()); ++i) {
        lumen::Image& digit = *digits[static_cast<size_t>(i)];
        // The old texture is released while the image still leads to it; after setTexture it could
        // no longer be reached from here.
        digit.texture()->dispose();
        digit.setTexture(atlas.getTexture(std::string("num") + text[static_cast<size_t>(i)] + style.set));
    }
}

void effect::hitImage(SpArr& spArr, Sysinfo& sysinfo, const std::string& S, const Pos& showx, const Pos& showy,
                      int32_t showt, int32_t loset, int32_t hold, int32_t lunm, double scr, double fly,
                      double orgsize, const std::string& sp) {
    showMessage(spArr, sysinfo,
                {.frame = S, .x = showx, .y = showy, .fadeFrames = showt, .stayFrames = loset, .delayFrames = hold,
                 .releaseTexture = lunm != 0, .growPerFrame = scr, .yPerFrame = fly, .size = orgsize, .layer = sp});
}

void playSound(const Sysinfo& sysinfo, const std::string& sound) {
    platform::deref(sysinfo.loader, "the loader").PlaySound(sound);
}

void effect::refuse(SpArr& spArr, Sysinfo& sysinfo, const std::string& frame, const std::string& layer) {
    playSound(sysinfo, ERROR_SOUND);
    showMessage(spArr, sysinfo,
                {.frame = frame, .x = "center", .y = "center", .fadeFrames = 1, .stayFrames = 60, .yPerFrame = -2,
                 .layer = layer});
}

void effect::showMessage(SpArr& spArr, Sysinfo& sysinfo, const Message& message) {
    const std::string& name = message.frame;
    // Tested before anything else, so a dropped repeat plays no sound and takes no texture.
    if (sysinfo.busy(name)) return;
    lumen::Sprite& layer = spArr.at(message.layer);
    const bool onTitle = message.layer == "menustage" || message.layer == "stage" || message.layer == "topstage";
    lumen::TextureAtlas* atlas = onTitle ? sysinfo.titleAtlas : sysinfo.battleAtlas;
    Ref<lumen::Texture> frame = atlas ? atlas->getTexture(name) : nullptr;
    if (!frame) {
        platform::trace("[game] Warning: no frame \"" + name + "\" for a message on \"" + message.layer + "\"");
        return;
    }
    // The flag goes up only once the frame is known to exist. Raised earlier, it would stay up
    // after the return above, with no listener to clear it, and block the message from then on.
    if (name == LOW_FOOD) {
        playSound(sysinfo, ERROR_SOUND);
        sysinfo.setBusy(name, true);
    }

    auto m = makeRef<Floating>();
    m->hold = message.delayFrames;
    m->loset = message.stayFrames;
    m->showt = message.fadeFrames;
    m->lunm = message.releaseTexture;
    m->scr = message.growPerFrame;
    m->fly = message.yPerFrame;
    m->frame = name;
    m->centerX = message.x.isCenter();
    m->centerY = message.y.isCenter();
    m->MassSpr = makeRef<lumen::Sprite>();
    m->MassImg = makeRef<lumen::Image>(frame);
    m->MassImg->setScaleX(message.size * sysinfo.scale);
    m->MassImg->setScaleY(message.size * sysinfo.scale);
    // Equal steps bring the alpha from 1 to 0 over the fade: 100 frames take 0.01 each. For 0
    // frames the quotient is infinite, but the handler's test of showt keeps it from being
    // applied.
    m->Alphadown = 1.0 / message.fadeFrames;
    // Measured after the scale is set, so that the half-size offsets below fit the drawn size.
    const double w = m->MassImg->width(), h = m->MassImg->height();
    m->MassSpr->setX((message.x.isNumber() ? message.x.number() : 0) + w / 2);
    m->MassSpr->setY((message.y.isNumber() ? message.y.number() : 0) + h / 2);

    // The listener shares ownership of m but holds the Sysinfo and the layer as plain pointers, so
    // both must outlive the message.
    Sysinfo* sys = &sysinfo;
    lumen::Sprite* on = &layer;
    layer.addEventListener(ENTER_FRAME, Callback::withSelf([m, sys, on](const Callback& Massunload) {
        lumen::Sprite& spr = *m->MassSpr;
        lumen::Image& image = *m->MassImg;
        // True on one frame only, the one after delayFrames frames have passed, so the image is
        // added and placed once.
        const bool appears = m->hold == 0;
        m->hold -= 1;
        if (appears) {
            spr.addChild(m->MassImg);
            on->addChild(m->MassSpr);
            // On a placed axis the sprite's origin is the image's middle, so growth spreads both
            // ways: for x = 100 and a width of 40 the sprite stands at 120 and the image at −20
            // inside it, which puts the left edge at 100. On a centred axis the image is not
            // shifted, so the origin is its left or top edge and growth runs right or down.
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
        // With delay 0, stay 60 and fade 1, frames 1 to 60 show the message, frame 61 takes its
        // alpha to 0 and frame 62 removes it.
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
        // spr refers to this object and must not be used after this line. image stays valid until
        // MassImg is cleared at the end, so its texture and the image itself are disposed before
        // that.
        m->MassSpr = nullptr;
        // Done for every message, whether or not its flag was raised; for LOW_FOOD this is what
        // allows the next one.
        sys->setBusy(m->frame, false);
        if (m->lunm) image.texture()->dispose();
        m->MassImg->dispose();
        m->MassImg = nullptr;
    }));
}

void effect::BuildDV(Sysinfo& sysinfo, SpArr& spArr, const std::string& type, const std::string& sp,
                     const platform::Value& n, double x, double y, const platform::Value& mobtype) {
    buildRig(sysinfo, spArr, {.kind = type, .layer = sp, .index = n, .x = x, .y = y, .shows = mobtype});
}

void effect::buildRig(Sysinfo& sysinfo, SpArr& spArr, const Rig& rig) {
    const std::string& type = rig.kind;
    const std::string key = type + rig.index.toString();
    // Chosen before the key is cleared, so an unknown kind leaves an armature already standing
    // under the key untouched.
    const std::optional<ArmatureChoice> choice = chooseArmature(type, rig.layer, rig.shows);
    if (!choice) {
        platform::trace("[game] Warning: no armature of the kind \"" + type + "\" for the layer \"" + rig.layer + "\"");
        return;
    }
    lumen::Sprite& layer = spArr.at(rig.layer);
    devodeVuder::LumenFactory& factory = platform::deref(sysinfo.factory(choice->factory), "the skeleton factory");
    // A second armature under a key would leave the first one on screen and on the clock for good.
    takeDown(key, nullptr);
    Ref<devodeVuder::Armature> armature = factory.buildArmature(choice->name);
    if (!armature) {
        // The earlier armature is already gone here, so a failed build leaves the key empty.
        platform::trace("[game] Warning: no armature \"" + choice->name + "\" for \"" + key + "\"");
        return;
    }
    // Must come before the dressing below, because change finds the armature by its key in this
    // map.
    MobArrani.put(key, armature);
    if (isBar(type)) {
        // The digits go on the bones "num0" to "num2" from the left: 42 gives "0", "4", "2", so
        // "num1" shows the picture "num4w". Above 999 the picture asked for is "num?w".
        const std::array<std::string, 3> d = getarr(rig.shows.toNumber());
        for (int32_t i = 0; i < 3; ++i) change(sysinfo, "num" + d[static_cast<size_t>(i)] + "w", "num" + std::to_string(i), key);
        // "herohp" has no line here: its "texture05" bone stays as the armature was built.
        if (type == "mobhp") change(sysinfo, "texture12", "texture05", key);
        if (type == "mobatk" || type == "heroatk") change(sysinfo, "texture13", "texture05", key);
    }

    Ref<lumen::Sprite> sprite(&platform::deref(dynamic_cast<lumen::Sprite*>(armature->display()), "the armature's sprite"));
    // takeDown starts from this entry; without it the armature could not be removed by key.
    MobArr.put(key, sprite);
    const double s = sysinfo.scale;
    sprite->setScaleX(s);
    sprite->setScaleY(s);
    layer.addChild(sprite);
    devodeVuder::WorldClock::clock()->add(armature.get());
    if (isLamp(type)) {
        armature->animation()->gotoAndPlay(type == "dengTX" ? "walamp" : "celamp");
        // Multiplies the layout scale already set: at scale 0.5 a lamp is drawn at 1.25.
        sprite->setScaleX(sprite->scaleX() * 2.5);
        sprite->setScaleY(sprite->scaleY() * 2.5);
        sprite->setBlendMode("overlay");
    } else {
        armature->animation()->gotoAndPlay("stand");
    }
    // A tiny step applies the animation's opening pose now, so the figure is not seen unposed
    // before the clock next runs.
    armature->advanceTime(0.001);
    sprite->setX(rig.x * s);
    sprite->setY(rig.y * s);
    if (type == "mobatk" || type == "heroatk") sprite->setVisible(false);
    if (type == "mob" || type == "hero") {
        const BattleRecord& battle = platform::deref(sysinfo.battleRecord, "the battle record");
        const Step entry = battle.entry;
        // A negative scaleX mirrors the figure. Left always mirrors, Up and Down draw a random
        // number for each figure, so members of one party can face different ways, and any other
        // entry leaves it as built.
        if (entry == Step::Up || entry == Step::Down) {
            if (platform::random() >= 0.5) sprite->setScaleX(-sprite->scaleX());
        } else if (entry == Step::Left) {
            sprite->setScaleX(-sprite->scaleX());
        }
        if (type == "hero") {
            const int32_t place = rig.index.toInt();
            // The index doubles as the position in heroes, so it must be 0 to PARTY_PLACES − 1;
            // anything else throws instead of reaching the array.
            if (place < 0 || place >= PARTY_PLACES) throw platform::RangeError("no hero place " + rig.index.toString());
            const HeroRecord& hero = battle.heroes[static_cast<size_t>(place)];
            if (hero.hp <= 0) armature->animation()->gotoAndPlay("dead");
            getinfo(sysinfo, key, hero.id);
        }
    }
}

void effect::RemoveDV(SpArr& spArr, const std::string& name, const platform::Value& n, const std::string& sp) {
    takeDown(name + n.toString(), &spArr.at(sp));
}

void effect::takeDown(const std::string& key, lumen::Sprite* from) {
    Ref<lumen::Sprite>* sprite = MobArr.lookup(key);
    // Removed keys keep null entries, so this covers both a key never built and one already taken
    // down, and a second call does nothing.
    if (!sprite || !*sprite) return;
    if (Ref<devodeVuder::Armature>* armature = MobArrani.lookup(key); armature && *armature) {
        // Off the clock before it is disposed, so that the clock does not advance a disposed
        // armature.
        devodeVuder::WorldClock::clock()->remove(armature->get());
        if (devodeVuder::Animation* animation = (*armature)->animation()) animation->dispose();
        (*armature)->dispose();
        *armature = nullptr;
    }
    // With no layer given, the sprite's own parent is used; a sprite that has none is just
    // disposed.
    lumen::Sprite* layer = from ? from : dynamic_cast<lumen::Sprite*>((*sprite)->parent());
    if (layer) layer->removeChild(sprite->get());
    (*sprite)->dispose();
    *sprite = nullptr;
}

void effect::change(Sysinfo& sysinfo, const std::string& s, const std::string& l, const std::string& name) {
    const std::string picture = "Img/" + s;
    Ref<platform::Object> display =
        platform::deref(sysinfo.humanFactory, "the skeleton factory").getTextureDisplay(picture);
    Ref<devodeVuder::Armature>* armature = MobArrani.lookup(name);
    // Stays null when the key is unknown, its armature was taken down or the bone does not exist;
    // one test below handles all three.
    devodeVuder::Bone* bone = armature && *armature ? (*armature)->getBone(l) : nullptr;
    if (!bone || !display) {
        platform::trace("[game] Warning: cannot show \"" + picture + "\" on the bone \"" + l + "\" of \"" + name + "\"");
        return;
    }
    // The old display is disposed only once its replacement is in hand, so a failed change leaves
    // the bone as it was.
    disposeDisplay(bone->display());
    bone->setDisplay(display);
}

void effect::getinfo(Sysinfo& sysinfo, const std::string& name, int32_t n) {
    change(sysinfo, "body" + std::to_string(n - 1), "body", name);
    // The body above counts from 0, so type 1 wears "body0". DRESS has six rows, so HERO_TYPES
    // must not grow past them without new ones.
    if (n < 1 || n > HERO_TYPES) return;
    const auto& dress = DRESS[static_cast<size_t>(n - 1)];
    for (size_t i = 0; i < DRESS_BONES.size(); ++i) change(sysinfo, dress[i], DRESS_BONES[i], name);
}

// Each digit is cut off the remainder: 347 gives 3, then 47 / 10 cut to 4, then 347 − 300 − 40 =
// 7. Fractions are dropped, but 999.5 already counts as above 999.
std::array<std::string, 3> effect::getarr(double mobtype) {
    if (mobtype > 999) return {"?", "?", "?"};
    const double v = mobtype < 0 ? 0 : mobtype;
    const int32_t d0 = platform::toInt32(v / 100);
    const int32_t d1 = platform::toInt32((v - 100 * d0) / 10);
    const int32_t d2 = platform::toInt32(v - 100 * d0 - 10 * d1);
    return {std::to_string(d0), std::to_string(d1), std::to_string(d2)};
}

// Replaces the whole working copy, so changes to it that were not stored are lost.
void effect::load(Sysinfo& sysinfo) { sysinfo.run = platform::deref(sysinfo.rules, "the rules").loadgame(); }

void effect::gamecenterupgrade(SpArr& spArr, Sysinfo& sysinfo) {
    if (numberIs(*so, settings::GC, 1)) return;
    lumen::Sprite& stage = spArr.at("stage");
    auto check = makeRef<AchievementCheck>();
    Sysinfo* sys = &sysinfo;
    lumen::Sprite* on = &stage;
    platform::SharedObject* store = so.get();
    // There is one id entry for all achievements, so a second post in the same frame would
    // overwrite the first; the checks on frames 5, 10, 15 and 20 keep them apart. The listener
    // uses the store through a plain pointer, so this kit must outlive it.
    auto post = [store](const char* id) {
        store->data().set(settings::ACHIEID, id);
        store->data().set(settings::ACHIEUPDATA, true);
    };
    stage.addEventListener(ENTER_FRAME, Callback::withSelf([check, sys, on, post](const Callback& gamecenterwaiting) {
        const int32_t f = ++check->gamecenteri;
        const SaveRecord& save = sys->save;
        if (f == 5 && save.highestLevel == MAX_LEVEL) post("ClearAllStageID");
        if (f == 10 && save.gold >= 1000) post("Get1000GoldID");
        if (f == 15 && check->upgnum == 4) post("SuperHeroID");
        if (f == 20) {
            // Removed on frame 20 whatever was earned, so each call adds a listener that lasts 20
            // frames.
            on->removeEventListener(ENTER_FRAME, gamecenterwaiting);
            if (save.highestLevel >= 13) post("FindAllMobsID");
        }
    }));
    // Runs at once, before the listener's first frame. The count restarts for each hero and the
    // loop stops at the first full one, so 18, 18, 18, 17 counts 3 and moves on, and a final 4
    // means some hero has all four.
    for (const HeroRecord& hero : sysinfo.save.heroes) {
        const std::array<int32_t, 4> fff2 = {hero.attackUps, hero.defenceUps, hero.hpUps, hero.apUps};
        check->upgnum = 0;
        for (int32_t level : fff2)
            if (level == MAX_UPGRADES) ++check->upgnum;
        if (check->upgnum == 4) break;
    }
    check->gamecenteri = 0;
}

}  // namespace game
