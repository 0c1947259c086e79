/*
 * Checks the conversion of animation data from armature space to values relative to parent bones
 * and rest poses, done in place on the objects passed in. The helpers build small armatures and
 * timelines by hand, with local values starting out equal to the global ones, and return
 * references through which a test reads the results afterwards. Where a bone has a parent,
 * transformArmatureData has to run before transformAnimationData, because key frames are measured
 * against the bone's local rest transform. The last argument of transformAnimationData and the
 * transformed mark on a timeline keep data from being converted when it should not be.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "devodeVuder/objects/DevodeVuderData.h"
#include "devodeVuder/utils/DVDataUtil.h"

using namespace devodeVuder;
using platform::makeRef;
using platform::Ref;
using std::numbers::pi;

namespace {

DVTransform make(double x, double y, double rotation, double scale = 1) {
    DVTransform t;
    t.x = x;
    t.y = y;
    t.setRotation(rotation);
    t.scaleX = t.scaleY = scale;
    return t;
}

// Angles are compared as plain numbers, not modulo a turn, so a rotation that is off by 2 pi
// fails. The unwrapping test depends on that.
void expectNear(const DVTransform& actual, const DVTransform& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
    EXPECT_NEAR(actual.skewX, expected.skewX, 1e-9);
    EXPECT_NEAR(actual.skewY, expected.skewY, 1e-9);
    EXPECT_NEAR(actual.scaleX, expected.scaleX, 1e-9);
    EXPECT_NEAR(actual.scaleY, expected.scaleY, 1e-9);
}

// A bone in armature space, as global data gives it.
Ref<BoneData> addBone(ArmatureData& armature, const std::string& name, const std::string& parent,
                      const DVTransform& global) {
    auto b = makeRef<BoneData>();
    b->name = name;
    b->parent = parent;
    // The local transform starts as a copy of the global one, which is already right for a root
    // bone. The parent is given by name only, so it may be added later or not exist at all.
    b->global = b->transform = global;
    armature.addBoneData(b);
    return b;
}

// Key frames given in armature space, laid end to end.
Ref<TransformTimeline> addTimeline(AnimationData& animation, const std::string& bone,
                                   std::initializer_list<std::pair<int32_t, DVTransform>> frames,
                                   int32_t tweenRotate = 0) {
    auto t = makeRef<TransformTimeline>();
    t->name = bone;
    int32_t position = 0;
    for (const auto& [duration, global] : frames) {
        auto f = makeRef<TransformFrame>();
        f->position = position;
        f->duration = duration;
        f->global = f->transform = global;
        f->tweenRotate = tweenRotate;
        // A frame starts where the one before it ends: durations 500 and 1500 give positions 0 and
        // 500, and a timeline 2000 long.
        position += duration;
        t->addFrame(f);
    }
    t->duration = position;
    animation.addTimeline(t);
    return t;
}

Ref<SlotTimeline> addSlotTimeline(AnimationData& animation, const std::string& name, std::vector<double> zs) {
    auto t = makeRef<SlotTimeline>();
    t->name = name;
    for (double z : zs) {
        auto f = makeRef<SlotFrame>();
        f->zOrder = z;
        t->addFrame(f);
    }
    animation.addSlotTimeline(t);
    return t;
}

}  // namespace

TEST(DVDataUtil, HideTimelinesListUnanimatedBonesInReverseOrder) {
    ArmatureData armature;
    for (const char* n : {"a", "b", "c"}) addBone(armature, n, "", DVTransform());
    AnimationData animation;
    addTimeline(animation, "b", {{100, DVTransform()}});
    addSlotTimeline(animation, "a", {0});  // slot timelines play no part
    DVDataUtil::addHideTimeline(animation, armature);
    // The second call must not append the names again: the list stays at two entries.
    DVDataUtil::addHideTimeline(animation, armature);
    EXPECT_EQ(animation.hideTimelineNameMap, (std::vector<std::string>{"c", "a"}));
}

TEST(DVDataUtil, BonesBecomeRelativeToTheirParents) {
    ArmatureData armature;
    // The child is added before its parent, so the result may not depend on that order. Its offset
    // from the root is (5, 0); turned back by pi / 2 this is (0, -5), and divided by the root's
    // scale of 2 it is (0, -2.5).
    auto child = addBone(armature, "child", "root", make(15, 10, pi / 2, 2));
    addBone(armature, "root", "", make(10, 10, pi / 2, 2));
    // No bone has the name "nobody", so this one keeps its armature-space transform.
    auto orphan = addBone(armature, "orphan", "nobody", make(3, 4, 0));
    DVDataUtil::transformArmatureData(armature);
    expectNear(child->transform, make(0, -2.5, 0, 1));
    expectNear(orphan->transform, make(3, 4, 0));
}

// Two key frames of a root bone: the rest transform comes off, and the second frame's rotation is
// unwrapped against the first according to the first frame's tweenRotate.
TEST(DVDataUtil, KeyFrameRotationsUnwrap) {
    // With tweenRotate 0 the second angle is taken the short way round: -6 from the first becomes
    // about 0.283. Otherwise the sign gives the direction and the number counts turns, the first
    // of which is used up if the angle already lies that way: from 1.0 with 2, 0.5 gains two turns
    // but 1.5 only one.
    struct Case {
        double first, second;
        int32_t tweenRotate;
        double expected;
    } cases[] = {
        {3.0, -3.0, 0, 3.0 + (-6.0 + 2 * pi)},
        {1.0, 0.5, 1, 0.5 + 2 * pi},
        {1.0, 0.5, 2, 0.5 + 4 * pi},
        {1.0, 1.5, 2, 1.5 + 2 * pi},
        {0.5, 1.0, -1, 1.0 - 2 * pi},
        {0.5, 1.0, -2, 1.0 - 4 * pi},
        {1.0, 0.5, -1, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tweenRotate);
        ArmatureData armature;
        DVTransform rest = make(10, 0, 0.25, 2);
        addBone(armature, "root", "", rest);
        AnimationData animation;
        // The rest rotation of 0.25 is added to both angles so that it cancels out. Of the first
        // frame, x 15 - 10 leaves 5 and scale 4 / 2 leaves 2: offsets and angles are subtracted,
        // scales divided.
        auto t = addTimeline(animation, "root",
                             {{100, make(15, 0, c.first + 0.25, 4)}, {100, make(10, 0, c.second + 0.25, 2)}},
                             c.tweenRotate);
        DVDataUtil::transformAnimationData(animation, armature, true);
        expectNear(t->frameAt(0).transform, make(5, 0, c.first, 2));
        EXPECT_NEAR(t->frameAt(1).transform.skewX, c.expected, 1e-9);
        EXPECT_NEAR(t->frameAt(1).transform.skewY, c.expected, 1e-9);
        EXPECT_TRUE(t->transformed);
    }
}

// root -> arm -> hand. Without a timeline on the root, the hand's key frame is taken relative to
// the arm's global pose tweened to the frame's time; with one, the root's global pose and the
// arm's converted local pose compose the hand's parent.
TEST(DVDataUtil, KeyFramesFollowTheAnimatedAncestors) {
    {
        ArmatureData armature;
        addBone(armature, "root", "", make(0, 0, 0));
        addBone(armature, "arm", "root", make(0, 0, 0));
        addBone(armature, "hand", "arm", make(60, 0, 0));
        DVDataUtil::transformArmatureData(armature);
        AnimationData animation;
        addTimeline(animation, "arm", {{1000, make(0, 0, 0)}, {1000, make(100, 0, pi / 2)}});
        double c = std::cos(pi / 4), s = std::sin(pi / 4);
        // At time 500 the arm is halfway between its key frames, at (50, 0) and turned by pi / 4.
        // The hand lies 10 along that direction, so its local x is 10, less its rest offset of 60.
        // Its angle is pi / 2 - pi / 4.
        auto hand = addTimeline(animation, "hand", {{500, make(0, 0, 0)}, {1500, make(50 + 10 * c, 10 * s, pi / 2)}});
        DVDataUtil::transformAnimationData(animation, armature, true);
        expectNear(hand->frameAt(1).transform, make(10 - 60, 0, pi / 4));
    }
    {
        ArmatureData armature;
        addBone(armature, "root", "", make(100, 0, 0));
        addBone(armature, "arm", "root", make(110, 0, 0));
        addBone(armature, "hand", "arm", make(115, 0, 0));
        // Leaves local rest offsets of 10 for the arm and 5 for the hand, which the key frames
        // below repeat under a root turned by pi / 2. Only the hand's extra turn of pi / 4
        // therefore remains after conversion.
        DVDataUtil::transformArmatureData(armature);
        AnimationData animation;
        addTimeline(animation, "root", {{100, make(100, 0, pi / 2)}});
        auto arm = addTimeline(animation, "arm", {{100, make(100, 10, pi / 2)}});
        auto hand = addTimeline(animation, "hand", {{100, make(100, 15, 3 * pi / 4)}});
        DVDataUtil::transformAnimationData(animation, armature, true);
        expectNear(arm->frameAt(0).transform, make(0, 0, 0));
        expectNear(hand->frameAt(0).transform, make(0, 0, pi / 4));
    }
}

TEST(DVDataUtil, SlotFramesBecomeRelativeToTheBonesSlot) {
    ArmatureData armature;
    addBone(armature, "body", "", DVTransform());
    addBone(armature, "tail", "", DVTransform());
    addBone(armature, "bare", "", DVTransform());
    // The slot of "body" is neither the first nor the last, so finding its z order of 5 takes a
    // match on the parent's name.
    for (auto [name, parent, z] : {std::tuple{"s1", "tail", 3.0}, {"s2", "body", 5.0}, {"s3", "other", 8.0}}) {
        auto slot = makeRef<SlotData>();
        slot->name = name;
        slot->parent = parent;
        slot->zOrder = z;
        armature.addSlotData(slot);
    }
    AnimationData animation;
    auto body = addSlotTimeline(animation, "body", {7, 9});
    auto bare = addSlotTimeline(animation, "bare", {10});  // no slot on the bone: the last slot counts

    // Without a skin there is no slot list: nothing changes, but the timelines are marked.
    AnimationData noSkin;
    auto untouched = addSlotTimeline(noSkin, "body", {7});
    DVDataUtil::transformAnimationData(noSkin, armature, true);
    EXPECT_EQ(untouched->frameAt(0).zOrder, 7);
    EXPECT_TRUE(untouched->transformed);

    // An empty skin is enough to make the slots count.
    armature.addSkinData(makeRef<SkinData>());
    // With false as the last argument the slot frames are neither changed nor marked, which leaves
    // them for the next call to convert.
    DVDataUtil::transformAnimationData(animation, armature, false);
    EXPECT_EQ(body->frameAt(0).zOrder, 7);
    EXPECT_FALSE(body->transformed);

    DVDataUtil::transformAnimationData(animation, armature, true);
    // Subtracting the slot's 5 twice would turn the first frame's 7 into -3 instead of 2.
    DVDataUtil::transformAnimationData(animation, armature, true);  // marked: not again
    EXPECT_EQ(body->frameAt(0).zOrder, 2);
    EXPECT_EQ(body->frameAt(1).zOrder, 4);
    EXPECT_EQ(bare->frameAt(0).zOrder, 2);
}
