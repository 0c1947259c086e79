#pragma once
// The entry to the skeleton and atlas readers: picks the reader by the form of the data (an XML
// element goes to the XML reader, anything else to the object reader), and the version dispatch
// picks it by the format.

#include "devodeVuder/objects/DevodeVuderData.h"
#include "devodeVuder/textures/AtlasData.h"
#include "platform/core/Value.h"
#include "platform/data/Xml.h"

namespace devodeVuder {

class DataParser {
public:
    // A value holding XML (as AMF3 decoding gives it) is parsed and read as an XML element; text
    // that is not well-formed XML raises TypeError "XML parser failure: ...". The older XML
    // document kind is not an element and goes to the object reader.
    static platform::Ref<DevodeVuderData> parseData(const platform::Value& rawData);
    static platform::Ref<DevodeVuderData> parseData(platform::XmlElement rawData);
    static platform::Ref<AtlasData> parseTextureAtlasData(const platform::Value& textureAtlasData, double scale = 1);
    static platform::Ref<AtlasData> parseTextureAtlasData(platform::XmlElement textureAtlasData, double scale = 1);
};

}  // namespace devodeVuder
