// The battle's rules: reach, the hand-over of the turn, damage, kills, skills and the end of a
// fight, and where strike effects go. Turns start in fightTurns.cpp; the actions play in
// fightActions.cpp.

#include "game/battle/fight.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "game/battle/fightInternal.h"
#include "game/rules/Data.h"
#include "game/rules/Draws.h"
#include "game/settings/Settings.h"
#include "game/view/effect.h"
#include "platform/core/Error.h"

namespace game {

using namespace fight_internal;

namespace {

struct Offset {
    int32_t dx, dy;
};

// Move rings 0 to 5: a unit of move range r reaches the cells of rings 0 to r.
const std::array<std::vector<Offset>, 6> MOVE_RINGS = {{
    {{0, 0}},
    {{-1, 0}, {1, 0}, {0, -1}, {0, 1}},
    {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}},
    {{-2, 0}, {2, 0}, {0, 2}, {0, -2}},
    {{-1, -2}, {-1, 2}, {1, -2}, {1, 2}, {-2, -1}, {-2, 1}, {2, -1}, {2, 1}},
    {{-2, -2}, {2, -2}, {-2, 2}, {2, 2}, {-3, 0}, {3, 0}, {0, -3}, {0, 3}},
}};

// Attack rings 1 to 3: the cells at grid distance 1, 2 and 3.
const std::array<std::vector<Offset>, 3> ATTACK_RINGS = {{
    {{-1, 0}, {1, 0}, {0, -1}, {0, 1}},
    {{-2, 0}, {2, 0}, {0, 2}, {0, -2}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}},
    {{-3, 0}, {3, 0}, {0, 3}, {0, -3}, {-1, -2}, {-1, 2}, {1, -2}, {1, 2}, {-2, -1}, {-2, 1}, {2, -1}, {2, 1}},
}};

HeroRecord& actingHero(BattleRecord& b) {
    if (b.acting < 0 || b.acting >= HEROES) throw platform::RangeError("no hero is acting");
    return b.heroes[static_cast<size_t>(b.acting)];
}

// Present, living and with action points: a monster that can take a turn.
bool canAct(const BattleRecord& b, int32_t i) {
    const MonsterRecord* m = monsterAt(b, i);
    return m && m->hp != 0 && m->ap > 0;
}

double distance(Cell a, Cell b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

const std::string& poseOf(Reaction reaction) noexcept {
    static const std::string NONE, SURVIVED = "def", DIED = "dead";
    switch (reaction) {
        case Reaction::Survived: return SURVIVED;
        case Reaction::Died: return DIED;
        case Reaction::None: break;
    }
    return NONE;
}

// ---- Reach ----

Reach reachOf(const BattleRecord& battle, int32_t m2, int32_t rows) {
    // Both kinds of unit share one number range, monsters after heroes: with five hero places, 7
    // is monster 2. From here on m is the place within the unit's own kind.
    const bool monster = m2 >= MONSTER_BASE;
    const int32_t m = monster ? m2 - MONSTER_BASE : m2;
    Cell at;
    int32_t move = 0, atksize = 0;
    if (monster) {
        const MonsterRecord* u = monsterAt(battle, m);
        if (!u) throw platform::RangeError("no monster " + std::to_string(m));
        at = u->cell;
        move = u->move;
        atksize = u->range;
    } else {
        if (!isHeroPlace(m)) throw platform::RangeError("no hero place " + std::to_string(m));
        const HeroRecord& u = battle.heroes[static_cast<size_t>(m)];
        at = u.cell;
        move = u.move;
        atksize = u.range;
    }

    Reach reach;
    // The rings add up: move 1 gives 1 + 4 = 5 cells, move 2 gives 9. Ring 0, the unit's own cell,
    // comes first, and walkTarget relies on that. A move above 5 adds nothing, as the table ends
    // there.
    for (int32_t i = 0; i < static_cast<int32_t>(MOVE_RINGS.size()); ++i)
        if (move >= i)
            for (Offset o : MOVE_RINGS[static_cast<size_t>(i)]) reach.moves.push_back({at.x + o.dx, at.y + o.dy});

    // Tests the cell itself, not the way to it. The mover is left out of the check on its own
    // kind, so its own cell stays in the list; a hero taps that cell to end its turn.
    auto blocked = [&](Cell c) {
        if (c.x < 0 || c.y < 0 || c.x >= COLUMNS || c.y >= rows) return true;
        if (isWall(battle.tile(c))) return true;
        if (battle.lamp == c) return true;
        // Every hero holds its cell, fallen or not; a dead monster leaves its cell free.
        for (int32_t k = 0; k < HEROES; ++k)
            if ((monster || k != m) && battle.heroes[static_cast<size_t>(k)].cell == c) return true;
        for (int32_t k = 0; k < static_cast<int32_t>(battle.monsters.size()) && k < HEROES; ++k) {
            const MonsterRecord& u = battle.monsters[static_cast<size_t>(k)];
            if ((!monster || k != m) && u.hp > 0 && u.cell == c) return true;
        }
        return false;
    };
    std::erase_if(reach.moves, blocked);

    for (int32_t ring = 1; ring <= static_cast<int32_t>(ATTACK_RINGS.size()); ++ring)
        if (atksize >= ring)
            for (Offset o : ATTACK_RINGS[static_cast<size_t>(ring - 1)])
                reach.ring.push_back({at.x + o.dx, at.y + o.dy});

    for (int32_t k = 0; k < HEROES; ++k) {
        Cell enemy;
        if (monster) {
            const HeroRecord& h = battle.heroes[static_cast<size_t>(k)];
            if (h.hp <= 0 || h.baseHp == 0) continue;
            enemy = h.cell;
        } else {
            const MonsterRecord* u = monsterAt(battle, k);
            if (!u || u->hp <= 0 || u->maxHp == 0) continue;
            enemy = u->cell;
        }
        // A unit with a negative coordinate is not on the grid. The ring is not cut at the edge
        // and may hold negative cells too, so without this test such a unit could become a target.
        if (enemy.x < 0 || enemy.y < 0) continue;
        for (Cell c : reach.ring)
            if (c == enemy) reach.targets.push_back(c);
    }
    return reach;
}

// A later hero replaces the best one when it is strictly nearer, which leaves a tie with the lower
// place. With no living hero the result is cell (0, 0).
Cell nearestHero(const BattleRecord& battle, Cell from) {
    Cell best{0, 0};
    double bestDistance = 0;  // 0: none yet
    for (const HeroRecord& h : battle.heroes) {
        if (h.hp == 0 || h.baseHp == 0) continue;
        const double d = distance(from, h.cell);
        if (bestDistance == 0 || d < bestDistance) {
            best = h.cell;
            bestDistance = d;
        }
    }
    return best;
}

// An empty monster list has nobody standing and counts as decided. Looking at acting is not
// enough: a skill can bring the last monster to 0 while acting still names a hero.
bool decided(const BattleRecord& battle) {
    if (battle.acting == FIGHT_OVER) return true;
    const bool heroStands =
        std::any_of(battle.heroes.begin(), battle.heroes.end(), [](const HeroRecord& h) { return h.hp > 0; });
    const bool monsterStands =
        std::any_of(battle.monsters.begin(), battle.monsters.end(), [](const MonsterRecord& m) { return m.hp > 0; });
    return !heroStands || !monsterStands;
}

// The search starts at 1 to pass over the monster's own cell, so a monster with another free cell
// moves even if that takes it farther away. With target (4, 1) and the cells (0, 1) and (2, 1)
// after its own, the distances are 4 and 2 and it takes (2, 1).
Cell walkTarget(const std::vector<Cell>& moves, Cell target) {
    if (moves.empty()) throw platform::RangeError("no cell to walk to");
    Cell best = moves[0];
    double bestDistance = 0;  // 0: none yet
    for (size_t j = 1; j < moves.size(); ++j) {
        const double d = distance(target, moves[j]);
        if (bestDistance == 0 || d < bestDistance) {
            best = moves[j];
            bestDistance = d;
        }
    }
    return best;
}

// ---- The battle object ----

fight::fight() : so(openSettings()) {}

fight::~fight() = default;

// The x is the middle of the column. gridTop is in design units, so it is added before scaling.
// With scale 2, cell size 80 and gridTop 100, cell (1, 2) gives x = 1.5 * 80 * 2 = 240 and y =
// (3.4 * 80 + 100) * 2 = 744.
platform::Point fight::unitPosition(const Sysinfo& sysinfo, Cell c) {
    const double s = sysinfo.scale, cell = sysinfo.cellSize;
    return {(c.x + 0.5) * cell * s, ((c.y + 1.4) * cell + sysinfo.gridTop) * s};
}

// ---- The rules of one action ----

ActionResult fight::changeherosite(Sysinfo& sysinfo, Cell p, bool b) {
    // The order matters: the action changes the record, then the point is paid, then addnum reads
    // the points left and the reaction to pass the turn or end the fight. Afterwards battle.acting
    // may name another unit.
    BattleRecord& battle = recordOf(sysinfo);
    HeroRecord& hero = actingHero(battle);
    ActionResult result;
    if (!b) {
        if (p == hero.cell)
            hero.ap = 0;  // staying put ends the hero's turn
        else
            hero.cell = p;
    } else {
        const int32_t t = hero.id;
        // The hero's type picks the base name and the target's row the ending: a type 2 hero on
        // row 4 who strikes a monster on row 3 plays "magicup".
        result.animation = (t == 3 || t == 4) ? "shoot" : (t == 2 || t == 5) ? "magic" : "atk";
        if (p.y < hero.cell.y) result.animation += "up";
        if (p.y > hero.cell.y) result.animation += "down";
        for (int32_t k = 0; k < HEROES && result.slot < 0; ++k) {
            const MonsterRecord* m = monsterAt(battle, k);
            if (m && m->hp != 0 && m->cell == p) result.slot = k;
        }
        if (result.slot < 0) throw platform::TypeError("no monster on the attacked cell");
        MonsterRecord& monster = battle.monsters[static_cast<size_t>(result.slot)];
        // An attack uses up the multiplier: with attack 12 and a multiplier of 3 it deals 36, and
        // the next one deals 12 again.
        result.damage = hero.damageMultiplier * hero.attack();
        monster.hp -= result.damage;
        hero.damageMultiplier = 1;
        // The mark moves to the monster struck and waits there until addnum hands out the
        // monsters' action points.
        if (hero.mark) {
            monster.marked = true;
            hero.mark = false;
        }
        if (monster.hp <= 0) {
            // Held at exactly 0, because other checks compare hp with 0 and would take a negative
            // value for a living unit.
            monster.hp = 0;
            result.reaction = Reaction::Died;
            countKill(sysinfo);
        } else {
            result.reaction = Reaction::Survived;
        }
    }
    if (hero.ap > 0) hero.ap -= 1;
    addnum(sysinfo, result.reaction);
    return result;
}

ActionResult fight::changemobsite(Sysinfo& sysinfo, int32_t n, Cell p, bool atk) {
    // The turn is passed on from battle.acting, not from n, so n has to be the monster whose turn
    // it is.
    BattleRecord& battle = recordOf(sysinfo);
    if (!monsterAt(battle, n)) throw platform::RangeError("no monster " + std::to_string(n));
    MonsterRecord& monster = battle.monsters[static_cast<size_t>(n)];
    ActionResult result;
    if (!atk) {
        monster.cell = p;
    } else {
        result.animation = "atk";
        if (p.y < monster.cell.y) result.animation += "up";
        if (p.y > monster.cell.y) result.animation += "down";
        for (int32_t i = 0; i < HEROES && result.slot < 0; ++i) {
            const HeroRecord& h = battle.heroes[static_cast<size_t>(i)];
            if (h.hp != 0 && h.cell == p) result.slot = i;
        }
        if (result.slot < 0) throw platform::TypeError("no hero on the attacked cell");
        HeroRecord& hero = battle.heroes[static_cast<size_t>(result.slot)];
        // Each defence up takes off 2: attack 10 against base defence 3 and 2 ups deals 10 - 3 - 4
        // = 3. Attack 4 would give -3, which the lower bound turns into 1.
        result.damage = std::max(1, truncate(monster.attack - hero.baseDefence - 2.0 * hero.defenceUps));
        hero.hp -= result.damage;
        if (hero.hp <= 0) {
            hero.hp = 0;
            result.reaction = Reaction::Died;
        } else {
            result.reaction = Reaction::Survived;
        }
    }

    monster.ap -= 1;
    if (monster.ap <= 0) {
        battle.acting += 1;
        while (battle.acting < MONSTER_END && !canAct(battle, battle.acting - MONSTER_BASE)) battle.acting += 1;
        if (battle.acting >= MONSTER_END) {
            // A new cycle: the heroes get their action points back.
            for (HeroRecord& h : battle.heroes)
                if (h.hp != 0 && h.baseHp != 0) h.ap = h.fullAp();
            battle.acting = 0;
            // Finds the first living hero with points, from place 0. With none left the fight is
            // over, and the search stops before it runs past the array.
            for (;;) {
                const HeroRecord& h = battle.heroes[static_cast<size_t>(battle.acting)];
                if (h.hp != 0 && h.baseHp != 0 && h.ap > 0) break;
                if (++battle.acting == HEROES) {
                    battle.acting = FIGHT_OVER;
                    break;
                }
            }
        }
    }
    // Needed apart from the search above, because a monster with points left has not passed the
    // turn and would otherwise get another action with no hero standing.
    if (battle.acting != FIGHT_OVER && result.killed()) {
        const auto fallen =
            std::count_if(battle.heroes.begin(), battle.heroes.end(), [](const HeroRecord& h) { return h.hp == 0; });
        if (fallen == HEROES) battle.acting = FIGHT_OVER;
    }
    return result;
}

void fight::addnum(Sysinfo& sysinfo, Reaction arr) {
    BattleRecord& battle = recordOf(sysinfo);
    if (!isHeroPlace(battle.acting)) return;  // the turn has already passed
    if (actingHero(battle).ap <= 0) {
        battle.acting += 1;
        while (battle.acting < HEROES) {
            const HeroRecord& h = battle.heroes[static_cast<size_t>(battle.acting)];
            if (h.hp != 0 && h.baseHp != 0) break;
            battle.acting += 1;
        }
        if (battle.acting >= HEROES) {
            // The monsters' phase: they get their action points back, a marked one only half.
            for (int32_t k = 0; k < HEROES; ++k) {
                if (!monsterAt(battle, k)) continue;
                MonsterRecord& m = battle.monsters[static_cast<size_t>(k)];
                if (m.maxHp == 0 || m.hp == 0) continue;
                if (m.marked) {
                    // A base of 4 becomes 2 and a base of 3 becomes 1. The mark is taken off here,
                    // so it weakens a single phase.
                    m.ap = truncate(m.baseAp * 0.5);
                    m.marked = false;
                } else {
                    m.ap = m.baseAp;
                }
            }
            battle.acting = MONSTER_BASE;
            while (!canAct(battle, battle.acting - MONSTER_BASE)) {
                if (++battle.acting == MONSTER_END) {
                    battle.acting = FIGHT_OVER;
                    break;
                }
            }
        }
    }
    // An empty slot counts as gone: in a room of two monsters three of the five slots are gone
    // from the start, and the second kill ends the fight.
    if (battle.acting != FIGHT_OVER && arr == Reaction::Died) {
        int32_t gone = 0;
        for (int32_t k = 0; k < HEROES; ++k) {
            const MonsterRecord* m = monsterAt(battle, k);
            if (!m || m->hp == 0) ++gone;
        }
        if (gone == HEROES) battle.acting = FIGHT_OVER;
    }
}

void fight::countKill(Sysinfo& sysinfo) {
    // The stored save is changed in place: a copy written back whole could undo what was stored
    // since it was read.
    const int32_t total = platform::deref(sysinfo.rules, "the rules").countKill();
    sysinfo.save.kills = total;
    sysinfo.save.heldKills = 0;
    so->data().set(settings::SCORENUM, total);
    so->data().set(settings::SCOREID, "KillMobID");
    so->data().set(settings::SCOREUPDATA, true);
    so->flush();
}

int32_t fight::useskill(Sysinfo& sysinfo) {
    BattleRecord& battle = recordOf(sysinfo);
    // Only a hero's turn has a skill to use.
    if (!isHeroPlace(battle.acting)) return SKILL_NO_AP;
    HeroRecord& hero = actingHero(battle);
    const int32_t t = hero.id;
    // Indexed by hero type, with entry 0 as filler: type 2 pays 3 points. A type outside the range
    // pays 0 and reaches the default branch. A new type needs an entry here before HERO_TYPES is
    // raised.
    static constexpr std::array<int32_t, 7> COST = {0, 1, 3, 1, 1, 2, 2};
    const int32_t cost = t >= 1 && t <= HERO_TYPES ? COST[static_cast<size_t>(t)] : 0;
    if (hero.ap < cost) return SKILL_NO_AP;
    hero.ap -= cost;

    // A heal of a share of the maximum hit points, at least 1, never above the maximum.
    auto heal = [](HeroRecord& h, double share) {
        h.hp += truncate(share * h.baseHp) < 1 ? 1 : truncate(share * h.maxHp());
        h.hp = std::min(h.hp, h.maxHp());
    };
    switch (t) {
        case 1: {
            // The price is a fifth of the maximum, at least 1. With a maximum of 40 it is 8, and a
            // hero at 8 or fewer is refused, so the skill cannot kill its user. Otherwise the hero
            // spends 1 point and gains 2.
            const int32_t p = std::max(1, truncate(0.2 * hero.maxHp()));
            if (hero.hp <= p) {
                hero.ap += cost;
                return SKILL_NO_HP;
            }
            hero.hp -= p;
            hero.ap += 2;
            break;
        }
        case 2:
            // Strikes each living monster wherever it stands; reach plays no part, and the damage
            // multiplier is neither applied nor reset.
            for (int32_t k = 0; k < HEROES; ++k) {
                if (!monsterAt(battle, k)) continue;
                MonsterRecord& m = battle.monsters[static_cast<size_t>(k)];
                if (m.hp == 0) continue;
                m.hp = std::max(0, m.hp - hero.attack());
            }
            break;
        case 3:
            hero.damageMultiplier = 3;
            break;
        case 4:
            hero.mark = true;
            break;
        case 5:
            // Each hero is healed by a share of its own maximum, and the fallen are left out, so
            // the skill revives nobody.
            for (HeroRecord& h : battle.heroes)
                if (h.hp != 0) heal(h, 0.2);
            break;
        case 6:
            heal(hero, 0.4);
            break;
        default:
            break;
    }
    return SKILL_USED;
}

// ---- Effects ----

platform::Point fight::gethitpoint(std::string_view a, double f, int32_t n) {
    // ±v facing left-positive (f < 0 gives v) and right-positive (f > 0 gives v).
    auto left = [f](double v) { return f < 0 ? v : -v; };
    // The two helpers mirror an offset with the figure. A hero facing right has f > 0, so
    // right(30) is 30; a monster facing right has f < 0, so left(53) is 53. Either way the effect
    // lands in front of the figure.
    auto right = [f](double v) { return f > 0 ? v : -v; };
    const double vertical = a == "atkdown" ? 10 : a == "atkup" ? -10 : 0;
    switch (n) {
        case 1:
        case 5:
            if (a == "atk") return {left(53), -29};
            if (a == "atkdown") return {left(36), -16};
            if (a == "atkup") return {left(36), -43};
            return {0, 0};
        case 3:
            if (a == "atk") return {left(50), 0};
            if (a == "atkdown" || a == "atkup") return {left(30), 0};
            return {0, 0};
        case 4:
            if (a == "atk") return {left(20), 0};
            if (a == "atkdown") return {0, 10};
            if (a == "atkup") return {0, -10};
            return {0, 0};
        case 6:
            return {right(10), vertical};
        case 7:
            return {f > 0 ? -40.0 : 40.0, vertical};
        case 9:
            if (a == "atk") return {right(15), -39};
            if (a == "atkdown") return {right(32), -30};
            if (a == "atkup") return {right(32), -60};
            return {0, 0};
        default:
            if (a.find("atk") != std::string_view::npos) return {right(30), 0};
            if (a == "magic") return {right(53), -29};
            if (a == "magicdown") return {right(36), -16};
            if (a == "magicup") return {right(36), -43};
            return {0, 0};
    }
}

// The first visible tile makes it hide them all and leave; with none visible no tile is touched.
// Textures stay as they are, so movehero can still read the attack mark afterwards.
void fight::clear(Sysinfo& sysinfo, Img& img) {
    const auto& shown = elements(img, sysinfo).highlights;
    for (const auto& tile : shown) {
        if (!tile->visible()) continue;
        for (const auto& other : shown) other->setVisible(false);
        return;
    }
}

void fight::endfight(Sysinfo& sysinfo, Img& img, bool win) {
    if (mEnded) return;
    // Set before the give-up test, so a fight given up is closed as well and further calls do
    // nothing until the next turn clears the flag.
    mEnded = true;
    // A fight the player has given up is over already: its late end must not be read as the
    // result of the next fight.
    if (sysinfo.gaveUp) return;
    BattleRecord& battle = recordOf(sysinfo);
    // The order counts: the heroes' hit points go into the save first and the copies are read
    // again after that, or they would hold the values from before the fight.
    platform::deref(sysinfo.rules, "the rules").endfight(battle.heroes);
    kitOf(sysinfo).load(sysinfo);
    sysinfo.save = Data::readSave();
    // The first seven rows, on a nine-row grid too.
    const auto& shown = elements(img, sysinfo).highlights;
    for (size_t i = 0; i < static_cast<size_t>(COLUMNS * ROWS); ++i) shown.at(i)->setVisible(false);
    complete = win ? Outcome::Won : Outcome::Lost;
}

}  // namespace game
