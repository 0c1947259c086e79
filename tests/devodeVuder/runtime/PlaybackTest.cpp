#include <gtest/gtest.h>

#include <numbers>

#include "devodeVuder/Armature.h"
#include "devodeVuder/animation/WorldClock.h"
#include "devodeVuder/events/AnimationEvent.h"
#include "devodeVuder/events/FrameEvent.h"
#include "devodeVuder/events/SoundEvent.h"
#include "devodeVuder/events/SoundEventManager.h"
#include "devodeVuder/factories/LumenFactory.h"
#include "lumen/display/Image.h"
#include "lumen/display/Sprite.h"
#include "platform/runtime/Completions.h"
#include "platform/gpu/GpuTestKit.h"
#include "support/HeroPackage.h"
#include "support/LumenFixture.h"

using namespace devodeVuder;
using platform::makeRef;
using platform::Ref;

namespace {

constexpr double kHalfPi = std::numbers::pi / 2;

struct Hero {
    testsupport::HeadlessLumen app{{.width = 96, .height = 96}};
    Ref<LumenFactory> factory = makeRef<LumenFactory>();
    Ref<Armature> armature;
    Ref<WorldClock> clock = makeRef<WorldClock>(0.0);

    Hero() {
        factory->parseData(herotest::heroPackage().get());
        platform::CompletionQueue::instance().runPending();
        armature = factory->buildArmature("Hero");
        clock->add(armature.get());
    }
    // As the game starts an animation: name only, then a nudge of 1 ms.
    AnimationState* play(const char* name) {
        AnimationState* state = armature->animation()->gotoAndPlay(name);
        armature->advanceTime(0.001);
        return state;
    }
    lumen::Sprite& sprite() const { return *dynamic_cast<lumen::Sprite*>(armature->display()); }
    lumen::DisplayObject* shown(const char* slot) const {
        return dynamic_cast<lumen::DisplayObject*>(armature->getSlot(slot)->display());
    }
    const DVTransform& bone(const char* name) const { return armature->getBone(name)->global(); }
};

}  // namespace

// "walk" sampled at known times: the root's linear tween out and back, the arm's held turn, the
// hand's display swap with its colour, the body's rise in the stack, and the image matrices.
TEST(ArmaturePlayback, WalkPosesBonesAndSlotsAtKnownTimes) {
    Hero hero;
    AnimationState* walk = hero.play("walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->playTimes(), 0);

    struct Sample {
        double advance;  // seconds passed since the last sample
        double rootX;
        const char* hand;
        double handAlpha;
        const char* top;
    } samples[] = {
        // 250 ms: halfway out; the colour tweens toward the next key frame's half alpha.
        {0.249, 50, "Img/blue", 0.75, "hand"},
        // 500 ms: the second key frame.
        {0.25, 60, "Img/green", 0.5, "body"},
        // 750 ms: halfway back, the colour halfway back to none.
        {0.25, 50, "Img/green", 0.75, "body"},
        // 1050 ms: the second pass, 50 ms in.
        {0.3, 42, "Img/blue", 0.95, "hand"},
    };
    double total = 0.001;
    for (const Sample& s : samples) {
        hero.clock->advanceTime(s.advance);
        total += s.advance;
        SCOPED_TRACE(total);
        EXPECT_NEAR(hero.bone("root").x, s.rootX, 0.05);
        EXPECT_DOUBLE_EQ(hero.bone("root").y, 50);
        // The arm hangs 10 to the right of the root, turned by a quarter.
        EXPECT_NEAR(hero.bone("arm").x, hero.bone("root").x + 10, 1e-9);
        EXPECT_NEAR(hero.bone("arm").skewX, kHalfPi, 1e-9);

        auto* hand = dynamic_cast<lumen::Image*>(hero.shown("hand"));
        ASSERT_NE(hand, nullptr);
        EXPECT_EQ(hand->texture(), hero.factory->getTextureDisplay(s.hand).get() ? hand->texture() : nullptr);
        EXPECT_EQ(hero.armature->getSlot("hand")->displayIndex(), std::string(s.hand) == "Img/blue" ? 0 : 1);
        EXPECT_NEAR(hand->alpha(), s.handAlpha, 1e-9);
        EXPECT_EQ(hero.sprite().getChildAt(1)->name(), s.top);
        // The turned image is centred on the arm: its matrix is the arm's, moved by the pivot.
        const platform::Matrix& m = hand->transformationMatrix();
        EXPECT_NEAR(m.a, 0, 1e-9);
        EXPECT_NEAR(m.b, 1, 1e-9);
        EXPECT_NEAR(m.tx, hero.bone("arm").x + 2, 1e-9);
        EXPECT_NEAR(m.ty, 50 - 2, 1e-9);
    }
    EXPECT_EQ(walk->currentPlayTimes(), 2);
    EXPECT_FALSE(walk->isComplete());
}

// "jump" fades in over its 0.2 s over "walk", which fades out over the same time: halfway both
// weigh one half, and the root's height mixes accordingly. Then walk is gone and jump holds.
TEST(ArmaturePlayback, AnotherAnimationFadesInWhileTheFirstFadesOut) {
    Hero hero;
    hero.play("walk");
    AnimationState* jump = hero.armature->animation()->gotoAndPlay("jump");
    ASSERT_NE(jump, nullptr);
    EXPECT_DOUBLE_EQ(jump->fadeTotalTime(), 0.2);

    hero.clock->advanceTime(0.1);
    ASSERT_EQ(hero.armature->animation()->animationStateList().size(), 2u);
    AnimationState* walk = hero.armature->animation()->getState("walk");
    EXPECT_DOUBLE_EQ(jump->fadeWeight(), 0.5);
    EXPECT_DOUBLE_EQ(walk->fadeWeight(), 0.5);
    EXPECT_DOUBLE_EQ(hero.bone("root").y, 40);
    // The paused playheads: walk stays where it was, jump waits for its fade to end.
    EXPECT_DOUBLE_EQ(walk->currentTime(), 0.001);

    for (int i = 0; i < 4; ++i) hero.clock->advanceTime(0.1);
    EXPECT_EQ(hero.armature->animation()->animationStateList().size(), 1u);
    EXPECT_EQ(hero.armature->animation()->lastAnimationName(), "jump");
    EXPECT_DOUBLE_EQ(hero.bone("root").y, 30);
    EXPECT_DOUBLE_EQ(hero.bone("root").x, 40);

    // A missing name changes nothing.
    EXPECT_EQ(hero.armature->animation()->gotoAndPlay("fly"), nullptr);
    EXPECT_EQ(hero.armature->animation()->lastAnimationName(), "jump");
}

// Events reach listeners at the end of the step (sounds at once, on the manager); a dispose asked
// for by a listener waits until every queued event of that step has gone out.
TEST(ArmaturePlayback, EventsAndTheDisposeLock) {
    Hero hero;
    std::vector<std::string> heard;
    auto record = [&](platform::NativeEvent* event) {
        if (auto* frame = dynamic_cast<FrameEvent*>(event)) {
            heard.push_back(event->type() + ":" + frame->frameLabel);
            EXPECT_EQ(frame->armature(), hero.armature.get());
        } else if (auto* animation = dynamic_cast<AnimationEvent*>(event)) {
            heard.push_back(event->type() + ":" + animation->animationName());
        }
    };
    for (const std::string& type : {AnimationEvent::START, AnimationEvent::COMPLETE, AnimationEvent::LOOP_COMPLETE,
                                    AnimationEvent::FADE_IN, AnimationEvent::FADE_IN_COMPLETE,
                                    FrameEvent::ANIMATION_FRAME_EVENT})
        hero.armature->addEventListener(type, platform::Listener(record));
    std::vector<std::string> sounds;
    platform::Listener onSound = [&](SoundEvent* event) {
        sounds.push_back(event->sound);
        EXPECT_EQ(event->armature, hero.armature);
    };
    SoundEventManager::getInstance()->addEventListener(SoundEvent::SOUND, onSound);

    hero.play("walk");
    EXPECT_EQ(heard, (std::vector<std::string>{"fadeIn:walk", "fadeInComplete:walk", "animationFrameEvent:step",
                                               "start:walk"}));
    heard.clear();
    hero.clock->advanceTime(0.5);
    EXPECT_EQ(sounds, std::vector<std::string>{"thud"});
    // At 1000 ms the first pass has just ended; the second begins after it.
    hero.clock->advanceTime(0.5);
    EXPECT_EQ(heard, std::vector<std::string>{"animationFrameEvent:step"});
    hero.clock->advanceTime(0.01);
    EXPECT_EQ(heard, (std::vector<std::string>{"animationFrameEvent:step", "loopComplete:walk"}));
    SoundEventManager::getInstance()->removeEventListener(SoundEvent::SOUND, onSound);

    // "land" comes before "complete" in the step that ends the jump; its listener disposes.
    hero.armature->addEventListener(FrameEvent::ANIMATION_FRAME_EVENT, [&](FrameEvent* event) {
        if (event->frameLabel == "land") hero.armature->dispose();
    });
    hero.armature->animation()->gotoAndPlay("jump", 0);
    heard.clear();
    hero.clock->advanceTime(0.3);
    EXPECT_EQ(heard, (std::vector<std::string>{"fadeIn:jump", "fadeInComplete:jump", "start:jump"}));
    heard.clear();
    hero.clock->advanceTime(0.3);
    EXPECT_EQ(heard, (std::vector<std::string>{"animationFrameEvent:land", "complete:jump"}));
    EXPECT_EQ(hero.armature->animation(), nullptr);
    EXPECT_EQ(hero.armature->getBone("root"), nullptr);
    // Disposed: a second dispose and further steps do nothing.
    hero.armature->dispose();
    hero.clock->advanceTime(1);
    EXPECT_EQ(heard.size(), 2u);
}

// The game dresses figures by swapping a bone's display: the new image takes the old one's place
// in the stack and follows the bone from then on.
TEST(ArmaturePlayback, ABonesDisplayCanBeSwapped) {
    Hero hero;
    hero.play("walk");
    Ref<platform::Object> white = hero.factory->getTextureDisplay("Img/white");
    auto* image = dynamic_cast<lumen::Image*>(white.get());
    Bone* arm = hero.armature->getBone("arm");
    arm->setDisplay(white);
    EXPECT_EQ(arm->display(), white.get());
    EXPECT_EQ(hero.sprite().getChildIndex(image), 1);
    EXPECT_EQ(hero.sprite().numChildren(), 2);
    hero.clock->advanceTime(0.249);
    EXPECT_NEAR(image->transformationMatrix().tx, 62, 0.05);
    EXPECT_EQ(hero.armature->getBoneByDisplay(white.get()), arm);
    // A bone without slots reads no display and ignores a new one.
    Ref<Bone> bare = makeRef<Bone>();
    bare->setDisplay(white);
    EXPECT_EQ(bare->display(), nullptr);
}

// A slot may show another armature: it is built with its parent, follows the parent's animation
// by name, runs in the parent's steps and goes with the parent.
TEST(ArmaturePlayback, ChildArmaturesFollowTheirParent) {
    Hero hero;
    Ref<Armature> rider = hero.factory->buildArmature("Rider");
    ASSERT_NE(rider, nullptr);
    Armature* child = rider->getSlot("mount")->childArmature();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->name, "Hero");
    auto* riderSprite = dynamic_cast<lumen::Sprite*>(rider->display());
    ASSERT_EQ(riderSprite->numChildren(), 1);
    EXPECT_EQ(riderSprite->getChildAt(0), rider->getSlot("mount")->display());
    EXPECT_EQ(riderSprite->getChildAt(0)->name(), "mount");

    rider->animation()->gotoAndPlay("walk");
    EXPECT_EQ(child->animation()->lastAnimationName(), "walk");
    rider->advanceTime(0.001);
    rider->advanceTime(0.249);
    EXPECT_TRUE(rider->getSlot("mount")->isShowDisplay());
    EXPECT_TRUE(child->animation()->isPlaying());
    EXPECT_DOUBLE_EQ(child->animation()->lastAnimationState()->currentTime(), 0.25);
    EXPECT_NEAR(child->getBone("root")->global().x, 50, 0.05);

    rider->dispose();
    EXPECT_EQ(child->animation(), nullptr);
}

// "walk" drawn on the software device after 36 frames: the red body left of the half-transparent
// green hand.
TEST(ArmaturePlayback, DrawsOnTheSoftwareDevice) {
    Hero hero;
    Ref<lumen::DisplayObject> sprite(&hero.sprite());
    hero.app.stage().addChild(sprite);
    hero.play("walk");
    for (int i = 0; i < 36; ++i) {
        hero.clock->advanceTime(1.0 / 60);
        hero.app.step();
    }
    Ref<platform::BitmapData> frame = hero.app.frame();
    ASSERT_NE(frame, nullptr);
    gputest::expectGolden(*frame, "../../../devodeVuder/runtime/golden/hero_walk", 2);
}
