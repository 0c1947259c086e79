/*
 * Checks raw object data first, then wraps it in an ObjectNode and lets the shared reader build
 * the atlas, skeleton or animation.
 */
#include "devodeVuder/objects/ObjectDataParser.h"

#include "platform/core/Error.h"

namespace devodeVuder {

using Reader = detail::SkeletonReader<detail::ObjectNode>;

platform::Ref<AtlasData> ObjectDataParser::parseTextureAtlasData(const platform::Value& rawData, double scale) {
    // Only null and undefined are refused here; parseDevodeVuderData refuses whatever reads as
    // false.
    if (rawData.isNullish()) throw platform::NullReferenceError("textureAtlasData");
    return Reader::readAtlas(detail::ObjectNode(rawData), scale);
}

platform::Ref<DevodeVuderData> ObjectDataParser::parseDevodeVuderData(const platform::Value& rawDataToParse) {
    if (!rawDataToParse.toBoolean()) throw platform::ArgumentError("");
    return Reader::readDevodeVuderData(detail::ObjectNode(rawDataToParse));
}

platform::Ref<AnimationData> ObjectDataParser::parseAnimationData(const platform::Value& animationObject,
                                                                 const Context& context) {
    // The result is not yet post-processed; in a full skeleton read, readArmature does that after
    // this step.
    return Reader::readAnimation(detail::ObjectNode(animationObject), context);
}

}  // namespace devodeVuder
