#pragma once
// The GPU context: the one object through which the framework creates resources and draws.

#include "platform/Object.h"
#include "platform/gpu/Program3D.h"

namespace platform {

class GpuContext : public Object {
public:
    std::string qualifiedClassName() const override { return "native.gpu::GpuContext"; }

    virtual Ref<Program3D> createProgram() = 0;

protected:
    GpuContext() = default;
};

}  // namespace platform
