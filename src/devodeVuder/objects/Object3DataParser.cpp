/*
 * Hands the older formats to the shared skeleton reader, wrapping each raw value in an ObjectNode
 * that the reader's template can walk.
 */
#include "devodeVuder/objects/Object3DataParser.h"

#include "devodeVuder/objects/SkeletonReader.h"
#include "platform/core/Error.h"

namespace devodeVuder {

using Reader = detail::SkeletonReader<detail::ObjectNode>;

platform::Ref<DevodeVuderData> Object3DataParser::parseSkeletonData(const platform::Value& rawData,
                                                                   bool ifSkipAnimationData,
                                                                   platform::ValueObject* outputAnimationDictionary) {
    // Tested before the version is looked at, so null or false raises ArgumentError and not the
    // version error.
    if (!rawData.toBoolean()) throw platform::ArgumentError("");
    return Reader::readLegacy(detail::ObjectNode(rawData), ifSkipAnimationData, outputAnimationDictionary);
}

platform::Ref<AnimationData> Object3DataParser::parseAnimationData(const platform::Value& animationObject,
                                                                  ArmatureData& armatureData, uint32_t frameRate,
                                                                  bool isGlobalData) {
    // The data pointer is null because a lone animation has no displays to register; its frames
    // need just the flag and the rate.
    const detail::ReadContext context{nullptr, isGlobalData, frameRate};
    return Reader::readLegacyAnimation(detail::ObjectNode(animationObject), armatureData, context);
}

}  // namespace devodeVuder
