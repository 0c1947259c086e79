#pragma once
// What the battle's two halves share: the turn cycle and rules (fight.cpp) and the actions'
// animations (fightActions.cpp). Not for use outside the battle.

#include <string>

#include "devodeVuder/Armature.h"
#include "devodeVuder/animation/Animation.h"
#include "game/rules/Records.h"
#include "game/view/Loadingstage.h"
#include "game/view/Sysinfo.h"
#include "game/view/effect.h"
#include "lumen/display/Sprite.h"
#include "platform/core/Error.h"

namespace game::fight_internal {

// Acting values: hero places 0 to 4, then monster i at MONSTER_BASE + i.
inline constexpr int32_t HEROES = PARTY_PLACES;
inline constexpr int32_t MONSTER_BASE = PARTY_PLACES;
inline constexpr int32_t MONSTER_END = 2 * PARTY_PLACES;

inline BattleRecord& recordOf(Sysinfo& sysinfo) {
    if (!sysinfo.battleRecord) throw platform::TypeError("no battle record");
    return *sysinfo.battleRecord;
}

inline bool isHeroPlace(int32_t acting) { return acting >= 0 && acting < HEROES; }

// Monster i of the fight, or null when the list ends before it (an absent monster).
inline const MonsterRecord* monsterAt(const BattleRecord& b, int32_t i) {
    return i >= 0 && i < static_cast<int32_t>(b.monsters.size()) ? &b.monsters[static_cast<size_t>(i)] : nullptr;
}

inline effect& kitOf(Sysinfo& sysinfo) { return platform::deref(sysinfo.kit, "the view kit"); }

// The display sprite of the armature under key; TypeError naming the key when there is none.
inline lumen::Sprite& displayOf(effect& kit, const std::string& key) {
    const platform::Ref<lumen::Sprite>* d = kit.MobArr.lookup(key);
    if (!d || !*d) throw platform::TypeError("no armature \"" + key + "\"");
    return **d;
}

inline devodeVuder::Armature& armatureOf(effect& kit, const std::string& key) {
    const platform::Ref<devodeVuder::Armature>* a = kit.MobArrani.lookup(key);
    if (!a || !*a) throw platform::TypeError("no armature \"" + key + "\"");
    return **a;
}

// The armature under key plays animation, its first pose shown at once.
inline void pose(effect& kit, const std::string& key, const std::string& animation) {
    devodeVuder::Armature& armature = armatureOf(kit, key);
    armature.animation()->gotoAndPlay(animation);
    armature.advanceTime(0.001);
}

inline void playSound(Sysinfo& sysinfo, const std::string& path) {
    platform::deref(sysinfo.loader, "the loader").PlaySound(path);
}

}  // namespace game::fight_internal
