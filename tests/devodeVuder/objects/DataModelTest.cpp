/*
 * Checks the skeleton data model on small armatures built by hand: what a new object holds, what
 * its lists accept, how names are looked up, how bones are ordered and how a skin fills the slots.
 * The helpers make named, reference-counted objects, which the tests add to an armature or data
 * object and then read back through its lists and getters. Identity and name are separate matters
 * here: adding the same object twice is refused or ignored, while two objects of one name may
 * stand in the same list. Each test builds its own objects, so the order of the tests does not
 * matter.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "devodeVuder/objects/DevodeVuderData.h"
#include "platform/core/Error.h"

using namespace devodeVuder;
using platform::ArgumentError;
using platform::makeRef;
using platform::Ref;

namespace {

template <class T>
Ref<T> named(const std::string& name) {
    auto r = makeRef<T>();
    r->name = name;
    return r;
}

// The parent is only a name and is not checked when the bone is added, so a child may come before
// its parent or name a bone that does not exist.
Ref<BoneData> bone(const std::string& name, const std::string& parent = "") {
    auto b = named<BoneData>(name);
    b->parent = parent;
    return b;
}

std::vector<std::string> boneNames(const ArmatureData& a) {
    std::vector<std::string> out;
    for (const auto& b : a.boneDataList()) out.push_back(b->name);
    return out;
}

}  // namespace

TEST(DataModel, NewObjectsHoldTheirDefaults) {
    BoneData b;
    EXPECT_FALSE(b.inheritScale);
    EXPECT_TRUE(b.inheritRotation);
    AnimationData a;
    EXPECT_EQ(a.playTimes, 0);
    EXPECT_TRUE(a.autoTween);
    EXPECT_EQ(a.fadeTime, 0);
    // NaN stands apart from every number, itself included, so an equality check could not confirm
    // this default.
    EXPECT_TRUE(std::isnan(a.tweenEasing));
    EXPECT_EQ(a.scale, 1);
    TransformFrame tf;
    EXPECT_EQ(tf.tweenEasing, 10);
    EXPECT_TRUE(tf.visible);
    EXPECT_FALSE(tf.curve);
    SlotFrame sf;
    EXPECT_TRUE(std::isnan(sf.zOrder));
    EXPECT_FALSE(sf.colorChanged());
    // A colour that is present but still at its defaults is no change; a single offset of 1 makes
    // it one.
    sf.color.emplace();
    EXPECT_FALSE(sf.colorChanged());
    sf.color->alphaOffset = 1;
    EXPECT_TRUE(sf.colorChanged());
}

TEST(DataModel, ListsRefuseNullAndRepeatsAndFindTheLastOfAName) {
    ArmatureData armature;
    auto b = bone("arm");
    armature.addBoneData(b);
    // The list compares objects, not names: it is the same bone object coming back that raises the
    // error.
    EXPECT_THROW(armature.addBoneData(b), ArgumentError);
    EXPECT_THROW(armature.addBoneData(nullptr), ArgumentError);
    try {
        armature.addSlotData(nullptr);
    } catch (const ArgumentError& e) {
        EXPECT_EQ(e.message(), "");
    }
    auto anim = named<AnimationData>("run");
    armature.addAnimationData(anim);
    armature.addAnimationData(anim);  // ignored
    EXPECT_EQ(armature.animationDataList().size(), 1u);
    EXPECT_THROW(armature.addAnimationData(nullptr), ArgumentError);

    // Timelines follow the rule of animations, where a repeat is dropped silently, but the frames
    // within a timeline follow that of bones, where a repeat raises an error.
    auto tl = named<TransformTimeline>("arm");
    anim->addTimeline(tl);
    anim->addTimeline(tl);
    EXPECT_EQ(anim->timelineList().size(), 1u);
    EXPECT_THROW(anim->addTimeline(nullptr), ArgumentError);
    auto frame = makeRef<TransformFrame>();
    tl->addFrame(frame);
    EXPECT_THROW(tl->addFrame(frame), ArgumentError);

    DevodeVuderData data;
    // With "hero", "other", "hero" in the list, the lookup returns the third entry, so a later
    // armature hides an earlier one of its name. Removing by name takes out both, not just the one
    // the lookup finds: three entries become one.
    auto first = named<ArmatureData>("hero"), second = named<ArmatureData>("hero");
    data.addArmatureData(first);
    data.addArmatureData(named<ArmatureData>("other"));
    data.addArmatureData(second);
    EXPECT_EQ(data.getArmatureDataByName("hero"), second.get());
    EXPECT_EQ(data.getArmatureDataByName("nobody"), nullptr);
    data.removeArmatureDataByName("hero");
    ASSERT_EQ(data.armatureDataList().size(), 1u);
    EXPECT_EQ(data.armatureDataList()[0]->name, "other");

    auto d1 = named<DisplayData>("arm"), d2 = named<DisplayData>("arm");
    data.addDisplayData(d1);
    data.addDisplayData(d2);
    EXPECT_EQ(data.getDisplayDataByName("arm"), d2.get());
    // A null display raises a different error type from the null bones, animations and timelines
    // above.
    EXPECT_THROW(data.addDisplayData(nullptr), platform::NullReferenceError);
}

TEST(DataModel, EmptyNamesFindTheFirstSlotAndSkin) {
    ArmatureData armature;
    EXPECT_EQ(armature.getSkinData(""), nullptr);
    EXPECT_EQ(armature.getSlotData(""), nullptr);
    auto s1 = named<SkinData>("a"), s2 = named<SkinData>("b");
    armature.addSkinData(s1);
    armature.addSkinData(s2);
    auto slot = named<SlotData>("x");
    armature.addSlotData(slot);
    EXPECT_EQ(armature.getSkinData(""), s1.get());
    EXPECT_EQ(armature.getSkinData("b"), s2.get());
    EXPECT_EQ(armature.getSlotData(""), slot.get());
    // Bones have no such fallback: even with one in the list, an empty name finds nothing.
    armature.addBoneData(bone("b1"));
    EXPECT_EQ(armature.getBoneData(""), nullptr);
}

// In the second case "lost" names an unknown parent and so ranks as a root beside "r". The two
// keep the order they were added in, then "c" follows at depth one and "g" at depth two. An empty
// list is sorted without complaint.
TEST(DataModel, BonesSortParentsFirst) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> bones;  // name, parent
        std::vector<std::string> sorted;
    } cases[] = {
        {{{"c", "r"}, {"r", ""}, {"g", "c"}}, {"r", "c", "g"}},
        {{{"g", "c"}, {"c", "r"}, {"lost", "nobody"}, {"r", ""}}, {"lost", "r", "c", "g"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        ArmatureData armature;
        for (const auto& [name, parent] : c.bones) armature.addBoneData(bone(name, parent));
        armature.sortBoneDataList();
        EXPECT_EQ(boneNames(armature), c.sorted);
    }
    // Bones that are their own ancestors have no parents-first order, so sorting must end in an
    // error and not loop. The second list shows that a valid root beside the cycle does not help,
    // and that a bone naming itself counts as one.
    for (auto cycle : {std::vector<std::pair<std::string, std::string>>{{"a", "b"}, {"b", "a"}},
                       {{"r", ""}, {"self", "self"}}}) {
        ArmatureData armature;
        for (const auto& [name, parent] : cycle) armature.addBoneData(bone(name, parent));
        EXPECT_THROW(armature.sortBoneDataList(), ArgumentError);
    }
}

TEST(DataModel, SetSkinDataGivesTheArmatureSlotsTheSkinsDisplays) {
    ArmatureData armature;
    auto body = named<SlotData>("body"), hat = named<SlotData>("hat");
    armature.addSlotData(body);
    armature.addSlotData(hat);
    auto plain = named<SkinData>("plain");
    auto skinBody = named<SlotData>("body"), skinTail = named<SlotData>("tail");
    auto d1 = named<DisplayData>("img/body"), d2 = named<DisplayData>("img/body2");
    skinBody->addDisplayData(d1);
    skinBody->addDisplayData(d2);
    skinTail->addDisplayData(named<DisplayData>("img/tail"));
    plain->addSlotData(skinBody);
    plain->addSlotData(skinTail);  // no such armature slot: skipped
    armature.addSkinData(plain);

    // The empty name picks "plain", the first skin. Its two displays reach "body" as the same
    // objects in the same order, while "hat", which the skin does not mention, stays empty.
    armature.setSkinData("");
    ASSERT_EQ(body->displayDataList().size(), 2u);
    EXPECT_EQ(body->displayDataList()[0], d1);
    EXPECT_EQ(body->displayDataList()[1], d2);
    EXPECT_TRUE(hat->displayDataList().empty());
    EXPECT_EQ(body->getDisplayData("img/body2"), d2.get());

    // An unknown skin still clears what the previous one had set, so the slots end up empty rather
    // than keeping their old displays.
    armature.setSkinData("missing");
    EXPECT_TRUE(body->displayDataList().empty());

    skinBody->addDisplayData(named<DisplayData>("again"));
    // Two separate slots may both be called "hat" within one skin. Both feed the armature's one
    // "hat", so the shared display would enter its list twice, and that raises the error.
    auto twice = named<SkinData>("twice");
    auto slotTwice = named<SlotData>("hat");
    auto shared = named<DisplayData>("shared");
    slotTwice->addDisplayData(shared);
    twice->addSlotData(slotTwice);
    twice->addSlotData(named<SlotData>("hat"));
    twice->slotDataList()[1]->addDisplayData(shared);
    armature.addSkinData(twice);
    EXPECT_THROW(armature.setSkinData("twice"), ArgumentError);
}
