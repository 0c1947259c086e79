#pragma once
// Vertex data on the GPU: numVertices vertices of data32PerVertex 32-bit values each.

#include <memory>
#include <span>

#include "platform/core/Object.h"
#include "platform/gpu/GpuResource.h"

namespace platform {

namespace gpu {
struct DeviceVertexBuffer;
}

class VertexBuffer3D : public Object, public gpu::ResourceLink {
public:
    std::string qualifiedClassName() const override { return "native.gpu::VertexBuffer3D"; }

    // Stores numVertices vertices from data (64-bit numbers, kept as 32-bit floats) from
    // startVertex on. RangeError when the range leaves the buffer or data is too short.
    void uploadFromVector(std::span<const double> data, int startVertex, int numVertices);

    int numVertices() const noexcept { return mNumVertices; }
    int data32PerVertex() const noexcept { return mData32PerVertex; }

private:
    friend class GpuContext;
    VertexBuffer3D(GpuContext* context, int numVertices, int data32PerVertex);
    void releaseDevice() override;

    std::unique_ptr<gpu::DeviceVertexBuffer> mDevice;
    int mNumVertices;
    int mData32PerVertex;
};

}  // namespace platform
