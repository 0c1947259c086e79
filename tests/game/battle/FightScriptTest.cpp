// Whole fights played through the battle on the headless framework, with a seeded random source: a
// player that attacks whatever it can reaches a win, one that never moves a defeat. And pictures
// of the level map and of a fight from the software renderer.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "game/battle/BattleFixture.h"
#include "game/battle/fight.h"
#include "game/rules/Data.h"
#include "platform/image/ImageCodec.h"
#include "platform/runtime/Random.h"

using game::BattleRecord;
using game::Cell;
using game::fight;
using game::Step;
using testsupport::BattleFixture;

namespace {

// The player: on its hero's turn it attacks the first monster marked, or steps to the marked cell
// nearest a living monster; a passive player only ever stays where it is.
bool playTurn(BattleFixture& f, bool passive) {
    if (!f.battle->canwalk || !f.anyTileShown()) return false;
    const BattleRecord& b = f.record();
    const Cell at = b.heroes[static_cast<size_t>(b.acting)].cell;
    Cell choice = at;
    int32_t best = INT32_MAX;
    for (int32_t i = 0; i < game::COLUMNS * f.sys().rows && !passive; ++i) {
        const Cell c = Cell::fromIndex(i);
        if (f.attackShown(c)) {
            choice = c;
            break;
        }
        if (!f.moveShown(c)) continue;
        for (const game::MonsterRecord& m : b.monsters) {
            const int32_t d = std::abs(m.cell.x - c.x) + std::abs(m.cell.y - c.y);
            if (m.hp > 0 && d < best) {
                best = d;
                choice = c;
            }
        }
    }
    f.battle->movehero(f.sp(), f.img(), f.sys(), choice);
    return true;
}

// Plays until the fight publishes its result; the frames it took.
int32_t playOut(BattleFixture& f, bool passive) {
    int32_t frames = 0;
    while (f.battle->complete == fight::Outcome::None && frames < 20000) {
        playTurn(f, passive);
        f.step();
        ++frames;
    }
    return frames;
}

// A first-level run of the party, and a fight in its room entered from the left.
void enterFight(BattleFixture& f, const std::vector<std::optional<int32_t>>& party) {
    ASSERT_TRUE(f.data->NewGame(party, 1));
    f.sys().run = f.data->loadgame();
    f.sys().save = game::Data::readSave();
    std::optional<BattleRecord> b = f.data->GetSmapData(false, Step::Right);
    ASSERT_TRUE(b);
    f.startFight(*b);
}

}  // namespace

TEST(FightScript, AnAttackingPartyWinsItsFirstFight) {
    platform::RandomScope seeded(std::make_unique<platform::SeededRandom>(20141207));
    BattleFixture f;
    enterFight(f, {1, 6});
    const size_t monsters = f.record().monsters.size();
    const Cell party = f.sys().run->map.party;

    playOut(f, false);
    ASSERT_EQ(f.battle->complete, fight::Outcome::Won);
    const game::SaveRecord save = game::Data::readSave();
    EXPECT_EQ(save.kills, static_cast<int32_t>(monsters)) << "every monster killed once";
    EXPECT_EQ(save.hero(1).hp, f.record().heroes[0].hp);
    EXPECT_EQ(save.hero(6).hp, f.record().heroes[1].hp);
    EXPECT_FALSE(game::Data::readRun()->map.objects[static_cast<size_t>(party.index())].has_value());
    EXPECT_EQ(f.sys().save, save);
    EXPECT_TRUE(f.played("res/sound/atk0.mp3"));
    EXPECT_FALSE(f.anyTileShown());
}

TEST(FightScript, APartyThatNeverMovesLosesIt) {
    platform::RandomScope seeded(std::make_unique<platform::SeededRandom>(7));
    BattleFixture f;
    ASSERT_TRUE(f.data->NewGame({1}, 1));
    game::SaveRecord weak = game::Data::readSave();
    weak.hero(1).hp = 3;
    game::Data::writeSave(weak);
    f.sys().run = f.data->loadgame();
    std::optional<BattleRecord> b = f.data->GetSmapData(false, Step::Right);
    ASSERT_TRUE(b);
    f.startFight(*b);

    playOut(f, true);
    ASSERT_EQ(f.battle->complete, fight::Outcome::Lost);
    EXPECT_EQ(game::Data::readSave().hero(1).hp, 0);
    EXPECT_EQ(game::Data::readSave().kills, 0);
    EXPECT_TRUE(f.played("res/sound/dead0.mp3"));
}

TEST(FightScript, PicturesOfTheLevelMapAndOfAFight) {
    platform::RandomScope seeded(std::make_unique<platform::SeededRandom>(90));
    BattleFixture f;
    f.layer("totgamestage").setVisible(true);
    const std::filesystem::path shots = GLOAMREACH_SCREENSHOTS;
    std::filesystem::create_directories(shots);

    ASSERT_TRUE(f.data->NewGame({2, 5}, 3));
    f.sys().run = f.data->loadgame();
    game::LevelMap& map = f.sys().run->map;
    for (size_t k = 0; k < map.walked.size(); ++k)
        if (k % 3 == 0) map.revealed[k] = map.walked[k] = 1;  // part of the map opened
    f.build->changeBmap(f.sp(), f.sys(), f.img(), map, 2);
    f.kit->changeBmapnum(f.sp(), f.sys(), f.img());  // the map's counters and bottom bar, as a run shows them
    f.step(2);
    platform::Ref<platform::BitmapData> level = f.f.app.frame();
    ASSERT_TRUE(level);
    platform::savePNG(*level, (shots / "level-map.png").string());

    f.build->removeBmap(f.sp(), f.sys(), f.img(), map);
    std::optional<BattleRecord> b = f.data->GetSmapData(false, Step::Down);
    ASSERT_TRUE(b);
    f.startFight(*b);
    f.stepUntil([&] { return f.battle->canwalk; });
    f.step(3);
    platform::Ref<platform::BitmapData> battle = f.f.app.frame();
    platform::savePNG(*battle, (shots / "battle.png").string());

    // The two pictures share the grid but not what is drawn on it.
    const int32_t x = static_cast<int32_t>(f.sp().get("HeroStage0")->x());
    const int32_t y = static_cast<int32_t>(f.sp().get("HeroStage0")->y()) - 30;
    EXPECT_NE(level->getPixel32(x, y), battle->getPixel32(x, y)) << "a hero stands in the fight";

    // The first blow, once its number shows.
    auto numberShown = [&] {
        const lumen::Sprite* number = f.sp().get("hitmob" + std::to_string(f.battle->f));
        return number && number->visible();
    };
    for (int32_t i = 0; i < 3000 && !numberShown(); ++i) {
        playTurn(f, false);
        f.step();
    }
    ASSERT_TRUE(numberShown());
    f.step(5);
    platform::savePNG(*f.f.app.frame(), (shots / "battle-blow.png").string());
}
