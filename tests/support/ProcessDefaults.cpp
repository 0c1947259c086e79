/*
 * Hands the platform two factory functions, so a backend or text engine is built only when one is
 * called.
 */
#include "support/ProcessDefaults.h"

#include "platform/native/TextEngine.h"
#include "platform/gpu/GpuStage.h"
#include "platform/gpu/soft/SoftBackend.h"
#include "platform/text/FreeTypeTextEngine.h"

namespace testsupport {

void installProcessDefaults() {
    using namespace platform;
    // Each call makes a new backend, so callers share none.
    gpu::setDefaultBackendFactory([] { return Ref<gpu::Backend>(makeRef<gpu::soft::SoftBackend>()); });
    TextEngine::setDefaultFactory([] { return Ref<TextEngine>(makeRef<FreeTypeTextEngine>()); });
}

}  // namespace testsupport
