#pragma once
// A drawing surface of the native stage: where a GPU context is requested and shown. The context
// request and the context belong to the GPU device interface; the native stage only lists its
// GPU stages (the first is the default one).

#include "platform/NativeEventDispatcher.h"

namespace platform {

class GpuStage : public NativeEventDispatcher {
public:
    GpuStage() = default;

    // Position of the back buffer on the native stage, in pixels.
    double x() const noexcept { return mX; }
    void setX(double v) noexcept { mX = v; }
    double y() const noexcept { return mY; }
    void setY(double v) noexcept { mY = v; }

private:
    double mX = 0, mY = 0;
};

}  // namespace platform
