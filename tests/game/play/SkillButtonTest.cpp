// The battle's skill button on the play screen: a refused skill, the heals with their numbers, the
// area attack with its hits and kills on the wait's 30th frame, and how the turn goes on after the
// wait: the hero's next action, the turn passed, or the fight won.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/battle/BattleFixture.h"
#include "game/battle/BattleRecords.h"
#include "lumen/display/Image.h"

using game::BattleRecord;
using game::Cell;
using testsupport::BattleFixture;
using testsupport::hero;
using testsupport::monster;
using testsupport::room;

namespace {

constexpr Cell MONSTER{4, 3};
// Curtain closed (0.5 s), 46 frames, curtain open (0.5 s), and a little.
constexpr int64_t INTO_FIGHT = 30 + 46 + 34;
// Calls of the skill's wait: 31, and 71 for the area attack, whose hits come on the 30th.
constexpr int32_t WAIT = 31;
constexpr int32_t AREA_WAIT = 71;
constexpr int32_t AREA_HITS = 30;

// The play screen in a fight whose first turn is hero 0's: the level's own fight entered through
// the curtain, as a player meets it, and then b drawn in its place. The log starts empty.
void fightOn(BattleFixture& f, const BattleRecord& b) {
    game::LevelMap map = testsupport::corridor();
    map.objects[static_cast<size_t>(MONSTER.index())] = game::ObjectCode::MONSTER;
    f.startLevel(map);
    f.tap(f.cellPoint(MONSTER));
    f.step(INTO_FIGHT);
    ASSERT_TRUE(f.sys().battleView);
    f.stepUntil([&] { return f.battle->canwalk; });
    f.build->removeSmap(f.sp(), f.sys(), f.img(), f.record());
    f.startFight(b);
    f.stepUntil([&] { return f.battle->canwalk; });
    ASSERT_TRUE(f.battle->canwalk);
    ASSERT_EQ(f.record().acting, 0);
    ASSERT_TRUE(f.button("skill").enabled());
    f.clearLog();
}

// Presses the skill button: down on one frame, up (and the skill used) on the next.
void pressSkill(BattleFixture& f) { f.tap(f.center("skill")); }

// Whether an image of the battle-atlas frame is anywhere under the layer.
bool showsImage(BattleFixture& f, lumen::DisplayObjectContainer& layer, const std::string& frame) {
    lumen::Texture* texture = f.sys().battleAtlas->getTexture(frame).get();
    for (int32_t i = 0; i < layer.numChildren(); ++i) {
        lumen::DisplayObject* child = layer.getChildAt(i);
        if (auto* image = dynamic_cast<lumen::Image*>(child); image && image->texture() == texture) return true;
        if (auto* inner = dynamic_cast<lumen::DisplayObjectContainer*>(child))
            if (showsImage(f, *inner, frame)) return true;
    }
    return false;
}

}  // namespace

TEST(SkillButton, ASkillThatCannotBePaidIsRefusedAndChangesNothing) {
    struct Case {
        int32_t type;
        int32_t ap, hp;
        const char* message;
    };
    // The area attack costs 3 action points; hero type 1 pays a fifth of its 50 hit points and must
    // keep at least one.
    for (const Case c : {Case{2, 2, 30, "battle27"}, Case{1, 2, 10, "button25"}}) {
        BattleFixture f;
        BattleRecord b = room();
        b.heroes[0] = hero(c.type, {1, 3});
        b.monsters = {monster(6, {4, 3}, 30)};
        fightOn(f, b);
        f.record().heroes[0].ap = c.ap;
        f.record().heroes[0].hp = c.hp;
        const BattleRecord before = f.record();

        pressSkill(f);
        SCOPED_TRACE(c.type);
        EXPECT_EQ(f.record(), before);
        EXPECT_EQ(f.sounds(), std::vector<std::string>{"res/sound/error.mp3"});
        EXPECT_TRUE(showsImage(f, f.layer("uistage"), c.message)) << "the refusal shown";
        EXPECT_TRUE(f.button("skill").enabled());
        EXPECT_TRUE(f.battle->canwalk);
        EXPECT_TRUE(f.moveShown({1, 3})) << "the reach stays offered";
        f.step(AREA_WAIT + 30);
        EXPECT_EQ(f.record(), before) << "no wait was started";
        EXPECT_TRUE(f.moveShown({1, 3}));
    }
}

// The party heal: the rules act at the press, one armature and one three-digit number for each
// living hero; the hero's next action comes on the wait's 31st frame, or, with its action points
// spent, the turn passes 26 frames later.
TEST(SkillButton, APartyHealShowsItsNumbersAndTheTurnGoesOnAfterTheWait) {
    for (const int32_t ap : {3, 2}) {
        BattleFixture f;
        BattleRecord b = room();
        b.heroes[0] = hero(5, {1, 3});  // 40 hit points: heals 8 a hero, cost 2
        b.heroes[1] = hero(1, {0, 3});  // 50 hit points: healed by 10
        b.heroes[2] = hero(6, {0, 5});
        b.monsters = {monster(6, {5, 3}, 30)};
        fightOn(f, b);
        f.record().heroes[0].ap = ap;
        f.record().heroes[0].hp = 35;
        f.record().heroes[1].hp = 30;
        f.record().heroes[2].hp = 0;  // fallen

        pressSkill(f);
        SCOPED_TRACE(ap);
        const auto& heroes = f.record().heroes;
        EXPECT_EQ(heroes[0].ap, ap - 2);
        EXPECT_EQ(heroes[0].hp, 40) << "capped at the maximum";
        EXPECT_EQ(heroes[1].hp, 40);
        EXPECT_EQ(heroes[2].hp, 0) << "the fallen stay down";
        EXPECT_EQ(f.sounds(), std::vector<std::string>{"res/sound/fuwen.mp3"});
        EXPECT_FALSE(f.button("skill").enabled());
        EXPECT_FALSE(f.anyTileShown()) << "the reach is taken off while the skill shows";
        EXPECT_NE(f.display("skill5hero0"), nullptr);
        EXPECT_NE(f.display("skill5hero1"), nullptr);
        EXPECT_EQ(f.display("skill5hero2"), nullptr);
        lumen::Sprite& ui = f.layer("uistage");
        EXPECT_TRUE(showsImage(f, ui, "num8s")) << "008 over hero 0";
        EXPECT_TRUE(showsImage(f, ui, "num1s")) << "010 over hero 1";
        EXPECT_FALSE(showsImage(f, ui, "num2s"));

        f.step(WAIT - 2);
        EXPECT_FALSE(f.anyTileShown());
        EXPECT_FALSE(f.button("skill").enabled());
        f.step();
        EXPECT_TRUE(f.button("skill").enabled()) << "the wait's last frame";
        EXPECT_EQ(f.display("skill5hero0"), nullptr) << "the effects go with the wait";
        if (ap - 2 > 0) {
            EXPECT_TRUE(f.moveShown(heroes[0].cell)) << "the same hero's next action";
            EXPECT_EQ(f.record().acting, 0);
            continue;
        }
        EXPECT_FALSE(f.anyTileShown());
        EXPECT_EQ(f.counter("ap"), "00");
        f.step(25);
        EXPECT_EQ(f.record().acting, 0);
        f.step();
        EXPECT_EQ(f.record().acting, 1) << "the turn passes to the next living hero";
    }
}

// The area attack: every monster with a record and hit points takes the hero's attack at the
// press; on the wait's 30th frame each of them shows its hit, the ones it killed die with their
// sound and are counted; a monster that was down before gets nothing. With a monster left the hero
// acts again after the wait; with none the fight is won 61 frames later, the skill button off.
TEST(SkillButton, TheAreaAttackShowsItsHitsAndKillsOnTheThirtiethFrame) {
    for (const bool clears : {false, true}) {
        BattleFixture f;
        BattleRecord b = room();
        b.heroes[0] = hero(2, {1, 3});
        b.heroes[0].attackUps = 2;  // attack 4 + 8
        b.monsters = {monster(6, {4, 3}, 12)};
        if (!clears) b.monsters.push_back(monster(2, {6, 0}, 30));
        b.monsters.push_back(monster(1, {6, 6}, 20));
        fightOn(f, b);
        f.record().monsters.back().hp = 0;  // killed before, by another hero's attack
        f.record().heroes[0].ap = 4;
        const int32_t kills = f.sys().save.kills;
        const size_t down = f.record().monsters.size() - 1;

        pressSkill(f);
        SCOPED_TRACE(clears ? "clears the room" : "leaves a monster");
        EXPECT_EQ(f.record().heroes[0].ap, 1);
        EXPECT_EQ(f.record().monsters[0].hp, 0);
        if (!clears) {
            EXPECT_EQ(f.record().monsters[1].hp, 18);
        }
        EXPECT_EQ(f.sounds(), (std::vector<std::string>{"res/sound/fuwen.mp3", "res/sound/atk3.mp3"}));
        EXPECT_EQ(f.playing("hero0"), "magic");
        EXPECT_NE(f.display("herohit0"), nullptr);
        EXPECT_EQ(f.sys().save.kills, kills) << "counted when shown";

        f.step(AREA_HITS - 2);
        EXPECT_EQ(f.display("skillhit0"), nullptr);
        f.step();
        EXPECT_NE(f.display("skillhit0"), nullptr);
        EXPECT_EQ(f.playing("mob0"), "dead");
        EXPECT_EQ(f.display("skillhit" + std::to_string(down)), nullptr) << "nothing for the monster down before";
        if (!clears) {
            EXPECT_NE(f.display("skillhit1"), nullptr);
            EXPECT_EQ(f.playing("mob1"), "def");
        }
        EXPECT_EQ(f.sounds(),
                  (std::vector<std::string>{"res/sound/fuwen.mp3", "res/sound/atk3.mp3", "res/sound/dead0.mp3"}));
        EXPECT_EQ(f.sys().save.kills, kills + 1);

        f.step(AREA_WAIT - AREA_HITS - 1);
        EXPECT_FALSE(f.button("skill").enabled());
        f.step();
        EXPECT_EQ(f.button("skill").enabled(), !clears) << "the wait's last frame; a won fight takes no more actions";
        EXPECT_EQ(f.record().acting, 0);
        EXPECT_EQ(f.anyTileShown(), !clears) << "the hero's next action only with a monster left";
        if (!clears) continue;
        f.step(60);
        EXPECT_EQ(f.battle->complete, game::fight::Outcome::None);
        f.step();
        EXPECT_EQ(f.battle->complete, game::fight::Outcome::Won) << "61 frames after the wait";
    }
}
