// The turn cycle of a fight: each turn starts with renew, which shows the acting unit and, after a
// phase banner when a side's phase begins, marks its reach with canchoose and hands the turn over.

#include "game/rules/Draws.h"
#include "game/view/Frames.h"
#include "game/view/Handlers.h"
#include "game/battle/fight.h"
#include "game/battle/fightInternal.h"
#include "lumen/display/Button.h"
#include "lumen/display/Sprite.h"
#include "lumen/display/DisplayObject.h"
#include "platform/Error.h"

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
    spArr.at("atknum").setVisible(false);
    img.at("atkx").setVisible(false);
    img.at("skillshow").setVisible(false);
    img.at<lumen::Button>("skill").setEnabled(false);

    const int32_t cur = battle.acting;
    lumen::Sprite* unit = nullptr;
    auto status = [&](double ap, double hp, double max, double def, double atk) {
        kit.point(truncate(ap), img, sysinfo, 2, "ap", Sysinfo::BATTLE_ATLAS);
        kit.point(truncate(hp), img, sysinfo, 3, "hp", Sysinfo::BATTLE_ATLAS);
        kit.point(truncate(max), img, sysinfo, 3, "fullhp", Sysinfo::BATTLE_ATLAS);
        kit.point(truncate(def), img, sysinfo, 2, "def", Sysinfo::BATTLE_ATLAS);
        kit.point(truncate(atk), img, sysinfo, 3, "atk", Sysinfo::BATTLE_ATLAS);
    };
    if (isHeroPlace(cur)) {
        const HeroRecord& h = battle.heroes[static_cast<size_t>(cur)];
        img.at("tip").setVisible(false);
        img.at("skilltip").setVisible(true);
        auto& skill = img.at<lumen::Button>("skill");
        skill.setVisible(true);
        img.at<lumen::Button>("bag").setEnabled(true);
        const std::string type = std::to_string(h.id);
        effect::showFrame(skill, frameFrom(sysinfo.battleAtlas, "skill" + type + "s"));
        effect::showFrame(img.at("skilltip"), frameFrom(sysinfo.battleAtlas, "skill" + type));
        kit.showatknum(spArr, sysinfo, img);
        status(h.ap, h.hp, h.maxHp(), h.defence(), h.attack());
        unit = &spArr.at("HeroStage" + std::to_string(cur));
    } else if (cur >= MONSTER_BASE && cur < MONSTER_END) {
        const MonsterRecord* m = monsterAt(battle, cur - MONSTER_BASE);
        if (!m) throw platform::RangeError("no monster " + std::to_string(cur - MONSTER_BASE));
        img.at("tip").setVisible(true);
        img.at<lumen::Button>("bag").setEnabled(false);
        img.at("skilltip").setVisible(false);
        img.at("skill").setVisible(false);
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
        effect::showFrame(img.at("titletip"), frameFrom(sysinfo.battleAtlas, heroes ? "battle11" : "battle12"));
        SpArr* sp = &spArr;
        Sysinfo* sys = &sysinfo;
        Img* im = &img;
        // The give-up flag ends the wait, though not the frame on which it has run out.
        onFrames(spArr.at("stage"), [this, sp, sys, im](int32_t frame) {
            if (frame < BANNER_FRAMES) return sys->gaveUp;
            canchoose(*sp, *sys, *im, recordOf(*sys).acting);
            return true;
        });
    } else if (cur == FIGHT_OVER) {
        endfight(sysinfo, img, n == MONSTER_BASE);
    } else {
        canchoose(spArr, sysinfo, img, cur);
    }
}

void fight::canchoose(SpArr& spArr, Sysinfo& sysinfo, Img& img, int32_t m2) {
    img.at<lumen::Button>("skill").setEnabled(true);
    const BattleRecord& battle = recordOf(sysinfo);
    Reach reach = reachOf(battle, m2, sysinfo.rows);
    auto mark = [&](const std::vector<Cell>& cells, const char* frame) {
        Ref<lumen::Texture> texture = frameFrom(sysinfo.mapAtlas, frame);
        for (Cell c : cells) {
            lumen::DisplayObject& tile = img.at("chooseland" + std::to_string(c.index()));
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
    SpArr* sp = &spArr;
    Sysinfo* sys = &sysinfo;
    Img* im = &img;
    onFrames(spArr.at("stage"),
             [this, sp, sys, im, m, moves = std::move(reach.moves), targets = std::move(reach.targets)](int32_t frame) {
                 if (frame < MONSTER_WAIT_FRAMES) return sys->gaveUp;
                 movemob(*sp, *sys, *im, m, 2, moves, targets);
                 return true;
             });
}

}  // namespace game
