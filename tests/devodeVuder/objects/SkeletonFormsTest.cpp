/*
 * Checks that one rig, written as objects and as XML in the layouts of versions 4.0, 3.0 and 2.3,
 * reads into the same model, and that unreadable input raises the right kind of error. Builders in
 * the anonymous namespace produce the raw forms, sharing the bones, displays and animation-level
 * frames so that the layouts differ only where the formats do. The first test turns the 4.0 object
 * into a reference text and compares the other forms with it, after evening out the known
 * differences of the older formats. The second feeds broken documents through the common entry and
 * then calls the readers directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "DataBuilders.h"
#include "ModelText.h"
#include "devodeVuder/objects/DataParser.h"
#include "devodeVuder/objects/Object3DataParser.h"
#include "devodeVuder/objects/XML3DataParser.h"
#include "devodeVuder/objects/XMLDataParser.h"
#include "platform/data/Amf3.h"
#include "platform/core/Error.h"

using namespace devodeVuder;
using namespace testsupport;
using platform::Value;

namespace {

// XML as AMF3 decoding delivers it.
Value xmlValue(std::string text) { return Value(platform::makeRef<platform::XmlText>(std::move(text))); }

// One small rig in every form and version. It is global data (no "isGlobal"), lists a child bone
// before its parent, and animates both bones and both slots; the timelines of the older formats
// carry the bone and the slot keys of the same frame together.
Value bonesOf() {
    // Positions are global: root stands at (10, 20) and arm at (15, 20), so relative to root the
    // arm lies at (5, 0). Because hand comes before arm, and arm before nothing but its own
    // parent's entry, a reader that converted bones strictly in list order would meet hand before
    // its parent had been read.
    return list({obj({{"name", "hand"}, {"parent", "arm"}, {"length", 4},
                      {"transform", obj({{"x", 25}, {"y", 20}, {"skX", 30}, {"skY", 30}})}}),
                 obj({{"name", "root"}, {"length", 0}, {"transform", obj({{"x", 10}, {"y", 20}})}}),
                 obj({{"name", "arm"}, {"parent", "root"}, {"length", 12}, {"inheritScale", 0},
                      {"transform", obj({{"x", 15}, {"y", 20}, {"scX", 2}})}})});
}
// Any slot name other than "arm" gets the two displays of the hand, the first of them a nested
// armature.
Value displaysOf(const char* slot) {
    // Wrapped in a std::string because == on two char pointers would compare addresses, not
    // characters.
    if (std::string(slot) == "arm")
        return list({obj({{"name", "Img/arm"}, {"type", "image"},
                          {"transform", obj({{"x", 3}, {"y", -1}, {"skX", 90}, {"skY", 90}})}})});
    // Sword has no transform at all, and the image gives only scX and a pivot, so the defaults for
    // missing transform values are exercised too. The pivot (5, 6) is the one the comparison test
    // checks in the older formats.
    return list({obj({{"name", "Sword"}, {"type", "armature"}}),
                 obj({{"name", "Img/hand"}, {"type", "image"}, {"transform", obj({{"scX", 0.5}, {"pX", 5}, {"pY", 6}})}})});
}
// Frames of the animation itself, as opposed to those of a bone or slot. The two durations of 2
// add up to the animation's duration of 4; change them together.
Value ownFrames() {
    return list({obj({{"duration", 2}, {"event", "hit"}, {"sound", "swing"}}), obj({{"duration", 2}, {"action", "idle"}})});
}

// The reference form. Here slots are listed on the armature with parent, z and blend mode, the
// skin only attaches displays to them by name, and the animation keeps bone and slot timelines in
// separate lists. Scale, offset, tweenEasing and hide of "arm" therefore appear in both lists with
// equal values. Any change to the rig has to be repeated in legacyObject and in both XML builders,
// or the comparison fails.
Value format40Object() {
    return obj({{"version", "4.0"}, {"name", "rig"}, {"frameRate", 24},
                {"armature",
                 list({obj({{"name", "Rig"},
                            {"bone", bonesOf()},
                            {"slot", list({obj({{"name", "arm"}, {"parent", "arm"}, {"z", 1}, {"blendMode", "add"}}),
                                           obj({{"name", "hand"}, {"parent", "hand"}, {"z", 2}})})},
                            {"skin", list({obj({{"name", ""},
                                                {"slot", list({obj({{"name", "arm"}, {"display", displaysOf("arm")}}),
                                                               obj({{"name", "hand"}, {"display", displaysOf("hand")}})})}})})},
                            {"animation",
                             list({obj({{"name", "wave"}, {"duration", 4}, {"playTimes", 0}, {"fadeInTime", 0.3}, {"scale", 1.5},
                                        {"frame", ownFrames()},
                                        {"bone", list({obj({{"name", "arm"}, {"scale", 2}, {"offset", 0.25}, {"pX", 1}, {"pY", 2},
                                                            {"frame", list({obj({{"duration", 1}, {"tweenEasing", 0.5}, {"tweenRotate", 1},
                                                                                 {"transform", obj({{"x", 18}, {"y", 20}, {"skX", 45}, {"skY", 45}, {"scX", 2}})}}),
                                                                            obj({{"duration", 3}, {"tweenScale", 0}, {"hide", 1}, {"scXOffset", 0.5},
                                                                                 {"transform", obj({{"x", 15}, {"y", 22}, {"pX", 3}, {"pY", 4}})}})})}}),
                                                       obj({{"name", "hand"},
                                                            {"frame", list({obj({{"duration", 4},
                                                                                 {"transform", obj({{"x", 25}, {"y", 20}, {"skX", 30}, {"skY", 30}})}})})}})})},
                                        {"slot", list({obj({{"name", "arm"}, {"scale", 2}, {"offset", 0.25},
                                                            {"frame", list({obj({{"duration", 1}, {"tweenEasing", 0.5}, {"color", obj({{"aM", 50}, {"rO", 10}})}}),
                                                                            obj({{"duration", 3}, {"hide", 1}, {"displayIndex", 1}, {"z", 3}})})}}),
                                                       obj({{"name", "hand"}, {"frame", list({obj({{"duration", 4}})})}})})}})})}})})}});
}

// The same rig in the older layout: parent, z and blendMode sit on the skin's slots, and a single
// "timeline" list carries the transform, colorTransform, displayIndex and z of a frame together.
// The repeat count is in "loop", whose 0 equals the playTimes of the 4.0 form; playTimes is 3
// here, so the two keys disagree on purpose of telling which one is read. Only the version text
// varies between 3.0 and 2.3.
Value legacyObject(const char* version) {
    return obj({{"version", version}, {"name", "rig"}, {"frameRate", 24},
                {"armature",
                 list({obj({{"name", "Rig"},
                            {"bone", bonesOf()},
                            {"skin", list({obj({{"name", ""},
                                                {"slot", list({obj({{"name", "arm"}, {"parent", "arm"}, {"z", 1}, {"blendMode", "add"},
                                                                    {"display", displaysOf("arm")}}),
                                                               obj({{"name", "hand"}, {"parent", "hand"}, {"z", 2},
                                                                    {"display", displaysOf("hand")}})})}})})},
                            {"animation",
                             list({obj({{"name", "wave"}, {"duration", 4}, {"loop", 0}, {"playTimes", 3}, {"fadeInTime", 0.3},
                                        {"scale", 1.5}, {"frame", ownFrames()},
                                        {"timeline", list({obj({{"name", "arm"}, {"scale", 2}, {"offset", 0.25}, {"pX", 1}, {"pY", 2},
                                                                {"frame", list({obj({{"duration", 1}, {"tweenEasing", 0.5}, {"tweenRotate", 1},
                                                                                     {"transform", obj({{"x", 18}, {"y", 20}, {"skX", 45}, {"skY", 45}, {"scX", 2}})},
                                                                                     {"colorTransform", obj({{"aM", 50}, {"rO", 10}})}}),
                                                                                obj({{"duration", 3}, {"tweenScale", 0}, {"hide", 1}, {"scXOffset", 0.5},
                                                                                     {"displayIndex", 1}, {"z", 3},
                                                                                     {"transform", obj({{"x", 15}, {"y", 22}, {"pX", 3}, {"pY", 4}})}})})}}),
                                                           obj({{"name", "hand"},
                                                                {"frame", list({obj({{"duration", 4},
                                                                                     {"transform", obj({{"x", 25}, {"y", 20}, {"skX", 30}, {"skY", 30}})}})})}})})}})})}})})}});
}

// XML counterpart of bonesOf(), with the same order and numbers. Both XML builders splice it in,
// so an edit here reaches every XML version but must be matched in the object form.
const char* kBonesXml = R"(
  <bone name="hand" parent="arm" length="4"><transform x="25" y="20" skX="30" skY="30"/></bone>
  <bone name="root" length="0"><transform x="10" y="20"/></bone>
  <bone name="arm" parent="root" length="12" inheritScale="0"><transform x="15" y="20" scX="2"/></bone>)";
const char* kArmDisplaysXml = R"(<display name="Img/arm" type="image"><transform x="3" y="-1" skX="90" skY="90"/></display>)";
// XML counterpart of the list displaysOf() returns for "hand". The order matters, since frames
// pick a display by displayIndex.
const char* kHandDisplaysXml =
    R"(<display name="Sword" type="armature"/><display name="Img/hand" type="image"><transform scX="0.5" pX="5" pY="6"/></display>)";
// XML counterpart of ownFrames(), placed directly inside the animation element ahead of the
// timelines.
const char* kOwnFramesXml = R"(<frame duration="2" event="hit" sound="swing"/><frame duration="2" action="idle"/>)";

// Attribute for attribute the content of format40Object(), with every number written as text.
std::string format40Xml() {
    // The first literal is made a std::string because two char pointers cannot be joined with +.
    return std::string(R"(<devodeVuder version="4.0" name="rig" frameRate="24"><armature name="Rig">)") + kBonesXml +
           R"(<slot name="arm" parent="arm" z="1" blendMode="add"/><slot name="hand" parent="hand" z="2"/>
  <skin name=""><slot name="arm">)" + kArmDisplaysXml + R"(</slot><slot name="hand">)" + kHandDisplaysXml +
           R"(</slot></skin>
  <animation name="wave" duration="4" playTimes="0" fadeInTime="0.3" scale="1.5">)" + kOwnFramesXml + R"(
   <bone name="arm" scale="2" offset="0.25" pX="1" pY="2">
    <frame duration="1" tweenEasing="0.5" tweenRotate="1"><transform x="18" y="20" skX="45" skY="45" scX="2"/></frame>
    <frame duration="3" tweenScale="0" hide="1" scXOffset="0.5"><transform x="15" y="22" pX="3" pY="4"/></frame>
   </bone>
   <bone name="hand"><frame duration="4"><transform x="25" y="20" skX="30" skY="30"/></frame></bone>
   <slot name="arm" scale="2" offset="0.25">
    <frame duration="1" tweenEasing="0.5"><color aM="50" rO="10"/></frame>
    <frame duration="3" hide="1" displayIndex="1" z="3"/>
   </slot>
   <slot name="hand"><frame duration="4"/></slot>
  </animation></armature></devodeVuder>)";
}

// Follows legacyObject() field by field. The root element is called "skeleton" here and
// "devodeVuder" in the 4.0 text, so the comparison also shows that the root's name does not decide
// how a document is read.
std::string legacyXml(const std::string& version) {
    return R"(<skeleton version=")" + version + R"(" name="rig" frameRate="24"><armature name="Rig">)" + kBonesXml +
           R"(<skin name=""><slot name="arm" parent="arm" z="1" blendMode="add">)" + kArmDisplaysXml +
           R"(</slot><slot name="hand" parent="hand" z="2">)" + kHandDisplaysXml + R"(</slot></skin>
  <animation name="wave" duration="4" loop="0" playTimes="3" fadeInTime="0.3" scale="1.5">)" + kOwnFramesXml + R"(
   <timeline name="arm" scale="2" offset="0.25" pX="1" pY="2">
    <frame duration="1" tweenEasing="0.5" tweenRotate="1"><transform x="18" y="20" skX="45" skY="45" scX="2"/><colorTransform aM="50" rO="10"/></frame>
    <frame duration="3" tweenScale="0" hide="1" scXOffset="0.5" displayIndex="1" z="3"><transform x="15" y="22" pX="3" pY="4"/></frame>
   </timeline>
   <timeline name="hand"><frame duration="4"><transform x="25" y="20" skX="30" skY="30"/></frame></timeline>
  </animation></armature></skeleton>)";
}

}  // namespace

TEST(SkeletonForms, EveryFormAndVersionReadsTheSameRig) {
    // Models are compared as text, which lets pivots that are NaN match each other; compared as
    // numbers they would never be equal.
    const std::string expected = testsupport::modelText(*DataParser::parseData(format40Object()));
    // The reference is global data, converted while read.
    ASSERT_NE(expected.find("data rig global=1"), std::string::npos);
    // Guards the reference itself: equal texts prove little if the timeline details are not in
    // them. The duration comes from 4 frames at 24 per second, 166.67 ms, rounded to 167.
    ASSERT_NE(expected.find("bone timeline arm duration=167 scale=2 offset=0.25 pivot=1,2 transformed=1"),
              std::string::npos);

    struct Form {
        std::string what;
        Value raw;
        // Selects the extra checks and adjustments for data read from the older layouts.
        bool legacy;
    } forms[] = {
        {"4.0 XML", xmlValue(format40Xml()), false},
        {"3.0 object", legacyObject("3.0"), true},
        {"2.3 object", legacyObject("2.3"), true},
        {"3.0 XML", xmlValue(legacyXml("3.0")), true},
        {"2.3 XML", xmlValue(legacyXml("2.3")), true},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.what);
        platform::Ref<DevodeVuderData> data = DataParser::parseData(form.raw);
        if (form.legacy) {
            // The older formats come out parent-relative, so the data no longer counts as global,
            // and they keep the display pivots that "4.0" leaves out.
            EXPECT_FALSE(data->isGlobalData);
            // Set only after the flag has been checked above, so that the known difference does
            // not fail the text comparison below.
            data->isGlobalData = true;
            // Stays valid because data holds the model until the end of the loop body.
            DisplayData& hand = *data->getDisplayDataByName("Img/hand");
            // The older formats keep the pX and pY of the display, and a display that gives none
            // ends up at (0, 0). Both are checked before the loop below overwrites them with NaN
            // to match the reference text.
            EXPECT_EQ(hand.pivot, platform::Point(5, 6));
            EXPECT_EQ(data->getDisplayDataByName("Img/arm")->pivot, platform::Point(0, 0));
            for (const char* name : {"Img/hand", "Img/arm", "Sword"})
                data->getDisplayDataByName(name)->pivot = platform::Point(platform::NaN, platform::NaN);
        }
        // From here on, any difference left between the two texts is a difference in how the form
        // was read.
        EXPECT_EQ(testsupport::modelText(*data), expected);
    }
}

// Each row names the kind of error its input must raise, and the catch clauses compare that with
// the one that arrived. Reading without an error is a failure as well.
TEST(SkeletonForms, RefusesWhatItCannotRead) {
    enum Kind { Argument, Version, Null, BadXml };
    // The smallest older document that gets as far as a timeline: no bones, no skin, one animation
    // around the given element.
    auto legacyWithTimeline = [](const char* timeline) {
        return std::string(R"(<s version="3.0" frameRate="24"><armature><animation name="a">)") + timeline +
               "</animation></armature></s>";
    };
    struct Case {
        const char* what;
        Value raw;
        // The error family expected, matched against the handler that is reached.
        Kind kind;
    } cases[] = {
        {"no version", xmlValue("<devodeVuder/>"), Version},
        {"version with a space", xmlValue(R"(<devodeVuder version="4.0 "/>)"), Version},
        {"unknown version", xmlValue(R"(<devodeVuder version="5.5"/>)"), Version},
        // The older document kind is no XML element: the object reader finds no version in it.
        {"XML document kind", Value(platform::makeRef<platform::XmlText>(R"(<d version="4.0"/>)", true)), Version},
        {"not well formed", xmlValue(R"(<devodeVuder version="4.0">)"), BadXml},
        {"empty text", xmlValue(""), BadXml},
        {"timeline without frames, XML", xmlValue(legacyWithTimeline(R"(<timeline name="t"/>)")), Null},
        {"timeline without frames, object",
         obj({{"version", "2.3"},
              {"armature", list({obj({{"animation", list({obj({{"timeline", list({obj({{"name", "t"}})})}})})}})})}}),
         Null},
        {"null timeline", obj({{"version", "3.0"}, {"armature", list({obj({{"animation", list({obj({{"timeline", list({nullptr})}})})}})})}}),
         Null},
        {"null skin slot", obj({{"version", "3.0"}, {"armature", list({obj({{"skin", list({obj({{"slot", list({nullptr})}})})}})})}}),
         Null},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Handlers are tried from top to bottom, so platform::Error stands last and receives only
        // what the more specific ones above did not take. Moved up, it would swallow any type
        // derived from it and blur the kinds.
        try {
            DataParser::parseData(c.raw);
            // Reached only when parseData returns normally.
            ADD_FAILURE() << "no error";
        } catch (const platform::NullReferenceError& e) {
            EXPECT_EQ(c.kind, Null) << e.message();
        } catch (const platform::TypeError& e) {
            EXPECT_EQ(c.kind, BadXml) << e.message();
            // An unclosed root and an empty text both have to be reported by the XML parser
            // itself, not by a later step that misses a version.
            EXPECT_NE(e.message().find("XML parser failure"), std::string::npos);
        } catch (const platform::ArgumentError& e) {
            EXPECT_EQ(c.kind, Argument) << e.message();
        } catch (const platform::Error& e) {
            EXPECT_EQ(c.kind, Version);
            // One message covers a missing version, an unknown one such as 5.5, and "4.0 " with
            // its trailing space, which shows that the version is compared exactly.
            EXPECT_EQ(e.message(), "Nonsupport version!");
        }
    }

    // The older readers take only their own versions; null input is an argument error everywhere.
    auto doc = platform::Xml::parse(R"(<devodeVuder version="4.0"/>)");
    // A version 4.0 document is readable through DataParser, but calling an older reader directly
    // on it must fail.
    EXPECT_THROW(XML3DataParser::parseSkeletonData(doc->root()), platform::Error);
    EXPECT_THROW(Object3DataParser::parseSkeletonData(obj({{"version", "4.0"}})), platform::Error);
    // The number 0 is refused like a null input, before any version is looked for.
    EXPECT_THROW(Object3DataParser::parseSkeletonData(0), platform::ArgumentError);
    // A default-made XmlElement stands for no element at all.
    EXPECT_THROW(XML3DataParser::parseSkeletonData(platform::XmlElement()), platform::ArgumentError);
    EXPECT_THROW(DataParser::parseData(platform::XmlElement()), platform::ArgumentError);
    // The atlas entry differs from the skeleton entry above: the same null element raises a
    // NullReferenceError here, not an ArgumentError.
    EXPECT_THROW(DataParser::parseTextureAtlasData(platform::XmlElement()), platform::NullReferenceError);
}
