#pragma once
// Triangle indices on the GPU, 16 bits each.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/Object.h"
#include "platform/gpu/GpuResource.h"

namespace platform {

namespace gpu {
struct DeviceIndexBuffer;
}

class IndexBuffer3D : public Object, public gpu::ResourceLink {
public:
    std::string qualifiedClassName() const override { return "native.gpu::IndexBuffer3D"; }

    // Stores count indices from data from startOffset on. RangeError when the range leaves the
    // buffer, data is too short or an index does not fit 16 bits.
    void uploadFromVector(std::span<const uint32_t> data, int startOffset, int count);

    int numIndices() const noexcept { return int(mIndices.size()); }
    // The largest index in [first, first + count); draws check it against the vertex count.
    uint32_t maxIndex(int first, int count) const;

private:
    friend class GpuContext;
    IndexBuffer3D(GpuContext* context, int numIndices);
    void releaseDevice() override;

    std::unique_ptr<gpu::DeviceIndexBuffer> mDevice;
    // A copy kept for checking draws; indices never uploaded are 0.
    std::vector<uint16_t> mIndices;
    uint16_t mMaxIndex = 0;
};

}  // namespace platform
