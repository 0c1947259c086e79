// Arbitrary bytes as a CTF file: the framework's header reader, then the upload into a texture of
// the size and format the header names, on the software device (synchronous and asynchronous).
// Whatever the bytes, each step either takes them or refuses them with the platform's errors; a
// file the body reader takes must upload.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "lumen/textures/CtfData.h"
#include "platform/data/ByteArray.h"
#include "platform/runtime/Completions.h"
#include "platform/core/Error.h"
#include "platform/gpu/CtfFile.h"
#include "platform/gpu/GpuContext.h"
#include "platform/gpu/GpuStage.h"
#include "platform/gpu/soft/SoftBackend.h"

using namespace platform;

namespace {

GpuContext& context() {
    static Ref<GpuStage> stage = [] {
        auto s = makeRef<GpuStage>(makeRef<gpu::soft::SoftBackend>());
        s->requestGpuContext("auto", "baseline");
        CompletionQueue::instance().runPending();
        return s;
    }();
    return *stage->gpuContext();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto bytes = makeRef<ByteArray>(data, size);
    int width = 0, height = 0;
    std::string format;
    try {
        const lumen::CtfData header(bytes);
        width = header.width();
        height = header.height();
        format = header.format();
    } catch (const Error&) {
        return 0;
    }
    // Large sides make large textures, not new paths.
    if (width > 256 || height > 256) return 0;

    bool readable = true;
    try {
        const gpu::CtfFile file = gpu::readCtf(bytes->data());
        readable = !file.header.cubeMap &&
                   (file.header.levels == 1 || file.header.levels == gpu::mipChainLength(width, height));
    } catch (const ArgumentError&) {
        readable = false;
    }

    Ref<Texture> texture = context().createTexture(width, height, format, false);
    const bool async = size > 0 && (data[size - 1] & 1);
    try {
        texture->uploadCompressedTextureFromByteArray(*bytes, 0, async);
    } catch (const ArgumentError&) {
        if (readable) std::abort();
        return 0;
    }
    if (!readable) std::abort();
    CompletionQueue::instance().runPending();
    return 0;
}
