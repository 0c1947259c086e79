// Arbitrary text as an input script. A line that does not parse is refused with an error naming
// it; every piece of input that parses lies within the script's limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "platform/core/Error.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/host/InputScript.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InputScript script;
    try {
        script = parseInputScript(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
    } catch (const ArgumentError&) {
        return 0;
    }
    for (const ScriptedInput& item : script) {
        if (item.frame < 1) std::abort();
        if (const auto* resize = std::get_if<ResizeInput>(&item.input))
            if (resize->width < 1 || resize->height < 1 || resize->width > gpu::MAX_BACK_BUFFER_SIDE ||
                resize->height > gpu::MAX_BACK_BUFFER_SIDE)
                std::abort();
    }
    return 0;
}
