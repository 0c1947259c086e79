/*
 * Routes raw skeleton and atlas data to the reader that fits its form. Values are first tested for
 * XML text, which is parsed here and passed on as its root element; the overloads taking an
 * element skip that test.
 */
#include "devodeVuder/objects/DataParser.h"

#include "devodeVuder/objects/ObjectDataParser.h"
#include "devodeVuder/objects/XMLDataParser.h"
#include "platform/data/Amf3.h"

namespace devodeVuder {

namespace {

// The parsed document when the value is an XML element, else null.
platform::Ref<platform::Xml> xmlElementOf(const platform::Value& value) {
    // Null here means "not an XML element" and sends the caller to the object reader; malformed
    // text throws from the parse instead of falling through.
    const auto* xml = value.refAs<platform::XmlText>();
    if (!xml || xml->document) return nullptr;
    return platform::Xml::parse(xml->text);
}

}  // namespace

platform::Ref<DevodeVuderData> DataParser::parseData(const platform::Value& rawData) {
    // The parsed document is held by this Ref until the reader returns, since the reader gets only
    // its root.
    if (platform::Ref<platform::Xml> xml = xmlElementOf(rawData)) return XMLDataParser::parseDevodeVuderData(xml->root());
    return ObjectDataParser::parseDevodeVuderData(rawData);
}

platform::Ref<DevodeVuderData> DataParser::parseData(platform::XmlElement rawData) {
    return XMLDataParser::parseDevodeVuderData(rawData);
}

platform::Ref<AtlasData> DataParser::parseTextureAtlasData(const platform::Value& textureAtlasData, double scale) {
    if (platform::Ref<platform::Xml> xml = xmlElementOf(textureAtlasData))
        return XMLDataParser::parseTextureAtlasData(xml->root(), scale);
    return ObjectDataParser::parseTextureAtlasData(textureAtlasData, scale);
}

platform::Ref<AtlasData> DataParser::parseTextureAtlasData(platform::XmlElement textureAtlasData, double scale) {
    return XMLDataParser::parseTextureAtlasData(textureAtlasData, scale);
}

}  // namespace devodeVuder
