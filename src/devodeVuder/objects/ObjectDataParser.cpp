#include "devodeVuder/objects/ObjectDataParser.h"

#include <algorithm>
#include <cmath>

#include "devodeVuder/core/DevodeVuder.h"
#include "devodeVuder/objects/ReadingRules.h"
#include "devodeVuder/utils/ConstValues.h"
#include "devodeVuder/utils/DVDataUtil.h"
#include "platform/Error.h"
#include "platform/Trace.h"

namespace devodeVuder {

using platform::Ref;
using platform::Value;
using C = ConstValues;

namespace {

// Calls fn for each element of the list under key; an absent or null key, or a value that is not
// a list, is an empty list. A null element is the null-reference error.
template <class Fn>
void forEachIn(const Value& map, std::string_view key, Fn&& fn) {
    const Value& list = map.get(key);
    if (!list.isArray()) return;
    const auto& items = list.array().items;
    for (size_t i = 0; i < items.size(); ++i) {
        const Value& item = items[i];
        if (item.isNullish()) throw platform::NullReferenceError(std::string(key));
        fn(item);
    }
}

double number(const Value& map, std::string_view key, double defaultValue) {
    return rules::getNumber(map, key, defaultValue);
}
double numberOrZero(const Value& map, std::string_view key, double defaultValue) {
    return rules::nanToZero(rules::getNumber(map, key, defaultValue));
}

int32_t minInt(int32_t a, int32_t b) { return std::min(a, b); }

}  // namespace

Ref<AtlasData> ObjectDataParser::parseTextureAtlasData(const Value& rawData, double scale) {
    if (rawData.isNullish()) throw platform::NullReferenceError("textureAtlasData");
    auto result = platform::makeRef<AtlasData>();
    result->name = rawData.get(C::A_NAME);
    forEachIn(rawData, C::SUB_TEXTURE, [&](const Value& entry) {
        std::string name = rules::textValue(entry.get(C::A_NAME)).value_or("null");
        auto coordinate = [&](std::string_view key) { return rules::integerValue(entry.get(key)) / scale; };
        platform::Rectangle region(coordinate(C::A_X), coordinate(C::A_Y), coordinate(C::A_WIDTH),
                                   coordinate(C::A_HEIGHT));
        bool rotated = rules::rotatedFlag(entry.get(C::A_ROTATED));
        double frameWidth = coordinate(C::A_FRAME_WIDTH);
        double frameHeight = coordinate(C::A_FRAME_HEIGHT);
        std::optional<platform::Rectangle> frame;
        if (frameWidth > 0 && frameHeight > 0)
            frame = platform::Rectangle(coordinate(C::A_FRAME_X), coordinate(C::A_FRAME_Y), frameWidth, frameHeight);
        result->setTextureData(name, platform::makeRef<TextureData>(region, frame, rotated));
    });
    return result;
}

Ref<DevodeVuderData> ObjectDataParser::parseDevodeVuderData(const Value& rawDataToParse) {
    if (!rawDataToParse.toBoolean()) throw platform::ArgumentError("");
    std::optional<std::string> version = rules::textValue(rawDataToParse.get(C::A_VERSION));
    // The formats "2.3" and "3.0" have readers of their own; until they are present those
    // versions are refused like any other.
    if (version != DevodeVuder::DATA_VERSION) throw platform::Error("Nonsupport version!");

    Context context;
    context.frameRate = static_cast<uint32_t>(rules::integerValue(rawDataToParse.get(C::A_FRAME_RATE)));
    auto data = platform::makeRef<DevodeVuderData>();
    data->name = rules::getText(rawDataToParse, C::A_NAME);
    data->isGlobalData = rules::globalFlag(rawDataToParse.get(C::A_IS_GLOBAL));
    context.data = data.get();
    context.isGlobal = data->isGlobalData;
    // Every time then reads 0 ms; the data still loads, but say why nothing will move.
    if (context.frameRate == 0)
        platform::trace("[devodeVuder] skeleton data \"" + data->name + "\" has no frame rate: every time reads 0 ms");
    forEachIn(rawDataToParse, C::ARMATURE,
              [&](const Value& armature) { data->addArmatureData(parseArmatureData(armature, context)); });
    return data;
}

Ref<ArmatureData> ObjectDataParser::parseArmatureData(const Value& map, const Context& context) {
    auto armature = platform::makeRef<ArmatureData>();
    armature->name = rules::getText(map, C::A_NAME);
    forEachIn(map, C::BONE, [&](const Value& bone) { armature->addBoneData(parseBoneData(bone, context)); });
    forEachIn(map, C::SLOT, [&](const Value& slot) { armature->addSlotData(parseSlotData(slot)); });
    forEachIn(map, C::SKIN, [&](const Value& skin) { armature->addSkinData(parseSkinData(skin, context)); });
    if (context.isGlobal) DVDataUtil::transformArmatureData(*armature);
    armature->sortBoneDataList();
    forEachIn(map, C::ANIMATION, [&](const Value& animationObject) {
        Ref<AnimationData> animation = parseAnimationData(animationObject, context);
        DVDataUtil::addHideTimeline(*animation, *armature);
        DVDataUtil::transformAnimationData(*animation, *armature, context.isGlobal);
        armature->addAnimationData(animation);
    });
    return armature;
}

Ref<BoneData> ObjectDataParser::parseBoneData(const Value& map, const Context& context) {
    auto bone = platform::makeRef<BoneData>();
    bone->name = rules::getText(map, C::A_NAME);
    bone->parent = rules::getText(map, C::A_PARENT);
    bone->length = rules::plainNumber(map.get(C::A_LENGTH));
    bone->inheritRotation = rules::getBoolean(map, C::A_INHERIT_ROTATION, true);
    bone->inheritScale = rules::getBoolean(map, C::A_INHERIT_SCALE, true);
    parseTransform(map.get(C::TRANSFORM), bone->transform);
    if (context.isGlobal) bone->global.copy(bone->transform);
    return bone;
}

Ref<SlotData> ObjectDataParser::parseSlotData(const Value& map) {
    auto slot = platform::makeRef<SlotData>();
    slot->name = rules::getText(map, C::A_NAME);
    slot->parent = rules::getText(map, C::A_PARENT);
    slot->zOrder = numberOrZero(map, C::A_Z_ORDER, 0);
    slot->blendMode = rules::getText(map, C::A_BLENDMODE);
    slot->displayIndex = rules::integerValue(map.get(C::A_DISPLAY_INDEX));
    return slot;
}

Ref<SkinData> ObjectDataParser::parseSkinData(const Value& map, const Context& context) {
    auto skin = platform::makeRef<SkinData>();
    skin->name = rules::getText(map, C::A_NAME);
    forEachIn(map, C::SLOT, [&](const Value& slot) { skin->addSlotData(parseSlotDisplayData(slot, context)); });
    return skin;
}

Ref<SlotData> ObjectDataParser::parseSlotDisplayData(const Value& map, const Context& context) {
    auto slot = platform::makeRef<SlotData>();
    slot->name = rules::getText(map, C::A_NAME);
    forEachIn(map, C::DISPLAY,
              [&](const Value& display) { slot->addDisplayData(parseDisplayData(display, context)); });
    return slot;
}

Ref<DisplayData> ObjectDataParser::parseDisplayData(const Value& map, const Context& context) {
    auto display = platform::makeRef<DisplayData>();
    display->name = rules::getText(map, C::A_NAME);
    display->type = rules::getText(map, C::A_TYPE);
    parseTransform(map.get(C::TRANSFORM), display->transform, &display->pivot);
    // This format carries no display pivot: images are pivoted at the centre of their frame.
    display->pivot = platform::Point(platform::NaN, platform::NaN);
    if (context.data) context.data->addDisplayData(display);
    return display;
}

Ref<AnimationData> ObjectDataParser::parseAnimationData(const Value& map, const Context& context) {
    auto animation = platform::makeRef<AnimationData>();
    animation->name = rules::getText(map, C::A_NAME);
    animation->frameRate = context.frameRate;
    double frames = rules::plainNumber(map.get(C::A_DURATION));
    if (frames == 0 || std::isnan(frames)) frames = 1;
    animation->duration = rules::framesToMs(frames, context.frameRate);
    animation->playTimes = platform::toInt32(number(map, C::A_PLAY_TIMES, 1));
    animation->fadeTime = numberOrZero(map, C::A_FADE_IN_TIME, 0);
    animation->scale = numberOrZero(map, C::A_SCALE, 1);
    animation->tweenEasing = number(map, C::A_TWEEN_EASING, platform::NaN);
    animation->autoTween = rules::getBoolean(map, C::A_AUTO_TWEEN, true);

    forEachIn(map, C::FRAME, [&](const Value& frame) { animation->addFrame(parseTransformFrame(frame, context)); });
    parseTimeline(*animation);

    int32_t last = animation->duration;
    forEachIn(map, C::BONE, [&](const Value& timelineObject) {
        Ref<TransformTimeline> timeline = parseTransformTimeline(timelineObject, animation->duration, context);
        if (timeline->frameList().empty()) return;
        last = minInt(last, timeline->frameList().back()->duration);
        animation->addTimeline(timeline);
    });
    forEachIn(map, C::SLOT, [&](const Value& timelineObject) {
        Ref<SlotTimeline> timeline = parseSlotTimeline(timelineObject, animation->duration, context);
        if (timeline->frameList().empty()) return;
        last = minInt(last, timeline->frameList().back()->duration);
        animation->addSlotTimeline(timeline);
    });
    if (!animation->frameList().empty()) last = minInt(last, animation->frameList().back()->duration);
    animation->lastFrameDuration = last;
    return animation;
}

Ref<TransformTimeline> ObjectDataParser::parseTransformTimeline(const Value& map, int32_t duration,
                                                               const Context& context) {
    auto timeline = platform::makeRef<TransformTimeline>();
    timeline->name = rules::getText(map, C::A_NAME);
    timeline->scale = numberOrZero(map, C::A_SCALE, 1);
    timeline->offset = numberOrZero(map, C::A_OFFSET, 0);
    timeline->originPivot.x = numberOrZero(map, C::A_PIVOT_X, 0);
    timeline->originPivot.y = numberOrZero(map, C::A_PIVOT_Y, 0);
    timeline->duration = duration;
    forEachIn(map, C::FRAME, [&](const Value& frame) { timeline->addFrame(parseTransformFrame(frame, context)); });
    parseTimeline(*timeline);
    return timeline;
}

Ref<SlotTimeline> ObjectDataParser::parseSlotTimeline(const Value& map, int32_t duration, const Context& context) {
    auto timeline = platform::makeRef<SlotTimeline>();
    timeline->name = rules::getText(map, C::A_NAME);
    timeline->scale = numberOrZero(map, C::A_SCALE, 1);
    timeline->offset = numberOrZero(map, C::A_OFFSET, 0);
    timeline->duration = duration;
    forEachIn(map, C::FRAME, [&](const Value& frame) { timeline->addFrame(parseSlotFrame(frame, context)); });
    parseTimeline(*timeline);
    return timeline;
}

Ref<TransformFrame> ObjectDataParser::parseTransformFrame(const Value& map, const Context& context) {
    auto frame = platform::makeRef<TransformFrame>();
    parseFrame(map, *frame, context);
    frame->visible = !rules::getBoolean(map, C::A_HIDE, false);
    frame->tweenEasing = number(map, C::A_TWEEN_EASING, 10);
    frame->tweenRotate = platform::toInt32(number(map, C::A_TWEEN_ROTATE, 0));
    frame->tweenScale = rules::getBoolean(map, C::A_TWEEN_SCALE, true);
    parseTransform(map.get(C::TRANSFORM), frame->transform, &frame->pivot);
    if (context.isGlobal) frame->global.copy(frame->transform);
    frame->scaleOffset.x = numberOrZero(map, C::A_SCALE_X_OFFSET, 0);
    frame->scaleOffset.y = numberOrZero(map, C::A_SCALE_Y_OFFSET, 0);
    return frame;
}

Ref<SlotFrame> ObjectDataParser::parseSlotFrame(const Value& map, const Context& context) {
    auto frame = platform::makeRef<SlotFrame>();
    parseFrame(map, *frame, context);
    frame->visible = !rules::getBoolean(map, C::A_HIDE, false);
    frame->tweenEasing = number(map, C::A_TWEEN_EASING, 10);
    frame->displayIndex = platform::toInt32(number(map, C::A_DISPLAY_INDEX, 0));
    frame->zOrder = number(map, C::A_Z_ORDER, context.isGlobal ? platform::NaN : 0);
    const Value& color = map.get(C::COLOR);
    if (color.toBoolean()) {
        frame->color.emplace();
        parseColorTransform(color, *frame->color);
    }
    return frame;
}

void ObjectDataParser::parseTimeline(Timeline& timeline) {
    // Durations add up with the wrap of 32-bit integers, never overflowing in C++.
    uint32_t position = 0;
    for (const auto& frame : timeline.frameList()) {
        frame->position = static_cast<int32_t>(position);
        position += static_cast<uint32_t>(frame->duration);
    }
    if (!timeline.frameList().empty()) {
        Frame& last = *timeline.frameList().back();
        last.duration = static_cast<int32_t>(static_cast<uint32_t>(timeline.duration) - static_cast<uint32_t>(last.position));
    }
}

void ObjectDataParser::parseFrame(const Value& map, Frame& frame, const Context& context) {
    frame.duration = rules::framesToMs(rules::plainNumber(map.get(C::A_DURATION)), context.frameRate);
    frame.action = rules::getText(map, C::A_ACTION);
    frame.event = rules::getText(map, C::A_EVENT);
    frame.sound = rules::getText(map, C::A_SOUND);
    const Value& curve = map.get(C::A_CURVE);
    if (curve.isArray() && curve.array().length() == 4) {
        frame.curve = platform::makeRef<CurveData>();
        frame.curve->setPointList({{rules::plainNumber(curve[0]), rules::plainNumber(curve[1])},
                                   {rules::plainNumber(curve[2]), rules::plainNumber(curve[3])}});
    }
}

void ObjectDataParser::parseTransform(const Value& map, DVTransform& transform, platform::Point* pivot) {
    if (map.isNullish()) return;
    transform.x = numberOrZero(map, C::A_X, 0);
    transform.y = numberOrZero(map, C::A_Y, 0);
    transform.skewX = rules::nanToZero(number(map, C::A_SKEW_X, 0) * C::ANGLE_TO_RADIAN);
    transform.skewY = rules::nanToZero(number(map, C::A_SKEW_Y, 0) * C::ANGLE_TO_RADIAN);
    transform.scaleX = numberOrZero(map, C::A_SCALE_X, 1);
    transform.scaleY = numberOrZero(map, C::A_SCALE_Y, 1);
    if (pivot) {
        pivot->x = numberOrZero(map, C::A_PIVOT_X, 0);
        pivot->y = numberOrZero(map, C::A_PIVOT_Y, 0);
    }
}

void ObjectDataParser::parseColorTransform(const Value& map, platform::ColorTransform& color) {
    color.alphaOffset = rules::integerValue(map.get(C::A_ALPHA_OFFSET));
    color.redOffset = rules::integerValue(map.get(C::A_RED_OFFSET));
    color.greenOffset = rules::integerValue(map.get(C::A_GREEN_OFFSET));
    color.blueOffset = rules::integerValue(map.get(C::A_BLUE_OFFSET));
    color.alphaMultiplier = platform::toInt32(number(map, C::A_ALPHA_MULTIPLIER, 100)) * 0.01;
    color.redMultiplier = platform::toInt32(number(map, C::A_RED_MULTIPLIER, 100)) * 0.01;
    color.greenMultiplier = platform::toInt32(number(map, C::A_GREEN_MULTIPLIER, 100)) * 0.01;
    color.blueMultiplier = platform::toInt32(number(map, C::A_BLUE_MULTIPLIER, 100)) * 0.01;
}

}  // namespace devodeVuder
