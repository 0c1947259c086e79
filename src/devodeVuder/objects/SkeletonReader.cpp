/*
 * Builds the atlas, skeleton and animation model from a tree of nodes, with one template for the
 * object form and the XML form. readDevodeVuderData sends versions 2.3 and 3.0 to readLegacy; both
 * share a context with the frame rate, the global flag and the data that collects displays. Within
 * an armature, bones, slots and skins come first, then the conversion of global data and the sort,
 * and animations last, because their post-processing takes the finished armature. Frame counts
 * become milliseconds as they are read, and placeFrames then derives the positions.
 */
#include "devodeVuder/objects/SkeletonReader.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "devodeVuder/core/DevodeVuder.h"
#include "devodeVuder/utils/ConstValues.h"
#include "devodeVuder/utils/DVDataUtil.h"
#include "platform/core/Error.h"
#include "platform/core/Trace.h"

namespace devodeVuder::detail {

using platform::Ref;
using C = ConstValues;

namespace {

// A count of frames where nothing, or nothing but a fraction, stands for one frame.
double atLeastOneFrame(double frames) noexcept { return frames == 0 || std::isnan(frames) ? 1 : frames; }

// Called for timeline after timeline, this keeps the shortest last key frame: from 1000, last
// frames of 400 and 250 ms give 250. The list must not be empty, since back() needs an element;
// callers test that first.
int32_t lastDuration(const Timeline& timeline, int32_t last) {
    return std::min(last, timeline.frameList().back()->duration);
}

bool isLegacyVersion(const std::string& version) { return version == "2.3" || version == "3.0"; }

// Older data turns easing off around frames that hide the slot's display, and otherwise eases
// every key frame of such a timeline the same way, since the animation then stops tweening by
// itself.
void fixHiddenDisplayEasing(AnimationData& animation,
                            const std::vector<std::pair<SlotTimeline*, TransformTimeline*>>& pairs) {
    for (const auto& [slots, bones] : pairs) {
        // Both lists are read from the same key frame nodes, so index i is the same moment in the
        // slot and the bone timeline.
        size_t count = std::min(slots->frameList().size(), bones->frameList().size());
        for (size_t i = 0; i < count; ++i) {
            SlotFrame& slotFrame = slots->frameAt(i);
            TransformFrame& boneFrame = bones->frameAt(i);
            // The last frame is followed by the first, as when the animation loops, so a hidden
            // first frame also stops the easing of the last one.
            const SlotFrame& next = slots->frameAt(i + 1 < slots->frameList().size() ? i + 1 : 0);
            // A negative display index shows nothing. Easing goes off on the hidden frame and on
            // the one leading into it: with indexes 0, -1, 0, 0, frames 0 and 1 get NaN.
            if (slotFrame.displayIndex < 0 || next.displayIndex < 0) {
                slotFrame.tweenEasing = boneFrame.tweenEasing = platform::NaN;
            } else if (animation.tweenEasing == 10) {
                slotFrame.tweenEasing = boneFrame.tweenEasing = 0;
            } else if (!std::isnan(animation.tweenEasing)) {
                slotFrame.tweenEasing = boneFrame.tweenEasing = animation.tweenEasing;
            } else if (boneFrame.tweenEasing == 10) {
                boneFrame.tweenEasing = 0;
            }
        }
    }
    // The easing now stands in the frames themselves, so the animation-wide switch is turned off.
    animation.autoTween = false;
}

// What bone and slot timelines share: name, scale, offset, the animation's duration, and the key
// frames laid end to end.
template <class T, class Node, class ReadFrame>
Ref<T> readTimeline(const Node& node, int32_t duration, ReadFrame&& readFrame) {
    auto timeline = platform::makeRef<T>();
    timeline->name = node.text(C::A_NAME);
    timeline->scale = rules::nanToZero(node.number(C::A_SCALE, 1));
    timeline->offset = rules::nanToZero(node.number(C::A_OFFSET, 0));
    // Must be set before placeFrames, which stretches or shortens the last key frame to end here.
    timeline->duration = duration;
    node.each(C::FRAME, [&](const Node& frame) { timeline->addFrame(readFrame(frame)); });
    placeFrames(*timeline);
    return timeline;
}

}  // namespace

// Each frame starts where the one before it ends, and the last is cut or stretched to the
// timeline's end. This absorbs rounding: three frames of 1 at a rate of 24 read as 42 ms each, in
// a timeline of 125 ms, so they start at 0, 42 and 84 and the last lasts 41. The timeline's
// duration must already be set.
void placeFrames(Timeline& timeline) {
    // Durations add up with the wrap of 32-bit integers, never overflowing in C++.
    uint32_t position = 0;
    for (const auto& frame : timeline.frameList()) {
        frame->position = static_cast<int32_t>(position);
        position += static_cast<uint32_t>(frame->duration);
    }
    if (!timeline.frameList().empty()) {
        Frame& last = *timeline.frameList().back();
        last.duration =
            static_cast<int32_t>(static_cast<uint32_t>(timeline.duration) - static_cast<uint32_t>(last.position));
    }
}

template <class Node>
Ref<AtlasData> SkeletonReader<Node>::readAtlas(const Node& root, double scale) {
    auto result = platform::makeRef<AtlasData>();
    result->name = root.atlasName(C::A_NAME);
    root.each(C::SUB_TEXTURE, [&](const Node& entry) {
        std::string name = entry.textOrNull(C::A_NAME).value_or("null");
        // The integer is taken before the division, so only the quotient keeps a fraction: 101.9
        // at scale 2 reads as 101 and gives 50.5.
        auto coordinate = [&](std::string_view key) { return entry.integer(key) / scale; };
        platform::Rectangle region(coordinate(C::A_X), coordinate(C::A_Y), coordinate(C::A_WIDTH),
                                   coordinate(C::A_HEIGHT));
        bool rotated = entry.rotatedFlag(C::A_ROTATED);
        double frameWidth = coordinate(C::A_FRAME_WIDTH);
        double frameHeight = coordinate(C::A_FRAME_HEIGHT);
        std::optional<platform::Rectangle> frame;
        // A missing size reads as 0, so an entry without a frame leaves the optional empty and the
        // texture has just its region.
        if (frameWidth > 0 && frameHeight > 0)
            frame = platform::Rectangle(coordinate(C::A_FRAME_X), coordinate(C::A_FRAME_Y), frameWidth, frameHeight);
        result->setTextureData(name, platform::makeRef<TextureData>(region, frame, rotated));
    });
    return result;
}

// Fills the data's name and returns the context that the nested readers pass on. The context holds
// a plain pointer to data, so it must not outlive it; callers keep a Ref for the whole read.
template <class Node>
ReadContext SkeletonReader<Node>::beginRead(const Node& root, DevodeVuderData& data, bool isGlobal) {
    ReadContext context;
    context.frameRate = static_cast<uint32_t>(root.integer(C::A_FRAME_RATE));
    data.name = root.text(C::A_NAME);
    context.data = &data;
    context.isGlobal = isGlobal;
    // Every time then reads 0 ms; the data still loads, but say why nothing will move.
    if (context.frameRate == 0)
        platform::trace("[devodeVuder] skeleton data \"" + data.name + "\" has no frame rate: every time reads 0 ms");
    return context;
}

template <class Node>
Ref<DevodeVuderData> SkeletonReader<Node>::readDevodeVuderData(const Node& root) {
    std::string version = root.text(C::A_VERSION);
    if (isLegacyVersion(version)) return readLegacy(root, false, nullptr);
    if (version != DevodeVuder::DATA_VERSION) throw platform::Error("Nonsupport version!");

    auto data = platform::makeRef<DevodeVuderData>();
    data->isGlobalData = root.globalFlag(C::A_IS_GLOBAL);
    const ReadContext context = beginRead(root, *data, data->isGlobalData);
    root.each(C::ARMATURE, [&](const Node& armature) { data->addArmatureData(readArmature(armature, context)); });
    return data;
}

// Repeated inside readLegacy because Object3DataParser calls that directly, without the version
// choice made in readDevodeVuderData.
template <class Node>
void SkeletonReader<Node>::checkLegacyVersion(const Node& root) {
    if (!isLegacyVersion(root.text(C::A_VERSION))) throw platform::Error("Nonsupport version!");
}

template <class Node>
Ref<DevodeVuderData> SkeletonReader<Node>::readLegacy(const Node& root, bool skipAnimations,
                                                      platform::ValueObject* animationDictionary) {
    checkLegacyVersion(root);
    // The global flag only steers the read: the data comes out parent-relative either way, so
    // the result keeps isGlobalData false.
    auto data = platform::makeRef<DevodeVuderData>();
    const ReadContext context = beginRead(root, *data, root.globalFlag(C::A_IS_GLOBAL));
    root.each(C::ARMATURE, [&](const Node& armature) {
        data->addArmatureData(readLegacyArmature(armature, context, skipAnimations, animationDictionary));
    });
    return data;
}

template <class Node>
Ref<ArmatureData> SkeletonReader<Node>::readArmature(const Node& node, const ReadContext& context) {
    auto armature = platform::makeRef<ArmatureData>();
    armature->name = node.text(C::A_NAME);
    node.each(C::BONE, [&](const Node& bone) { armature->addBoneData(readBone(bone, context)); });
    node.each(C::SLOT, [&](const Node& slot) { armature->addSlotData(readSlot(slot, false)); });
    node.each(C::SKIN, [&](const Node& skin) { armature->addSkinData(readSkin(skin, context, false)); });
    // Bone, slot and skin records must be complete before this conversion, and the animations
    // below are transformed against its result.
    if (context.isGlobal) DVDataUtil::transformArmatureData(*armature);
    armature->sortBoneDataList();
    node.each(C::ANIMATION, [&](const Node& animationNode) {
        Ref<AnimationData> animation = readAnimation(animationNode, context);
        // readAnimation leaves these two steps to its caller, whereas readLegacyAnimation does
        // them itself. The hide timelines go in first so that they are there when the
        // transformation runs.
        DVDataUtil::addHideTimeline(*animation, *armature);
        DVDataUtil::transformAnimationData(*animation, *armature, context.isGlobal);
        armature->addAnimationData(animation);
    });
    return armature;
}

// Reads the skins twice: one pass turns their slots into the armature's own slots, without
// displays, and the next builds the skins with the displays.
template <class Node>
Ref<ArmatureData> SkeletonReader<Node>::readLegacyArmature(const Node& node, const ReadContext& context,
                                                           bool skipAnimations,
                                                           platform::ValueObject* animationDictionary) {
    auto armature = platform::makeRef<ArmatureData>();
    armature->name = node.text(C::A_NAME);
    node.each(C::BONE, [&](const Node& bone) { armature->addBoneData(readBone(bone, context)); });
    // These formats have no armature slots of their own: every skin slot makes one, so a slot
    // named in two skins is listed twice.
    node.each(C::SKIN, [&](const Node& skin) {
        skin.each(C::SLOT, [&](const Node& slot) { armature->addSlotData(readSlot(slot, true)); });
    });
    node.each(C::SKIN, [&](const Node& skin) { armature->addSkinData(readSkin(skin, context, true)); });
    if (context.isGlobal) DVDataUtil::transformArmatureData(*armature);
    // Sorted whatever the flag: whoever builds the armature relies on parents coming first.
    armature->sortBoneDataList();

    auto readOne = [&](const Node& animation) {
        armature->addAnimationData(readLegacyAnimation(animation, *armature, context));
    };
    // Keeping the first animation of a skipped read is done for the object form alone; for XML
    // nodes that branch is compiled out and no animation is added.
    if (!skipAnimations) {
        node.each(C::ANIMATION, readOne);
    } else if constexpr (!Node::isXml) {
        platform::ValueObject* unread = nullptr;
        // Without a dictionary the later animations are passed over. With one, the armature gets
        // its entry even when it has just one animation, and that entry is then empty.
        if (animationDictionary) {
            auto inner = platform::makeRef<platform::ValueObject>();
            unread = inner.get();
            animationDictionary->set(armature->name, platform::Value(inner));
        }
        bool first = true;
        node.each(C::ANIMATION, [&](const Node& animation) {
            if (first) {
                first = false;
                readOne(animation);
            } else if (unread) {
                // Stored as the raw map, which parseAnimationData of Object3DataParser can read
                // later.
                unread->set(animation.value().get(C::A_NAME).toString(), animation.value());
            }
        });
    }
    return armature;
}

template <class Node>
Ref<BoneData> SkeletonReader<Node>::readBone(const Node& node, const ReadContext& context) {
    auto bone = platform::makeRef<BoneData>();
    bone->name = node.text(C::A_NAME);
    bone->parent = node.text(C::A_PARENT);
    bone->length = node.plainNumber(C::A_LENGTH);
    bone->inheritRotation = node.flag(C::A_INHERIT_ROTATION, true);
    bone->inheritScale = node.flag(C::A_INHERIT_SCALE, true);
    // Bones take no pivot from the record, hence the null; without a record the bone keeps its
    // default transform.
    if (auto transform = node.record(C::TRANSFORM)) readTransform(*transform, bone->transform, nullptr);
    // In global data the values just read are global ones, so they are kept here before
    // transformArmatureData runs.
    if (context.isGlobal) bone->global.copy(bone->transform);
    return bone;
}

template <class Node>
Ref<SlotData> SkeletonReader<Node>::readSlot(const Node& node, bool legacy) {
    auto slot = platform::makeRef<SlotData>();
    slot->name = node.text(C::A_NAME);
    slot->parent = node.text(C::A_PARENT);
    slot->zOrder = rules::nanToZero(node.number(C::A_Z_ORDER, 0));
    slot->blendMode = node.text(C::A_BLENDMODE);
    if (!legacy) slot->displayIndex = node.integer(C::A_DISPLAY_INDEX);
    return slot;
}

template <class Node>
Ref<SkinData> SkeletonReader<Node>::readSkin(const Node& node, const ReadContext& context, bool legacy) {
    auto skin = platform::makeRef<SkinData>();
    skin->name = node.text(C::A_NAME);
    node.each(C::SLOT, [&](const Node& slot) { skin->addSlotData(readSkinSlot(slot, context, legacy)); });
    return skin;
}

template <class Node>
Ref<SlotData> SkeletonReader<Node>::readSkinSlot(const Node& node, const ReadContext& context, bool legacy) {
    Ref<SlotData> slot;
    // In the older formats the skin slot itself carries parent, order and blend mode. In 4.0 those
    // are read from the armature's own slots, so here just the name and the displays are taken.
    if (legacy) {
        slot = readSlot(node, true);
    } else {
        slot = platform::makeRef<SlotData>();
        slot->name = node.text(C::A_NAME);
    }
    node.each(C::DISPLAY, [&](const Node& display) { slot->addDisplayData(readDisplay(display, context, legacy)); });
    return slot;
}

template <class Node>
Ref<DisplayData> SkeletonReader<Node>::readDisplay(const Node& node, const ReadContext& context, bool legacy) {
    auto display = platform::makeRef<DisplayData>();
    display->name = node.text(C::A_NAME);
    display->type = node.text(C::A_TYPE);
    if (auto transform = node.record(C::TRANSFORM)) readTransform(*transform, display->transform, &display->pivot);
    // Format "4.0" carries no display pivot: its images are pivoted at the centre of their frame.
    if (!legacy) display->pivot = platform::Point(platform::NaN, platform::NaN);
    // The slot and the data as a whole share this one display object. A context for a lone
    // animation has no data, hence the test.
    if (context.data) context.data->addDisplayData(display);
    return display;
}

// Shared by both format families; what differs is the key for the play count and how frames are
// read. The duration must be set before placeFrames at the end, which fits the animation's own key
// frames to it.
template <class Node>
void SkeletonReader<Node>::readAnimationHeader(const Node& node, AnimationData& animation,
                                               const ReadContext& context, bool legacy) {
    animation.name = node.text(C::A_NAME);
    animation.frameRate = context.frameRate;
    // At a rate of 24, 12 frames give 500 ms, and a duration of 0 counts as one frame, 42 ms.
    animation.duration = rules::framesToMs(atLeastOneFrame(node.frames(C::A_DURATION)), context.frameRate);
    animation.playTimes = platform::toInt32(node.number(legacy ? C::A_LOOP : C::A_PLAY_TIMES, 1));
    animation.fadeTime = rules::nanToZero(node.number(C::A_FADE_IN_TIME, 0));
    animation.scale = rules::nanToZero(node.number(C::A_SCALE, 1));
    animation.tweenEasing = node.number(C::A_TWEEN_EASING, platform::NaN);
    animation.autoTween = node.flag(C::A_AUTO_TWEEN, true);
    node.each(C::FRAME, [&](const Node& frame) { animation.addFrame(readTransformFrame(frame, context, legacy)); });
    placeFrames(animation);
}

template <class Node>
Ref<AnimationData> SkeletonReader<Node>::readAnimation(const Node& node, const ReadContext& context) {
    auto animation = platform::makeRef<AnimationData>();
    readAnimationHeader(node, *animation, context, false);
    // Starts at the full duration and shrinks to the shortest last key frame found in bones, slots
    // and the animation's own frames.
    int32_t last = animation->duration;
    node.each(C::BONE, [&](const Node& timelineNode) {
        Ref<TransformTimeline> timeline = readTransformTimeline(timelineNode, animation->duration, context, false);
        // A timeline without key frames is dropped; lastDuration could not read its last frame.
        if (timeline->frameList().empty()) return;
        last = lastDuration(*timeline, last);
        animation->addTimeline(timeline);
    });
    node.each(C::SLOT, [&](const Node& timelineNode) {
        Ref<SlotTimeline> timeline = readSlotTimeline(timelineNode, animation->duration, context, false);
        if (timeline->frameList().empty()) return;
        last = lastDuration(*timeline, last);
        animation->addSlotTimeline(timeline);
    });
    if (!animation->frameList().empty()) last = lastDuration(*animation, last);
    animation->lastFrameDuration = last;
    return animation;
}

// Each timeline node is read as a bone timeline and again as a slot timeline. Post-processing
// happens here and not in the caller, so an animation parsed alone through Object3DataParser gets
// the same steps as one read with its skeleton.
template <class Node>
Ref<AnimationData> SkeletonReader<Node>::readLegacyAnimation(const Node& node, ArmatureData& armature,
                                                             const ReadContext& context) {
    auto animation = platform::makeRef<AnimationData>();
    readAnimationHeader(node, *animation, context, true);
    int32_t last = animation->duration;
    // Timelines that hide their slot's display somewhere. Once one is found, every later one of
    // the animation is taken too.
    std::vector<std::pair<SlotTimeline*, TransformTimeline*>> pairs;
    bool hiddenDisplay = false;
    node.each(C::TIMELINE, [&](const Node& timelineNode) {
        // One timeline drives both the bone and the slot of its name.
        Ref<TransformTimeline> bones = readTransformTimeline(timelineNode, animation->duration, context, true);
        if (bones->frameList().empty())
            throw platform::NullReferenceError("the last key frame of timeline \"" + bones->name + "\" in animation \"" +
                                               animation->name + "\"");
        last = lastDuration(*bones, last);
        animation->addTimeline(bones);
        Ref<SlotTimeline> slots = readSlotTimeline(timelineNode, animation->duration, context, true);
        if (slots->frameList().empty()) return;
        last = lastDuration(*slots, last);
        animation->addSlotTimeline(slots);
        if constexpr (!Node::isXml) {
            if (!animation->autoTween) return;
            // The loop stops at once when an earlier timeline already hid a display. Of three
            // timelines where the second is the first to hide one, the second and third are
            // collected.
            for (size_t i = 0; i < slots->frameList().size() && !hiddenDisplay; ++i)
                hiddenDisplay = slots->frameAt(i).displayIndex < 0;
            if (hiddenDisplay) pairs.emplace_back(slots.get(), bones.get());
        }
    });
    // Waits until all timelines are read, because it clears autoTween, which the loop above tests
    // for each timeline.
    if (!pairs.empty()) fixHiddenDisplayEasing(*animation, pairs);
    if (!animation->frameList().empty()) last = lastDuration(*animation, last);
    animation->lastFrameDuration = last;
    DVDataUtil::addHideTimeline(*animation, armature);
    DVDataUtil::transformAnimationData(*animation, armature, context.isGlobal);
    return animation;
}

template <class Node>
Ref<TransformTimeline> SkeletonReader<Node>::readTransformTimeline(const Node& node, int32_t duration,
                                                                   const ReadContext& context, bool legacy) {
    auto timeline = readTimeline<TransformTimeline>(
        node, duration, [&](const Node& frame) { return readTransformFrame(frame, context, legacy); });
    timeline->originPivot.x = rules::nanToZero(node.number(C::A_PIVOT_X, 0));
    timeline->originPivot.y = rules::nanToZero(node.number(C::A_PIVOT_Y, 0));
    return timeline;
}

template <class Node>
Ref<SlotTimeline> SkeletonReader<Node>::readSlotTimeline(const Node& node, int32_t duration,
                                                         const ReadContext& context, bool legacy) {
    return readTimeline<SlotTimeline>(node, duration,
                                      [&](const Node& frame) { return readSlotFrame(frame, context, legacy); });
}

template <class Node>
Ref<TransformFrame> SkeletonReader<Node>::readTransformFrame(const Node& node, const ReadContext& context,
                                                             bool legacy) {
    auto frame = platform::makeRef<TransformFrame>();
    readFrame(node, *frame, context, legacy);
    frame->visible = !node.flag(C::A_HIDE, false);
    // An absent easing reads 10, while one present as NaN stays NaN, so the two can be told apart
    // later.
    frame->tweenEasing = node.number(C::A_TWEEN_EASING, 10);
    frame->tweenRotate = platform::toInt32(node.number(C::A_TWEEN_ROTATE, 0));
    frame->tweenScale = node.flag(C::A_TWEEN_SCALE, true);
    if (auto transform = node.record(C::TRANSFORM)) readTransform(*transform, frame->transform, &frame->pivot);
    if (context.isGlobal) frame->global.copy(frame->transform);
    frame->scaleOffset.x = rules::nanToZero(node.number(C::A_SCALE_X_OFFSET, 0));
    frame->scaleOffset.y = rules::nanToZero(node.number(C::A_SCALE_Y_OFFSET, 0));
    return frame;
}

template <class Node>
Ref<SlotFrame> SkeletonReader<Node>::readSlotFrame(const Node& node, const ReadContext& context, bool legacy) {
    auto frame = platform::makeRef<SlotFrame>();
    readFrame(node, *frame, context, legacy);
    frame->visible = !node.flag(C::A_HIDE, false);
    frame->tweenEasing = node.number(C::A_TWEEN_EASING, 10);
    frame->displayIndex = platform::toInt32(node.number(C::A_DISPLAY_INDEX, 0));
    // With global data an absent order stays NaN, so it can be told from an explicit 0; otherwise
    // it is simply 0.
    frame->zOrder = node.number(C::A_Z_ORDER, context.isGlobal ? platform::NaN : 0);
    // The two format families keep the colour under different keys. Without the record the
    // optional stays empty, which differs from a colour that changes nothing.
    if (auto color = node.colorRecord(legacy ? C::COLOR_TRANSFORM : C::COLOR)) {
        frame->color.emplace();
        readColorTransform(*color, *frame->color, legacy);
    }
    return frame;
}

template <class Node>
void SkeletonReader<Node>::readFrame(const Node& node, Frame& frame, const ReadContext& context, bool legacy) {
    double frames = node.frames(C::A_DURATION);
    // The older formats give every key frame at least one frame; "4.0" lets one last 0 ms.
    if (legacy) frames = atLeastOneFrame(frames);
    frame.duration = rules::framesToMs(frames, context.frameRate);
    frame.action = node.text(C::A_ACTION);
    frame.event = node.text(C::A_EVENT);
    frame.sound = node.text(C::A_SOUND);
    // Curves are read for 4.0 only; older frames keep the null that means none.
    if (!legacy) frame.curve = node.curve(C::A_CURVE);
}

// Absent fields take the neutral value, 1 for the scales and 0 for the rest. A scale present but
// not a number becomes 0 instead, because nanToZero comes after the default.
template <class Node>
void SkeletonReader<Node>::readTransform(const Node& node, DVTransform& transform, platform::Point* pivot) {
    transform.x = rules::nanToZero(node.number(C::A_X, 0));
    transform.y = rules::nanToZero(node.number(C::A_Y, 0));
    transform.skewX = rules::nanToZero(node.number(C::A_SKEW_X, 0) * C::ANGLE_TO_RADIAN);
    transform.skewY = rules::nanToZero(node.number(C::A_SKEW_Y, 0) * C::ANGLE_TO_RADIAN);
    transform.scaleX = rules::nanToZero(node.number(C::A_SCALE_X, 1));
    transform.scaleY = rules::nanToZero(node.number(C::A_SCALE_Y, 1));
    if (pivot) {
        pivot->x = rules::nanToZero(node.number(C::A_PIVOT_X, 0));
        pivot->y = rules::nanToZero(node.number(C::A_PIVOT_Y, 0));
    }
}

template <class Node>
void SkeletonReader<Node>::readColorTransform(const Node& node, platform::ColorTransform& color, bool legacy) {
    color.alphaOffset = node.integer(C::A_ALPHA_OFFSET);
    color.redOffset = node.integer(C::A_RED_OFFSET);
    color.greenOffset = node.integer(C::A_GREEN_OFFSET);
    color.blueOffset = node.integer(C::A_BLUE_OFFSET);
    auto multiplier = [&](std::string_view key) {
        double percent = node.number(key, 100);
        // The older XML form reads a multiplier of nothing (0, empty, not a number) as unchanged.
        if (Node::isXml && legacy && (percent == 0 || std::isnan(percent))) percent = 100;
        // Truncated before scaling: 50.9 gives 50 and then 0.5. In the object form a percentage of
        // NaN becomes 0 here, so that channel's factor is 0.
        return platform::toInt32(percent) * 0.01;
    };
    color.alphaMultiplier = multiplier(C::A_ALPHA_MULTIPLIER);
    color.redMultiplier = multiplier(C::A_RED_MULTIPLIER);
    color.greenMultiplier = multiplier(C::A_GREEN_MULTIPLIER);
    color.blueMultiplier = multiplier(C::A_BLUE_MULTIPLIER);
}

// The template bodies stand in this source file, so other sources can link only against the node
// types instantiated here; a new node type needs its own line.
template class SkeletonReader<ObjectNode>;
template class SkeletonReader<XmlNode>;

}  // namespace devodeVuder::detail
