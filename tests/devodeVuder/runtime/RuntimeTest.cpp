/*
 * Checks the runtime's parts on small hand-built objects: clock stepping, the bone tree, weight
 * blending, progress mapping, slot displays, the sound manager's single instance and playback
 * defaults. TestAccess opens private members, so that blending and slot changes can be driven
 * without an animation, while the playback tests build an armature with one animation and step it
 * directly. The usual path is to build the objects, attach them to an armature or clock, call
 * advanceTime and then read poses, counts or event names. The blending test shares the static list
 * TestAccess::keep, which it must clear when done.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "devodeVuder/Armature.h"
#include "devodeVuder/animation/WorldClock.h"
#include "devodeVuder/display/LumenSlot.h"
#include "devodeVuder/events/SoundEventManager.h"
#include "lumen/display/Quad.h"
#include "lumen/display/Sprite.h"
#include "platform/runtime/Clock.h"
#include "platform/core/Error.h"
#include "support/ErrorMessage.h"

using namespace devodeVuder;
using platform::makeRef;
using platform::Ref;
using testsupport::messageOf;

namespace devodeVuder {
// Reaches the internals that the cases below set up or read.
struct TestAccess {
    // Handed out by reference, though the tests only read it: 1 in the step that follows an
    // invalidation, -1 once the bone is at rest.
    static int32_t& needUpdate(Bone& bone) { return bone._needUpdate; }
    static void update(Bone& bone, bool fading = false) { bone.update(fading); }
    static void changeDisplay(Slot& slot, int32_t index) { slot.changeDisplay(index); }
    static void colour(Slot& slot, double a, double r, double g, double b) {
        slot.updateDisplayColor(0, 0, 0, 0, a, r, g, b, true);
    }
    // A bone timeline state of a playing state on a layer, weighing `weight`, that moves x by 10,
    // y by 20 and scales x by 3.
    static Ref<TimelineState> state(Bone& bone, int32_t layer, double weight) {
        auto animationState = makeRef<AnimationState>();
        animationState->_layer = layer;
        animationState->weight = weight;
        // With the fade at its full 1, the weight passed in is the only thing that scales this
        // state.
        animationState->_fadeWeight = 1;
        auto state = makeRef<TimelineState>();
        state->_animationState = animationState.get();
        state->_transform.x = 10;
        state->_transform.y = 20;
        state->_transform.scaleX = 3;
        state->_blendEnabled = true;
        bone.addState(state.get());
        // The local reference ends with this function, while the timeline state still points at
        // the animation state, so the list holds on to it.
        keep.push_back(animationState);
        return state;
    }
    static double weight(const TimelineState& state) { return state._weight; }
    static const DVTransform& tween(const Bone& bone) { return bone._tween; }
    // Grows with each call of state() and is emptied by the blending test at its end, after the
    // timeline states have been handed back.
    static inline std::vector<Ref<AnimationState>> keep;
};
}  // namespace devodeVuder

namespace {

// Counts its steps; may run an action during one.
struct Ticker : platform::Object, IAnimatable {
    explicit Ticker(std::string n) : name(std::move(n)) {}
    void advanceTime(double passedTime) override {
        passed += passedTime;
        ++steps;
        // Runs after the step is counted, so a ticker that removes itself or clears the clock
        // still shows that step.
        if (onStep) onStep();
    }
    std::string name;
    double passed = 0;
    int steps = 0;
    std::function<void()> onStep;
};

// Asks the clock about each ticker in turn, so the names come in the order of `tickers`. The
// result shows who is on the clock, not the clock's own order.
std::vector<std::string> namesIn(const WorldClock& clock, const std::vector<Ref<Ticker>>& tickers) {
    std::vector<std::string> names;
    for (const auto& t : tickers)
        if (clock.contains(t.get())) names.push_back(t->name);
    return names;
}

// The tests here leave `parent` empty and hang bones by the parent name given to addBone.
Ref<BoneData> boneData(const char* name, const char* parent = "") {
    auto data = makeRef<BoneData>();
    data->name = name;
    data->parent = parent;
    return data;
}

}  // namespace

// An object removed before its turn misses the running step: when A removes C, the counts are 1,
// 1, 0. An object added during a step waits for the next one: D stays at 0 in the first step and
// is advanced in the second. Clearing from B keeps the steps A and B already had and stops C.
TEST(WorldClock, RemovalsAndAdditionsDuringAStep) {
    struct Case {
        const char* what;
        std::function<void(WorldClock&, std::vector<Ref<Ticker>>&)> arrange;
        std::vector<int> steps;  // of A, B, C (and D) after one step
        std::vector<std::string> after;
    } cases[] = {
        {"B removed before", [](WorldClock& c, auto& t) { c.remove(t[1].get()); }, {1, 0, 1, 0}, {"A", "C"}},
        {"A removes C", [](WorldClock& c, auto& t) { t[0]->onStep = [&c, &t] { c.remove(t[2].get()); }; },
         {1, 1, 0, 0}, {"A", "B"}},
        {"A removes itself", [](WorldClock& c, auto& t) { t[0]->onStep = [&c, &t] { c.remove(t[0].get()); }; },
         {1, 1, 1, 0}, {"B", "C"}},
        {"B adds D", [](WorldClock& c, auto& t) { t[1]->onStep = [&c, &t] { c.add(t[3].get()); }; },
         {1, 1, 1, 0}, {"A", "B", "C", "D"}},
        {"B clears", [](WorldClock& c, auto& t) { t[1]->onStep = [&c] { c.clear(); }; }, {1, 1, 0, 0}, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        WorldClock clock(0);
        // These references keep the tickers alive after the clock drops them, so their counts can
        // still be read. The actions capture the clock and this vector by reference, so both must
        // outlive the two steps below.
        std::vector<Ref<Ticker>> t{makeRef<Ticker>("A"), makeRef<Ticker>("B"), makeRef<Ticker>("C"),
                                   makeRef<Ticker>("D")};
        // D stays off the clock here, since one case adds it during the step.
        for (int i = 0; i < 3; ++i) clock.add(t[i].get());
        // Adding A a second time must not make it step twice; the expected count of 1 for A would
        // show it.
        clock.add(t[0].get());
        c.arrange(clock, t);
        clock.advanceTime(0.5);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(t[i]->steps, c.steps[i]) << t[i]->name;
        EXPECT_EQ(namesIn(clock, t), c.after);
        // The next step advances exactly the objects kept, in their order.
        for (auto& ticker : t) ticker->onStep = nullptr;
        // The second step is judged by the difference from these counts: after "B adds D" D goes
        // from 0 to 1, after "B clears" nothing moves.
        const std::vector<int> before{t[0]->steps, t[1]->steps, t[2]->steps, t[3]->steps};
        clock.advanceTime(0.5);
        for (int i = 0; i < 4; ++i) {
            const bool kept = std::find(c.after.begin(), c.after.end(), t[i]->name) != c.after.end();
            EXPECT_EQ(t[i]->steps, before[i] + (kept ? 1 : 0)) << t[i]->name;
        }
    }
}

TEST(WorldClock, TimeAndScale) {
    platform::VirtualClock runtime(2000);
    platform::ClockScope scope(runtime);
    WorldClock clock;  // starts at the runtime's 2 s
    EXPECT_DOUBLE_EQ(clock.time(), 2);
    auto ticker = makeRef<Ticker>("A");
    clock.add(ticker.get());
    // The scale applies to what the tickers receive, not to the clock's own time: 0.5 s passes 1
    // to the ticker and moves the clock from 2 to 2.5.
    clock.setTimeScale(2);
    clock.advanceTime(0.5);
    EXPECT_DOUBLE_EQ(ticker->passed, 1);
    EXPECT_DOUBLE_EQ(clock.time(), 2.5);
    // A negative time measures the time since the clock's last time.
    runtime.set(2750);
    // The runtime stands at 2.75 s and the clock at 2.5 s, so 0.25 s has passed. Doubled by the
    // scale it is 0.5, which brings the ticker from 1 to 1.5.
    clock.advanceTime(-1);
    EXPECT_DOUBLE_EQ(ticker->passed, 1.5);

    // The constructor takes a negative scale as given, whereas after the setter gets -2 or NaN the
    // scale reads 1.
    EXPECT_DOUBLE_EQ(WorldClock(0, -2).timeScale(), -2);
    clock.setTimeScale(-2);
    EXPECT_DOUBLE_EQ(clock.timeScale(), 1);
    clock.setTimeScale(platform::NaN);
    EXPECT_DOUBLE_EQ(clock.timeScale(), 1);
}

TEST(BoneTree, AddingRemovingAndCycles) {
    auto armature = makeRef<Armature>(nullptr);
    auto root = makeRef<Bone>(), child = makeRef<Bone>(), grandChild = makeRef<Bone>();
    root->name = "root";
    child->name = "child";
    grandChild->name = "grandChild";
    armature->addBone(root);
    armature->addBone(child, "root");
    armature->addBone(grandChild, "child");
    // contains looks down through the whole subtree, but a bone does not contain itself.
    EXPECT_TRUE(root->contains(grandChild.get()));
    EXPECT_FALSE(root->contains(root.get()));
    EXPECT_EQ(grandChild->armature(), armature.get());
    // Deepest first.
    EXPECT_EQ(armature->bones().front(), grandChild);
    EXPECT_EQ(armature->bones().back(), root);

    const std::string cycle =
        "An Bone cannot be added as a child to itself or one of its children (or children's children, etc.)";
    // root is an ancestor of grandChild, so this would close a loop in the tree. The next line
    // tries the shortest loop, a bone under itself.
    EXPECT_EQ(messageOf<platform::ArgumentError>([&] { grandChild->addChildBone(root); }), cycle);
    EXPECT_EQ(messageOf<platform::ArgumentError>([&] { root->addChildBone(root); }), cycle);
    // The named parent must already be in the armature.
    EXPECT_EQ(messageOf<platform::ArgumentError>([&] { armature->addBone(makeRef<Bone>(), "nobody"); }), "");
    // Only a direct child can be removed this way; grandChild lies below root, but its parent is
    // child.
    EXPECT_EQ(messageOf<platform::ArgumentError>([&] { root->removeChildBone(grandChild.get()); }), "");
    root->addChildBone(child);  // already its parent: nothing
    EXPECT_EQ(root->bones().size(), 1u);

    // Removal takes the whole subtree along: grandChild loses its armature and can no longer be
    // found by name, which leaves root alone in the list.
    armature->removeBone(child.get());
    EXPECT_EQ(child->armature(), nullptr);
    EXPECT_EQ(grandChild->armature(), nullptr);
    EXPECT_EQ(armature->getBone("grandChild"), nullptr);
    EXPECT_EQ(armature->bones().size(), 1u);
}

// The needs-update counter: an invalidated bone updates in the next step together with its
// children, and not in the step after unless something else asks.
TEST(BoneTree, InvalidatedBonesUpdateOnceWithTheirChildren) {
    auto armature = makeRef<Armature>(nullptr);
    Ref<Bone> root = Bone::initWithBoneData(*boneData("root"));
    Ref<Bone> child = Bone::initWithBoneData(*boneData("child"));
    armature->addBone(root);
    armature->addBone(child, "root");
    child->node().x = 5;
    root->offset().x = 100;
    // A step of 0 s poses the bones without moving time. Newly added bones update in it without
    // being invalidated, and the child lands at 100 + 5 = 105.
    armature->advanceTime(0);
    EXPECT_DOUBLE_EQ(child->global().x, 105);

    // Writing to the offset does not mark the bone as changed, so invalidUpdate has to follow
    // before the new value shows.
    root->offset().x = 200;
    armature->advanceTime(0);  // nobody invalidated: no update
    EXPECT_DOUBLE_EQ(root->global().x, 100);
    root->invalidUpdate();
    armature->advanceTime(0);
    EXPECT_DOUBLE_EQ(child->global().x, 205);
    EXPECT_EQ(TestAccess::needUpdate(*root), 1);
    // With the translation offset not handed on, the child keeps its place.
    root->applyOffsetTranslationToChild = false;
    root->invalidUpdate();
    armature->advanceTime(0);
    EXPECT_DOUBLE_EQ(root->global().x, 200);
    // The root itself still moves to 200, but the child is placed from the root without that
    // offset: 0 + 5.
    EXPECT_DOUBLE_EQ(child->global().x, 5);
    for (int i = 0; i < 3; ++i) armature->advanceTime(0);
    // Three idle steps bring the counter from 1 down to -1 and no further.
    EXPECT_EQ(TestAccess::needUpdate(*root), -1);
}

// Weight is given out from the top layer down. In "three layers" the top takes 0.3 and leaves 0.7,
// of which the next layer takes 0.2, that is 0.14. In "a full top layer" the two top states each
// keep 0.6, together more than 1, so nothing is left for the layer below.
TEST(BoneTree, LayeredBlendingSharesOutTheWeight) {
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, double>> states;  // layer and weight, lowest layer first
        std::vector<double> weights;
    } cases[] = {
        {"one state", {{0, 0.5}}, {0.5}},
        {"three layers", {{0, 1}, {1, 0.2}, {2, 0.3}}, {0.26, 0.14, 0.3}},
        {"a full top layer", {{0, 1}, {0, 1}, {1, 0.6}, {1, 0.6}}, {-1, 0, 0.6, 0.6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bone = makeRef<Bone>();
        std::vector<Ref<TimelineState>> states;
        for (auto [layer, weight] : c.states) states.push_back(TestAccess::state(*bone, layer, weight));
        TestAccess::update(*bone, true);
        for (size_t i = 0; i < states.size(); ++i) {
            // A negative expected weight marks a state whose weight is not checked.
            if (c.weights[i] < 0) continue;
            EXPECT_NEAR(TestAccess::weight(*states[i]), c.weights[i], 1e-12) << i;
        }
        // The timeline states go back while `keep` still holds the animation states they point at.
        for (auto& state : states) TimelineState::returnObject(state.get());
    }
    // One state of weight 0.5 with an animated scale of 3 gives a tween scale of 2.
    auto bone = makeRef<Bone>();
    Ref<TimelineState> state = TestAccess::state(*bone, 0, 0.5);
    TestAccess::update(*bone, true);
    // Scale blends as its distance from 1: 1 + (3 - 1) * 0.5 = 2. Translation blends from 0: 20 *
    // 0.5 = 10.
    EXPECT_DOUBLE_EQ(TestAccess::tween(*bone).scaleX, 2);
    EXPECT_DOUBLE_EQ(TestAccess::tween(*bone).y, 10);
    TimelineState::returnObject(state.get());
    TestAccess::keep.clear();
}

// The time is the fraction of the current pass, and the play number is the progress rounded up, at
// least 1. So 1.25 is 250 ms into play 2, and -0.75 wraps to 250 ms in play 1. A whole progress
// still counts as the play just ended: 1.0 gives time 0 in play 1. With 0 plays the passes never
// run out; with 2 plays, 2.5 is held at the end of play 2 and is complete.
TEST(TimelineMapping, ProgressToTimeAndPlays) {
    struct Case {
        double progress;
        int32_t playTimes;
        int32_t time, plays;
        bool complete;
    } cases[] = {
        {1.25, 0, 250, 2, false}, {-0.75, 0, 250, 1, false}, {2.5, 2, 1000, 2, true},
        {1.0, 3, 0, 1, false},    {2.0, 3, 0, 2, false},     {0, 3, 0, 1, false},
    };
    for (const Case& c : cases) {
        timeline::TimeMapping m = timeline::mapProgress(c.progress, 1, 0, 1000, c.playTimes);
        EXPECT_EQ(m.time, c.time) << c.progress;
        EXPECT_EQ(m.playTimes, c.plays) << c.progress;
        EXPECT_EQ(m.isComplete, c.complete) << c.progress;
    }
}

TEST(Slots, ChoosingShowingAndColouringDisplays) {
    auto sprite = makeRef<lumen::Sprite>();
    auto armature = makeRef<Armature>(sprite);
    Ref<Bone> bone = Bone::initWithBoneData(*boneData("root"));
    armature->addBone(bone);
    auto slot = makeRef<LumenSlot>();
    bone->addSlot(slot);
    auto red = makeRef<lumen::Quad>(4, 4), blue = makeRef<lumen::Quad>(4, 4);

    // The index stays -1, so the list set next starts with its first entry, red.
    TestAccess::changeDisplay(*slot, 0);  // an empty list: nothing
    EXPECT_EQ(slot->displayIndex(), -1);
    slot->setDisplayList({red, blue});
    EXPECT_EQ(slot->display(), red.get());
    TestAccess::changeDisplay(*slot, 7);  // past the end: the last
    EXPECT_EQ(slot->display(), blue.get());
    // -1 hides the slot and takes the image off the sprite, but the slot remembers blue as its
    // last choice.
    TestAccess::changeDisplay(*slot, -1);
    EXPECT_FALSE(slot->isShowDisplay());
    EXPECT_EQ(blue->parent(), nullptr);
    slot->setDisplayList({red, blue});  // shows the last chosen entry again
    EXPECT_EQ(blue->parent(), sprite.get());

    // Colours: alpha, and a tint per channel kept within 0..255.
    struct Colour {
        // The inputs are factors, with 1 as full. A tint of 0.5 gives 127.5, cut to 0x7F; 2 is
        // held at 0xFF and -1 at 0x00.
        double a, r, g, b;
        double alpha;
        uint32_t color;
    } colours[] = {{0.5, 1, 0.5, 0, 0.5, 0xFF7F00}, {1, 2, -1, 1, 1, 0xFF00FF}};
    for (const Colour& c : colours) {
        TestAccess::colour(*slot, c.a, c.r, c.g, c.b);
        EXPECT_DOUBLE_EQ(blue->alpha(), c.alpha);
        EXPECT_EQ(blue->color(), c.color);
    }
    // "overlay" is not accepted as a blend mode here and falls back to "auto", while "add" is
    // passed on.
    slot->setBlendMode("overlay");
    EXPECT_EQ(blue->blendMode(), "auto");
    slot->setBlendMode("add");
    EXPECT_EQ(blue->blendMode(), "add");

    // A new object for the chosen entry takes the old one's place in the stack.
    auto other = makeRef<lumen::Quad>(4, 4);
    // A second child above blue makes the check telling: an image merely appended would land at
    // index 1 instead of 0.
    sprite->addChild(makeRef<lumen::Quad>(2, 2));
    slot->setDisplay(other);
    EXPECT_EQ(sprite->getChildIndex(other.get()), 0);
    EXPECT_EQ(blue->parent(), nullptr);

    // z order: the user's part is what makes up the difference.
    slot->setZOrder(5);
    EXPECT_DOUBLE_EQ(slot->zOrder(), 5);
}

TEST(SoundEventManager, IsASingleton) {
    // This must come first, so that an instance exists when the direct construction below is
    // tried. The refused attempt leaves that instance in place.
    SoundEventManager* shared = SoundEventManager::getInstance();
    EXPECT_EQ(messageOf<platform::Error>([] { makeRef<SoundEventManager>(); }), "Singleton already constructed!");
    EXPECT_EQ(SoundEventManager::getInstance(), shared);
}

namespace {
// An armature with one bone "root" and one animation of `ms` milliseconds at 10 frames a second
// whose bone timeline moves the root from x 0 to 100.
Ref<Armature> armatureWithAnimation(int32_t ms, double fadeTime, int32_t playTimes) {
    auto armature = makeRef<Armature>(nullptr);
    armature->addBone(Bone::initWithBoneData(*boneData("root")));
    auto animation = makeRef<AnimationData>();
    animation->name = "move";
    animation->duration = ms;
    animation->frameRate = 10;
    animation->fadeTime = fadeTime;
    animation->playTimes = playTimes;
    auto timeline = makeRef<TransformTimeline>();
    // The timeline carries the name of the bone it moves, so it must match the bone added above.
    timeline->name = "root";
    timeline->duration = ms;
    for (int i = 0; i < 2; ++i) {
        auto frame = makeRef<TransformFrame>();
        // The key frames split the pass in half: for 1000 ms they start at 0 and 500, so x reaches
        // 100 at the middle of the animation, not at its end. An odd `ms` would leave the last
        // millisecond uncovered.
        frame->position = i * ms / 2;
        frame->duration = ms / 2;
        frame->tweenEasing = 0;
        frame->transform.x = i * 100;
        timeline->addFrame(frame);
    }
    animation->addTimeline(timeline);
    // Must be set before a test plays "move", since animations are looked up by name.
    armature->animation()->setAnimationDataList({animation});
    return armature;
}
}  // namespace

TEST(AnimationPlayback, DefaultsOfGotoAndPlay) {
    struct Case {
        const char* what;
        double dataFadeTime;
        double duration;
        double fadeTotalTime, timeScale, currentTime;
    } cases[] = {
        {"fade from the data", 0.2, -1, 0.2, 1, 0},
        {"no fade in the data", -1, -1, 0.3, 1, 0},
        {"a duration of 2 s", 0.2, 2, 0.1, 0.5, 0},
        // 1 / 0: the state starts at its end and keeps the time scale 1.
        {"a duration of 0", 0.2, 0, 0.2, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<Armature> armature = armatureWithAnimation(1000, c.dataFadeTime, 0);
        // The -1 asks for the data's fade time, and if that is negative too, 0.3 s is used.
        // Stretching the 1 s animation to 2 s gives the time scale 0.5, which also scales the
        // fade: 0.2 * 0.5 = 0.1.
        AnimationState* state = armature->animation()->gotoAndPlay("move", -1, c.duration);
        ASSERT_NE(state, nullptr);
        EXPECT_DOUBLE_EQ(state->fadeTotalTime(), c.fadeTotalTime);
        EXPECT_DOUBLE_EQ(state->timeScale(), c.timeScale);
        EXPECT_DOUBLE_EQ(state->currentTime(), c.currentTime);
    }
}

// A negative play count plays that many times, completes once and fades out by itself.
TEST(AnimationPlayback, CountedPlaysCompleteAndFadeOut) {
    Ref<Armature> armature = armatureWithAnimation(1000, 0, 1);
    std::vector<std::string> heard;
    for (const char* type : {"complete", "loopComplete", "fadeOut", "fadeOutComplete"})
        armature->addEventListener(type, [&heard](platform::NativeEvent* e) { heard.push_back(e->type()); });
    // The -3 overrides the single play set in the data.
    AnimationState* state = armature->animation()->gotoAndPlay("move", 0, -1, -3);
    EXPECT_EQ(state->playTimes(), 3);
    EXPECT_TRUE(state->autoFadeOut);
    // 3.5 s covers three passes of 1 s and leaves steps over for the fade-out. The first two
    // passes end in loopComplete, and only the third in complete.
    for (int i = 0; i < 35; ++i) armature->advanceTime(0.1);
    EXPECT_EQ(heard, (std::vector<std::string>{"loopComplete", "loopComplete", "complete", "fadeOut",
                                               "fadeOutComplete"}));
    // The finished state has left the list, so the old `state` pointer is not read again before it
    // is assigned anew below.
    EXPECT_TRUE(armature->animation()->animationStateList().empty());
    EXPECT_TRUE(armature->animation()->isComplete());

    // Stopping at half the animation.
    state = armature->animation()->gotoAndStop("move", 0, 0.5);
    // The playhead stays at 0.5, but the step is still needed to pose the bone: at 500 ms the
    // second key frame puts the root at x 100.
    armature->advanceTime(0.1);
    EXPECT_DOUBLE_EQ(state->currentTime(), 0.5);
    EXPECT_FALSE(state->isPlaying());
    EXPECT_DOUBLE_EQ(armature->getBone("root")->global().x, 100);
}
