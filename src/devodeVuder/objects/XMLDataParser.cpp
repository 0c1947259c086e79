/*
 * Thin XML front of the shared reader: it turns null roots into errors, wraps the element and lets
 * the reader do the work, including the choice by version.
 */
#include "devodeVuder/objects/XMLDataParser.h"

#include "platform/core/Error.h"

namespace devodeVuder {

using Reader = detail::SkeletonReader<detail::XmlNode>;

platform::Ref<AtlasData> XMLDataParser::parseTextureAtlasData(platform::XmlElement rawData, double scale) {
    if (!rawData) throw platform::NullReferenceError("textureAtlasData");
    // The scale divides coordinates: with 2, an x of 64 becomes 32; the default 1 keeps it.
    return Reader::readAtlas(detail::XmlNode(rawData), scale);
}

platform::Ref<DevodeVuderData> XMLDataParser::parseDevodeVuderData(platform::XmlElement rawData) {
    if (!rawData) throw platform::ArgumentError("");
    return Reader::readDevodeVuderData(detail::XmlNode(rawData));
}

platform::Ref<AnimationData> XMLDataParser::parseAnimationData(platform::XmlElement animationXML,
                                                              const detail::ReadContext& context) {
    return Reader::readAnimation(detail::XmlNode(animationXML), context);
}

}  // namespace devodeVuder
