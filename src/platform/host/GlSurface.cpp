/*
 * Holds one process-wide, non-owning pointer to the current surface; installing another returns
 * the previous one.
 */
#include "platform/host/GlSurface.h"

#include <utility>

namespace platform {

namespace {
GlSurface* gSurface = nullptr;
}

GlSurface* currentGlSurface() noexcept { return gSurface; }

GlSurface* setCurrentGlSurface(GlSurface* surface) noexcept { return std::exchange(gSurface, surface); }

}  // namespace platform
