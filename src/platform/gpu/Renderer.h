#pragma once
// Choosing the GPU backend of the process by its command-line name (--renderer soft|gl).

#include <string_view>

namespace platform::gpu {

// Makes every GpuStage created afterwards draw with the named backend: "soft", the software
// reference rasterizer, or "gl", OpenGL in the window host's context when one lives (see
// host/GlSurface.h), else headless through EGL. ArgumentError for any other name. When "gl" is
// chosen but a stage is made where neither context can be had, that stage draws with the software
// backend, and the first time this happens the reason is traced.
void useRenderer(std::string_view name);

}  // namespace platform::gpu
