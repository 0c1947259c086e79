// The battle's skill button: the acting hero's skill, its effects and numbers, the area attack's
// hits and kills, and how the turn goes on afterwards.

#include <array>
#include <memory>

#include "game/battle/fight.h"
#include "game/play/PlayLevel.h"
#include "game/rules/Draws.h"
#include "game/view/Loadingstage.h"
#include "game/view/effect.h"
#include "lumen/display/Button.h"
#include "lumen/display/Sprite.h"

using platform::Ref;

namespace game {

namespace {

// Frames of the skill's wait: the area attack's hits come on the first mark (type 2 only), the
// wait ends after the second.
constexpr std::array<int32_t, 2> MARKS = {0, 30};
constexpr std::array<int32_t, 2> AREA_MARKS = {30, 70};
// Frames before the turn passes, and before a fight the skill has won ends.
constexpr int32_t PASS_WAIT = 26;
constexpr int32_t WIN_WAIT = 61;

const char* deathSound(int32_t type) {
    switch (type) {
        case 2: return "res/sound/dead3.mp3";
        case 4:
        case 5:
        case 6:
        case 7: return "res/sound/dead0.mp3";
        case 1:
        case 9: return "res/sound/dead1.mp3";
        case 3:
        case 8: return "res/sound/dead2.mp3";
        default: return nullptr;
    }
}

}  // namespace

// One use of a skill: which monsters stood before it, and the armatures it builds, taken down when
// its wait ends.
struct PlayLevel::SkillUse {
    int32_t type = 0;
    int32_t acting = 0;
    std::array<int32_t, 2> marks = MARKS;
    std::array<bool, 5> aliveBefore{};
    std::vector<std::pair<std::string, std::string>> built;  // kind + index, and its layer's key
};

void PlayLevel::skill() {
    Sysinfo& sys = mSysinfo;
    fight& battle = platform::deref(sys.battle, "the battle");
    effect& kit = *sys.kit;
    BattleRecord& before = platform::deref(sys.battleRecord ? &*sys.battleRecord : nullptr, "the battle record");
    // The button is off once the fight is decided; a press that still reaches here starts nothing.
    if (decided(before)) return;
    auto use = std::make_shared<SkillUse>();
    for (size_t i = 0; i < use->aliveBefore.size(); ++i)
        use->aliveBefore[i] = i < before.monsters.size() && before.monsters[i].hp > 0;

    const int32_t f = battle.useskill(sys);
    if (f != fight::SKILL_USED) {
        kit.refuse(mSpArr, sys, f == fight::SKILL_NO_HP ? "button25" : "battle27");
        return;
    }
    battle.clear(sys, mImg);
    mScreen.skill->setEnabled(false);
    play("res/sound/fuwen.mp3");

    const BattleRecord& B = *sys.battleRecord;
    const int32_t k = B.acting;
    const HeroRecord& h = B.heroes.at(static_cast<size_t>(k));
    use->type = h.id;
    use->acting = k;
    const double s = sys.scale;
    auto at = [&](const std::string& sprite) {
        const lumen::Sprite& unit = mSpArr.at(sprite);
        return platform::Point{unit.x(), unit.y()};
    };
    // A number shown in three digits over a unit: rising for a heal, sinking for hit points paid.
    auto number = [&](int32_t a, platform::Point p, double fly) {
        const int32_t d0 = truncate(a / 100.0);
        const int32_t d1 = truncate((a - 100 * d0) / 10.0);
        const int32_t d2 = a < 1 ? 1 : a - 100 * d0 - 10 * d1;
        const std::array<std::pair<int32_t, double>, 3> digits = {{{d0, -24}, {d1, -8}, {d2, 8}}};
        for (const auto& [d, dx] : digits)
            kit.showMessage(mSpArr, sys, {.frame = "num" + std::to_string(d) + "s", .x = p.x + dx * s, .y = p.y,
                                          .fadeFrames = 40, .stayFrames = 45, .yPerFrame = fly});
    };
    auto build = [&](const std::string& kind, const std::string& layer, const std::string& n, platform::Point p) {
        kit.buildRig(sys, mSpArr, {.kind = kind, .layer = layer, .index = n, .x = p.x / s, .y = p.y / s});
        use->built.emplace_back(kind + n, layer);
    };
    const std::string hero = std::to_string(k);
    const platform::Point self = at("HeroStage" + hero);
    switch (use->type) {
        case 2: {
            play("res/sound/atk3.mp3");
            kit.pose("hero" + hero, "magic");
            const double facing = kit.holds("hero" + hero) ? (*kit.MobArr.lookup("hero" + hero))->scaleX() : 1;
            const platform::Point g = fight::gethitpoint("magic", facing);
            kit.buildRig(sys, mSpArr, {.kind = "herohit", .layer = "HeroStage" + hero, .index = k, .x = g.x, .y = g.y,
                                       .shows = "magic"});
            use->built.emplace_back("herohit" + hero, "HeroStage" + hero);
            if (kit.holds("herohit" + hero)) (*kit.MobArr.lookup("herohit" + hero))->setScaleX(facing);
            break;
        }
        case 5:
            for (int32_t gg = 0; gg < PARTY_PLACES; ++gg) {
                const HeroRecord& one = B.heroes[static_cast<size_t>(gg)];
                if (one.isEmpty() || one.hp <= 0) continue;
                const platform::Point p = at("HeroStage" + std::to_string(gg));
                build("skill5", "PeopleStage", "hero" + std::to_string(gg), p);
                number(truncate(0.2 * one.maxHp()), p, -1);
            }
            break;
        case 6:
            build("skill6", "PeopleStage", "hero0", self);
            number(truncate(0.4 * h.maxHp()), self, -1);
            break;
        case 1:
            build("skill1", "PeopleStage", "hero0", self);
            number(truncate(0.2 * h.maxHp()), self, 1);
            break;
        case 3:
        case 4: build("skill" + std::to_string(use->type), "PeopleStage", "", self); break;
        default: break;
    }

    use->marks = use->type == 2 ? AREA_MARKS : MARKS;
    Ref<PlayLevel> level(this);
    onFrames(*mScreen.stage, [level, use](int32_t frame) { return level->skillFrame(*use, frame); });
}

bool PlayLevel::skillFrame(SkillUse& use, int32_t wait2222) {
    Sysinfo& sys = mSysinfo;
    effect& kit = *sys.kit;
    // A fight given up meanwhile has been taken down: nothing of this skill goes on.
    if (sys.gaveUp || !sys.battleRecord) {
        for (const auto& [key, layer] : use.built) kit.RemoveDV(mSpArr, key, "", layer);
        return true;
    }
    const BattleRecord& B = *sys.battleRecord;
    if (wait2222 == use.marks[0] && use.type == 2) {
        fight& battle = platform::deref(sys.battle, "the battle");
        const int32_t attack = B.heroes.at(static_cast<size_t>(use.acting)).attack();
        const double s = sys.scale;
        for (int32_t i = 0; i < PARTY_PLACES; ++i) {
            if (static_cast<size_t>(i) >= B.monsters.size()) continue;
            const MonsterRecord& m = B.monsters[static_cast<size_t>(i)];
            const std::string n = std::to_string(i);
            const bool survived = m.hp > 0;
            // A monster that was down before this skill has been shown and counted then.
            if (!survived && !(use.aliveBefore[static_cast<size_t>(i)] && kit.holds("mob" + n))) continue;
            if (!survived) {
                if (const char* sound = deathSound(m.type)) play(sound);
                kit.RemoveDV(mSpArr, "mobhp", i, "MobStage" + n);
                kit.buildRig(sys, mSpArr, {.kind = "mobhp", .layer = "MobStage" + n, .index = i, .x = 5, .y = -5,
                                           .shows = 0});
            }
            const lumen::Sprite& unit = mSpArr.at("MobStage" + n);
            kit.buildRig(sys, mSpArr, {.kind = "skillhit", .layer = "PeopleStage", .index = i, .x = unit.x() / s,
                                       .y = unit.y() / s});
            use.built.emplace_back("skillhit" + n, "PeopleStage");
            battle.hit(mSpArr, sys, attack, unit.x(), unit.y());
            kit.pose("mob" + n, poseOf(survived ? Reaction::Survived : Reaction::Died));
            if (!survived) battle.countKill(sys);
        }
    }
    if (wait2222 <= use.marks[1]) return false;
    skillEnd(use.type, use.acting);
    for (const auto& [key, layer] : use.built) kit.RemoveDV(mSpArr, key, "", layer);
    return true;
}

void PlayLevel::skillEnd(int32_t type, int32_t acting) {
    Sysinfo& sys = mSysinfo;
    effect& kit = *sys.kit;
    const BattleRecord& B = *sys.battleRecord;
    int32_t gghhh = 0;
    if (type == 2) {
        for (size_t i = 0; i < static_cast<size_t>(PARTY_PLACES); ++i) {
            if (i >= B.monsters.size() || B.monsters[i].hp == 0) {
                gghhh += 1;
                continue;
            }
            break;
        }
    }
    Ref<PlayLevel> level(this);
    const bool won = gghhh == PARTY_PLACES;
    if (won) {
        onFrames(*mScreen.stage, [level](int32_t wait) {
            if (level->mSysinfo.gaveUp) return true;
            if (wait < WIN_WAIT) return false;
            platform::deref(level->mSysinfo.battle, "the battle").endfight(level->mSysinfo, level->mImg, true);
            return true;
        });
    }
    kit.renewhero(sys, mSpArr, mImg, true);
    // With the fight won there is no next action and no turn to pass: the end-of-fight wait decides.
    if (!won) {
        const HeroRecord& h = sys.battleRecord->heroes.at(static_cast<size_t>(acting));
        if (h.ap <= 0) {
            kit.point(*mScreen.ap, 0);
            onFrames(*mScreen.stage, [level](int32_t wait) {
                if (level->mSysinfo.gaveUp) return true;
                if (wait < PASS_WAIT) return false;
                fight& battle = platform::deref(level->mSysinfo.battle, "the battle");
                battle.addnum(level->mSysinfo);
                battle.renew(level->mSpArr, level->mSysinfo, level->mImg, 5);
                return true;
            });
        } else {
            platform::deref(sys.battle, "the battle").canchoose(mSpArr, sys, mImg, acting);
        }
    }
    // A won fight takes no more actions: its end is on its way.
    mScreen.skill->setEnabled(!won);
}

}  // namespace game
