#pragma once
// A GPU program: one vertex and one fragment program in the shader bytecode, uploaded together.

#include <memory>

#include "platform/data/ByteArray.h"
#include "platform/core/Object.h"
#include "platform/gpu/Bytecode.h"
#include "platform/gpu/GpuResource.h"

namespace platform {

namespace gpu {
struct DeviceProgram;
}

class Program3D : public Object, public gpu::ResourceLink {
public:
    std::string qualifiedClassName() const override { return "native.gpu::Program3D"; }

    // Decodes and checks both programs and replaces the program's code. Bytecode that does not
    // decode (an empty array included) throws ArgumentError and leaves the old code in place.
    void upload(const ByteArray& vertexProgram, const ByteArray& fragmentProgram);

    // Whether code has been uploaded.
    bool uploaded() const noexcept { return mDevice != nullptr; }
    const gpu::ShaderCode& vertexCode() const noexcept { return mVertex; }
    const gpu::ShaderCode& fragmentCode() const noexcept { return mFragment; }

private:
    friend class GpuContext;
    explicit Program3D(GpuContext* context);
    void releaseDevice() override;

    std::unique_ptr<gpu::DeviceProgram> mDevice;
    gpu::ShaderCode mVertex;
    gpu::ShaderCode mFragment;
};

}  // namespace platform
