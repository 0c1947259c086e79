// The battle's actions as the player sees them: a hero's walk or attack, a monster's, and the
// effects they share (hit numbers, strike offsets, arrows and orbs). Each action has applied its
// rules before its first frame shows; the end of its animation starts the next turn.

#include <cmath>
#include <numbers>

#include "game/battle/fight.h"
#include "game/battle/fightInternal.h"
#include "game/rules/Draws.h"
#include "game/view/Frames.h"
#include "game/view/MotionAndListeners.h"
#include "lumen/display/Button.h"
#include "lumen/display/Image.h"
#include "lumen/display/Sprite.h"

using platform::makeRef;
using platform::Point;
using platform::Ref;

namespace game {

using namespace fight_internal;

namespace {

// Frames of a hero's attack (the magic orb lands at the first), of a monster's attack, and of a hit
// number (shown from the first).
constexpr int32_t HERO_MAGIC_FRAME = 25, HERO_ATTACK_FRAMES = 56;
// The order within an attack must hold: the reaction (10, or 35 for magic) comes before the stand
// frame 60, or the hit pose would replace "stand" and remain. The next turn starts at 101, after
// the last change.
constexpr int32_t MONSTER_REACTION_FRAME = 10, MONSTER_MAGIC_REACTION_FRAME = 35, MONSTER_MAGIC_FRAME = 25,
                  MONSTER_STAND_FRAME = 60, MONSTER_ATTACK_FRAMES = 101;
// A number started at frame 25 of a hero's magic attack runs on to about frame 81, while the next
// turn starts at 56. It outlives the action and therefore keeps its own data.
constexpr int32_t HIT_SHOW_FRAME = 18, HIT_FRAMES = 56;

// The hero sets must match the names changeherosite picks: types 3 and 4 get "shoot", types 2 and
// 5 get "magic". Monster types are numbered separately.
bool isArcherHero(int32_t type) { return type == 3 || type == 4; }
bool isMagicHero(int32_t type) { return type == 2 || type == 5; }
bool isArcherMonster(int32_t type) { return type == 2 || type == 8; }
bool isMagicMonster(int32_t type) { return type == 1 || type == 4 || type == 5 || type == 9; }

// The sound of a monster's death, by its type; empty for none.
std::string deathSound(int32_t type) {
    switch (type) {
        case 2:
            return "res/sound/dead3.mp3";
        case 4:
        case 5:
        case 6:
        case 7:
            return "res/sound/dead0.mp3";
        case 1:
        case 9:
            return "res/sound/dead1.mp3";
        case 3:
        case 8:
            return "res/sound/dead2.mp3";
        default:
            return {};
    }
}

// Archers do not get here, as movemob plays the arrow's sound for them. The magic types take the
// default sound.
std::string monsterAttackSound(int32_t type) {
    switch (type) {
        case 3:
            return "res/sound/atk0.mp3";
        case 7:
            return "res/sound/atk1.mp3";
        case 6:
            return "res/sound/atk2.mp3";
        default:
            return "res/sound/atk5.mp3";
    }
}

// Turns a figure to face from column `from` towards column `to`; sign is the scaleX sign that
// faces right (heroes +1, monsters −1). The same column keeps the figure's facing.
void face(lumen::Sprite& figure, int32_t from, int32_t to, double sign) {
    // Dropping the sign first lets repeated calls flip the figure without changing its size. A
    // monster at scale -1.5 that turns from column 4 to column 2 gets 1 * 1.5 = 1.5 and faces
    // left.
    const double a = std::abs(figure.scaleX());
    if (from < to) figure.setScaleX(sign * a);
    if (to < from) figure.setScaleX(-sign * a);
}

// Moves the unit's sprite just below the turn marker, and the marker to the top of "PeopleStage".
void bringForward(lumen::Sprite& people, effect& kit, lumen::Sprite& unit) {
    people.setChildIndex(&unit, people.numChildren() - 2);
    lumen::Sprite& marker = displayOf(kit, "dian");
    people.setChildIndex(&marker, people.numChildren() - 1);
}

std::string key(const char* kind, int32_t n) { return kind + std::to_string(n); }

// The outcome of one action, kept for its frames.
struct ActionWait : platform::Object {
    // Kept in a counted object, because the frame callback reads it long after the method that
    // made it has returned.
    ActionResult result;
};

}  // namespace

// ---- A hero's action ----

void fight::movehero(SpArr& spArr, Img& img, Sysinfo& sysinfo, Cell p) {
    // Hiding the tiles leaves their textures alone, so the tapped tile can still tell below
    // whether it was marked for attack.
    clear(sysinfo, img);
    // Nothing but this action may change the fight until its end starts the next turn.
    PlayElements& e = elements(img, sysinfo);
    e.skill->setEnabled(false);
    BattleRecord& battle = recordOf(sysinfo);
    effect& kit = kitOf(sysinfo);
    const int32_t a = battle.acting;
    if (a < 0 || a >= HEROES) throw platform::RangeError("no hero is acting");
    // Taken before the rules run: changeherosite may pass the turn, and battle.acting then names
    // another unit, while this reference and a still mean the one who acted.
    HeroRecord& hero = battle.heroes[static_cast<size_t>(a)];
    const std::string heroStage = key("HeroStage", a), heroKey = key("hero", a);
    Ref<lumen::Sprite> unit(&spArr.at(heroStage));
    bringForward(*layers(spArr).people, kit, *unit);
    lumen::Sprite& figure = displayOf(kit, heroKey);
    const double s = sysinfo.scale;

    const lumen::Image& tile = *e.highlights.at(static_cast<size_t>(p.index()));
    // The mark on the tile, not the record, decides between walk and attack. The test compares
    // texture objects, so it needs frameFrom to return the same object for the same name.
    const bool attack = tile.texture() == frameFrom(sysinfo.mapAtlas, "atk").get();
    if (!attack) {
        playSound(sysinfo, "res/sound/walk2.mp3");
        // Facing and duration come before changeherosite, which overwrites hero.cell. From (2, 3)
        // to (3, 5) the length 2.24 is cut to 2, so the walk takes 0.4 seconds. A tap on the
        // hero's own cell gives 0 seconds.
        face(figure, hero.cell.x, p.x, 1);
        const double duration = 0.2 * truncate(std::hypot(p.x - hero.cell.x, p.y - hero.cell.y));
        changeherosite(sysinfo, p, false);
        kit.point(*e.ap, hero.ap);
        // The marker sits on "PeopleStage" beside the unit and does not follow the tween, so it is
        // hidden now and set above the new place at the end.
        displayOf(kit, "dian").setVisible(false);
        const Point to = unitPosition(sysinfo, p);
        const ScreenContext screen{spArr, sysinfo, img};
        tweenTo(*unit, duration, "linear", {{"x", to.x}, {"y", to.y}}, [this, screen, to, s] {
            lumen::Sprite& marker = displayOf(kitOf(screen.sysinfo), "dian");
            marker.setX(to.x);
            marker.setY(to.y - 40 * s);
            marker.setVisible(true);
            renew(screen.spArr, screen.sysinfo, screen.img, 5);
        });
        return;
    }

    auto wait = makeRef<ActionWait>();
    // The record holds the outcome from here on and the rest just shows it, so a wait that ends
    // early does not change what the attack did.
    wait->result = changeherosite(sysinfo, p, true);
    const ActionResult& r = wait->result;
    const int32_t k = r.slot;
    const std::string mobStage = key("MobStage", k), mobKey = key("mob", k);
    kit.point(*e.ap, hero.ap);
    kit.point(*e.atk, hero.attack());
    kit.showatknum(spArr, sysinfo, img, a);
    // The old number goes before the new one is built under the same name. The attack has already
    // set the multiplier back to 1, so the new one shows the plain attack.
    kit.RemoveDV(spArr, "heroatk", a, heroStage);
    kit.buildRig(sysinfo, spArr, {.kind = "heroatk", .layer = heroStage, .index = a, .x = 5, .y = -25,
                                  .shows = hero.damageMultiplier * hero.attack()});

    face(figure, hero.cell.x, p.x, 1);
    // Monster figures face the other way from hero figures at the same scale, so giving both one
    // scaleX makes them face each other.
    if (hero.cell.x != p.x) displayOf(kit, mobKey).setScaleX(figure.scaleX());
    pose(kit, heroKey, r.animation);
    const int32_t type = hero.id;
    const lumen::Sprite& target = spArr.at(mobStage);
    if (isArcherHero(type)) {
        playSound(sysinfo, "res/sound/atk4.mp3");
        shoot(spArr, img, sysinfo, unit->x(), unit->y(), target.x(), target.y());
    } else {
        const bool melee = r.animation.find("atk") != std::string::npos;
        playSound(sysinfo, melee ? "res/sound/atk0.mp3" : "res/sound/atk5.mp3");
        const Point o = gethitpoint(r.animation, figure.scaleX(), -1);
        kit.buildRig(sysinfo, spArr, {.kind = "herohit", .layer = heroStage, .index = a, .x = o.x, .y = o.y,
                                      .shows = r.animation});
        displayOf(kit, key("herohit", a)).setScaleX(figure.scaleX());
    }
    // A magic hit lands when the orb does.
    if (!isMagicHero(type)) {
        pose(kit, mobKey, poseOf(r.reaction));
        hit(spArr, sysinfo, r.damage, target.x(), target.y());
    }

    const ScreenContext screen{spArr, sysinfo, img};
    // The give-up flag ends the wait, though not the frame on which it is found.
    onFrames(*layers(spArr).stage, [this, screen, wait, a, type](int32_t frame) {
        const bool gaveUp = screen.sysinfo.gaveUp;
        const ActionResult& res = wait->result;
        effect& views = kitOf(screen.sysinfo);
        const std::string targetStage = key("MobStage", res.slot), targetKey = key("mob", res.slot);
        if (frame == HERO_MAGIC_FRAME && isMagicHero(type)) {
            const lumen::Sprite& from = screen.spArr.at(key("HeroStage", a));
            const lumen::Sprite& to = screen.spArr.at(targetStage);
            magic(screen.spArr, screen.img, screen.sysinfo, from.x(), from.y(), to.x(), to.y());
            hit(screen.spArr, screen.sysinfo, res.damage, to.x(), to.y());
            pose(views, targetKey, poseOf(res.reaction));
        }
        // Before the last frame a raised give-up flag ends the wait, and no next turn is started
        // from here. On frame 56 the action is finished whatever the flag says.
        if (frame < HERO_ATTACK_FRAMES) return gaveUp;
        pose(views, key("hero", a), "stand");
        views.RemoveDV(screen.spArr, "herohit", a, key("HeroStage", a));
        const MonsterRecord& monster = recordOf(screen.sysinfo).monsters.at(static_cast<size_t>(res.slot));
        if (res.killed()) {
            if (const std::string sound = deathSound(monster.type); !sound.empty()) playSound(screen.sysinfo, sound);
            for (const char* kind : {"mob", "mobhp", "mobatk"})
                views.RemoveDV(screen.spArr, kind, res.slot, targetStage);
        } else {
            views.RemoveDV(screen.spArr, "mobhp", res.slot, targetStage);
            views.buildRig(screen.sysinfo, screen.spArr,
                           {.kind = "mobhp", .layer = targetStage, .index = res.slot, .x = 5, .y = -5,
                            .shows = monster.hp});
            pose(views, targetKey, "stand");
        }
        renew(screen.spArr, screen.sysinfo, screen.img, 5);
        return true;
    });
}

// ---- A monster's action ----

void fight::movemob(SpArr& spArr, Sysinfo& sysinfo, Img& img, int32_t m, int32_t /*n*/, std::vector<Cell> arr,
                    std::vector<Cell> arr3) {
    clear(sysinfo, img);
    BattleRecord& battle = recordOf(sysinfo);
    effect& kit = kitOf(sysinfo);
    if (m < 0 || m >= static_cast<int32_t>(battle.monsters.size()))
        throw platform::RangeError("no monster " + std::to_string(m));
    MonsterRecord& monster = battle.monsters[static_cast<size_t>(m)];
    const std::string mobStage = key("MobStage", m), mobKey = key("mob", m);
    Ref<lumen::Sprite> unit(&spArr.at(mobStage));
    bringForward(*layers(spArr).people, kit, *unit);
    lumen::Sprite& figure = displayOf(kit, mobKey);
    const double s = sysinfo.scale;
    const ScreenContext screen{spArr, sysinfo, img};

    if (arr3.empty()) {
        // No hero in reach: one step towards the nearest.
        const Cell to = walkTarget(arr, nearestHero(battle, monster.cell));
        playSound(sysinfo, "res/sound/walk2.mp3");
        face(figure, monster.cell.x, to.x, -1);
        // A monster with nowhere to go gets its own cell back: the duration is 0, yet
        // changemobsite still takes a point, so the turn moves on instead of repeating for ever.
        const double duration = 0.16 * truncate(std::hypot(to.x - monster.cell.x, to.y - monster.cell.y));
        changemobsite(sysinfo, m, to, false);
        kit.point(*elements(img, sysinfo).ap, monster.ap);
        displayOf(kit, "dian").setVisible(false);
        const Point at = unitPosition(sysinfo, to);
        tweenTo(*unit, duration, "linear", {{"x", at.x}, {"y", at.y}}, [this, screen, unit, at, s] {
            lumen::Sprite& marker = displayOf(kitOf(screen.sysinfo), "dian");
            marker.setX(at.x);
            marker.setY(at.y - 40 * s);
            marker.setVisible(true);
            // A short pause before the next turn.
            tweenTo(*unit, 0.2, "linear", {}, [this, screen] { renew(screen.spArr, screen.sysinfo, screen.img, 0); });
        });
        return;
    }

    auto wait = makeRef<ActionWait>();
    // The empty case has returned above, so the draw has at least one entry. Each entry must be
    // the cell of a living hero, or changemobsite throws.
    const Cell target = arr3[static_cast<size_t>(drawIndex(arr3.size()))];
    wait->result = changemobsite(sysinfo, m, target, true);
    const ActionResult& r = wait->result;
    const int32_t h = r.slot;
    const std::string heroStage = key("HeroStage", h);
    kit.point(*elements(img, sysinfo).ap, monster.ap);
    face(figure, monster.cell.x, target.x, -1);
    if (monster.cell.x != target.x) displayOf(kit, key("hero", h)).setScaleX(figure.scaleX());
    pose(kit, mobKey, r.animation);
    const int32_t type = monster.type;
    const lumen::Sprite& victim = spArr.at(heroStage);
    if (isArcherMonster(type)) {
        playSound(sysinfo, "res/sound/atk4.mp3");
        shoot(spArr, img, sysinfo, unit->x(), unit->y(), victim.x(), victim.y());
    } else {
        playSound(sysinfo, monsterAttackSound(type));
        const Point o = gethitpoint(r.animation, figure.scaleX(), type);
        kit.buildRig(sysinfo, spArr, {.kind = "mobhit", .layer = mobStage, .index = m, .x = o.x, .y = o.y,
                                      .shows = type});
        // The strike picture is mirrored against the monster's figure, except for type 6: at a
        // figure scale of -1 the other types get 1 and type 6 gets -1.
        displayOf(kit, key("mobhit", m)).setScaleX(type == 6 ? figure.scaleX() : -figure.scaleX());
    }
    const bool magicType = isMagicMonster(type);
    if (!magicType) hit(spArr, sysinfo, r.damage, victim.x(), victim.y());

    onFrames(*layers(spArr).stage, [this, screen, wait, m, magicType](int32_t frame) {
        const bool gaveUp = screen.sysinfo.gaveUp;
        const ActionResult& res = wait->result;
        effect& views = kitOf(screen.sysinfo);
        const std::string victimStage = key("HeroStage", res.slot), victimKey = key("hero", res.slot);
        // The hit points were taken off when the action was applied; the label catches up on this
        // frame, with the value read from the record.
        if (frame == (magicType ? MONSTER_MAGIC_REACTION_FRAME : MONSTER_REACTION_FRAME)) {
            if (res.killed()) playSound(screen.sysinfo, "res/sound/dead0.mp3");
            pose(views, victimKey, poseOf(res.reaction));
            views.RemoveDV(screen.spArr, "herohp", res.slot, victimStage);
            views.buildRig(screen.sysinfo, screen.spArr,
                           {.kind = "herohp", .layer = victimStage, .index = res.slot, .x = 5, .y = -5,
                            .shows = recordOf(screen.sysinfo).heroes.at(static_cast<size_t>(res.slot)).hp});
        }
        // The number stays hidden for its first 17 frames, so although it is made as the orb
        // leaves, it appears at about frame 42, after the reaction at 35.
        if (frame == MONSTER_MAGIC_FRAME && magicType) {
            const lumen::Sprite& from = screen.spArr.at(key("MobStage", m));
            const lumen::Sprite& to = screen.spArr.at(victimStage);
            hit(screen.spArr, screen.sysinfo, res.damage, to.x(), to.y());
            magic(screen.spArr, screen.img, screen.sysinfo, from.x(), from.y(), to.x(), to.y());
        }
        if (frame == MONSTER_STAND_FRAME) {
            // A dead hero keeps the "dead" pose and its figure stays, in line with reachOf, where
            // a fallen hero goes on holding its cell.
            if (!res.killed()) pose(views, victimKey, "stand");
            pose(views, key("mob", m), "stand");
            views.RemoveDV(screen.spArr, "mobhit", m, key("MobStage", m));
        }
        if (frame < MONSTER_ATTACK_FRAMES) return gaveUp;
        renew(screen.spArr, screen.sysinfo, screen.img, 0);
        return true;
    });
}

// ---- Effects ----

void fight::hit(SpArr& spArr, Sysinfo& sysinfo, double m, double x, double y, const std::string& sp) {
    struct HitNumber : platform::Object {
        std::string name;
        Ref<lumen::Sprite> sprite;
        std::vector<Ref<lumen::Image>> digits;
    };
    // The counter makes each name new, so numbers that are on the screen together do not replace
    // each other in spArr: "hitmob7" is followed by "hitmob8".
    f += 1;
    auto number = makeRef<HitNumber>();
    number->name = sp + std::to_string(f);
    const double s = sysinfo.scale;
    number->sprite = makeRef<lumen::Sprite>();
    spArr.set(number->name, number->sprite);
    const PlayLayers& battleLayers = layers(spArr);
    Ref<lumen::Sprite> hitstage = battleLayers.hits;
    hitstage->addChild(number->sprite);
    // The sprite sits 65 units left of and above the point and the digits are set in by 50 and 54,
    // so the first digit starts 15 left of the point and 11 above it.
    number->sprite->setX(x - 65 * s);
    number->sprite->setY(y - 65 * s);
    number->sprite->setVisible(false);

    // Each character names a picture, so m has to be a whole number. 7 becomes "007" and uses
    // "num0w" twice, then "num7w"; 1234 keeps its four digits.
    std::string text = platform::numberToString(m < 1 ? 1 : m);
    if (text.size() < 3) text.insert(0, 3 - text.size(), '0');
    for (size_t i = 0; i < text.size(); ++i) {
        auto digit = makeRef<lumen::Image>(frameFrom(sysinfo.battleAtlas, std::string("num") + text[i] + "w"));
        digit->setScaleX(s);
        digit->setScaleY(s);
        number->sprite->addChild(digit);
        // Every digit is placed by its own width times its position, which lines them up without
        // gaps as long as the pictures are equally wide.
        digit->setX(50 * s + static_cast<double>(i) * digit->width());
        digit->setY(54 * s);
        number->digits.push_back(std::move(digit));
    }

    // The digits belong to this hit only: keyed by name they could meet another hit's name.
    SpArr* sprites = &spArr;
    Sysinfo* sys = &sysinfo;
    // The callback keeps plain pointers to spArr and sysinfo, so both must live through the 56
    // frames. It does not look at the give-up flag, so a number is taken down even when its fight
    // is cut short.
    onFrames(*battleLayers.stage, [sprites, sys, number, hitstage, x, y](int32_t frame) {
        effect& kit = kitOf(*sys);
        if (frame == HIT_SHOW_FRAME) {
            // The position came in as pixels, while the rig is placed in design units, hence the
            // division by the scale.
            kit.buildRig(*sys, *sprites, {.kind = number->name, .layer = "PeopleStage", .x = x / sys->scale,
                                          .y = y / sys->scale});
            number->sprite->setVisible(true);
        }
        if (frame < HIT_FRAMES) return false;
        for (const Ref<lumen::Image>& digit : number->digits) {
            number->sprite->removeChild(digit.get());
            digit->dispose();
        }
        number->digits.clear();
        hitstage->removeChild(number->sprite.get());
        number->sprite->dispose();
        number->sprite = nullptr;
        sprites->erase(number->name);
        kit.RemoveDV(*sprites, number->name, "", "PeopleStage");
        return true;
    });
}

namespace {

// A projectile image on "hitstage" flying 0.25 seconds to (x, y), then gone.
void fly(lumen::Sprite& hitstage, const Ref<lumen::Image>& image, double x, double y) {
    hitstage.addChild(image);
    lumen::Image* shot = image.get();
    lumen::Sprite* layer = &hitstage;
    // Nothing waits for the flight: the image takes itself off the layer at the end, while the
    // frames of the action go on.
    tweenTo(*image, 0.25, "linear", {{"x", x}, {"y", y}}, [shot, layer] {
        layer->removeChild(shot);
        shot->dispose();
    });
}

}  // namespace

void fight::shoot(SpArr& spArr, Img& /*img*/, Sysinfo& sysinfo, double x0, double y0, double x1, double y1) {
    const double s = sysinfo.scale;
    constexpr double pi = std::numbers::pi;
    auto arrow = makeRef<lumen::Image>(frameFrom(sysinfo.battleAtlas, "battle30"));
    arrow->setScaleX(s);
    arrow->setScaleY(s);
    // Rotation 0 points up and positive angles turn clockwise; the offsets are design units, one
    // pair for each direction. If both points are the same, no branch applies and all three stay
    // 0.
    double ox = 0, oy = 0, rotation = 0;
    // Exact comparison finds the straight shots, since unitPosition gives units on one row the
    // same y and units in one column the same x.
    if (y0 == y1 && x0 < x1) {
        rotation = pi / 2, ox = 25, oy = -30;
    } else if (y0 == y1 && x1 < x0) {
        rotation = -pi / 2, ox = -25, oy = 33;
    } else if (x0 == x1 && y1 < y0) {
        ox = -33, oy = -30;
    } else if (x0 == x1 && y0 < y1) {
        arrow->setScaleY(-s);  // the upward arrow, mirrored
        ox = -33, oy = 20;
    } else if (y0 < y1 && x0 < x1) {
        // For a target 100 to the right and 100 below, atan(1) + pi / 2 is 135 degrees, which
        // points down to the right.
        rotation = std::atan((y1 - y0) / (x1 - x0)) + pi / 2, ox = 35, oy = -10;
    } else if (y0 < y1 && x1 < x0) {
        rotation = std::atan((x0 - x1) / (y1 - y0)) + pi, ox = 10, oy = 30;
    } else if (y1 < y0 && x1 < x0) {
        // Both differences are negative, so their quotient is positive and the minus sign turns
        // the arrow left: 100 left and 100 up gives -45 degrees.
        rotation = -std::atan((x1 - x0) / (y1 - y0)), ox = -30, oy = 0;
    } else if (y1 < y0 && x0 < x1) {
        rotation = std::atan((x1 - x0) / (y0 - y1)), ox = 0, oy = -30;
    }
    arrow->setRotation(rotation);
    ox *= s;
    oy *= s;
    arrow->setX(x0 + ox);
    arrow->setY(y0 + oy);
    // The same offset at both ends keeps the flight parallel to the line between the two units.
    fly(*layers(spArr).hits, arrow, x1 + ox, y1 + oy);
}

void fight::magic(SpArr& spArr, Img& /*img*/, Sysinfo& sysinfo, double x0, double y0, double x1, double y1) {
    const double s = sysinfo.scale;
    auto orb = makeRef<lumen::Image>(frameFrom(sysinfo.battleAtlas, "battle29"));
    orb->setScaleX(s);
    orb->setScaleY(s);
    orb->setX(x0 - 30 * s);
    // The orb starts 60 units above the caster's point but ends 30 above the target's, so between
    // units on one row it sinks by 30 units.
    orb->setY(y0 - 60 * s);
    fly(*layers(spArr).hits, orb, x1 - 30 * s, y1 - 30 * s);
}

}  // namespace game
