#pragma once
// The reader of skeleton data and atlas data in object form: the maps, lists, texts and numbers
// that decoding AMF3 or JSON gives.

#include <cstdint>

#include "devodeVuder/objects/DevodeVuderData.h"
#include "devodeVuder/textures/AtlasData.h"
#include "platform/Value.h"

namespace devodeVuder {

class ObjectDataParser {
public:
    // Each coordinate is read as an integer and divided by scale. Null data raises the
    // null-reference error.
    static platform::Ref<AtlasData> parseTextureAtlasData(const platform::Value& rawData, double scale = 1);

    // Reads format "4.0". Null or another false value raises ArgumentError (empty message); any
    // other version raises Error "Nonsupport version!". A null list element raises the
    // null-reference error; values of the wrong kind are read by the reading rules.
    static platform::Ref<DevodeVuderData> parseDevodeVuderData(const platform::Value& rawDataToParse);

    // The state of one read; reads carry it along, so that a read may run inside another.
    struct Context {
        DevodeVuderData* data = nullptr;
        bool isGlobal = false;
        uint32_t frameRate = 0;
    };
    static platform::Ref<AnimationData> parseAnimationData(const platform::Value& animationObject,
                                                           const Context& context);

private:
    static platform::Ref<ArmatureData> parseArmatureData(const platform::Value& armatureDataToParse,
                                                         const Context& context);
    static platform::Ref<BoneData> parseBoneData(const platform::Value& boneObject, const Context& context);
    static platform::Ref<SlotData> parseSlotData(const platform::Value& slotObject);
    static platform::Ref<SkinData> parseSkinData(const platform::Value& skinObject, const Context& context);
    static platform::Ref<SlotData> parseSlotDisplayData(const platform::Value& slotObject, const Context& context);
    static platform::Ref<DisplayData> parseDisplayData(const platform::Value& displayObject, const Context& context);
    static platform::Ref<TransformTimeline> parseTransformTimeline(const platform::Value& timelineObject,
                                                                   int32_t duration, const Context& context);
    static platform::Ref<SlotTimeline> parseSlotTimeline(const platform::Value& timelineObject, int32_t duration,
                                                         const Context& context);
    static platform::Ref<TransformFrame> parseTransformFrame(const platform::Value& frameObject, const Context& context);
    static platform::Ref<SlotFrame> parseSlotFrame(const platform::Value& frameObject, const Context& context);
    static void parseTimeline(Timeline& outputTimeline);
    static void parseFrame(const platform::Value& frameObject, Frame& outputFrame, const Context& context);
    static void parseTransform(const platform::Value& transformObject, DVTransform& transform,
                               platform::Point* pivot = nullptr);
    static void parseColorTransform(const platform::Value& colorTransformObject,
                                    platform::ColorTransform& colorTransform);
};

}  // namespace devodeVuder
