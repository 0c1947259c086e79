// The view kit's head-up displays of the play screen: the level map's counters and the battle's
// multiplier and mark, and how an element's frame is changed and tested.

#include "devodeVuder/animation/Animation.h"
#include "game/view/Frames.h"
#include "game/view/MotionAndListeners.h"
#include "game/view/effect.h"
#include "lumen/display/Button.h"
#include "lumen/display/Image.h"
#include "lumen/textures/TextureAtlas.h"

using platform::Ref;

namespace game {

// A button changes only its up state. An element that is neither button nor image throws with its
// name in the message instead of silently keeping its old picture.
void effect::showFrame(lumen::DisplayObject& element, const Ref<lumen::Texture>& frame) {
    // An atlas frame owns no pixels, so releasing the old one never harms another element.
    if (auto* button = dynamic_cast<lumen::Button*>(&element)) {
        if (lumen::Texture* old = button->upState()) old->dispose();
        button->setUpState(frame);
    } else if (auto* image = dynamic_cast<lumen::Image*>(&element)) {
        if (lumen::Texture* old = image->texture()) old->dispose();
        image->setTexture(frame);
    } else {
        throw platform::TypeError("\"" + element.name() + "\" shows no frame");
    }
}

// Compares the texture object itself, not its pixels or name. A null frame matches nothing, not
// even an element that has no texture.
bool effect::shows(const lumen::DisplayObject& element, const Ref<lumen::Texture>& frame) {
    if (!frame) return false;
    if (auto* button = dynamic_cast<const lumen::Button*>(&element)) return button->upState() == frame.get();
    if (auto* image = dynamic_cast<const lumen::Image*>(&element)) return image->texture() == frame.get();
    return false;
}

void effect::pose(const std::string& key, const std::string& animation) {
    const auto* armature = MobArrani.lookup(key);
    if (!armature || !*armature) return;
    if (devodeVuder::Animation* a = (*armature)->animation()) a->gotoAndPlay(animation);
    (*armature)->advanceTime(0.001);
}

// An entry whose Ref is null counts as not held, so true means there is a sprite to use.
bool effect::holds(const std::string& key) const {
    const auto* sprite = MobArr.lookup(key);
    return sprite && *sprite;
}

void effect::flyCoin(SpArr& spArr, Sysinfo& sysinfo, const std::string& layer, std::optional<platform::Point> at,
                     std::function<void()> landed) {
    const double s = sysinfo.scale;
    auto coin = platform::makeRef<lumen::Image>(
        titleAtlasOf(sysinfo).getTexture("battle26"));
    coin->setScaleX(s);
    coin->setScaleY(s);
    // Without a start point the coin begins centred across and 100 scaled units below the middle:
    // at scale 2 that adds 200 to y.
    coin->setX(at ? at->x : (sysinfo.width - coin->width()) / 2);
    coin->setY(at ? at->y : (sysinfo.height - coin->height()) / 2 + 100 * s);
    spArr.at(layer).addChild(coin);
    // The callback's Ref keeps the coin alive for the whole flight. The landed function may be
    // empty, and it runs while the coin is still on its layer.
    tweenTo(*coin, 1.0, "easeInBack", {{"x", 21 * s}, {"y", 16 * s}}, [coin, landed = std::move(landed)] {
        if (landed) landed();
        coin->removeFromParent();
        coin->dispose();
    });
}

// Draws from the copies in sysinfo, gold from the save and the rest from the run, so both must be
// current before the call. The event panel rereads the save and loads first for this reason.
void effect::changeBmapnum(SpArr& /*spArr*/, Sysinfo& sysinfo, Img& img) {
    PlayElements& e = play(img, sysinfo);
    e.tip->setVisible(true);
    e.bag->setEnabled(true);
    e.skillTip->setVisible(false);
    e.skill->setVisible(false);

    const RunRecord& run = platform::deref(sysinfo.run ? &*sysinfo.run : nullptr, "the run copy");
    point(*e.gold3, sysinfo.save.gold);
    point(*e.food3, run.food);
    point(*e.floor, run.level);
    point(*e.step, run.steps);
    lumen::TextureAtlas& atlas = battleAtlasOf(sysinfo);
    showFrame(*e.key, atlas.getTexture(run.keyFound ? "battle38" : "battle39"));
}

void effect::showatknum(SpArr& spArr, Sysinfo& sysinfo, Img& img, int32_t n) {
    const BattleRecord& battle =
        platform::deref(sysinfo.battleRecord ? &*sysinfo.battleRecord : nullptr, "the battle record");
    // -1 stands for whoever is acting. The range test comes after the replacement because the
    // acting index may itself lie outside the hero places.
    if (n == -1) n = battle.acting;
    // Only a hero place has a multiplier and a mark.
    if (n < 0 || n >= PARTY_PLACES) return;
    const HeroRecord& hero = battle.heroes[static_cast<size_t>(n)];
    // At a multiplier of exactly 1 the row and its sign are hidden and the counter keeps its old
    // digits, as it is written only when visible. The mark does not depend on this.
    const bool boosted = hero.damageMultiplier > 1;
    PlayElements& e = play(img, sysinfo);
    layers(spArr).atkNumRow->setVisible(boosted);
    e.atkX->setVisible(boosted);
    if (boosted) point(*e.atkNum, hero.damageMultiplier);
    e.skillShow->setVisible(hero.mark);
}

}  // namespace game
