#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devodeVuder/Armature.h"
#include "devodeVuder/cache/AnimationCacheManager.h"
#include "devodeVuder/events/AnimationEvent.h"
#include "devodeVuder/events/FrameEvent.h"
#include "devodeVuder/factories/LumenFactory.h"
#include "devodeVuder/fast/FastArmature.h"
#include "devodeVuder/fast/animation/FastAnimation.h"
#include "devodeVuder/objects/DataParser.h"
#include "lumen/display/Image.h"
#include "lumen/display/Sprite.h"
#include "platform/runtime/Completions.h"
#include "support/HeroPackage.h"
#include "support/LumenFixture.h"

using namespace devodeVuder;
using platform::makeRef;
using platform::Ref;

namespace {

// The hero package of the regular runtime's tests, built as fast armatures. Ten frames a second;
// "walk" (1 s, endless, no fade): root 40 → 60 → 40 in x, arm turned a quarter, hand on
// Img/green at half alpha from 500 ms, body on top from 500 ms; "jump" (0.5 s, once, 0.2 s fade):
// root at -20 in y, the frame event "land" at 400 ms.
struct Heroes {
    testsupport::HeadlessLumen app{{.width = 96, .height = 96}};
    Ref<LumenFactory> factory = makeRef<LumenFactory>();

    Heroes() {
        factory->parseData(herotest::heroPackage().get());
        platform::CompletionQueue::instance().runPending();
    }
    Ref<FastArmature> fast(const char* name = "Hero") const {
        Ref<FastArmature> armature = factory->buildFastArmature(name);
        EXPECT_NE(armature, nullptr);
        return armature;
    }
};

lumen::Sprite& spriteOf(platform::Object* display) { return *dynamic_cast<lumen::Sprite*>(display); }
lumen::DisplayObject* shown(const FastArmature& armature, const char* slot) {
    return dynamic_cast<lumen::DisplayObject*>(armature.getSlot(slot)->display());
}
std::vector<std::string> stack(platform::Object* display) {
    std::vector<std::string> names;
    lumen::Sprite& sprite = spriteOf(display);
    for (int32_t i = 0; i < sprite.numChildren(); ++i) names.push_back(sprite.getChildAt(i)->name());
    return names;
}
void expectSameMatrix(const platform::Matrix& m, const platform::Matrix& n) {
    EXPECT_NEAR(m.a, n.a, 1e-9);
    EXPECT_NEAR(m.b, n.b, 1e-9);
    EXPECT_NEAR(m.c, n.c, 1e-9);
    EXPECT_NEAR(m.d, n.d, 1e-9);
    EXPECT_NEAR(m.tx, n.tx, 1e-9);
    EXPECT_NEAR(m.ty, n.ty, 1e-9);
}

// Listens to every event a fast armature sends, as "type:name" or "type:label".
struct Heard {
    std::vector<std::string> events;
    void listen(FastArmature& armature) {
        for (const std::string& type : {AnimationEvent::START, AnimationEvent::COMPLETE, AnimationEvent::LOOP_COMPLETE,
                                        FrameEvent::ANIMATION_FRAME_EVENT, FrameEvent::BONE_FRAME_EVENT})
            armature.addEventListener(type, platform::Listener([this](platform::NativeEvent* event) {
                                          if (auto* frame = dynamic_cast<FrameEvent*>(event))
                                              events.push_back(event->type() + ":" + frame->frameLabel);
                                          else if (auto* animation = dynamic_cast<AnimationEvent*>(event))
                                              events.push_back(event->type() + ":" + animation->animationName());
                                      }));
    }
};

}  // namespace

// Without fades the fast family computes the poses of the regular one: bones, image matrices,
// displays shown, their alpha and their stacking, step after step through two passes of "walk".
// (The steps are eighths of a second: the fast timelines take the fraction of the pass, which at
// other times may fall a millisecond short of the regular family's time.)
TEST(FastArmature, PlaysAnAnimationAsTheRegularArmatureDoes) {
    Heroes heroes;
    Ref<FastArmature> fast = heroes.fast();
    Ref<Armature> regular = heroes.factory->buildArmature("Hero");
    ASSERT_NE(fast->animation()->gotoAndPlay("walk"), nullptr);
    regular->animation()->gotoAndPlay("walk");
    for (int32_t step = 0; step < 15; ++step) {
        fast->advanceTime(0.125);
        regular->advanceTime(0.125);
        SCOPED_TRACE(fast->animation()->lastAnimationState()->currentTime());
        for (const char* bone : {"root", "arm"}) {
            const DVTransform& f = fast->getBone(bone)->global();
            const DVTransform& r = regular->getBone(bone)->global();
            EXPECT_NEAR(f.x, r.x, 1e-9);
            EXPECT_NEAR(f.y, r.y, 1e-9);
            EXPECT_NEAR(f.skewX, r.skewX, 1e-9);
        }
        for (const char* slot : {"body", "hand"}) {
            auto* f = dynamic_cast<lumen::Image*>(shown(*fast, slot));
            auto* r = dynamic_cast<lumen::Image*>(regular->getSlot(slot)->display());
            ASSERT_TRUE(f && r);
            EXPECT_EQ(f->texture(), r->texture());
            EXPECT_NEAR(f->alpha(), r->alpha(), 1e-9);
            expectSameMatrix(f->transformationMatrix(), r->transformationMatrix());
        }
        EXPECT_EQ(stack(fast->display()), stack(regular->display()));
    }
    EXPECT_EQ(fast->animation()->lastAnimationState()->currentPlayTimes(), 2);
    EXPECT_EQ(fast->getSlot("hand")->displayIndex(), 1);
}

// A start with a fade eases the bones from their bind pose (not from the pose of the animation
// before) into the first key frame while the playhead waits; playback starts as the fade ends.
TEST(FastArmature, FadesInFromTheBindPose) {
    Heroes heroes;
    Ref<FastArmature> hero = heroes.fast();
    Heard heard;
    heard.listen(*hero);
    hero->animation()->gotoAndPlay("walk");
    hero->advanceTime(0.25);
    EXPECT_NEAR(hero->getBone("root")->global().x, 50, 1e-9);

    FastAnimationState* jump = hero->animation()->gotoAndPlay("jump");
    ASSERT_NE(jump, nullptr);
    heard.events.clear();
    hero->advanceTime(0.1);
    EXPECT_DOUBLE_EQ(jump->progress(), 0.5);
    EXPECT_DOUBLE_EQ(hero->getBone("root")->global().x, 40);
    EXPECT_DOUBLE_EQ(hero->getBone("root")->global().y, 40);
    EXPECT_EQ(jump->currentTime(), 0);
    EXPECT_TRUE(heard.events.empty());
    // The step that ends the fade starts the playhead with the same step.
    hero->advanceTime(0.1);
    EXPECT_DOUBLE_EQ(hero->getBone("root")->global().y, 30);
    EXPECT_DOUBLE_EQ(jump->currentTime(), 0.1);
    EXPECT_EQ(heard.events, std::vector<std::string>{"start:jump"});
}

// Events go out at the end of the step, each only to a listener of its type; switching event
// dispatch off queues none; a dispose asked for by a listener waits for the end of the step.
TEST(FastArmature, EventsAndTheDisposeLock) {
    Heroes heroes;
    Ref<FastArmature> hero = heroes.fast();
    Heard heard;
    heard.listen(*hero);
    hero->animation()->gotoAndPlay("walk");
    hero->advanceTime(0.001);
    EXPECT_EQ(heard.events, (std::vector<std::string>{"animationFrameEvent:step", "start:walk"}));
    heard.events.clear();
    hero->advanceTime(0.999);
    EXPECT_EQ(heard.events, std::vector<std::string>{"animationFrameEvent:step"});
    hero->advanceTime(0.01);
    EXPECT_EQ(heard.events, (std::vector<std::string>{"animationFrameEvent:step", "loopComplete:walk"}));

    hero->setEnableEventDispatch(false);
    heard.events.clear();
    hero->advanceTime(1);
    EXPECT_TRUE(heard.events.empty());
    hero->setEnableEventDispatch(true);

    int disposals = 0;
    hero->addEventListener(FrameEvent::ANIMATION_FRAME_EVENT, [&](FrameEvent* event) {
        if (event->frameLabel != "land") return;
        hero->dispose();
        // Not yet: the step is still running.
        EXPECT_NE(hero->animation(), nullptr);
        ++disposals;
    });
    hero->animation()->gotoAndPlay("jump", 0);
    hero->advanceTime(0.3);
    heard.events.clear();
    hero->advanceTime(0.3);
    EXPECT_EQ(heard.events, (std::vector<std::string>{"animationFrameEvent:land", "complete:jump"}));
    EXPECT_EQ(disposals, 1);
    EXPECT_EQ(hero->animation(), nullptr);
    EXPECT_EQ(hero->getBone("root"), nullptr);
    EXPECT_TRUE(hero->slots().empty());
    hero->dispose();
    hero->advanceTime(1);
    EXPECT_EQ(heard.events.size(), 2u);
}

// A counted play of two passes ends on the last key frame and says so once; gotoAndStop holds the
// playhead where it puts it.
TEST(FastArmature, CountedPlaysEndOnTheLastKeyFrameAndStoppedOnesHold) {
    Heroes heroes;
    Ref<FastArmature> hero = heroes.fast();
    Heard heard;
    heard.listen(*hero);
    FastAnimationState* walk = hero->animation()->gotoAndPlay("walk", -1, -1, 2);
    for (int i = 0; i < 10; ++i) hero->advanceTime(0.25);
    EXPECT_TRUE(walk->isComplete());
    EXPECT_FALSE(hero->animation()->isPlaying());
    EXPECT_EQ(walk->currentPlayTimes(), 2);
    EXPECT_EQ(std::count(heard.events.begin(), heard.events.end(), "complete:walk"), 1);
    EXPECT_EQ(std::count(heard.events.begin(), heard.events.end(), "loopComplete:walk"), 1);
    EXPECT_DOUBLE_EQ(hero->getBone("root")->global().x, 60);

    FastAnimationState* stopped = hero->animation()->gotoAndStop("walk", 0, 0.25);
    EXPECT_FALSE(stopped->isPlaying());
    for (int i = 0; i < 3; ++i) {
        hero->advanceTime(0.2);
        EXPECT_NEAR(hero->getBone("root")->global().x, 50, 1e-9);
        EXPECT_DOUBLE_EQ(stopped->currentTime(), 0.25);
    }
    stopped->play();
    hero->advanceTime(0.25);
    EXPECT_NEAR(hero->getBone("root")->global().x, 60, 1e-9);
}

TEST(FastAnimation, StartsStopsAndScales) {
    Heroes heroes;
    Ref<FastArmature> hero = heroes.fast();
    FastAnimation& animation = *hero->animation();
    EXPECT_EQ(animation.movementList(), (std::vector<std::string>{"walk", "jump"}));

    // play() before any start starts the first animation.
    animation.play();
    EXPECT_EQ(animation.lastAnimationName(), "walk");
    hero->advanceTime(0.3);
    // stop() and play() resume; play() while playing restarts.
    animation.stop();
    hero->advanceTime(0.3);
    EXPECT_DOUBLE_EQ(animation.lastAnimationState()->currentTime(), 0.3);
    animation.play();
    hero->advanceTime(0.1);
    EXPECT_DOUBLE_EQ(animation.lastAnimationState()->currentTime(), 0.4);
    animation.play();
    hero->advanceTime(0.1);
    EXPECT_DOUBLE_EQ(animation.lastAnimationState()->currentTime(), 0.1);

    // A missing name changes nothing.
    EXPECT_EQ(animation.gotoAndPlay("fly"), nullptr);
    EXPECT_EQ(animation.lastAnimationName(), "walk");

    struct Case {
        double value, timeScale;
    } animationScales[] = {{-2, 1}, {platform::NaN, 1}, {0, 0}, {2.5, 2.5}};
    for (const auto& c : animationScales) {
        animation.setTimeScale(c.value);
        EXPECT_EQ(animation.timeScale(), c.timeScale) << c.value;
    }
    // A duration of 2 s on the 1 s walk halves its speed; a state's scale of infinity gives 1.
    EXPECT_DOUBLE_EQ(animation.gotoAndPlay("walk", 0, 2)->timeScale(), 0.5);
    EXPECT_DOUBLE_EQ(animation.lastAnimationState()->setTimeScale(platform::Infinity)->timeScale(), 1);
}

// A fast slot keeps the very list it is given, shows its entry at the current index, and on a
// change of entry gives both the old and the new object the plain colour.
TEST(FastSlot, KeepsTheGivenListAndResetsTheColourOnAChange) {
    Heroes heroes;
    Ref<FastArmature> hero = heroes.fast();
    hero->animation()->gotoAndPlay("walk");
    hero->advanceTime(0.75);
    FastSlot& hand = *hero->getSlot("hand");
    Ref<lumen::DisplayObject> green(dynamic_cast<lumen::DisplayObject*>(hand.display()));
    ASSERT_NE(green, nullptr);
    EXPECT_NEAR(green->alpha(), 0.75, 1e-9);
    EXPECT_TRUE(hand.colorChanged());
    const int32_t place = spriteOf(hero->display()).getChildIndex(green.get());

    Ref<platform::Object> white = heroes.factory->getTextureDisplay("Img/white");
    hand.setDisplay(white);
    auto* whiteImage = dynamic_cast<lumen::DisplayObject*>(white.get());
    EXPECT_EQ(hand.display(), white.get());
    EXPECT_EQ(green->alpha(), 1);
    EXPECT_EQ(whiteImage->alpha(), 1);
    EXPECT_TRUE(hand.colorChanged());
    EXPECT_EQ(green->parent(), nullptr);
    EXPECT_EQ(spriteOf(hero->display()).getChildIndex(whiteImage), place);

    Ref<platform::Array> list = makeRef<platform::Array>();
    list->push(platform::Value(white));
    hand.setDisplayList(list);
    EXPECT_EQ(hand.displayList(), list.get());
    // The new list has no entry 1: the slot shows nothing, and writes that into the list.
    EXPECT_EQ(hand.display(), nullptr);
    EXPECT_EQ(whiteImage->parent(), nullptr);
    EXPECT_EQ(list->length(), 2u);
    // The caller's later change is seen, but only a change of entry shows it.
    list->set(1, platform::Value(white));
    hand.setDisplay(white);
    EXPECT_EQ(hand.display(), nullptr);

    EXPECT_THROW(hand.setDisplayList(nullptr), platform::ArgumentError);
}

// Fast builds: every slot definition makes a slot (a missing bone is an error), child armatures
// are fast ones, follow their parent's animation and are advanced and disposed with it.
TEST(FastArmature, FactoryBuildsChildArmaturesAndRefusesSlotsWithoutBones) {
    Heroes heroes;
    Ref<FastArmature> rider = heroes.fast("Rider");
    FastSlot& mount = *rider->getSlot("mount");
    EXPECT_TRUE(mount.hasChildArmature);
    Ref<FastArmature> child(dynamic_cast<FastArmature*>(mount.childArmature()));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->name, "Hero");
    EXPECT_EQ(spriteOf(rider->display()).getChildAt(0), mount.display());
    EXPECT_EQ(spriteOf(rider->display()).getChildAt(0)->name(), "mount");

    rider->animation()->gotoAndPlay("walk");
    EXPECT_EQ(child->animation()->lastAnimationName(), "walk");
    rider->advanceTime(0.25);
    EXPECT_NEAR(child->getBone("root")->global().x, 50, 1e-9);
    rider->dispose();
    EXPECT_EQ(child->animation(), nullptr);

    EXPECT_EQ(heroes.factory->buildFastArmature("Nobody"), nullptr);
    using herotest::arr;
    using herotest::obj;
    heroes.factory->addSkeletonData(DataParser::parseData(obj(
        {{"version", "4.0"}, {"name", "broken"}, {"frameRate", 10}, {"isGlobal", 0},
         {"armature", arr({obj({{"name", "Broken"},
                                {"bone", arr({obj({{"name", "root"}})})},
                                {"slot", arr({obj({{"name", "lost"}, {"parent", "ghost"}})})},
                                {"skin", arr({obj({{"slot", arr({obj({{"name", "lost"}})})}})})}})})}})));
    EXPECT_THROW(heroes.factory->buildFastArmature("Broken", "broken", "hero"), platform::ArgumentError);
}

// Recorded caches: one generator records each animation, users of the same definition play
// from the recording and share its frames, and leave it for their own computing again.
TEST(AnimationCacheManager, RecordsOnceAndUsersShareTheFrames) {
    Heroes heroes;
    Ref<FastArmature> generator = heroes.fast();
    Ref<AnimationCacheManager> manager = generator->enableAnimationCache(8);
    EXPECT_TRUE(generator->enableCache());
    // One pass of 1 s at 8 frames a second; the jump moves only the root, so only the body.
    ASSERT_NE(manager->getAnimationCache("walk"), nullptr);
    EXPECT_EQ(manager->getAnimationCache("walk")->frameNum, 8);
    EXPECT_EQ(manager->getAnimationCache("walk")->slotTimelineCacheList.size(), 2u);
    EXPECT_EQ(manager->getAnimationCache("jump")->frameNum, 4);
    ASSERT_EQ(manager->getAnimationCache("jump")->slotTimelineCacheList.size(), 1u);
    EXPECT_EQ(manager->getAnimationCache("jump")->slotTimelineCacheList[0]->name, "body");
    // Recording put the generator back as it was.
    EXPECT_TRUE(generator->enableEventDispatch());
    EXPECT_EQ(generator->animation()->lastAnimationName(), "");

    Ref<FastArmature> user = heroes.fast();
    Ref<FastArmature> computing = heroes.fast();
    manager->bindCacheUserArmature(user.get());
    user->setEnableCache(true);
    for (FastArmature* armature : {generator.get(), user.get(), computing.get()})
        armature->animation()->gotoAndPlay("walk");
    int32_t steps = 0;
    // Frame k of the recording is the pose after k + 1 steps: these steps read frames 1, 3 and 6.
    for (int32_t sample : {2, 4, 7}) {
        for (; steps < sample; ++steps)
            for (FastArmature* armature : {generator.get(), user.get(), computing.get()}) armature->advanceTime(0.125);
        SCOPED_TRACE(sample);
        for (const char* slot : {"body", "hand"}) {
            expectSameMatrix(shown(*user, slot)->transformationMatrix(), shown(*computing, slot)->transformationMatrix());
            // Not copies: the users of a cache read its frames themselves.
            EXPECT_EQ(&user->getSlot(slot)->global(), &generator->getSlot(slot)->global());
        }
        EXPECT_NEAR(shown(*user, "hand")->alpha(), shown(*computing, "hand")->alpha(), 1e-9);
        EXPECT_EQ(user->getSlot("hand")->displayIndex(), computing->getSlot("hand")->displayIndex());
    }

    // Switched off, the user computes its own poses again, into objects of its own.
    user->setEnableCache(false);
    user->advanceTime(0.125);
    computing->advanceTime(0.125);
    EXPECT_NE(&user->getSlot("hand")->global(), &generator->getSlot("hand")->global());
    expectSameMatrix(shown(*user, "hand")->transformationMatrix(), shown(*computing, "hand")->transformationMatrix());
}

TEST(AnimationCacheManager, RecordsNothingWithoutAFrameRateOrACache) {
    Heroes heroes;
    Ref<FastArmature> generator = heroes.fast();
    Ref<AnimationCacheManager> manager = AnimationCacheManager::initWithArmatureData(generator->armatureData());
    // The first animation's rate when none is given; 24 whatever the data says.
    EXPECT_EQ(manager->frameRate, 10);
    EXPECT_EQ(AnimationCacheManager::initWithArmatureData(generator->armatureData(), 24)->frameRate, 24);
    manager->initAllAnimationCache();
    manager->setCacheGeneratorArmature(generator.get());
    generator->setEnableEventDispatch(false);
    generator->setEnableCache(true);

    manager->generateAnimationCache("fly", true);
    manager->frameRate = 0;
    manager->generateAnimationCache("walk", true);
    EXPECT_EQ(manager->getAnimationCache("walk")->frameNum, 0);
    EXPECT_FALSE(generator->enableEventDispatch());
    EXPECT_TRUE(generator->enableCache());
    EXPECT_THROW(manager->initAnimationCache("fly"), platform::NullReferenceError);
}
