/*
 * Checks how the XML reader turns attributes into model values, and where its results part from
 * those of the object reader. The first test builds the same content in both forms and looks at
 * single fields side by side. The others cover the flag for global data and the reading of atlas
 * data, including scaling, trimmed frames and repeated or missing names.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "DataBuilders.h"
#include "devodeVuder/objects/DataParser.h"
#include "devodeVuder/objects/XMLDataParser.h"
#include "platform/data/Amf3.h"
#include "platform/core/Numbers.h"

using namespace devodeVuder;
using namespace testsupport;
using platform::NaN;
using platform::Value;

namespace {

// Both helpers return references into the given model, so the model must outlive them.
const ArmatureData& firstArmature(const DevodeVuderData& data) { return *data.armatureDataList().at(0); }
const AnimationData& firstAnimation(const DevodeVuderData& data) {
    return *firstArmature(data).animationDataList().at(0);
}

}  // namespace

// The same keys with the same texts, once as attributes and once as map values: where the two
// forms read them differently, and where they agree.
TEST(XMLDataParser, ReadsValuesByTheRulesOfItsForm) {
    // The second transform (x 9) shows which record wins, the curve is given both as an attribute
    // and as an element, and the colour mixes a number, an empty text and a non-number.
    // isGlobal="0" keeps the bone values as written, with no conversion to parent-relative.
    auto doc = platform::Xml::parse(R"(
<anyName version="4.0" name="d" frameRate="24" isGlobal="0"><armature name="a">
  <bone name="b"><transform x="5"/><transform x="9"/></bone>
  <animation name="half" duration="0.5">
   <bone name="b">
    <frame duration="2.5" curve="0.25,0.1,0.25,1"><curve/></frame>
    <frame/>
   </bone>
   <slot name="b"><frame duration="1"><color aM="50" rM="" gM="abc"/></frame><frame duration="1"/></slot>
  </animation>
</armature></anyName>)");
    // Numbers are mostly given as texts here, so that differences come from the reader and not
    // from the type of the value. Only the curve has another shape, a real list.
    Value object = obj({{"version", "4.0"}, {"name", "d"}, {"frameRate", 24}, {"isGlobal", "0"},
                        {"armature", list({obj({{"name", "a"},
                                                {"bone", list({obj({{"name", "b"}, {"transform", obj({{"x", "5"}})}})})},
                                                {"animation",
                                                 list({obj({{"name", "half"}, {"duration", "0.5"},
                                                            {"bone", list({obj({{"name", "b"},
                                                                                {"frame", list({obj({{"duration", "2.5"}, {"curve", list({0.25, 0.1, 0.25, 1})}}),
                                                                                                obj({})})}})})},
                                                            {"slot", list({obj({{"name", "b"},
                                                                                {"frame", list({obj({{"duration", "1"}, {"color", obj({{"aM", "50"}, {"rM", ""}, {"gM", "abc"}})}}),
                                                                                                obj({{"duration", "1"}})})}})})}})})}})})}});
    // The XML side calls its reader directly, while the object goes through the general entry that
    // picks one.
    auto fromXml = XMLDataParser::parseDevodeVuderData(doc->root());
    auto fromObject = DataParser::parseData(object);

    auto bone = [](const DevodeVuderData& d) -> const BoneData& { return *firstArmature(d).getBoneData("b"); };
    auto boneFrame = [](const DevodeVuderData& d, size_t i) -> const TransformFrame& {
        return firstAnimation(d).getTimeline("b")->frameAt(i);
    };
    auto color = [](const DevodeVuderData& d) -> const platform::ColorTransform& {
        return *firstAnimation(d).getSlotTimeline("b")->frameAt(0).color;
    };
    struct Case {
        const char* what;
        // Flags and presence checks are turned into 0 or 1 so that one table can hold them beside
        // the numbers.
        std::function<double(const DevodeVuderData&)> field;
        // Durations show the main split at 24 frames per second. The object form keeps fractions:
        // 0.5 frames is 20.83, giving 21 ms, and 2.5 frames is 104.17, giving 104. The XML form
        // works in whole frames: 0.5 comes out as one frame, 42 ms, and 2.5 as two, 83 ms. An
        // absent length is NaN in one form and 0 in the other, and only the object form yields a
        // curve.
        double object, xml;
    } cases[] = {
        {"absent length", [&](auto& d) { return bone(d).length; }, NaN, 0},
        {"absent parent is a root", [&](auto& d) { return double(bone(d).parent.empty()); }, 1, 1},
        {"first transform record", [&](auto& d) { return bone(d).transform.x; }, 5, 5},
        {"animation of half a frame", [&](auto& d) { return double(firstAnimation(d).duration); }, 21, 42},
        {"frame of 2.5 frames", [&](auto& d) { return double(boneFrame(d, 0).duration); }, 104, 83},
        {"curve", [&](auto& d) { return double(bool(boneFrame(d, 0).curve)); }, 1, 0},
        {"absent event", [&](auto& d) { return double(boneFrame(d, 1).event.empty()); }, 1, 1},
        {"global flag", [&](auto& d) { return double(d.isGlobalData); }, 0, 0},
        {"colour given", [&](auto& d) { return color(d).alphaMultiplier; }, 0.5, 0.5},
        {"colour empty", [&](auto& d) { return color(d).redMultiplier; }, 0, 0},
        {"colour not a number", [&](auto& d) { return color(d).greenMultiplier; }, 0, 0},
        {"colour absent", [&](auto& d) { return color(d).blueMultiplier; }, 1, 1},
        {"no colour record", [&](auto& d) { return double(bool(firstAnimation(d).getSlotTimeline("b")->frameAt(1).color)); }, 0, 0},
    };
    for (const auto& c : cases) {
        // same() is needed instead of == because the absent length is expected to be NaN.
        EXPECT_TRUE(same(c.field(*fromObject), c.object)) << c.what << ": object form gives " << c.field(*fromObject);
        EXPECT_TRUE(same(c.field(*fromXml), c.xml)) << c.what << ": XML form gives " << c.field(*fromXml);
    }
}

// Data counts as global by default: a missing or empty attribute, "false", and even " 0" with its
// space leave the flag on.
TEST(XMLDataParser, OnlyTheExactTextZeroMarksParentRelativeData) {
    struct Case {
        const char* attribute;
        bool global;
    } cases[] = {
        {R"(isGlobal="0")", false}, {R"(isGlobal="false")", true}, {R"(isGlobal="")", true},
        {"", true},                 {R"(isGlobal=" 0")", true},    {R"(isGlobal="1")", true},
    };
    for (const auto& c : cases) {
        // The attribute is spliced in whole, so the row with an empty string stands for a document
        // without it.
        auto doc = platform::Xml::parse(std::string(R"(<d version="4.0" frameRate="30" )") + c.attribute + "/>");
        EXPECT_EQ(XMLDataParser::parseDevodeVuderData(doc->root())->isGlobalData, c.global) << c.attribute;
    }
}

TEST(XMLDataParser, ReadsAtlasData) {
    const char* text = R"(<TextureAtlas imagePath="x.png">
  <SubTexture name="a" x="101" y="101.9" width="20" height="8"/>
  <SubTexture name="trimmed" x="2" width="4" height="4" frameX="-2" frameY="-3" frameWidth="10" frameHeight="12" rotated="true"/>
  <SubTexture name="flat" frameWidth="10" frameHeight="0" rotated="True"/>
  <SubTexture x="3"/>
  <SubTexture name="a" x="9"/>
</TextureAtlas>)";
    // As AMF3 decoding delivers it, through the entry that picks the reader.
    auto atlas = DataParser::parseTextureAtlasData(Value(platform::makeRef<platform::XmlText>(text)), 2);
    // A missing name must become an empty string, not null or undefined; the strict comparison
    // also checks the type.
    EXPECT_TRUE(atlas->name.strictEquals(Value("")));
    std::vector<std::string> keys;
    for (const auto& [k, v] : atlas->textures()) keys.push_back(k);
    // The second "a" replaces the first but keeps its place in the order, and a SubTexture without
    // a name is stored under the empty key.
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "trimmed", "flat", ""}));
    // Values come from the later "a" alone: x is 9 / 2 = 4.5, and the width and height of the
    // earlier one are not carried over.
    EXPECT_EQ(atlas->getTextureData("a")->region, platform::Rectangle(4.5, 0, 0, 0));
    const TextureData& trimmed = *atlas->getTextureData("trimmed");
    EXPECT_EQ(trimmed.region, platform::Rectangle(1, 0, 2, 2));
    ASSERT_TRUE(trimmed.frame);
    // The frame is divided by the scale of 2 like the region, fractions included: -3 becomes -1.5.
    EXPECT_EQ(*trimmed.frame, platform::Rectangle(-1, -1.5, 5, 6));
    EXPECT_TRUE(trimmed.rotated);
    // A frame height of 0 means no frame, even though the width is 10.
    EXPECT_FALSE(atlas->getTextureData("flat")->frame);
    // "True" is not the exact text "true".
    EXPECT_FALSE(atlas->getTextureData("flat")->rotated);
    EXPECT_EQ(atlas->getTextureData("")->region, platform::Rectangle(1.5, 0, 0, 0));

    auto named = platform::Xml::parse(R"(<TextureAtlas name="hero"><SubTexture name="b" x="101" y="101.9"/></TextureAtlas>)");
    auto second = DataParser::parseTextureAtlasData(named->root(), 2);
    EXPECT_TRUE(second->name.strictEquals(Value("hero")));
    // y="101.9" is cut to 101 before the division by 2, giving 50.5; dividing first would give
    // 50.95.
    EXPECT_EQ(second->getTextureData("b")->region, platform::Rectangle(50.5, 50.5, 0, 0));
}
