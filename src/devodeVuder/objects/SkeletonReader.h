#pragma once
// The one reader behind the four skeleton readers: format "4.0" and the older formats "2.3" and
// "3.0", each in object form (ObjectNode) and XML form (XmlNode). The public classes
// ObjectDataParser, XMLDataParser, Object3DataParser and XML3DataParser check their input and
// come here.
//
// Internal to the skeleton readers.

#include <cstdint>

#include "devodeVuder/objects/DataNodes.h"
#include "devodeVuder/objects/DevodeVuderData.h"
#include "devodeVuder/textures/AtlasData.h"
#include "platform/core/Value.h"

namespace devodeVuder::detail {

// The state of one read. Reads carry it along instead of keeping it in the class, so that a read
// may run inside another.
struct ReadContext {
    // The data being read: displays are entered into its display map. May be null.
    DevodeVuderData* data = nullptr;
    bool isGlobal = false;
    uint32_t frameRate = 0;
};

template <class Node>
class SkeletonReader {
public:
    // Coordinates are read as integers and divided by scale.
    static platform::Ref<AtlasData> readAtlas(const Node& root, double scale);

    // The version dispatch: "2.3" and "3.0" go to readLegacy with its defaults, "4.0" is read
    // here, anything else raises Error "Nonsupport version!".
    static platform::Ref<DevodeVuderData> readDevodeVuderData(const Node& root);

    // The formats "2.3" and "3.0". With skipAnimations, the object form reads only the first
    // animation of each armature and keeps the maps of the others in the dictionary under the
    // armature's name and then the animation's name; the XML form reads none.
    static platform::Ref<DevodeVuderData> readLegacy(const Node& root, bool skipAnimations,
                                                     platform::ValueObject* animationDictionary);

    static platform::Ref<AnimationData> readAnimation(const Node& node, const ReadContext& context);
    // Post-processed for the armature, as the older formats do it while reading.
    static platform::Ref<AnimationData> readLegacyAnimation(const Node& node, ArmatureData& armature,
                                                            const ReadContext& context);

private:
    static void checkLegacyVersion(const Node& root);
    static ReadContext beginRead(const Node& root, DevodeVuderData& data, bool isGlobal);

    static platform::Ref<ArmatureData> readArmature(const Node& node, const ReadContext& context);
    static platform::Ref<ArmatureData> readLegacyArmature(const Node& node, const ReadContext& context,
                                                          bool skipAnimations,
                                                          platform::ValueObject* animationDictionary);
    static platform::Ref<BoneData> readBone(const Node& node, const ReadContext& context);
    // An armature slot; the older formats make one from every skin slot, without display index.
    static platform::Ref<SlotData> readSlot(const Node& node, bool legacy);
    static platform::Ref<SkinData> readSkin(const Node& node, const ReadContext& context, bool legacy);
    static platform::Ref<SlotData> readSkinSlot(const Node& node, const ReadContext& context, bool legacy);
    // Format "4.0" keeps no display pivot; the older formats do.
    static platform::Ref<DisplayData> readDisplay(const Node& node, const ReadContext& context, bool legacy);

    static void readAnimationHeader(const Node& node, AnimationData& animation, const ReadContext& context,
                                    bool legacy);
    static platform::Ref<TransformTimeline> readTransformTimeline(const Node& node, int32_t duration,
                                                                  const ReadContext& context, bool legacy);
    static platform::Ref<SlotTimeline> readSlotTimeline(const Node& node, int32_t duration,
                                                        const ReadContext& context, bool legacy);
    static platform::Ref<TransformFrame> readTransformFrame(const Node& node, const ReadContext& context,
                                                            bool legacy);
    static platform::Ref<SlotFrame> readSlotFrame(const Node& node, const ReadContext& context, bool legacy);
    static void readFrame(const Node& node, Frame& frame, const ReadContext& context, bool legacy);
    static void readTransform(const Node& node, DVTransform& transform, platform::Point* pivot);
    static void readColorTransform(const Node& node, platform::ColorTransform& color, bool legacy);
};

// Sets the frames' positions end to end and stretches the last frame to the timeline's end.
void placeFrames(Timeline& timeline);

extern template class SkeletonReader<ObjectNode>;
extern template class SkeletonReader<XmlNode>;

}  // namespace devodeVuder::detail
