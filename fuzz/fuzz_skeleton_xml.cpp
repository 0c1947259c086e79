// Arbitrary text into the XML skeleton and atlas readers, as AMF3 decoding would hand it over:
// every version and reading option. Text that is not XML, or XML the readers cannot use, is
// refused with an error; nothing crashes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "devodeVuder/objects/DataParser.h"
#include "devodeVuder/objects/XML3DataParser.h"
#include "platform/data/Amf3.h"
#include "platform/core/Error.h"
#include "platform/core/Trace.h"
#include "platform/data/Xml.h"

using namespace devodeVuder;
using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TraceCapture quiet;
    std::string text(reinterpret_cast<const char*>(data), size);
    Value xml(makeRef<XmlText>(text));
    try {
        DataParser::parseData(xml);
    } catch (const Error&) {
    }
    try {
        DataParser::parseTextureAtlasData(xml, 0.5);
    } catch (const Error&) {
    }
    try {
        Ref<Xml> doc = Xml::parse(text);
        ValueObject animations;
        XML3DataParser::parseSkeletonData(doc->root(), true, &animations);
    } catch (const Error&) {
    }
    return 0;
}
