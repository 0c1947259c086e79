#pragma once
// fight, the battle: the turn-based room fight on the battle map. World makes the one battle
// object and keeps it in Sysinfo (battle); the play screen runs every room fight through it.
//
// All state of a fight lives in the battle record (Sysinfo battleRecord), which the play screen
// replaces for every fight; the object itself keeps the published result, the tap gate and the
// hit-number counter. The acting unit (BattleRecord::acting) is 0 to 4 for a hero place, 5 + i for
// monster i, FIGHT_OVER once one side is gone.
//
// How the play screen runs a fight:
//   sysinfo.battleRecord = rules.GetSmapData(boss, entry, nine);  // a new record
//   build.changeSmap(spArr, sysinfo, img, *sysinfo.battleRecord); // the battle map
//   battle.renew(spArr, sysinfo, img, 0);                         // the first turn
//   // on a tap on cell p, while battle.canwalk and the tile "chooseland" + p.index() is visible:
//   battle.movehero(spArr, img, sysinfo, p);
//   // every frame: battle.complete is Won or Lost once the fight has ended; set it back to None.
//
// Every turn starts with renew; it shows the acting unit's status, after a phase banner for the
// first living unit of a side, and then marks its reach (canchoose). A hero waits for the player's
// tap (movehero); a monster acts by itself 21 frames later (movemob). An action applies its rules
// to the record at once, then plays its animation, whose end starts the next turn: renew with
// n = 5 after a hero, n = 0 after a monster, until the fight is over and endfight publishes the
// result. Waits count frames of SpArr "stage"; motions are tweens on the default juggler.
//
// The give-up flag (Sysinfo gaveUp) ends the waits of a fight early, and a fight given up
// publishes no result.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/rules/Records.h"
#include "game/view/Img.h"
#include "game/view/PlayElements.h"
#include "game/view/ScreenContext.h"
#include "game/view/SpArr.h"
#include "game/view/Sysinfo.h"
#include "platform/geom/Geom.h"
#include "platform/core/Object.h"
#include "platform/storage/SharedObject.h"

namespace game {

// How the unit an attack hit took it; None when there was no attack.
enum class Reaction : uint8_t { None, Survived, Died };
// The pose the unit hit plays: "def" when it survived, "dead" when it died; empty for None.
const std::string& poseOf(Reaction reaction) noexcept;

// What an action did. A walk leaves everything empty; an attack names its animation ("atk",
// "magic" or "shoot", with "up" or "down" when the target is on a row above or below), the place
// of the unit hit (a monster index for a hero's attack, a hero place for a monster's), the damage
// dealt and the reaction of the unit hit.
struct ActionResult {
    std::string animation;
    int32_t slot = -1;
    int32_t damage = 0;
    Reaction reaction = Reaction::None;

    bool isAttack() const noexcept { return reaction != Reaction::None; }
    bool killed() const noexcept { return reaction == Reaction::Died; }
};

// Where a unit can go and what it can hit this turn. The order of both lists is part of the rules:
// the monsters break ties by it.
struct Reach {
    // The unit's own cell first, then the cells of its move rings that are on the grid, not a wall,
    // not the lamp cell and not held by a unit that blocks (every hero, living or fallen; a living
    // monster), in ring order.
    std::vector<Cell> moves;
    // The cells within attack range (grid distance 1 to the range, at most 3), in ring order.
    std::vector<Cell> ring;
    // The cells of living enemies on the ring, in enemy order; attacks ignore walls and units.
    std::vector<Cell> targets;
};

// The reach of unit m2 (an acting-unit value 0 to 9) on a grid of rows rows.
Reach reachOf(const BattleRecord& battle, int32_t m2, int32_t rows);
// The cell of the living hero nearest to from (straight-line distance; the lower place on a tie).
Cell nearestHero(const BattleRecord& battle, Cell from);
// Where a monster walks: the entry of moves after its own cell that lies nearest to target (the
// earlier entry on a tie); its own cell when the list holds nothing else.
Cell walkTarget(const std::vector<Cell>& moves, Cell target);
// Whether the fight is decided: no monster, or no hero, is left standing. The action that decides
// it applies its rules at once, frames before its end is shown and published (endfight); nothing
// may start another action in between.
bool decided(const BattleRecord& battle);

class fight : public platform::Object {
public:
    // How the last fight ended, as endfight publishes it in complete.
    enum class Outcome : uint8_t { None, Won, Lost };
    // Results of useskill.
    static constexpr int32_t SKILL_USED = 0;
    static constexpr int32_t SKILL_NO_AP = -1;
    static constexpr int32_t SKILL_NO_HP = -2;

    fight();
    ~fight() override;
    std::string qualifiedClassName() const override { return "fight"; }

    // The result of the last fight: Won or Lost once it has ended; the play screen sets it back to
    // None once it has acted on it.
    Outcome complete = Outcome::None;
    // True while the acting hero waits for the player's tap.
    bool canwalk = false;
    // Hit numbers shown so far; each takes the next value for its name.
    int32_t f = 0;

    // ---- Turns ----
    // Starts the turn of the acting unit; n is 0 at the start of a fight and after a monster's
    // action, 5 after a hero's action.
    void renew(SpArr& spArr, Sysinfo& sysinfo, Img& img, int32_t n);
    // Marks the reach of unit m2 with the highlight tiles and hands the turn over: to the player
    // for a hero, to movemob 21 frames later for a monster.
    void canchoose(SpArr& spArr, Sysinfo& sysinfo, Img& img, int32_t m2);
    // Hides every highlight tile, when any is shown.
    void clear(Sysinfo& sysinfo, Img& img);
    // Ends the fight: writes the heroes' hit points back into the save, reloads the run and save
    // copies, hides the highlight tiles and publishes Won or Lost in complete. Once per fight.
    void endfight(Sysinfo& sysinfo, Img& img, bool win = true);

    // ---- Actions ----
    // The acting hero walks to p or, when p's tile shows the attack mark, attacks the monster on
    // it; the rules apply at once, the next turn starts when the animation is over.
    void movehero(SpArr& spArr, Img& img, Sysinfo& sysinfo, Cell p);
    // Monster m acts: it attacks a hero of targets (the cells of its reach) or, with none, walks
    // towards the nearest hero over moves. n is the record's monster list (always 2).
    void movemob(SpArr& spArr, Sysinfo& sysinfo, Img& img, int32_t m, int32_t n, std::vector<Cell> arr,
                 std::vector<Cell> arr3);
    // Applies the skill of the acting hero's type: SKILL_USED, or SKILL_NO_AP / SKILL_NO_HP with
    // nothing changed (also SKILL_NO_AP when no hero is acting).
    int32_t useskill(Sysinfo& sysinfo);

    // ---- The rules of one action ----
    // The acting hero walks to p (its own cell: it ends its turn) or, with b, attacks the monster
    // on p; it pays an action point and the turn passes when they are spent.
    ActionResult changeherosite(Sysinfo& sysinfo, Cell p, bool b = false);
    // Monster n walks to p or, with atk, attacks the hero on p; then as above.
    ActionResult changemobsite(Sysinfo& sysinfo, int32_t n, Cell p, bool atk = false);
    // Passes the turn once the acting hero's action points are spent (the monsters' phase starts
    // after the last hero), or ends the fight when arr is Died and no monster is left.
    void addnum(Sysinfo& sysinfo, Reaction arr = Reaction::None);
    // One more monster killed: the save's kill total goes up and is posted as the score.
    void countKill(Sysinfo& sysinfo);

    // ---- Effects ----
    // The damage m (at least 1, three digits or more) over the unit sprite at (x, y) pixels:
    // hidden for 17 frames, then shown with its hit armature until the 56th frame.
    void hit(SpArr& spArr, Sysinfo& sysinfo, double m, double x, double y, const std::string& sp = "hitmob");
    // Where a strike effect goes for the animation a of a figure facing f (its scaleX) of unit
    // type n (a monster type; heroes pass −1), in design units.
    static platform::Point gethitpoint(std::string_view a, double f, int32_t n = -1);
    // An arrow, and a magic orb, flying 0.25 seconds from (x0, y0) to (x1, y1) pixels.
    void shoot(SpArr& spArr, Img& img, Sysinfo& sysinfo, double x0, double y0, double x1, double y1);
    void magic(SpArr& spArr, Img& img, Sysinfo& sysinfo, double x0, double y0, double x1, double y1);

    // Where a unit on cell c stands on "PeopleStage", in pixels.
    static platform::Point unitPosition(const Sysinfo& sysinfo, Cell c);

private:
    // The play screen's elements and layers, found the first time a fight needs them. (A fight's
    // units, "HeroStage" + place and "MobStage" + index, are made anew for every fight, so they
    // are found by name: spArr.at.)
    PlayElements& elements(const Img& img, const Sysinfo& sysinfo) { return mElements.of(img, sysinfo); }
    PlayLayers& layers(const SpArr& spArr) { return mLayers.of(spArr); }

    // Set by endfight, cleared by the next turn: a fight ends once.
    bool mEnded = false;
    FoundOnce<PlayElements> mElements;
    FoundOnce<PlayLayers> mLayers;
    platform::Ref<platform::SharedObject> so;
};

}  // namespace game
