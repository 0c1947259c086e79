#pragma once
// The reader of the older skeleton formats "2.3" and "3.0" in object form. Their armatures take
// their slots from the skins, and each animation timeline drives both the bone and the slot of
// its name. Global data is converted while read: the result is parent-relative and keeps
// isGlobalData false.

#include <cstdint>

#include "devodeVuder/objects/DevodeVuderData.h"
#include "platform/core/Value.h"

namespace devodeVuder {

class Object3DataParser {
public:
    // Null or another false value raises ArgumentError (empty message); a "version" other than
    // "2.3" or "3.0" raises Error "Nonsupport version!"; a timeline without key frames raises the
    // null-reference error.
    //
    // With ifSkipAnimationData each armature gets only its first animation; the maps of the others
    // are kept unread in outputAnimationDictionary (when given), which maps each armature's name to
    // an object of those maps by animation name.
    static platform::Ref<DevodeVuderData> parseSkeletonData(const platform::Value& rawData,
                                                            bool ifSkipAnimationData = false,
                                                            platform::ValueObject* outputAnimationDictionary = nullptr);

    // Reads one animation map of such data and post-processes it for the armature.
    static platform::Ref<AnimationData> parseAnimationData(const platform::Value& animationObject,
                                                           ArmatureData& armatureData, uint32_t frameRate,
                                                           bool isGlobalData);
};

}  // namespace devodeVuder
