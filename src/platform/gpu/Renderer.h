#pragma once
// Choosing the GPU backend of the process by its command-line name (--renderer soft|gl).

#include <memory>
#include <string>
#include <string_view>

#include "platform/gpu/gl/GlWindow.h"

namespace platform::gpu {

// Makes every GpuStage created afterwards draw with the named backend: "soft", the software
// reference rasterizer, or "gl", OpenGL in the host's window when one is given, else headless
// through EGL. ArgumentError for any other name. When "gl" is asked for without a window and no
// headless context can be made here, the software backend stays and the result says why; the
// result is empty when the choice took effect.
std::string useRenderer(std::string_view name, std::shared_ptr<gl::GlWindow> window = nullptr);

}  // namespace platform::gpu
