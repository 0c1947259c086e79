// Arbitrary text as a bitmap font's description, then a short text laid out with it. The input is
// split at its first NUL: the font XML before it, and after it a layout's settings (size, area,
// shrinking) and its text. Fonts that are not XML are refused with an error; every layout ends.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "SheetStub.h"
#include "lumen/display/Sprite.h"
#include "lumen/text/BitmapFont.h"
#include "platform/core/Error.h"
#include "platform/core/Trace.h"
#include "platform/data/Xml.h"

using namespace platform;

namespace {
double pick(const uint8_t* bytes, size_t size, size_t at) {
    const double values[] = {-1, -2, 8, 0, 1e300, -1e300, 3.5, 100, 1e-300, 4096};
    return at < size ? values[bytes[at] % 10] : -1;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TraceCapture quiet;
    const auto* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t xmlSize = nul ? size_t(nul - data) : size;
    const uint8_t* layout = nul ? nul + 1 : data + size;
    const size_t layoutSize = size - xmlSize - (nul ? 1 : 0);
    Ref<lumen::BitmapFont> font;
    try {
        font = makeRef<lumen::BitmapFont>(makeRef<fuzzing::SheetStub>(128, 64, 1),
                                          Xml::parse(std::string(reinterpret_cast<const char*>(data), xmlSize)));
    } catch (const Error&) {
        return 0;
    }
    // Texts of a layout are short in practice; a long one only slows the search.
    const size_t textStart = layoutSize < 4 ? layoutSize : 4;
    const size_t textSize = layoutSize - textStart < 64 ? layoutSize - textStart : 64;
    const std::string text(reinterpret_cast<const char*>(layout + textStart), textSize);
    const double width = pick(layout, layoutSize, 1) * 10, height = pick(layout, layoutSize, 2) * 10;
    const bool autoScale = layoutSize > 3 && (layout[3] & 1);
    try {
        font->createSprite(width, height, text, pick(layout, layoutSize, 0), 0xFFFFFF, "center", "center", autoScale);
    } catch (const Error&) {
    }
    return 0;
}
