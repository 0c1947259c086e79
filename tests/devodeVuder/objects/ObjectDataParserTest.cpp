/*
 * Feeds raw values in format 4.0 and raw atlas data to DataParser and compares the results with
 * numbers worked out by hand. heroData builds a parent-relative data set that is checked field by
 * field, and a smaller global one shows how transforms are made parent-relative during the read. A
 * table of bad inputs shows which error each gives, followed by odd values inside a valid
 * structure that are read without one. The last test covers the scaling of atlas regions and
 * repeated names. Input is built anew in each test, so none depends on another.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "DataBuilders.h"
#include "devodeVuder/objects/DataParser.h"
#include "platform/core/Error.h"
#include "platform/core/Numbers.h"
#include "platform/core/Trace.h"

using namespace devodeVuder;
using namespace testsupport;
using platform::NaN;
using platform::Value;
using std::numbers::pi;

namespace {

// Two armatures given parent-relative ("isGlobal" 0): a hero with a bone chain listed out of
// order, two slots, a skin with images and a child armature, a looping animation with curves and
// colour frames and a one-shot one; and a small value bar.
Value heroData() {
    // Several values are text ("12", "false", "NaN") or numbers that stand for booleans, so the
    // checks cover conversion too. "stand" lasts six frames, and the durations in each of its
    // filled frame lists add up to six: 2 + 4 for its own, 1 + 2 + 3 for "arm" and 3 + 3 for
    // "armSlot".
    Value hero = obj({
        {"name", "Hero"},
        {"bone", list({obj({{"name", "hand"}, {"parent", "arm"}, {"length", 5},
                            {"transform", obj({{"x", 20}, {"skX", 90}, {"skY", 90}})}}),
                       obj({{"name", "root"}, {"transform", obj({{"x", 1}, {"y", 2}})}}),
                       obj({{"name", "arm"}, {"parent", "root"}, {"length", "12"}, {"inheritScale", 0},
                            {"inheritRotation", "false"}, {"transform", obj({{"scX", "NaN"}, {"scY", 2}})}})})},
        {"slot", list({obj({{"name", "armSlot"}, {"parent", "arm"}, {"z", 2}, {"blendMode", "add"}, {"displayIndex", 1}}),
                       obj({{"name", "handSlot"}, {"parent", "hand"}, {"z", "NaN"}})})},
        {"skin", list({obj({{"name", ""},
                            {"slot", list({obj({{"name", "armSlot"},
                                                {"display", list({obj({{"name", "Img/arm"}, {"type", "image"},
                                                                       {"transform", obj({{"x", 3}, {"pX", 10}, {"pY", 4}})}}),
                                                                  obj({{"name", "Sword"}, {"type", "armature"}})})}}),
                                           obj({{"name", "handSlot"},
                                                {"display", list({obj({{"name", "Img/hand"}, {"type", "image"}})})}})})}})})},
        {"animation",
         list({obj({{"name", "stand"}, {"duration", 6}, {"playTimes", 0}, {"fadeInTime", 0.25}, {"scale", 2},
                    {"tweenEasing", 0.5}, {"autoTween", "false"},
                    {"frame", list({obj({{"duration", 2}, {"event", "step"}, {"sound", "tap"}, {"action", "next"}}),
                                    obj({{"duration", 4}})})},
                    {"bone", list({obj({{"name", "arm"}, {"scale", 1.5}, {"offset", 0.25}, {"pX", 1}, {"pY", 2},
                                        {"frame", list({obj({{"duration", 1}, {"curve", list({0.25, 0.1, 0.25, 1})},
                                                             {"transform", obj({{"x", 5}, {"skX", 45}})},
                                                             {"tweenRotate", 1}, {"hide", "1"}}),
                                                        obj({{"duration", 2}, {"transform", obj({{"pX", 3}, {"pY", 4}})},
                                                             {"scXOffset", 0.5}, {"tweenScale", "false"}}),
                                                        obj({{"duration", 3}, {"curve", list({0.1, 0.2, 0.3})}})})}}),
                                   obj({{"name", "hand"}, {"frame", list({})}})})},
                    {"slot", list({obj({{"name", "armSlot"},
                                        {"frame", list({obj({{"duration", 3}, {"displayIndex", 1},
                                                             {"color", obj({{"aM", 50}, {"rO", 10.9}, {"bM", "NaN"}})}}),
                                                        obj({{"duration", 3}, {"z", 1}, {"color", 0}, {"hide", true}})})}})})}}),
               obj({{"name", "attack"}, {"duration", 3}, {"frame", list({})},
                    {"bone", list({obj({{"name", "hand"},
                                        {"frame", list({obj({{"duration", 2}, {"tweenEasing", -1}}),
                                                        obj({{"duration", 2}})})}})})}})})},
    });
    // The bone, the slot and the skin's slot all share the name "num0". The skin has no name and
    // is found later under the empty name.
    Value info = obj({{"name", "Info"},
                      {"bone", list({obj({{"name", "num0"}})})},
                      {"slot", list({obj({{"name", "num0"}, {"parent", "num0"}})})},
                      {"skin", list({obj({{"slot", list({obj({{"name", "num0"},
                                                              {"display", list({obj({{"name", "Img/arm"}})})}})})}})})}});
    // The 0 for isGlobal matters: without the key the data would count as global and its
    // transforms would be converted.
    return obj({{"version", "4.0"}, {"name", "human"}, {"frameRate", 24}, {"isGlobal", 0}, {"armature", list({hero, info})}});
}

// Keeps the order of the list, so comparing the result checks the order as well as the names. It
// takes any list whose items point to something with a name.
std::vector<std::string> names(const auto& list) {
    std::vector<std::string> out;
    for (const auto& item : list) out.push_back(item->name);
    return out;
}

}  // namespace

// The ASSERT lines guard what follows them: a list of the wrong length or a missing curve ends the
// test before it is indexed or followed.
TEST(ObjectDataParser, ReadsTheObjectFormOfFormat40) {
    auto data = DataParser::parseData(heroData());
    EXPECT_EQ(data->name, "human");
    EXPECT_FALSE(data->isGlobalData);
    ASSERT_EQ(names(data->armatureDataList()), (std::vector<std::string>{"Hero", "Info"}));
    const ArmatureData& hero = *data->getArmatureDataByName("Hero");

    // Bones, parents first.
    ASSERT_EQ(names(hero.boneDataList()), (std::vector<std::string>{"root", "arm", "hand"}));
    // A missing length gives NaN, not 0, while missing inherit flags count as true and a missing
    // parent as empty text.
    const BoneData& root = *hero.getBoneData("root");
    EXPECT_TRUE(std::isnan(root.length));
    EXPECT_TRUE(root.inheritRotation && root.inheritScale);
    EXPECT_EQ(root.parent, "");
    EXPECT_EQ(root.transform.x, 1);
    EXPECT_EQ(root.transform.y, 2);
    // The length comes from the text "12". The two flags come from the number 0 and the text
    // "false", which both read as false.
    const BoneData& arm = *hero.getBoneData("arm");
    EXPECT_EQ(arm.length, 12);
    EXPECT_FALSE(arm.inheritScale);
    EXPECT_FALSE(arm.inheritRotation);
    EXPECT_EQ(arm.transform.scaleX, 0);  // "NaN" is not absent
    EXPECT_EQ(arm.transform.scaleY, 2);
    const BoneData& hand = *hero.getBoneData("hand");
    // Angles are degrees in the data and radians in the model, so 90 becomes pi / 2.
    EXPECT_DOUBLE_EQ(hand.transform.skewX, pi / 2);
    EXPECT_EQ(hand.global, DVTransform());  // parent-relative data keeps no global copy

    // Slots, skins and displays.
    const SlotData& armSlot = *hero.getSlotData("armSlot");
    EXPECT_EQ(armSlot.parent, "arm");
    EXPECT_EQ(armSlot.zOrder, 2);
    EXPECT_EQ(armSlot.blendMode, "add");
    EXPECT_EQ(armSlot.displayIndex, 1);
    // The z is the text "NaN", which reads as 0 here just as it does for scaleX above.
    EXPECT_EQ(hero.getSlotData("handSlot")->zOrder, 0);
    EXPECT_TRUE(armSlot.displayDataList().empty());  // displays stay with the skin
    const SlotData& skinSlot = *hero.getSkinData("")->getSlotData("armSlot");
    ASSERT_EQ(skinSlot.displayDataList().size(), 2u);
    const DisplayData& image = *skinSlot.displayDataList()[0];
    EXPECT_EQ(image.type, DisplayData::IMAGE);
    EXPECT_EQ(image.transform.x, 3);
    // The display's transform has pX 10 and pY 4, yet its pivot stays NaN. Frames differ: further
    // down, the same two keys do fill a frame's pivot.
    EXPECT_TRUE(std::isnan(image.pivot.x) && std::isnan(image.pivot.y));
    EXPECT_EQ(skinSlot.displayDataList()[1]->type, DisplayData::ARMATURE);
    // Both sides are addresses, so the lookup has to give the skin's own object and not an equal
    // one.
    EXPECT_EQ(data->getDisplayDataByName("Sword"), skinSlot.displayDataList()[1].get());
    // The value bar's "Img/arm" was read last.
    EXPECT_EQ(data->getDisplayDataByName("Img/arm"),
              data->getArmatureDataByName("Info")->getSkinData("")->getSlotData("num0")->displayDataList()[0].get());

    // The looping animation: 6 frames at 24 per second.
    const AnimationData& stand = *hero.getAnimationData("stand");
    EXPECT_EQ(stand.frameRate, 24u);
    EXPECT_EQ(stand.duration, 250);
    EXPECT_EQ(stand.playTimes, 0);
    EXPECT_EQ(stand.fadeTime, 0.25);
    EXPECT_EQ(stand.scale, 2);
    EXPECT_EQ(stand.tweenEasing, 0.5);
    EXPECT_FALSE(stand.autoTween);
    ASSERT_EQ(stand.frameList().size(), 2u);
    const Frame& own = *stand.frameList()[0];
    EXPECT_EQ(own.event, "step");
    EXPECT_EQ(own.sound, "tap");
    EXPECT_EQ(own.action, "next");
    // Two frames are 83.33 ms, rounded to 83. The second frame takes the rest of the animation,
    // 167 ms.
    EXPECT_EQ(stand.frameList()[1]->position, 83);
    EXPECT_EQ(stand.frameList()[1]->duration, 250 - 83);

    ASSERT_EQ(names(stand.timelineList()), (std::vector<std::string>{"arm"}));  // "hand" had no frames
    const TransformTimeline& armLine = *stand.getTimeline("arm");
    EXPECT_EQ(armLine.scale, 1.5);
    EXPECT_EQ(armLine.offset, 0.25);
    // These are the pX and pY of the timeline itself, not those of a frame.
    EXPECT_EQ(armLine.originPivot, platform::Point(1, 2));
    EXPECT_EQ(armLine.duration, 250);
    // Parent-relative data needs no conversion, so the flag stays false; the test of global data
    // expects true.
    EXPECT_FALSE(armLine.transformed);
    // One frame is 41.67 ms, rounded to 42, and two are 83.33, rounded to 83. Starts add up the
    // rounded durations, 42 + 83 = 125, and the last frame runs to the end, 250 - 125 = 125.
    struct Expected {
        int32_t position, duration;
    } expected[] = {{0, 42}, {42, 83}, {125, 125}};
    ASSERT_EQ(armLine.frameList().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(armLine.frameAt(i).position, expected[i].position) << i;
        EXPECT_EQ(armLine.frameAt(i).duration, expected[i].duration) << i;
    }
    // Four curve numbers make two points in the order x, y, x, y. With skX 45 and no skY, skewX is
    // pi / 4 and skewY stays 0. The hide value "1" makes the frame invisible, and without a
    // tweenEasing in the data the frame gets 10.
    const TransformFrame& f0 = armLine.frameAt(0);
    ASSERT_TRUE(f0.curve);
    EXPECT_EQ(f0.curve->point1(), platform::Point(0.25, 0.1));
    EXPECT_EQ(f0.curve->point2(), platform::Point(0.25, 1));
    EXPECT_EQ(f0.transform.x, 5);
    EXPECT_DOUBLE_EQ(f0.transform.skewX, pi / 4);
    EXPECT_EQ(f0.transform.skewY, 0);
    EXPECT_EQ(f0.tweenRotate, 1);
    EXPECT_FALSE(f0.visible);
    EXPECT_EQ(f0.tweenEasing, 10);
    EXPECT_TRUE(f0.tweenScale);
    // Of the two scale offsets the data gives scXOffset alone, so y stays 0. The text "false"
    // turns tweenScale off; in the frame before, which does not mention it, it is on.
    const TransformFrame& f1 = armLine.frameAt(1);
    EXPECT_EQ(f1.pivot, platform::Point(3, 4));
    EXPECT_EQ(f1.scaleOffset, platform::Point(0.5, 0));
    EXPECT_FALSE(f1.tweenScale);
    EXPECT_FALSE(armLine.frameAt(2).curve);  // three numbers make no curve

    const SlotTimeline& slotLine = *stand.getSlotTimeline("armSlot");
    ASSERT_EQ(slotLine.frameList().size(), 2u);
    const SlotFrame& s0 = slotLine.frameAt(0);
    EXPECT_EQ(s0.displayIndex, 1);
    // A missing z reads as 0 in parent-relative data; in global data it gives NaN.
    EXPECT_EQ(s0.zOrder, 0);
    ASSERT_TRUE(s0.color);
    // Multipliers are percentages: aM 50 gives 0.5, the missing red and green stay at 1, and bM
    // "NaN" gives 0. Offsets are cut to whole numbers, so rO 10.9 gives 10.
    EXPECT_EQ(*s0.color, platform::ColorTransform(1, 1, 0, 0.5, 10, 0, 0, 0));
    // Starts after three frames, 3 * 1000 / 24 = 125 ms. Its colour is given as 0, which is no
    // map, so the frame has none.
    const SlotFrame& s1 = slotLine.frameAt(1);
    EXPECT_EQ(s1.position, 125);
    EXPECT_EQ(s1.zOrder, 1);
    EXPECT_FALSE(s1.color);
    EXPECT_FALSE(s1.visible);
    // The animation's own last frame lasts 167 ms, and the last frames of "arm" and "armSlot" last
    // 125. The shorter time is the one stored.
    EXPECT_EQ(stand.lastFrameDuration, 125);
    // Holds the bones without a timeline. "root" is not mentioned in the animation, and "hand" has
    // an empty frame list, which comes to the same. The comparison covers the order too.
    EXPECT_EQ(stand.hideTimelineNameMap, (std::vector<std::string>{"hand", "root"}));

    // The one-shot animation and its defaults.
    const AnimationData& attack = *hero.getAnimationData("attack");
    EXPECT_EQ(attack.duration, 125);
    // The raw animation gives no playTimes, fadeInTime, scale, tweenEasing or autoTween, so this
    // and the next four checks show the defaults.
    EXPECT_EQ(attack.playTimes, 1);
    EXPECT_EQ(attack.fadeTime, 0);
    EXPECT_EQ(attack.scale, 1);
    EXPECT_TRUE(std::isnan(attack.tweenEasing));
    EXPECT_TRUE(attack.autoTween);
    EXPECT_TRUE(attack.frameList().empty());
    EXPECT_EQ(attack.getTimeline("hand")->frameAt(0).tweenEasing, -1);
    // The two frames ask for four frames' time in an animation of three. The first takes 83 of the
    // 125 ms, and the second is cut to the remaining 42 instead of its own 83.
    EXPECT_EQ(attack.getTimeline("hand")->frameAt(1).duration, 125 - 83);
    EXPECT_EQ(attack.lastFrameDuration, 42);
    EXPECT_EQ(attack.hideTimelineNameMap, (std::vector<std::string>{"arm", "root"}));
}

// The child is listed before its parent, and its parent-relative transform is worked out from the
// parent's global one, so bones have to be sorted before they are converted.
TEST(ObjectDataParser, GlobalDataIsConvertedWhileRead) {
    Value raw = obj({{"version", "4.0"}, {"name", "g"}, {"frameRate", 10},  // "isGlobal" absent: global
                     {"armature", list({obj({
                                      {"name", "a"},
                                      {"bone", list({obj({{"name", "child"}, {"parent", "root"},
                                                          {"transform", obj({{"x", 15}, {"y", 10}, {"scX", 2}})}}),
                                                     obj({{"name", "root"}, {"transform", obj({{"x", 10}, {"y", 10}})}})})},
                                      {"slot", list({obj({{"name", "s"}, {"parent", "root"}, {"z", 4}})})},
                                      {"skin", list({obj({{"name", "default"}})})},
                                      {"animation", list({obj({{"name", "idle"},
                                                               {"bone", list({obj({{"name", "child"},
                                                                                   {"frame", list({obj({{"transform", obj({{"x", 18}, {"y", 10}, {"scX", 4}})}})})}})})},
                                                               {"slot", list({obj({{"name", "root"},
                                                                                   {"frame", list({obj({{"z", 6}}), obj({})})}})})}})})}})})}});
    auto data = DataParser::parseData(raw);
    EXPECT_TRUE(data->isGlobalData);
    const ArmatureData& a = *data->armatureDataList()[0];
    const BoneData& child = *a.getBoneData("child");
    // The global values are kept beside the converted ones. With the root at (10, 10), the child's
    // x is 15 - 10 = 5 and its y is 10 - 10 = 0.
    EXPECT_EQ(child.global.x, 15);
    EXPECT_EQ(child.transform.x, 5);
    EXPECT_EQ(child.transform.y, 0);
    const AnimationData& idle = *a.getAnimationData("idle");
    // "root" is at x 10 but has no bone timeline in this animation, so that 10 is not taken off:
    // the result is 18 - 5 = 13 and not 18 - 10 - 5 = 3.
    const TransformFrame& f = idle.getTimeline("child")->frameAt(0);
    EXPECT_EQ(f.global.x, 18);
    // The parent has no timeline: the frame is taken from the origin, less the rest transform.
    EXPECT_EQ(f.transform.x, 18 - 5);
    EXPECT_EQ(f.transform.scaleX, 2);
    EXPECT_TRUE(idle.getTimeline("child")->transformed);
    // The timeline is named "root" after the bone that slot "s" hangs on, not after the slot. A
    // frame's z is stored relative to the slot's own, 6 - 4 = 2.
    const SlotTimeline& slots = *idle.getSlotTimeline("root");
    EXPECT_EQ(slots.frameAt(0).zOrder, 2);
    EXPECT_TRUE(std::isnan(slots.frameAt(1).zOrder));  // no "z" in global data
}

TEST(ObjectDataParser, RefusesWhatItCannotRead) {
    // Collects trace output, so that the message about the frame rate can be checked at the end.
    platform::TraceCapture log;
    auto withArmatures = [](Value armatures) { return obj({{"version", "4.0"}, {"armature", armatures}}); };
    // Each bone names the other as its parent, so no order can put parents first.
    Value cyclic = withArmatures(list({obj({{"bone", list({obj({{"name", "a"}, {"parent", "b"}}),
                                                             obj({{"name", "b"}, {"parent", "a"}})})}})}));
    // Argument means ArgumentError, for null, undefined, false, 0, empty text and a bone cycle.
    // Version means an Error with a fixed message: the version has to match as text, so "4.0 "
    // with a space, the number 4 and a missing version are all refused. Null means
    // NullReferenceError, for a null or undefined entry in a list.
    enum Kind { Argument, Version, Null } ;
    struct Case {
        const char* what;
        Value raw;
        Kind kind;
    } cases[] = {
        {"null", nullptr, Argument},
        {"undefined", Value(), Argument},
        {"false", false, Argument},
        {"zero", 0, Argument},
        {"empty text", "", Argument},
        {"no version", obj({}), Version},
        {"version with a space", obj({{"version", "4.0 "}}), Version},
        {"version as a number", obj({{"version", 4}}), Version},
        {"unknown version", obj({{"version", "5.5"}}), Version},
        {"null armature", withArmatures(list({nullptr})), Null},
        {"null bone", withArmatures(list({obj({{"bone", list({Value()})}})})), Null},
        {"bone cycle", cyclic, Argument},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Handlers are tried from the top, so the general Error stands last and takes what the two
        // specific ones did not. Getting past parseData without an exception counts as a failure.
        try {
            DataParser::parseData(c.raw);
            ADD_FAILURE() << "no error";
        } catch (const platform::NullReferenceError&) {
            EXPECT_EQ(c.kind, Null);
        } catch (const platform::ArgumentError&) {
            EXPECT_EQ(c.kind, Argument);
        } catch (const platform::Error& e) {
            EXPECT_EQ(c.kind, Version);
            EXPECT_EQ(e.message(), "Nonsupport version!");
        }
    }
    // Values of the wrong kind are read by the rules and never fail.
    log.clear();
    // Clearing the log keeps messages from the cases above from satisfying the check below. The
    // entry 5 is neither null nor a map and still makes an armature, where a null entry throws.
    auto data = DataParser::parseData(withArmatures(
        list({5, obj({{"bone", "not a list"}, {"slot", list({"text", 3})},
                      {"animation", list({obj({{"duration", "x"}, {"bone", list({obj({{"frame", list({true})}})})}})})}})})));
    ASSERT_EQ(data->armatureDataList().size(), 2u);
    // The text and the number 3 each make a slot: an entry of the wrong kind is not skipped.
    EXPECT_EQ(data->armatureDataList()[1]->slotDataList().size(), 2u);
    // Without a frame rate every time is 0 ms.
    EXPECT_EQ(data->armatureDataList()[1]->animationDataList()[0]->duration, 0);
    EXPECT_TRUE(log.contains("has no frame rate"));
}

TEST(ObjectDataParser, ReadsAtlasData) {
    Value raw = obj({{"name", 7},
                     {"SubTexture",
                      list({obj({{"name", "a"}, {"x", 101}, {"y", 101.9}, {"width", "20"}, {"height", 8}}),
                            obj({{"name", "trimmed"}, {"x", 2}, {"width", 4}, {"height", 4}, {"frameX", -2},
                                 {"frameY", -3}, {"frameWidth", 10}, {"frameHeight", 12}, {"rotated", "true"}}),
                            obj({{"name", "half"}, {"frameWidth", 10}, {"frameHeight", 0}, {"rotated", true}}),
                            obj({{"name", "__name"}, {"x", 1}}),
                            obj({{"x", 3}}),
                            obj({{"name", "a"}, {"x", 9}})})}});
    // The scale of 2 divides positions and sizes, in the regions as well as in the frames.
    auto atlas = DataParser::parseTextureAtlasData(raw, 2);
    EXPECT_TRUE(atlas->name.strictEquals(Value(7)));  // kept as given
    std::vector<std::string> keys;
    for (const auto& [k, v] : atlas->textures()) keys.push_back(k);
    // Keys stand in order of first appearance. The second "a" replaces the texture but keeps the
    // first place, a missing name becomes the key "null", and "__name" is a key like the others.
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "trimmed", "half", "__name", "null"}));
    EXPECT_EQ(atlas->getTextureData("a")->region, platform::Rectangle(4.5, 0, 0, 0));  // replaced by the later "a"
    const TextureData& trimmed = *atlas->getTextureData("trimmed");
    // x is 2 / 2 = 1, and the missing y reads as 0. The frame below keeps its negative offsets, so
    // -3 becomes -1.5.
    EXPECT_EQ(trimmed.region, platform::Rectangle(1, 0, 2, 2));
    ASSERT_TRUE(trimmed.frame);
    EXPECT_EQ(*trimmed.frame, platform::Rectangle(-1, -1.5, 5, 6));
    EXPECT_TRUE(trimmed.rotated);
    // A frame height of 0 means no frame. rotated goes with the frame, so it stays false although
    // the data says true.
    EXPECT_FALSE(atlas->getTextureData("half")->frame);
    EXPECT_FALSE(atlas->getTextureData("half")->rotated);

    // Read apart from the atlas above, where the later "a" replaced the entry with these numbers.
    // y 101.9 is cut to 101 before it is divided, which gives 50.5 and not 50.95.
    auto first = DataParser::parseTextureAtlasData(obj({{"SubTexture", list({obj({{"name", "b"}, {"x", 101}, {"y", 101.9}})})}}), 2);
    EXPECT_EQ(first->getTextureData("b")->region, platform::Rectangle(50.5, 50.5, 0, 0));
    EXPECT_TRUE(first->name.isUndefined());
    // Null atlas data gives NullReferenceError, whereas parseData answers null with ArgumentError.
    EXPECT_THROW(DataParser::parseTextureAtlasData(nullptr), platform::NullReferenceError);
}
