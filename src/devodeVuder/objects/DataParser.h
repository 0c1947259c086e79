#pragma once
// The entry to the skeleton and atlas readers: picks the reader by the form of the data, and the
// version dispatch picks it by the format.

#include "devodeVuder/objects/DevodeVuderData.h"
#include "devodeVuder/textures/AtlasData.h"
#include "platform/Value.h"

namespace devodeVuder {

class DataParser {
public:
    static platform::Ref<DevodeVuderData> parseData(const platform::Value& rawData);
    static platform::Ref<AtlasData> parseTextureAtlasData(const platform::Value& textureAtlasData, double scale = 1);
};

}  // namespace devodeVuder
