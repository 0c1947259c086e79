// Fights on the battle map frame by frame: turns and banners, the waits and the give-up flag, hero
// and monster actions with their animations, hit numbers and projectiles, and the end of a fight.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "game/battle/BattleFixture.h"
#include "game/battle/BattleRecords.h"
#include "game/battle/fight.h"
#include "game/rules/Data.h"
#include "lumen/display/Image.h"
#include "platform/runtime/Random.h"

using game::BattleRecord;
using game::Cell;
using game::fight;
using game::Sysinfo;
using testsupport::BattleFixture;
using testsupport::hero;
using testsupport::monster;
using testsupport::room;

namespace {

// The image of a battle-atlas frame somewhere under the layer, or null.
lumen::Image* imageOf(BattleFixture& f, lumen::DisplayObjectContainer& layer, const std::string& frame) {
    // Frames are matched by texture object, not by name, so the search relies on the atlas handing
    // out the same texture for a name each time. It goes through the children in order, down into
    // nested containers, and ignores visibility: a hidden image is found too.
    lumen::Texture* texture = f.sys().battleAtlas->getTexture(frame).get();
    for (int32_t i = 0; i < layer.numChildren(); ++i) {
        lumen::DisplayObject* child = layer.getChildAt(i);
        if (auto* image = dynamic_cast<lumen::Image*>(child); image && image->texture() == texture) return image;
        if (auto* inner = dynamic_cast<lumen::DisplayObjectContainer*>(child))
            if (lumen::Image* found = imageOf(f, *inner, frame)) return found;
    }
    return nullptr;
}

// Hero 0 (type 1, 2 action points) at (1, 3) facing a type-6 monster at (2, 3); a type-2 monster far
// away in the corner.
BattleRecord duel() {
    // Units are numbered with the hero places first, 0 to 4, so the first monster here is unit 5
    // and the second unit 6. With 30 hit points either one survives a blow of the type-1 hero,
    // whose attack is 6; a test that needs a kill lowers the number.
    BattleRecord b = room();
    b.heroes[0] = hero(1, {1, 3});
    b.monsters = {monster(6, {2, 3}, 30), monster(2, {6, 0}, 30)};
    return b;
}

// Starts the fight and waits for the first hero's reach.
void begin(BattleFixture& f, const BattleRecord& b) {
    // ASSERT_TRUE leaves just this helper when it fails, so the calling test still runs on and may
    // report further failures that all come from the missing reach.
    f.startFight(b);
    f.stepUntil([&] { return f.battle->canwalk; });
    ASSERT_TRUE(f.battle->canwalk);
}

}  // namespace

TEST(FightTurns, AFightOpensWithTheHeroesBannerAndTheFirstLivingHero) {
    BattleFixture f;
    BattleRecord b = duel();
    // The copy has to come before place 0 is emptied. Place 2 keeps the statistics of a type-1
    // hero and takes only a new id below, so the panel shows the art of skill3 beside 50 hit
    // points and an attack of 6.
    b.heroes[2] = b.heroes[0];  // places 0 and 1 hold no living hero
    b.heroes[0] = {};
    b.heroes[1] = hero(6, {0, 0});
    b.heroes[1].hp = 0;
    b.heroes[2].id = 3;
    b.acting = 2;
    f.startFight(b);

    EXPECT_TRUE(f.shows("titletip", Sysinfo::BATTLE_ATLAS, "battle11"));
    EXPECT_TRUE(f.shows("skill", Sysinfo::BATTLE_ATLAS, "skill3s"));
    EXPECT_TRUE(f.shows("skilltip", Sysinfo::BATTLE_ATLAS, "skill3"));
    EXPECT_FALSE(f.element("tip").visible());
    EXPECT_FALSE(f.button("skill").enabled());
    // Five counters are joined and compared at once. The expected parts also fix the padding: two
    // digits for action points and defence, three for hit points, maximum and attack.
    EXPECT_EQ(f.counter("ap") + f.counter("hp") + f.counter("fullhp") + f.counter("def") + f.counter("atk"),
              "02"
              "050"
              "050"
              "01"
              "006");
    const lumen::Sprite& unit = *f.sp().get("HeroStage2");
    EXPECT_DOUBLE_EQ(f.display("dian")->x(), unit.x());
    EXPECT_DOUBLE_EQ(f.display("dian")->y(), unit.y() - 40 * f.sys().scale);

    f.step(2);
    EXPECT_NE(imageOf(f, f.layer("uistage"), "battle13"), nullptr) << "the heroes' banner";
    f.step(38);
    EXPECT_FALSE(f.anyTileShown()) << "40 frames of banner";
    f.step();
    EXPECT_TRUE(f.moveShown({1, 3})) << "the reach on the 41st";
    EXPECT_TRUE(f.attackShown({2, 3}));
    EXPECT_FALSE(f.attackShown({6, 0}));
    EXPECT_TRUE(f.battle->canwalk);
    EXPECT_TRUE(f.button("skill").enabled());
}

TEST(FightTurns, AWalkKeepsTheTurnAndStayingPutHandsItToTheMonsters) {
    BattleFixture f;
    begin(f, duel());
    const double s = f.sys().scale;

    f.battle->movehero(f.sp(), f.img(), f.sys(), {2, 2});
    EXPECT_FALSE(f.anyTileShown());
    EXPECT_FALSE(f.button("skill").enabled()) << "no skill while an action plays";
    EXPECT_FALSE(f.display("dian")->visible());
    EXPECT_EQ(f.counter("ap"), "01");
    EXPECT_EQ(f.record().heroes[0].cell, (Cell{2, 2})) << "the rules come first";
    EXPECT_GT(f.display("hero0")->scaleX(), 0) << "walking right";
    EXPECT_TRUE(f.played("res/sound/walk2.mp3"));
    // At 60 frames a second 0.2 seconds are 12 frames, and the bounds leave a little room on both
    // sides. A banner between the two actions would add 40 frames and overshoot the upper one.
    const int32_t frames = f.stepUntil([&] { return f.anyTileShown(); });
    EXPECT_GE(frames, 11);
    EXPECT_LE(frames, 14) << "0.2 seconds, then the same hero's reach at once";
    const platform::Point at = fight::unitPosition(f.sys(), {2, 2});
    EXPECT_DOUBLE_EQ(f.sp().get("HeroStage0")->y(), at.y);
    EXPECT_TRUE(f.display("dian")->visible());
    EXPECT_DOUBLE_EQ(f.display("dian")->y(), at.y - 40 * s);
    EXPECT_TRUE(f.moveShown({2, 2}));

    // Its own cell ends the hero's turn: the monsters' phase starts with their banner.
    f.battle->movehero(f.sp(), f.img(), f.sys(), {2, 2});
    // One point was left after the walk. With no other living hero the turn goes to unit 5, the
    // first monster.
    EXPECT_EQ(f.record().heroes[0].ap, 0);
    EXPECT_EQ(f.record().acting, 5);
    f.step();  // the walk of no length ends at once and the next turn starts
    EXPECT_TRUE(f.shows("titletip", Sysinfo::BATTLE_ATLAS, "battle12"));
    EXPECT_TRUE(f.element("tip").visible());
    EXPECT_FALSE(f.element("skill").visible());
    EXPECT_FALSE(f.button("bag").enabled());
    f.step(41);
    EXPECT_TRUE(f.attackShown({2, 2})) << "the monster's reach after the banner";
    EXPECT_EQ(f.record().heroes[0].hp, 50);
    // The wait is pinned from both sides: after 20 frames the hero still has its 50 hit points,
    // and the next frame must bring the blow.
    f.step(20);
    EXPECT_EQ(f.record().heroes[0].hp, 50) << "20 frames of wait";
    f.step();
    EXPECT_LT(f.record().heroes[0].hp, 50) << "the monster acts on the 21st";
    EXPECT_FALSE(f.anyTileShown());
}

TEST(FightTurns, GivingUpEndsTheWaitsButNotOnTheirLastFrame) {
    // The action is due on the 21st frame. A flag raised after 5 frames stops it and the monster
    // keeps its 2 points; raised after 20 it comes too late for this wait, and one point is spent.
    struct Case {
        int32_t waited;  // frames of the monster's wait before the flag goes up
        int32_t actions;
    };
    for (const Case c : {Case{5, 0}, Case{20, 1}}) {
        BattleFixture f;
        BattleRecord b = duel();
        b.acting = 5;
        b.monsters[0].ap = 2;
        f.sys().battleRecord = b;
        // The map is built and the reach called for by hand, with no banner in front, so c.waited
        // counts frames of the wait alone.
        f.build->changeSmap(f.sp(), f.sys(), f.img(), f.record());
        f.battle->canchoose(f.sp(), f.sys(), f.img(), 5);  // the wait starts: it runs from the next frame
        f.step(c.waited);
        f.sys().gaveUp = true;
        // Long enough for a second action to show: 1 frame to the late blow, 101 until the turn
        // goes on and 21 for another wait make 123. If the flag did not stop that one, the points
        // would be down to 0.
        f.step(130);
        EXPECT_EQ(f.record().monsters[0].ap, 2 - c.actions) << "flag after " << c.waited << " frames";
    }
    // During the banner no reach comes at all.
    BattleFixture f;
    f.startFight(duel());
    f.step(10);
    f.sys().gaveUp = true;
    f.step(50);
    EXPECT_FALSE(f.anyTileShown());
    EXPECT_FALSE(f.battle->canwalk);
}

TEST(FightActions, AHeroAttackPlaysByTypeAndEndsAfterFiftySixFrames) {
    struct Case {
        int32_t type;
        int32_t monsterHp;
        const char* sound;
        bool killed;
    };
    // The type-6 monster stands right of the hero; types 1 and 6 strike, 3 and 4 shoot, 2 and 5
    // cast an orb that lands on the 25th frame.
    for (const Case c : {Case{1, 6, "res/sound/atk0.mp3", true}, Case{3, 30, "res/sound/atk4.mp3", false},
                         Case{2, 30, "res/sound/atk5.mp3", false}}) {
        BattleFixture f;
        BattleRecord b = duel();
        b.heroes[0] = hero(c.type, {1, 3});
        // 6 hit points are exactly the attack of the type-1 hero, so that case kills without
        // overkill; 30 keep the monster alive in the other two.
        b.monsters[0].hp = c.monsterHp;
        begin(f, b);
        const int32_t damage = f.record().heroes[0].attack();
        // Turned the wrong way first: if the monster already faced the hero, the comparison of
        // scales below would hold even when the attack did not turn it.
        f.display("mob0")->setScaleX(-f.display("mob0")->scaleX());
        f.battle->movehero(f.sp(), f.img(), f.sys(), {2, 3});
        SCOPED_TRACE(c.type);
        EXPECT_EQ(f.record().monsters[0].hp, std::max(0, c.monsterHp - damage));
        EXPECT_TRUE(f.played(c.sound));
        EXPECT_GT(f.display("hero0")->scaleX(), 0) << "facing the monster on its right";
        // At a positive scale a hero faces right and a monster left, so equal scales mean that the
        // two look at each other.
        EXPECT_EQ(f.display("mob0")->scaleX(), f.display("hero0")->scaleX());
        const bool archer = c.type == 3, magic = c.type == 2;
        EXPECT_EQ(f.playing("hero0"), archer ? "shoot" : magic ? "magic" : "atk");
        EXPECT_EQ(f.display("herohit0") != nullptr, !archer) << "a strike effect but for archers";
        EXPECT_EQ(imageOf(f, f.layer("hitstage"), "battle30") != nullptr, archer) << "the arrow";
        EXPECT_EQ(f.sp().get("hitmob1") != nullptr, !magic) << "the hit number comes with the orb";
        EXPECT_EQ(f.playing("mob0"), magic ? "stand" : c.killed ? "dead" : "def");

        f.step(25);
        EXPECT_NE(f.sp().get("hitmob1"), nullptr);
        EXPECT_EQ(f.playing("mob0"), c.killed ? "dead" : "def");
        if (magic) {
            EXPECT_NE(imageOf(f, f.layer("hitstage"), "battle29"), nullptr) << "the orb";
        }
        f.step(30);
        EXPECT_FALSE(f.anyTileShown()) << "55 frames";
        f.step();
        EXPECT_TRUE(f.anyTileShown()) << "the hero's next action after 56 frames";
        EXPECT_EQ(f.playing("hero0"), "stand");
        EXPECT_EQ(f.display("herohit0"), nullptr);
        if (c.killed) {
            // Death takes away the monster's armature and its bar but leaves the stage sprite
            // registered, so a lookup of MobStage0 by name still finds something.
            EXPECT_EQ(f.display("mob0"), nullptr);
            EXPECT_EQ(f.display("mobhp0"), nullptr);
            EXPECT_NE(f.sp().get("MobStage0"), nullptr) << "its empty sprite stays";
            EXPECT_TRUE(f.played("res/sound/dead0.mp3"));
            EXPECT_TRUE(f.moveShown({2, 3})) << "a dead monster's cell is free";
        } else {
            EXPECT_EQ(f.playing("mob0"), "stand");
            EXPECT_NE(f.display("mobhp0"), nullptr);
            EXPECT_FALSE(f.played("res/sound/dead0.mp3"));
        }
    }
}

TEST(FightActions, AMonsterAttacksAHeroInReachPickedAtRandom) {
    struct Case {
        double draw;
        int32_t target;
    };
    // With two heroes in reach the draw is scaled by their number: 0.49 × 2 = 0.98 gives index 0
    // and 0.5 × 2 = 1 gives index 1. The two draws sit on either side of the border.
    for (const Case c : {Case{0.49, 0}, Case{0.5, 1}}) {
        BattleFixture f;
        BattleRecord b = duel();
        // The monster on (2, 3) now has hero 0 on its left and hero 1 on its right, so the choice
        // also shows in the way it turns.
        b.heroes[1] = hero(6, {3, 3});
        b.acting = 5;
        f.sys().battleRecord = b;
        f.build->changeSmap(f.sp(), f.sys(), f.img(), f.record());
        const game::Reach reach = game::reachOf(f.record(), 5, f.sys().rows);
        {
            platform::RandomScope draws(std::make_unique<platform::ScriptedRandom>(std::vector<double>{c.draw}));
            f.battle->movemob(f.sp(), f.sys(), f.img(), 0, 2, reach.moves, reach.targets);
        }
        const auto& heroes = f.record().heroes;
        EXPECT_LT(heroes[static_cast<size_t>(c.target)].hp, heroes[static_cast<size_t>(c.target)].maxHp());
        EXPECT_EQ(heroes[static_cast<size_t>(1 - c.target)].hp, heroes[static_cast<size_t>(1 - c.target)].maxHp());
        EXPECT_EQ(f.record().monsters[0].cell, (Cell{2, 3})) << "a monster with a hero in reach never walks";
        const std::string victim = "hero" + std::to_string(c.target);
        EXPECT_EQ(f.display(victim)->scaleX(), f.display("mob0")->scaleX()) << "the two face each other";
        EXPECT_EQ(f.display("mob0")->scaleX() < 0, c.target == 1) << "a monster faces right with a negative scale";
        EXPECT_TRUE(f.played("res/sound/atk2.mp3"));
        EXPECT_NE(f.display("mobhit0"), nullptr);
    }
}

TEST(FightActions, AMonsterBlowShowsOnItsFramesAndPassesTheTurnAfterAHundredAndOne) {
    struct Case {
        int32_t type;
        int32_t reactionFrame;
        bool numberAtOnce;
    };
    // An archer's blow lands at once and the hero reacts on frame 10; a caster's orb flies on
    // frame 25 and the hero reacts on frame 35.
    for (const Case c : {Case{2, 10, true}, Case{1, 35, false}}) {
        BattleFixture f;
        BattleRecord b = duel();
        b.heroes[0].hp = 1;  // the blow fells it
        // A second living hero, far off in the corner, keeps the fight going when the first one
        // falls. Without it the record would be over and the turn could not pass to unit 6.
        b.heroes[1] = hero(6, {0, 6});
        b.monsters[0] = monster(c.type, {1, 1}, 30, 5);
        b.monsters[0].ap = 1;
        b.acting = 5;
        f.sys().battleRecord = b;
        f.build->changeSmap(f.sp(), f.sys(), f.img(), f.record());
        // The reach is written by hand, so the type's own range plays no part: the monster may
        // stay on its cell or hit (1, 3). The target lies two rows below it, hence atkdown.
        f.battle->movemob(f.sp(), f.sys(), f.img(), 0, 2, {{1, 1}}, {{1, 3}});
        SCOPED_TRACE(c.type);
        EXPECT_EQ(f.record().heroes[0].hp, 0);
        EXPECT_EQ(f.record().acting, 6) << "the turn has passed in the rules";
        EXPECT_EQ(f.playing("mob0"), "atkdown");
        EXPECT_EQ(f.sp().get("hitmob1") != nullptr, c.numberAtOnce);
        // Stopping one frame short and then stepping once pins the reaction to its exact frame.
        // The later steps count on from there: 10 + 50 or 35 + 25 make 60, then 100, then 101.
        f.step(c.reactionFrame - 1);
        EXPECT_EQ(f.playing("hero0"), "stand");
        f.step();
        EXPECT_EQ(f.playing("hero0"), "dead");
        EXPECT_TRUE(f.played("res/sound/dead0.mp3"));
        f.step(60 - c.reactionFrame);
        EXPECT_EQ(f.playing("hero0"), "dead") << "a fallen hero stays down";
        EXPECT_EQ(f.playing("mob0"), "stand");
        f.step(40);
        EXPECT_FALSE(f.anyTileShown()) << "100 frames";
        f.step();
        EXPECT_NE(f.display("dian")->x(), 0) << "the next monster's turn";
        EXPECT_TRUE(f.anyTileShown());
    }
}

TEST(FightActions, AMonsterWithoutAHeroInReachWalksTowardsTheNearest) {
    BattleFixture f;
    BattleRecord b = duel();
    // From the corner (6, 0) a move of 1 leads to (5, 0) or (6, 1). Both are seven steps from hero
    // 0 on (1, 3); the first is nearer in a straight line, 16 + 9 = 25 against 25 + 4 = 29, and
    // comes earlier in the ring order.
    b.monsters[1].move = 1;
    b.monsters[1].ap = 1;
    b.acting = 6;
    f.sys().battleRecord = b;
    f.build->changeSmap(f.sp(), f.sys(), f.img(), f.record());
    // Put up by hand as the sign of the monsters' phase, so that battle11 appearing later can come
    // only from the new cycle.
    game::effect::showFrame(f.element("titletip"), f.frame(Sysinfo::BATTLE_ATLAS, "battle12"));
    const game::Reach reach = game::reachOf(f.record(), 6, f.sys().rows);
    ASSERT_TRUE(reach.targets.empty());
    f.battle->movemob(f.sp(), f.sys(), f.img(), 1, 2, reach.moves, reach.targets);
    EXPECT_EQ(f.record().monsters[1].cell, (Cell{5, 0})) << "the cell nearest hero 0";
    EXPECT_GT(f.display("mob1")->scaleX(), 0) << "a monster walking left";
    EXPECT_EQ(f.record().acting, 0) << "its last point spent, a new cycle";
    EXPECT_TRUE(f.played("res/sound/walk2.mp3"));
    // 0.16 seconds of walk, then 0.2 seconds of pause before the next turn.
    f.step(11);
    EXPECT_DOUBLE_EQ(f.sp().get("MobStage1")->x(), fight::unitPosition(f.sys(), {5, 0}).x);
    EXPECT_TRUE(f.display("dian")->visible());
    EXPECT_FALSE(f.shows("titletip", Sysinfo::BATTLE_ATLAS, "battle11"));
    f.step(13);
    EXPECT_TRUE(f.shows("titletip", Sysinfo::BATTLE_ATLAS, "battle11")) << "the heroes' banner";

    // Boxed in, it stays on its cell and still spends the point.
    BattleFixture g;
    BattleRecord boxed = duel();
    boxed.monsters[1].ap = 2;
    boxed.acting = 6;
    g.sys().battleRecord = boxed;
    g.build->changeSmap(g.sp(), g.sys(), g.img(), g.record());
    // Its own cell is the one move offered and there is no target. The point is still spent, from
    // 2 to 1; otherwise a monster that cannot move would hold the turn for ever.
    g.battle->movemob(g.sp(), g.sys(), g.img(), 1, 2, {{6, 0}}, {});
    EXPECT_EQ(g.record().monsters[1].cell, (Cell{6, 0}));
    EXPECT_EQ(g.record().monsters[1].ap, 1);
}

TEST(FightEffects, HitNumbersShowTheirDigitsFromFrameEighteenToFiftyFive) {
    BattleFixture f;
    f.sys().battleRecord = duel();
    struct Case {
        double damage;
        const char* digits;
    };
    // Damage below 1 is shown as 1, so 0 and -3 both read 001. Short numbers are padded to three
    // digits, and 1234 keeps all four.
    const Case cases[] = {{0, "001"}, {-3, "001"}, {7, "007"}, {48, "048"}, {123, "123"}, {1234, "1234"}};
    for (const Case& c : cases) f.battle->hit(f.sp(), f.sys(), c.damage, 200, 300);
    const double s = f.sys().scale;
    for (int32_t i = 0; i < 6; ++i) {
        const std::string name = "hitmob" + std::to_string(i + 1);
        lumen::Sprite* number = f.sp().get(name);
        ASSERT_NE(number, nullptr) << name;
        EXPECT_FALSE(number->visible());
        EXPECT_DOUBLE_EQ(number->x(), 200 - 65 * s);
        std::string shown;
        // The digits are read back from the images: child order is reading order, and a texture is
        // compared with num0w to num9w. An image with another texture adds nothing to the string.
        for (int32_t d = 0; d < number->numChildren(); ++d)
            for (char digit = '0'; digit <= '9'; ++digit)
                if (static_cast<lumen::Image*>(number->getChildAt(d))->texture() ==
                    f.sys().battleAtlas->getTexture(std::string("num") + digit + "w").get())
                    shown += digit;
        EXPECT_EQ(shown, cases[i].digits) << cases[i].damage;
    }
    // Frame 17 is the last hidden one and 18 the first shown. 18 + 37 = 55 is the last on which
    // the number exists; on the 56th it leaves together with its hit armature.
    f.step(17);
    EXPECT_FALSE(f.sp().get("hitmob1")->visible());
    EXPECT_EQ(f.display("hitmob1"), nullptr);
    f.step();
    EXPECT_TRUE(f.sp().get("hitmob1")->visible());
    EXPECT_NE(f.display("hitmob6"), nullptr) << "each with its own hit armature";
    f.step(37);
    EXPECT_NE(f.sp().get("hitmob6"), nullptr);
    f.step();
    EXPECT_EQ(f.sp().get("hitmob6"), nullptr);
    EXPECT_EQ(f.display("hitmob6"), nullptr);
    EXPECT_EQ(f.layer("hitstage").numChildren(), 0);
    EXPECT_EQ(f.battle->f, 6);
}

TEST(FightEffects, ArrowsTurnAndShiftByDirection) {
    BattleFixture f;
    constexpr double pi = std::numbers::pi;
    struct Case {
        const char* what;
        double x1, y1;
        double rotation, ox, oy;
        bool mirrored;
    };
    // Rotation 0 points up and grows clockwise, so right is a quarter turn. Straight down keeps
    // rotation 0 and mirrors scaleY instead. For slanted shots, 91 across and 182 down give
    // atan(2) + π/2, about 153 degrees, and 91 across and 182 up give atan(0.5), about 27 degrees.
    const double x0 = 300, y0 = 400;
    const Case cases[] = {
        {"right", 391, 400, pi / 2, 25, -30, false},
        {"left", 209, 400, -pi / 2, -25, 33, false},
        {"up", 300, 309, 0, -33, -30, false},
        {"down", 300, 491, 0, -33, 20, true},
        {"down right", 391, 582, std::atan(182.0 / 91) + pi / 2, 35, -10, false},
        {"up right", 391, 218, std::atan(91.0 / 182), 0, -30, false},
    };
    const double s = f.sys().scale;
    for (const Case& c : cases) {
        f.battle->shoot(f.sp(), f.img(), f.sys(), x0, y0, c.x1, c.y1);
        // No frame runs between the shots, so the arrows pile up on the layer and the newest is
        // the last child.
        lumen::DisplayObject* arrow = f.layer("hitstage").getChildAt(f.layer("hitstage").numChildren() - 1);
        SCOPED_TRACE(c.what);
        // Rotations are kept within a half turn either way.
        EXPECT_NEAR(std::remainder(arrow->rotation() - c.rotation, 2 * pi), 0, 1e-9);
        EXPECT_DOUBLE_EQ(arrow->x(), x0 + c.ox * s);
        EXPECT_DOUBLE_EQ(arrow->y(), y0 + c.oy * s);
        EXPECT_DOUBLE_EQ(arrow->scaleY(), c.mirrored ? -s : s);
    }
    f.step(16);
    EXPECT_EQ(f.layer("hitstage").numChildren(), 0) << "gone after 0.25 seconds";
}

TEST(FightEnd, TheEndWritesTheHeroesBackOnceAndPublishesTheResult) {
    BattleFixture f;
    ASSERT_TRUE(f.data->NewGame({1, std::nullopt, 3}, 1));
    f.sys().run = f.data->loadgame();
    const Cell party = f.sys().run->map.party;
    game::RunRecord run = *f.sys().run;
    // The monster goes into the stored run alone, while sys().run still holds the earlier copy.
    // After the fight the two must agree and the party's cell must be empty.
    run.map.objects[static_cast<size_t>(party.index())] = game::ObjectCode::MONSTER;
    game::Data::writeRun(run);
    f.data->setPendingEvent(1);

    BattleRecord b = duel();
    b.heroes[0].hp = 7;
    b.heroes[2] = hero(3, {0, 0});
    b.heroes[2].hp = 0;
    f.sys().battleRecord = b;
    f.tile({3, 3}).setVisible(true);
    f.battle->endfight(f.sys(), f.img(), true);

    EXPECT_EQ(f.battle->complete, fight::Outcome::Won);
    EXPECT_FALSE(f.tile({3, 3}).visible());
    const game::SaveRecord save = game::Data::readSave();
    EXPECT_EQ(save.hero(1).hp, 7);
    EXPECT_EQ(save.hero(3).hp, 0);
    EXPECT_EQ(save.pendingEvent, -1);
    EXPECT_EQ(f.sys().save, save);
    EXPECT_FALSE(f.sys().run->map.objects[static_cast<size_t>(party.index())].has_value());
    EXPECT_EQ(*f.sys().run, *game::Data::readRun());

    // A second end of the same fight changes nothing; a new turn starts a new fight.
    f.battle->complete = fight::Outcome::None;
    f.record().heroes[0].hp = 1;
    f.battle->endfight(f.sys(), f.img(), false);
    EXPECT_EQ(f.battle->complete, fight::Outcome::None);
    EXPECT_EQ(game::Data::readSave().hero(1).hp, 7);

    // A fight the player gave up publishes nothing and stores nothing.
    f.build->changeSmap(f.sp(), f.sys(), f.img(), f.record());
    // The end is set by hand, so renew has no turn to start. It is called twice on the same
    // record, and the flag is all that differs: up, nothing is published; down, the defeat is.
    f.record().acting = game::FIGHT_OVER;
    f.sys().gaveUp = true;
    f.battle->renew(f.sp(), f.sys(), f.img(), 0);
    EXPECT_EQ(f.battle->complete, fight::Outcome::None);
    EXPECT_EQ(game::Data::readSave().hero(1).hp, 7);
    f.sys().gaveUp = false;
    f.battle->renew(f.sp(), f.sys(), f.img(), 0);
    EXPECT_EQ(f.battle->complete, fight::Outcome::Lost) << "reached after a monster's action: a defeat";
}
