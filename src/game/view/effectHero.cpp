// The view kit's hero displays: the hero-info panel of the level map, and the bars and counters of
// the battle after values have changed.

#include <array>

#include "game/rules/Data.h"
#include "game/view/Frames.h"
#include "game/view/MotionAndListeners.h"
#include "game/view/effect.h"
#include "lumen/textures/TextureAtlas.h"

namespace game {

// Brings the hero displays into line with the records. For the level map, renewheroupgrade reads
// the save again, then redraws the counters, the party portraits and the chosen hero's values,
// prices and upgrade pips. In battle, renewhero replaces bars by removing and rebuilding their
// rigs, then updates the counters of the acting hero. The first needs a loaded run and the second
// a battle record.
void effect::renewheroupgrade(Sysinfo& sysinfo, Img& img, int32_t n) {
    sysinfo.save = Data::readSave();
    const SaveRecord& save = sysinfo.save;
    const RunRecord& run = platform::deref(sysinfo.run ? &*sysinfo.run : nullptr, "the run copy");
    PlayElements& e = play(img, sysinfo);
    point(*e.gold2, save.gold);
    point(*e.food2, run.food);
    point(*e.gold3, save.gold);
    point(*e.food3, run.food);

    lumen::TextureAtlas& atlas = battleAtlasOf(sysinfo);
    for (int32_t j = 0; j < PARTY_PLACES; ++j) {
        lumen::DisplayObject& portrait = *e.portraits[static_cast<size_t>(j)];
        portrait.setVisible(false);
        if (const std::optional<int32_t> h = run.partyHero(static_cast<size_t>(j))) {
            portrait.setVisible(true);
            // Hero type 1 uses "button32", type 2 "button33".
            showFrame(portrait, atlas.getTexture("button" + std::to_string(31 + *h)));
        }
    }

    // A place without a hero has nothing to show (the panel never selects one).
    if (const std::optional<int32_t> h = run.partyHero(static_cast<size_t>(n)); h && *h >= 1 && *h <= HERO_TYPES) {
        const HeroRecord& R = save.hero(*h);
        point(*e.heroAtk, R.attack());
        point(*e.heroDef, R.defence());
        point(*e.heroHp, R.maxHp());
        point(*e.heroAp, R.fullAp());
        const std::array<int32_t, 4> levels = {R.attackUps, R.defenceUps, R.hpUps, R.apUps};
        // In the same order as levels: attack, defence, hit points, action points.
        const std::array<int32_t, 4> prices = {70, 60, 40, 200};
        for (size_t i = 0; i < 4; ++i) {
            // The price grows with the upgrades already bought: with two attack upgrades it is (1
            // + 2) * 70 = 210, and the first two pips are lit.
            point(*e.upgradePrices[i], (1 + levels[i]) * prices[i]);
            for (int32_t m = 0; m < MAX_UPGRADES; ++m)
                e.upgradePips[i][static_cast<size_t>(m)]->setVisible(m < levels[i]);
        }
    }
    // Place 2 puts the frame at 124 * 2 + 14 = 262 before scaling.
    tweenTo(*e.heroChoose, 0.15, "linear", {{"x", (124 * n + 14) * sysinfo.scale}});
}

// Whether a place is in use is read from the scene: holds() skips a place that has no rig.
// Monsters are refreshed only when gegg is set.
void effect::renewhero(Sysinfo& sysinfo, SpArr& spArr, Img& img, bool gegg) {
    const BattleRecord& B = platform::deref(sysinfo.battleRecord ? &*sysinfo.battleRecord : nullptr, "the battle record");
    for (int32_t i = 0; i < PARTY_PLACES; ++i) {
        const std::string n = std::to_string(i);
        if (holds("herohp" + n)) {
            const int32_t hp = B.heroes[static_cast<size_t>(i)].hp;
            RemoveDV(spArr, "herohp", i, "HeroStage" + n);
            buildRig(sysinfo, spArr, {.kind = "herohp", .layer = "HeroStage" + n, .index = i, .x = 5, .y = -5,
                                      .shows = hp});
            // A fallen hero still gets a new bar but is not put back into the standing pose.
            if (hp > 0) pose("hero" + n, "stand");
        }
        if (gegg && holds("mob" + n)) {
            // The list may be shorter than the places. A place past its end counts as 0 hit
            // points, so its figure and both bars are removed.
            const bool present = static_cast<size_t>(i) < B.monsters.size();
            const int32_t hp = present ? B.monsters[static_cast<size_t>(i)].hp : 0;
            if (hp <= 0) {
                for (const char* kind : {"mob", "mobhp", "mobatk"}) RemoveDV(spArr, kind, i, "MobStage" + n);
            } else {
                RemoveDV(spArr, "mobhp", i, "MobStage" + n);
                buildRig(sysinfo, spArr, {.kind = "mobhp", .layer = "MobStage" + n, .index = i, .x = 5, .y = -5,
                                          .shows = hp});
                pose("mob" + n, "stand");
            }
        }
    }
    // The acting hero's counters and attack bar; while a monster acts there is no acting hero.
    const int32_t a = B.acting;
    if (a < 0 || a >= PARTY_PLACES) return;
    const HeroRecord& A = B.heroes[static_cast<size_t>(a)];
    const std::string k = std::to_string(a);
    const PlayElements& e = play(img, sysinfo);
    point(*e.ap, A.ap);
    point(*e.atk, A.attack());
    RemoveDV(spArr, "heroatk", a, "HeroStage" + k);
    // The bar shows the multiplied attack, the counter above the plain one: attack 10 with
    // multiplier 2 gives 20 here and 10 there.
    buildRig(sysinfo, spArr, {.kind = "heroatk", .layer = "HeroStage" + k, .index = a, .x = 5, .y = -25,
                              .shows = A.damageMultiplier * A.attack()});
    point(*e.hp, A.hp);
    showatknum(spArr, sysinfo, img, -1);
}

}  // namespace game
