// The view kit's armatures: heroes, monsters, bars, lamps and effects from the two skeleton
// factories of the placeholder packages.

#include <gtest/gtest.h>

#include <string>

#include "devodeVuder/Bone.h"
#include "devodeVuder/animation/Animation.h"
#include "devodeVuder/animation/WorldClock.h"
#include "game/view/ScreenFixture.h"
#include "game/view/effect.h"
#include "lumen/display/Image.h"
#include "platform/runtime/Random.h"

using devodeVuder::Armature;
using devodeVuder::WorldClock;
using game::effect;
using platform::Value;
using testsupport::ScreenFixture;

namespace {

// Puts the five layers that the builds name under the stage, loads the armature factories and
// opens a battle record, so that a test can call BuildDV at once. The record's entry starts as
// Right, the direction in which a built monster is not mirrored; tests of facing change it before
// they build.
class ArmatureKitTest : public ::testing::Test {
protected:
    ArmatureKitTest() : f({.width = 768, .height = 1024}) {
        for (const char* name : {"MobStage", "HeroStage", "mobbmStage", "PeopleStage", "bookstage"}) {
            auto layer = platform::makeRef<lumen::Sprite>();
            // Each layer goes in twice: by name, because BuildDV and RemoveDV are given the
            // layer's name, and as a child of the stage, so that it belongs to the display tree.
            f.sp->set(name, layer);
            f.sp->at("stage").addChild(layer);
        }
        f.loadFactories();
        f.sys->battleRecord.emplace();
        f.sys->battleRecord->entry = game::Step::Right;
        kit = platform::makeRef<effect>();
    }
    // The world clock is one object shared by the whole process, so armatures left on it would
    // still be there in the next test.
    ~ArmatureKitTest() override { WorldClock::clock()->clear(); }

    // For live keys only: after RemoveDV the entry stays in the map but holds null, so a test that
    // looks at a removed key reads the map directly.
    Armature& armature(const std::string& key) { return *kit->MobArrani.at(key); }
    lumen::Sprite& sprite(const std::string& key) { return *kit->MobArr.at(key); }
    // The texture the bone shows.
    lumen::Texture* boneTexture(const std::string& key, const char* bone) {
        auto* image = dynamic_cast<lumen::Image*>(armature(key).getBone(bone)->display());
        return image ? image->texture() : nullptr;
    }
    // Looks the picture up in the human factory, so the checks compare texture objects by identity
    // and not pictures by name.
    lumen::Texture* picture(const std::string& name) {
        auto image = platform::refCast<lumen::Image>(f.human->getTextureDisplay("Img/" + name));
        return image ? image->texture() : nullptr;
    }

    ScreenFixture f;
    platform::Ref<effect> kit;
};

}  // namespace

TEST(EffectGetarr, ThreeDigitsOrQuestionMarks) {
    using A = std::array<std::string, 3>;
    EXPECT_EQ(effect::getarr(7), (A{"0", "0", "7"}));
    EXPECT_EQ(effect::getarr(150), (A{"1", "5", "0"}));
    EXPECT_EQ(effect::getarr(999), (A{"9", "9", "9"}));
    // 999 is the last value that fits three places; from 1000 on every place is a question mark,
    // not a cut-off number.
    EXPECT_EQ(effect::getarr(1000), (A{"?", "?", "?"}));
    EXPECT_EQ(effect::getarr(-3), (A{"0", "0", "0"}));
    // The fraction is dropped, not rounded: 12.9 gives 0, 1, 2, where rounding would give 0, 1, 3.
    EXPECT_EQ(effect::getarr(12.9), (A{"0", "1", "2"}));
}

TEST_F(ArmatureKitTest, TheLayerAndKindChooseTheArmature) {
    struct Case {
        const char* type;
        const char* sp;
        Value mobtype;
        const char* armature;
    };
    // For "mobhit" and "herohit" the kind alone does not settle the armature: the last argument
    // picks it, as a number for monsters (6 gives AP04, 9 gives AP01) and as a word for heroes.
    // "Human" and "human" are two different names here, one for heroes and one for the "L" lamp.
    const Case cases[] = {
        {"mob", "MobStage", 4, "Mob4"},        {"mobhp", "MobStage", 30, "Info"},   {"mobatk", "MobStage", 5, "Info"},
        {"mobhit", "MobStage", 6, "AP04"},     {"mobhit", "MobStage", 9, "AP01"},   {"mobhit", "MobStage", 8, "AP02"},
        {"mobhit", "MobStage", 7, "AP00"},     {"herohp", "HeroStage", 40, "Info"}, {"herohit", "HeroStage", "atkup", "AP00"},
        {"herohit", "HeroStage", "shoot", "AP02"}, {"herohit", "HeroStage", "magicdown", "AP01"},
        {"hero", "HeroStage", 0, "Human"},     {"L", "mobbmStage", 0, "human"},     {"deng", "PeopleStage", 0, "Mob0A"},
        {"dian", "PeopleStage", 0, "AP05"},    {"hitmob", "PeopleStage", 0, "AP08"}, {"skill4", "PeopleStage", 0, "AP11"},
        {"skillhit", "PeopleStage", 0, "AP03"}, {"showmob", "bookstage", 9, "Mob9"},
    };
    int i = 0;
    for (const Case& c : cases) {
        const int n = i++ % game::PARTY_PLACES;  // distinct per kind, and a hero place
        kit->BuildDV(*f.sys, *f.sp, c.type, c.sp, n, 10, 20, c.mobtype);
        // The kit files an armature under its kind followed directly by its place, so "mob" at
        // place 0 becomes "mob0". The sprite and the armature share that key in their two maps.
        const std::string key = c.type + std::to_string(n);
        ASSERT_NE(kit->MobArrani.at(key), nullptr) << key;
        EXPECT_EQ(armature(key).armatureData()->name, c.armature) << key;
        EXPECT_EQ(sprite(key).parent(), &f.sp->at(c.sp)) << key;
        EXPECT_TRUE(WorldClock::clock()->contains(&armature(key))) << key;
    }
    // Emptied so that the message found below can only come from the build that follows.
    f.app.trace.clear();
    kit->BuildDV(*f.sys, *f.sp, "skill2", "PeopleStage", 0, 0, 0);
    // An unknown kind leaves no entry at all, unlike a removed armature, whose key stays with
    // null. The key is "skill2" followed by place 0.
    EXPECT_FALSE(kit->MobArrani.contains("skill20"));
    EXPECT_TRUE(f.app.trace.contains("no armature of the kind \"skill2\""));
}

TEST_F(ArmatureKitTest, ArmaturesArePlacedScaledAndPosed) {
    kit->BuildDV(*f.sys, *f.sp, "mob", "MobStage", 1, 100, 50, 3);
    lumen::Sprite& mob = sprite("mob1");
    EXPECT_DOUBLE_EQ(mob.scaleX(), 1.2);
    // The position is scaled along with the figure: 100 * 1.2 = 120 across and 50 * 1.2 = 60 down.
    EXPECT_DOUBLE_EQ(mob.x(), 120);
    EXPECT_DOUBLE_EQ(mob.y(), 60);
    // The last child index is the topmost one, so a new figure is drawn over what the layer
    // already holds.
    EXPECT_EQ(f.sp->at("MobStage").getChildIndex(&mob), f.sp->at("MobStage").numChildren() - 1);
    EXPECT_EQ(armature("mob1").animation()->lastAnimationName(), "stand");
    EXPECT_TRUE(mob.visible());

    kit->BuildDV(*f.sys, *f.sp, "L", "mobbmStage", 12, 0, 0);
    kit->BuildDV(*f.sys, *f.sp, "dengTX", "mobbmStage", 3, 0, 0);
    // This lamp is stretched in height on top of the common scale: 1.2 * 2.5 = 3.
    EXPECT_DOUBLE_EQ(sprite("L12").scaleY(), 1.2 * 2.5);
    EXPECT_EQ(sprite("L12").blendMode(), "overlay");
    EXPECT_EQ(armature("L12").animation()->lastAnimationName(), "celamp");
    EXPECT_EQ(armature("dengTX3").animation()->lastAnimationName(), "walamp");

    // Attack bars start hidden; a bar shows its value and its icon.
    kit->BuildDV(*f.sys, *f.sp, "mobatk", "MobStage", 1, 0, 0, 12);
    kit->BuildDV(*f.sys, *f.sp, "mobhp", "MobStage", 1, 0, 0, 150);
    EXPECT_FALSE(sprite("mobatk1").visible());
    EXPECT_TRUE(sprite("mobhp1").visible());
    // The number in the bone's name is the place counted from the left, the one in the picture's
    // name is the digit shown: 150 splits into 1, 5, 0, so bone num0 shows picture num1w.
    EXPECT_EQ(boneTexture("mobhp1", "num0"), picture("num1w"));
    EXPECT_EQ(boneTexture("mobhp1", "num1"), picture("num5w"));
    EXPECT_EQ(boneTexture("mobhp1", "num2"), picture("num0w"));
    EXPECT_EQ(boneTexture("mobhp1", "texture05"), picture("texture12"));
    EXPECT_EQ(boneTexture("mobatk1", "texture05"), picture("texture13"));
}

TEST_F(ArmatureKitTest, FiguresFaceTheWayThePartyCameIn) {
    // A figure is mirrored by a negative horizontal scale, so the sign tells its facing whatever
    // its size.
    auto mirrored = [&](const char* key) { return sprite(key).scaleX() < 0; };
    kit->BuildDV(*f.sys, *f.sp, "mob", "MobStage", 0, 0, 0, 1);
    EXPECT_FALSE(mirrored("mob0"));
    f.sys->battleRecord->entry = game::Step::Left;
    kit->BuildDV(*f.sys, *f.sp, "mob", "MobStage", 1, 0, 0, 1);
    // An empty place adds nothing to the key, which is then just "showmob". This kind ignores the
    // entry direction and stays unmirrored even with Left.
    kit->BuildDV(*f.sys, *f.sp, "showmob", "bookstage", "", 0, 0, 1);
    EXPECT_TRUE(mirrored("mob1"));
    EXPECT_FALSE(mirrored("showmob"));
    f.sys->battleRecord->entry = game::Step::Up;
    // With Up the facing is drawn at random, and the two scripted values sit on either side of the
    // limit: 0.49 leaves mob2 as it is, 0.5 already mirrors mob3. The order of the two builds
    // decides which gets which value.
    platform::RandomScope draws(std::make_unique<platform::ScriptedRandom>(std::vector<double>{0.49, 0.5}));
    kit->BuildDV(*f.sys, *f.sp, "mob", "MobStage", 2, 0, 0, 1);
    kit->BuildDV(*f.sys, *f.sp, "mob", "MobStage", 3, 0, 0, 1);
    EXPECT_FALSE(mirrored("mob2"));
    EXPECT_TRUE(mirrored("mob3"));
}

TEST_F(ArmatureKitTest, HeroesAreDressedAndShownDeadAtNoHitPoints) {
    game::HeroRecord fallen = game::heroinfo(3);
    fallen.hp = 0;
    // The place given to BuildDV selects the hero record, and the build both dresses the figure
    // and picks its pose. The records must therefore be filled in before the builds.
    f.sys->battleRecord->heroes[1] = fallen;
    f.sys->battleRecord->heroes[0] = game::heroinfo(6);
    kit->BuildDV(*f.sys, *f.sp, "hero", "HeroStage", 0, 0, 0);
    kit->BuildDV(*f.sys, *f.sp, "hero", "HeroStage", 1, 0, 0);
    EXPECT_EQ(armature("hero0").animation()->lastAnimationName(), "stand");
    EXPECT_EQ(armature("hero1").animation()->lastAnimationName(), "dead");
    EXPECT_EQ(boneTexture("hero1", "body"), picture("body2"));
    EXPECT_EQ(boneTexture("hero1", "hair"), picture("Hair4w"));
    EXPECT_EQ(boneTexture("hero1", "wepon"), picture("wepon20"));
    EXPECT_EQ(boneTexture("hero0", "eye"), picture("Eye4w"));
    EXPECT_EQ(boneTexture("hero0", "shield"), picture("shield10"));
}

TEST_F(ArmatureKitTest, RemovingTakesTheArmatureDownOnce) {
    kit->BuildDV(*f.sys, *f.sp, "dian", "PeopleStage", "", 0, 0);
    // Both addresses are taken before the removal, because the kit's entries are null afterwards
    // and the checks still need to ask the clock and the layer about these objects.
    Armature* dian = &armature("dian");
    lumen::Sprite* shown = &sprite("dian");
    // The place comes before the layer here, while BuildDV takes the layer before the place.
    kit->RemoveDV(*f.sp, "dian", "", "PeopleStage");
    EXPECT_FALSE(WorldClock::clock()->contains(dian));
    EXPECT_EQ(f.sp->at("PeopleStage").getChildIndex(shown), -1);
    EXPECT_EQ(kit->MobArr.at("dian"), nullptr);
    EXPECT_EQ(kit->MobArrani.at("dian"), nullptr);
    // Removing again meets a null entry, and the next call a key that was never built; both must
    // pass quietly.
    kit->RemoveDV(*f.sp, "dian", "", "PeopleStage");
    kit->RemoveDV(*f.sp, "never", 4, "PeopleStage");
}

// A second armature under a live key takes the first one down instead of leaving it behind.
TEST_F(ArmatureKitTest, BuildingUnderALiveKeyReplacesItsArmature) {
    kit->BuildDV(*f.sys, *f.sp, "skill1", "PeopleStage", 0, 0, 0);
    // "skill10" is kind "skill1" at place 0. Holding a reference keeps the first armature alive,
    // so the second cannot be given the same address and the comparison below means something.
    platform::Ref<Armature> first = kit->MobArrani.at("skill10");
    lumen::Sprite* firstSprite = &sprite("skill10");
    kit->BuildDV(*f.sys, *f.sp, "skill1", "PeopleStage", 0, 0, 0);
    EXPECT_NE(kit->MobArrani.at("skill10"), first);
    EXPECT_FALSE(WorldClock::clock()->contains(first.get()));
    EXPECT_EQ(f.sp->at("PeopleStage").getChildIndex(firstSprite), -1);
    // Exactly one child shows that the new sprite took the old one's place and was not stacked on
    // top of it.
    EXPECT_EQ(f.sp->at("PeopleStage").numChildren(), 1);
}

TEST_F(ArmatureKitTest, AMissingBoneOrPictureChangesNothing) {
    kit->BuildDV(*f.sys, *f.sp, "herohp", "HeroStage", 0, 0, 0, 42);
    lumen::Texture* icon = boneTexture("herohp0", "texture05");
    f.app.trace.clear();
    // The arguments are picture, bone and key. Each of the three calls gets just one of them
    // wrong, and each must leave one line in the trace, hence the count of 3.
    kit->change(*f.sys, "nosuchpicture", "texture05", "herohp0");
    kit->change(*f.sys, "texture12", "nosuchbone", "herohp0");
    kit->change(*f.sys, "texture12", "texture05", "nosuchkey");
    EXPECT_EQ(boneTexture("herohp0", "texture05"), icon);
    EXPECT_EQ(f.app.trace.lines().size(), 3u);
}

TEST_F(ArmatureKitTest, TheWorldClockAdvancesWhatWasBuilt) {
    // The test never adds the armature to the clock itself; BuildDV does, which is why advancing
    // the clock reaches it.
    kit->BuildDV(*f.sys, *f.sp, "mob", "MobStage", 0, 0, 0, 2);
    const double before = armature("mob0").animation()->lastAnimationState()->currentTime();
    // Past the fade-in, during which the new pose holds still.
    WorldClock::clock()->advanceTime(0.5);
    // The first advance is spent on the fade-in, so it is this one that moves the pose's own time
    // past the value read after the build.
    WorldClock::clock()->advanceTime(0.25);
    EXPECT_GT(armature("mob0").animation()->lastAnimationState()->currentTime(), before);
}
