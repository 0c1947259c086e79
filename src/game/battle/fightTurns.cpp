// The turn cycle of a fight: each turn starts with renew, which shows the acting unit and, after a
// phase banner when a side's phase begins, marks its reach with canchoose and hands the turn over.

#include "game/rules/Draws.h"
#include "game/view/Frames.h"
#include "game/view/MotionAndListeners.h"
#include "game/battle/fight.h"
#include "game/battle/fightInternal.h"
#include "lumen/display/Button.h"
#include "lumen/display/Sprite.h"
#include "lumen/display/DisplayObject.h"
#include "platform/core/Error.h"

using platform::Ref;

namespace game {

using namespace fight_internal;

namespace {

// Frames of the phase banner before the reach shows, and of a monster's wait before it acts.
constexpr int32_t BANNER_FRAMES = 41;
constexpr int32_t MONSTER_WAIT_FRAMES = 21;

}  // namespace

void fight::renew(SpArr& spArr, Sysinfo& sysinfo, Img& img, int32_t n) {
    canwalk = false;
    mEnded = false;
    BattleRecord& battle = recordOf(sysinfo);
    effect& kit = kitOf(sysinfo);
    PlayElements& e = elements(img, sysinfo);
    layers(spArr).atkNumRow->setVisible(false);
    e.atkX->setVisible(false);
    e.skillShow->setVisible(false);
    e.skill->setEnabled(false);

    const int32_t cur = battle.acting;
    lumen::Sprite* unit = nullptr;
    auto status = [&](double ap, double hp, double max, double def, double atk) {
        kit.point(*e.ap, truncate(ap));
        kit.point(*e.hp, truncate(hp));
        kit.point(*e.fullHp, truncate(max));
        kit.point(*e.def, truncate(def));
        kit.point(*e.atk, truncate(atk));
    };
    if (isHeroPlace(cur)) {
        const HeroRecord& h = battle.heroes[static_cast<size_t>(cur)];
        e.tip->setVisible(false);
        e.skillTip->setVisible(true);
        e.skill->setVisible(true);
        e.bag->setEnabled(true);
        const std::string type = std::to_string(h.id);
        effect::showFrame(*e.skill, frameFrom(sysinfo.battleAtlas, "skill" + type + "s"));
        effect::showFrame(*e.skillTip, frameFrom(sysinfo.battleAtlas, "skill" + type));
        kit.showatknum(spArr, sysinfo, img);
        status(h.ap, h.hp, h.maxHp(), h.defence(), h.attack());
        unit = &spArr.at("HeroStage" + std::to_string(cur));
    } else if (cur >= MONSTER_BASE && cur < MONSTER_END) {
        const MonsterRecord* m = monsterAt(battle, cur - MONSTER_BASE);
        if (!m) throw platform::RangeError("no monster " + std::to_string(cur - MONSTER_BASE));
        e.tip->setVisible(true);
        e.bag->setEnabled(false);
        e.skillTip->setVisible(false);
        e.skill->setVisible(false);
        status(m->ap, m->hp, m->maxHp, 0, m->attack);
        unit = &spArr.at("MobStage" + std::to_string(cur - MONSTER_BASE));
    }
    if (unit) {
        lumen::Sprite& marker = displayOf(kit, "dian");
        marker.setX(unit->x());
        marker.setY(unit->y() - 40 * sysinfo.scale);
    }

    if (cur != FIGHT_OVER) {
        // n becomes the acting value of the first living unit of the side it names.
        for (int32_t g = 0; g < HEROES; ++g) {
            int32_t hp = 0;
            if (n < HEROES) {
                hp = battle.heroes[static_cast<size_t>(g)].hp;
            } else if (const MonsterRecord* m = monsterAt(battle, g)) {
                hp = m->hp;
            }
            if (hp > 0) break;
            n += 1;
        }
    }

    if (cur == n) {
        const bool heroes = n < HEROES;
        kit.showMessage(spArr, sysinfo, {.frame = heroes ? "battle13" : "battle14", .x = "center", .y = "center",
                                         .fadeFrames = 1, .stayFrames = 60, .yPerFrame = -2});
        effect::showFrame(*e.titleTip, frameFrom(sysinfo.battleAtlas, heroes ? "battle11" : "battle12"));
        const ScreenContext screen{spArr, sysinfo, img};
        // The give-up flag ends the wait, though not the frame on which it has run out.
        onFrames(*layers(spArr).stage, [this, screen](int32_t frame) {
            if (frame < BANNER_FRAMES) return screen.sysinfo.gaveUp;
            canchoose(screen.spArr, screen.sysinfo, screen.img, recordOf(screen.sysinfo).acting);
            return true;
        });
    } else if (cur == FIGHT_OVER) {
        endfight(sysinfo, img, n == MONSTER_BASE);
    } else {
        canchoose(spArr, sysinfo, img, cur);
    }
}

void fight::canchoose(SpArr& spArr, Sysinfo& sysinfo, Img& img, int32_t m2) {
    PlayElements& e = elements(img, sysinfo);
    e.skill->setEnabled(true);
    const BattleRecord& battle = recordOf(sysinfo);
    Reach reach = reachOf(battle, m2, sysinfo.rows);
    auto mark = [&](const std::vector<Cell>& cells, const char* frame) {
        Ref<lumen::Texture> texture = frameFrom(sysinfo.mapAtlas, frame);
        for (Cell c : cells) {
            lumen::DisplayObject& tile = *e.highlights.at(static_cast<size_t>(c.index()));
            tile.setVisible(true);
            effect::showFrame(tile, texture);
        }
    };
    mark(reach.moves, "move");
    mark(reach.targets, "atk");

    if (m2 < MONSTER_BASE) {
        canwalk = true;
        return;
    }
    // The wait hands over the lists of this call, whatever later calls compute.
    const int32_t m = m2 - MONSTER_BASE;
    const ScreenContext screen{spArr, sysinfo, img};
    onFrames(*layers(spArr).stage,
             [this, screen, m, moves = std::move(reach.moves), targets = std::move(reach.targets)](int32_t frame) {
                 if (frame < MONSTER_WAIT_FRAMES) return screen.sysinfo.gaveUp;
                 movemob(screen.spArr, screen.sysinfo, screen.img, m, 2, moves, targets);
                 return true;
             });
}

}  // namespace game
