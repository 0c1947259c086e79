#pragma once
// The reader of skeleton data and atlas data in XML form: element keys are child elements in
// document order, the transform and colour records the first child of their name, all other keys
// attributes. It reads what the object form reads, except that absent texts are empty, a frame's
// duration counts whole frames, there are no curves, and only isGlobal="0" marks data as
// parent-relative.

#include "devodeVuder/objects/DevodeVuderData.h"
#include "devodeVuder/objects/SkeletonReader.h"
#include "devodeVuder/textures/AtlasData.h"
#include "platform/data/Xml.h"

namespace devodeVuder {

class XMLDataParser {
public:
    // The atlas name is the root's "name" attribute (the empty text when absent). A null element
    // raises the null-reference error.
    static platform::Ref<AtlasData> parseTextureAtlasData(platform::XmlElement rawData, double scale = 1);

    // Reads format "4.0", and the formats "2.3" and "3.0" through XML3DataParser. A null element
    // raises ArgumentError (empty message); a "version" attribute that is absent or any other
    // text raises Error "Nonsupport version!".
    static platform::Ref<DevodeVuderData> parseDevodeVuderData(platform::XmlElement rawData);

    static platform::Ref<AnimationData> parseAnimationData(platform::XmlElement animationXML,
                                                           const detail::ReadContext& context);
};

}  // namespace devodeVuder
