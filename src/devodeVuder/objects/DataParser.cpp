#include "devodeVuder/objects/DataParser.h"

#include "devodeVuder/objects/ObjectDataParser.h"

namespace devodeVuder {

platform::Ref<DevodeVuderData> DataParser::parseData(const platform::Value& rawData) {
    return ObjectDataParser::parseDevodeVuderData(rawData);
}

platform::Ref<AtlasData> DataParser::parseTextureAtlasData(const platform::Value& textureAtlasData, double scale) {
    return ObjectDataParser::parseTextureAtlasData(textureAtlasData, scale);
}

}  // namespace devodeVuder
