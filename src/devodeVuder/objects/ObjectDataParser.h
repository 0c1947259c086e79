#pragma once
// The reader of skeleton data and atlas data in object form: the maps, lists, texts and numbers
// that decoding AMF3 or JSON gives.

#include "devodeVuder/objects/DevodeVuderData.h"
#include "devodeVuder/objects/SkeletonReader.h"
#include "devodeVuder/textures/AtlasData.h"
#include "platform/core/Value.h"

namespace devodeVuder {

class ObjectDataParser {
public:
    // Each coordinate is read as an integer and divided by scale. Null data raises the
    // null-reference error.
    static platform::Ref<AtlasData> parseTextureAtlasData(const platform::Value& rawData, double scale = 1);

    // Reads format "4.0", and the formats "2.3" and "3.0" through Object3DataParser. Null or
    // another false value raises ArgumentError (empty message); any other version raises Error
    // "Nonsupport version!". A null list element raises the null-reference error; values of the
    // wrong kind are read by the reading rules.
    static platform::Ref<DevodeVuderData> parseDevodeVuderData(const platform::Value& rawDataToParse);

    using Context = detail::ReadContext;
    static platform::Ref<AnimationData> parseAnimationData(const platform::Value& animationObject,
                                                           const Context& context);
};

}  // namespace devodeVuder
