/*
 * Checks the reader of the older data in its object form, largely by giving equal data to the XML
 * reader and stating where the two results agree and where they part. Three of the tests read both
 * forms through readBoth and run the same lookups on each model; the other two call the readers
 * directly. The subjects are slots taken from skins, the length of key frames, easing around
 * hidden displays, colour multipliers and leaving animations unread. Each test builds its own
 * input, so they share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DataBuilders.h"
#include "devodeVuder/objects/Object3DataParser.h"
#include "devodeVuder/objects/XML3DataParser.h"
#include "platform/core/Numbers.h"
#include "platform/data/Xml.h"

using namespace devodeVuder;
using namespace testsupport;
using platform::NaN;
using platform::Value;

namespace {

// Both forms of the same older data, read by their own readers.
struct Both {
    // The initialiser in readBoth fills these by position, so object has to stay first.
    platform::Ref<DevodeVuderData> object, xml;
};
// The handle to the parsed document is local and is released on return, so callers work with the
// two models alone. The two inputs have to be written to mean the same; nothing here compares
// them.
Both readBoth(const Value& object, const std::string& xml) {
    auto doc = platform::Xml::parse(xml);
    return {Object3DataParser::parseSkeletonData(object), XML3DataParser::parseSkeletonData(doc->root())};
}

}  // namespace

// Neither form has a slot list on the armature itself. Each slot of a skin gives the armature one
// slot, without merging by name: "day" and "night" both have an "arm", so two slots named "arm"
// result, in the order of the skins.
TEST(Object3DataParser, SlotsComeFromTheSkins) {
    Value object = obj({{"version", "3.0"}, {"frameRate", 24},
                        {"armature", list({obj({{"name", "a"},
                                                {"skin", list({obj({{"name", "day"},
                                                                    {"slot", list({obj({{"name", "arm"}, {"parent", "b"}, {"z", 3},
                                                                                        {"display", list({obj({{"name", "Img/day"}})})}})})}}),
                                                               obj({{"name", "night"},
                                                                    {"slot", list({obj({{"name", "arm"}, {"parent", "b"}, {"z", "x"},
                                                                                        {"display", list({obj({{"name", "Img/night"}})})}})})}})})}})})}});
    const char* xml = R"(<d version="3.0" frameRate="24"><armature name="a">
  <skin name="day"><slot name="arm" parent="b" z="3"><display name="Img/day"/></slot></skin>
  <skin name="night"><slot name="arm" parent="b" z="x"><display name="Img/night"/></slot></skin>
</armature></d>)";
    Both both = readBoth(object, xml);
    for (const auto& data : {both.object, both.xml}) {
        const ArmatureData& armature = *data->armatureDataList().at(0);
        // Asserted rather than expected, because the loop below indexes both entries.
        ASSERT_EQ(armature.slotDataList().size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            const SlotData& slot = *armature.slotDataList()[i];
            EXPECT_EQ(slot.name, "arm");
            EXPECT_EQ(slot.parent, "b");
            // The data gives no displayIndex, which reads as 0, the first display.
            EXPECT_EQ(slot.displayIndex, 0);
            EXPECT_TRUE(slot.displayDataList().empty());
        }
        EXPECT_EQ(armature.slotDataList()[0]->zOrder, 3);
        // The "night" slot has the z "x", which is no number and reads as 0, not as NaN.
        EXPECT_EQ(armature.slotDataList()[1]->zOrder, 0);
        // Since both slots have the same name, their displays are told apart by the skin that
        // holds them.
        EXPECT_EQ(armature.getSkinData("day")->getSlotData("arm")->displayDataList().at(0)->name, "Img/day");
        EXPECT_EQ(armature.getSkinData("night")->getSlotData("arm")->displayDataList().at(0)->name, "Img/night");
    }
}

// A duration of 0, or none at all, counts as one frame: 1000 / 24 = 41.67 ms, rounded to 42. Each
// start is the sum of the rounded durations before it, and the last frame runs to the end of the
// animation whatever its own duration says.
TEST(Object3DataParser, KeyFramesLastAtLeastOneFrame) {
    // Six frames at 24 per second: 250 ms.
    Value object = obj({{"version", "2.3"}, {"frameRate", 24}, {"isGlobal", 0},
                        {"armature", list({obj({{"animation", list({obj({{"name", "m"}, {"duration", 6},
                                                                         {"timeline", list({obj({{"name", "t"},
                                                                                                 {"frame", list({obj({{"duration", 0}}), obj({{"duration", 0.5}}), obj({}),
                                                                                                                 obj({{"duration", 0}})})}})})}})})}})})}});
    const char* xml = R"(<d version="2.3" frameRate="24" isGlobal="0"><armature><animation name="m" duration="6">
  <timeline name="t"><frame duration="0"/><frame duration="0.5"/><frame/><frame duration="0"/></timeline>
</animation></armature></d>)";
    Both both = readBoth(object, xml);
    struct Expected {
        int32_t position, duration;
    };
    // Half a frame is kept by the object form; the XML form counts whole frames, so it is one.
    const std::vector<Expected> objectFrames{{0, 42}, {42, 21}, {63, 42}, {105, 145}};
    // In the object form half a frame is 20.83 ms, rounded to 21, so the starts are 0, 42, 63 and
    // 105 and the last frame gets 250 - 105 = 145. In the XML form three frames of 42 put the last
    // start at 126, which leaves 124.
    const std::vector<Expected> xmlFrames{{0, 42}, {42, 42}, {84, 42}, {126, 124}};
    for (const auto& [data, expected] : {std::pair{both.object, objectFrames}, std::pair{both.xml, xmlFrames}}) {
        const AnimationData& animation = *data->armatureDataList().at(0)->getAnimationData("m");
        // Neither form gives a play count, which reads as once.
        EXPECT_EQ(animation.playTimes, 1);
        // One timeline of the older data becomes two in the model, a bone timeline and a slot
        // timeline of the same name, and both must have the same times. The casts give the list a
        // single element type, which cannot be deduced from two different pointer types.
        for (const Timeline* timeline : {static_cast<const Timeline*>(animation.getTimeline("t")),
                                         static_cast<const Timeline*>(animation.getSlotTimeline("t"))}) {
            ASSERT_EQ(timeline->frameList().size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(timeline->frameList()[i]->position, expected[i].position) << i;
                EXPECT_EQ(timeline->frameList()[i]->duration, expected[i].duration) << i;
            }
        }
        // Both timelines end with the same frame, so the animation's value is that frame's
        // duration: 145 in the object form and 124 in the XML form.
        EXPECT_EQ(animation.lastFrameDuration, expected.back().duration);
    }
}

// Around a key frame that hides the slot's display, the object form turns easing off, eases the
// rest of the timeline alike and stops the animation's own tweening; the XML form leaves it all.
TEST(Object3DataParser, HiddenDisplaysFixTheEasingOfTheObjectForm) {
    // Builds an animation of three timelines, each three frames long. The middle one, "blink",
    // hides its display in its second frame by displayIndex -1; the other two do not mention
    // displays.
    auto object = [](Value easing) {
        Value animation = obj({{"name", "m"}, {"duration", 3},
                               {"timeline", list({obj({{"name", "before"}, {"frame", list({obj({{"duration", 1}}), obj({{"duration", 2}})})}}),
                                                  obj({{"name", "blink"},
                                                       {"frame", list({obj({{"duration", 1}, {"displayIndex", 0}}),
                                                                       obj({{"duration", 1}, {"displayIndex", -1}}),
                                                                       obj({{"duration", 1}, {"displayIndex", 0}})})}}),
                                                  obj({{"name", "after"}, {"frame", list({obj({{"duration", 1}}), obj({{"duration", 2}})})}})})}});
        // An undefined easing leaves the key out altogether, so the first case covers a missing
        // key and not a stored undefined value.
        if (!easing.isUndefined()) animation.object().set("tweenEasing", easing);
        return obj({{"version", "3.0"}, {"frameRate", 24}, {"isGlobal", 0}, {"armature", list({obj({{"animation", list({animation})}})})}});
    };
    // In "blink" the frame that hides the display and the one before it get NaN; the third frame
    // and all of "after" share one value. An easing of 0.5 is used as it is, and 10 turns into 0.
    // With none given, bone frames get 0 while slot frames keep 10, the value a frame has when its
    // data gives no easing.
    struct Case {
        Value easing;
        // Bone and slot easing of the three "blink" frames, then of the two "after" frames.
        std::vector<double> blinkBone, blinkSlot, afterBone, afterSlot;
    } cases[] = {
        {Value(), {NaN, NaN, 0}, {NaN, NaN, 10}, {0, 0}, {10, 10}},
        {0.5, {NaN, NaN, 0.5}, {NaN, NaN, 0.5}, {0.5, 0.5}, {0.5, 0.5}},
        {10, {NaN, NaN, 0}, {NaN, NaN, 0}, {0, 0}, {0, 0}},
    };
    // Serves both kinds of timeline, since a pointer cast gives null for a frame of the other
    // kind. A frame of neither kind adds nothing, which shows as a list that is too short.
    auto easings = [](const Timeline& timeline) {
        std::vector<double> out;
        for (const auto& frame : timeline.frameList()) {
            if (auto* f = dynamic_cast<const TransformFrame*>(frame.get())) out.push_back(f->tweenEasing);
            if (auto* f = dynamic_cast<const SlotFrame*>(frame.get())) out.push_back(f->tweenEasing);
        }
        return out;
    };
    // NaN is not equal to itself, so comparing the vectors with == would reject every expected
    // list that has NaN in it.
    auto sameList = [](const std::vector<double>& a, const std::vector<double>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!same(a[i], b[i])) return false;
        return true;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.easing.toString());
        auto data = Object3DataParser::parseSkeletonData(object(c.easing));
        const AnimationData& a = *data->armatureDataList().at(0)->getAnimationData("m");
        // False in all three cases although the raw animation does not set autoTween: the reader
        // clears it because of the hidden display.
        EXPECT_FALSE(a.autoTween);
        EXPECT_TRUE(sameList(easings(*a.getTimeline("blink")), c.blinkBone));
        EXPECT_TRUE(sameList(easings(*a.getSlotTimeline("blink")), c.blinkSlot));
        // A timeline before the first hidden display is left alone; every one after it is taken.
        EXPECT_TRUE(sameList(easings(*a.getTimeline("before")), {10, 10}));
        EXPECT_TRUE(sameList(easings(*a.getTimeline("after")), c.afterBone));
        EXPECT_TRUE(sameList(easings(*a.getSlotTimeline("after")), c.afterSlot));
    }

    // Switched off by the data itself, nothing is fixed.
    Value off = object(Value());
    // Changes the raw animation inside off before it is read. autoTween is false in this model
    // too, so the flag cannot tell the two paths apart, but the easings can: "blink" keeps 10 in
    // all three frames.
    off.get("armature")[0].get("animation")[0].object().set("autoTween", 0);
    auto offData = Object3DataParser::parseSkeletonData(off);
    const AnimationData& untouched = *offData->armatureDataList().at(0)->getAnimationData("m");
    EXPECT_TRUE(sameList(easings(*untouched.getTimeline("blink")), {10, 10, 10}));

    // The second frame hides its display here as well, yet autoTween stays true and bone and slot
    // frames keep 10.
    auto doc = platform::Xml::parse(R"(<d version="3.0" frameRate="24" isGlobal="0"><armature><animation name="m" duration="3">
  <timeline name="blink"><frame duration="1" displayIndex="0"/><frame duration="1" displayIndex="-1"/><frame duration="1"/></timeline>
</animation></armature></d>)");
    auto xmlData = XML3DataParser::parseSkeletonData(doc->root());
    const AnimationData& fromXml = *xmlData->armatureDataList().at(0)->getAnimationData("m");
    EXPECT_TRUE(fromXml.autoTween);
    EXPECT_TRUE(sameList(easings(*fromXml.getTimeline("blink")), {10, 10, 10}));
    EXPECT_TRUE(sameList(easings(*fromXml.getSlotTimeline("blink")), {10, 10, 10}));
}

// The multiplier is a percentage, so "50" gives 0.5. Zero, empty text and text that is no number
// give 0 in the object form and 1 in the XML form. "0.5" gives 0 in both: it is not nothing, so
// the XML form does not put 1 in its place, and its whole part, 0, is what counts.
TEST(Object3DataParser, TheXmlFormReadsAMultiplierOfNothingAsUnchanged) {
    struct Case {
        const char* text;
        double object, xml;
    } cases[] = {{"0", 0, 1}, {"", 0, 1}, {"abc", 0, 1}, {"NaN", 0, 1}, {"50", 0.5, 0.5}, {"0.5", 0, 0}};
    for (const auto& c : cases) {
        Value object = obj({{"version", "3.0"}, {"frameRate", 24},
                            {"armature", list({obj({{"animation", list({obj({{"timeline", list({obj({{"name", "t"},
                                                                                                       {"frame", list({obj({{"colorTransform", obj({{"aM", c.text}})}})})}})})}})})}})})}});
        // The text goes into the attribute as it is, so a new case must not contain quotes or
        // markup characters.
        std::string xml = std::string(R"(<d version="3.0" frameRate="24"><armature><animation><timeline name="t"><frame><colorTransform aM=")") +
                          c.text + R"("/></frame></timeline></animation></armature></d>)";
        Both both = readBoth(object, xml);
        // The armature and the animation have no names and are reached by position; the timeline
        // is found by name. The chain counts on the frame having a colour, which the
        // colorTransform entry in both inputs gives it.
        auto alpha = [](const DevodeVuderData& d) {
            return d.armatureDataList().at(0)->animationDataList().at(0)->getSlotTimeline("t")->frameAt(0).color->alphaMultiplier;
        };
        EXPECT_EQ(alpha(*both.object), c.object) << c.text;
        EXPECT_EQ(alpha(*both.xml), c.xml) << c.text;
    }
}

// With the second argument true, the object form reads the first animation of each armature. The
// others go into the dictionary under the armature's name and then their own.
TEST(Object3DataParser, CanLeaveAnimationsUnread) {
    auto animation = [](const char* name) {
        return obj({{"name", name}, {"timeline", list({obj({{"name", "t"}, {"frame", list({obj({})})}})})}});
    };
    Value object = obj({{"version", "3.0"}, {"frameRate", 24},
                        {"armature", list({obj({{"name", "hero"}, {"animation", list({animation("stand"), animation("run"), animation("jump")})}}),
                                           obj({{"name", "bar"}, {"animation", list({animation("idle")})}})})}});
    // Owned by the test and filled through the pointer during the call.
    platform::ValueObject dictionary;
    auto data = Object3DataParser::parseSkeletonData(object, true, &dictionary);
    const ArmatureData& hero = *data->getArmatureDataByName("hero");
    ASSERT_EQ(hero.animationDataList().size(), 1u);
    EXPECT_EQ(hero.animationDataList()[0]->name, "stand");
    EXPECT_EQ(data->getArmatureDataByName("bar")->animationDataList().size(), 1u);
    const platform::ValueObject& heroAnimations = dictionary.get("hero").object();
    // Three animations less the one that was read leaves "run" and "jump".
    ASSERT_EQ(heroAnimations.size(), 2u);
    // The maps themselves, unread.
    EXPECT_TRUE(heroAnimations.get("run").strictEquals(object.get("armature")[0].get("animation")[1]));
    EXPECT_TRUE(heroAnimations.get("jump").strictEquals(object.get("armature")[0].get("animation")[2]));
    // An armature with nothing left over still gets an entry, an empty one.
    EXPECT_EQ(dictionary.get("bar").object().size(), 0u);
    // Without a dictionary the others are dropped.
    EXPECT_EQ(Object3DataParser::parseSkeletonData(object, true)->getArmatureDataByName("hero")->animationDataList().size(), 1u);

    // The XML form reads none and leaves the dictionary alone.
    auto doc = platform::Xml::parse(R"(<d version="3.0" frameRate="24"><armature name="hero">
  <animation name="stand"><timeline name="t"><frame/></timeline></animation></armature></d>)");
    platform::ValueObject untouched;
    auto fromXml = XML3DataParser::parseSkeletonData(doc->root(), true, &untouched);
    // Not even "stand" is read, although it comes first.
    EXPECT_TRUE(fromXml->getArmatureDataByName("hero")->animationDataList().empty());
    EXPECT_EQ(untouched.size(), 0u);
}
