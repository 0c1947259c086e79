#pragma once
// The reader of the older skeleton formats "2.3" and "3.0" in XML form: Object3DataParser's
// reading with the XML form's access rules. Unlike the object form it leaves key-frame easing
// as given, and reads a colour multiplier of 0 or of no number as unchanged (100 percent).

#include <cstdint>

#include "devodeVuder/objects/DevodeVuderData.h"
#include "platform/core/Value.h"
#include "platform/data/Xml.h"

namespace devodeVuder {

class XML3DataParser {
public:
    // As Object3DataParser::parseSkeletonData; a null element raises ArgumentError. With
    // ifSkipAnimationData no animation is read and the dictionary is left alone.
    static platform::Ref<DevodeVuderData> parseSkeletonData(platform::XmlElement rawData,
                                                            bool ifSkipAnimationData = false,
                                                            platform::ValueObject* outputAnimationDictionary = nullptr);

    static platform::Ref<AnimationData> parseAnimationData(platform::XmlElement animationXML,
                                                           ArmatureData& armatureData, uint32_t frameRate,
                                                           bool isGlobalData);
};

}  // namespace devodeVuder
