// Arbitrary text as a texture atlas's frame table, on a sheet whose scale the first byte picks.
// Text that is not XML, or regions that are not numbers, are refused with an error; whatever is
// read can be listed and handed out by name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "SheetStub.h"
#include "lumen/textures/TextureAtlas.h"
#include "platform/core/Error.h"
#include "platform/core/Trace.h"
#include "platform/data/Xml.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TraceCapture quiet;
    if (size == 0) return 0;
    const double scales[] = {1, 2, 0.5, 0, -1};
    const double scale = scales[data[0] % 5];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    Ref<lumen::TextureAtlas> atlas;
    try {
        atlas = makeRef<lumen::TextureAtlas>(makeRef<fuzzing::SheetStub>(256, 256, scale), Xml::parse(text)->root());
    } catch (const Error&) {
        return 0;
    }
    for (const std::string& name : atlas->getNames()) {
        if (!atlas->getTexture(name) || !atlas->getRegion(name)) std::abort();
        atlas->getFrame(name);
        atlas->getRotation(name);
    }
    atlas->getTextures("a");
    return 0;
}
