/*
 * Entry points for the older XML formats: they wrap the element in an XmlNode and pass it to the
 * shared reader's legacy functions, keeping no state between calls. A whole skeleton and a single
 * animation can be read independently.
 */
#include "devodeVuder/objects/XML3DataParser.h"

#include "devodeVuder/objects/SkeletonReader.h"
#include "platform/core/Error.h"

namespace devodeVuder {

using Reader = detail::SkeletonReader<detail::XmlNode>;

platform::Ref<DevodeVuderData> XML3DataParser::parseSkeletonData(platform::XmlElement rawData,
                                                                bool ifSkipAnimationData,
                                                                platform::ValueObject* outputAnimationDictionary) {
    if (!rawData) throw platform::ArgumentError("");
    return Reader::readLegacy(detail::XmlNode(rawData), ifSkipAnimationData, outputAnimationDictionary);
}

platform::Ref<AnimationData> XML3DataParser::parseAnimationData(platform::XmlElement animationXML,
                                                               ArmatureData& armatureData, uint32_t frameRate,
                                                               bool isGlobalData) {
    // A lone animation brings no skeleton data, so the context's data is null, which ReadContext
    // allows; the flag and frame rate come from the caller instead of a root element.
    const detail::ReadContext context{nullptr, isGlobalData, frameRate};
    return Reader::readLegacyAnimation(detail::XmlNode(animationXML), armatureData, context);
}

}  // namespace devodeVuder
