#pragma once
// What a GPU backend implements. GpuContext validates every call and keeps all state; a device
// only ever receives checked, complete requests: decoded programs, in-range sizes, bound and live
// resources, a scissor already cut to the target. A backend (software reference, OpenGL) supplies
// a Backend that makes one Device per context.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image/BitmapData.h"
#include "platform/core/Object.h"
#include "platform/image/PixelBuffer.h"
#include "platform/gpu/Bytecode.h"
#include "platform/gpu/GpuTypes.h"

namespace platform {
class GpuStage;
}

namespace platform::gpu {

// A premultiplied ARGB pixel with straight colours again (rounded; black where alpha is 0).
inline uint32_t unpremultiply(uint32_t c) {
    const uint32_t a = c >> 24;
    if (a == 255) return c;
    if (a == 0) return 0;
    auto straight = [a](uint32_t v) { return std::min<uint32_t>(255, (v * 255 + a / 2) / a); };
    return a << 24 | straight((c >> 16) & 0xFF) << 16 | straight((c >> 8) & 0xFF) << 8 | straight(c & 0xFF);
}

struct DeviceProgram {
    virtual ~DeviceProgram() = default;
};

struct DeviceVertexBuffer {
    virtual ~DeviceVertexBuffer() = default;
    // data holds numVertices × data32PerVertex values, stored from startVertex on as 32-bit floats.
    virtual void upload(std::span<const double> data, int startVertex, int numVertices) = 0;
};

struct DeviceIndexBuffer {
    virtual ~DeviceIndexBuffer() = default;
    virtual void upload(std::span<const uint16_t> data, int startIndex) = 0;
};

enum class TextureKind : uint8_t { Texture, Rectangle };

// One level of a CTF file: width × height pixels in the file's format (BlockCompression.h).
struct EncodedLevel {
    int width = 0, height = 0;
    std::span<const uint8_t> data;
};

struct DeviceTexture {
    virtual ~DeviceTexture() = default;
    // width × height premultiplied ARGB pixels (alpha in the top byte), rows of stride pixels,
    // row 0 at the top; the level's exact size.
    virtual void uploadLevel(int level, const uint32_t* pixels, int stride) = 0;
    // uploadLevel of a whole level in rows of its width, the buffer handed over: a device that keeps
    // its texels in memory keeps this buffer instead of copying it.
    virtual void adoptLevel(int level, PixelBuffer&& pixels, int width) {
        uploadLevel(level, pixels.data(), width);
    }
    // Levels 0 to levels.size() − 1, checked to fit the texture, in the texture's own format; the
    // colours are not premultiplied. By default each level is decoded on the CPU and goes through
    // uploadLevel; a device that samples the format itself takes the blocks as they are.
    virtual void uploadEncoded(TextureFormat format, std::span<const EncodedLevel> levels);
};

struct RenderTarget {
    DeviceTexture* texture = nullptr;  // null: the back buffer
    bool depthAndStencil = false;      // a texture target with its own stencil buffer
};

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// A triangle is front-facing when its corners run clockwise on the screen (y down).
struct StencilFace {
    CompareMode compare = CompareMode::Always;
    StencilAction onBothPass = StencilAction::Keep;
    StencilAction onDepthFail = StencilAction::Keep;
    StencilAction onStencilFail = StencilAction::Keep;
};

struct StencilState {
    StencilFace front;
    StencilFace back;
    uint8_t reference = 0;
    uint8_t readMask = 0xFF;
    uint8_t writeMask = 0xFF;
};

struct AttributeBinding {
    DeviceVertexBuffer* buffer = nullptr;  // null: unbound
    int offset = 0;                        // in 32-bit values
    VertexFormat format = VertexFormat::Float4;
};

struct DrawCall {
    DeviceProgram* program = nullptr;
    const float* vertexConstants = nullptr;    // NUM_VERTEX_CONSTANTS × 4
    const float* fragmentConstants = nullptr;  // NUM_FRAGMENT_CONSTANTS × 4
    std::array<AttributeBinding, NUM_ATTRIBUTES> attributes{};
    std::array<DeviceTexture*, NUM_SAMPLERS> textures{};
    DeviceIndexBuffer* indexBuffer = nullptr;
    int firstIndex = 0;
    int numTriangles = 0;
    RenderTarget target;
    BlendFactor sourceFactor = BlendFactor::One;
    BlendFactor destinationFactor = BlendFactor::Zero;
    std::optional<PixelRect> scissor;  // within the target, not empty
    StencilState stencil;
    TriangleFace culling = TriangleFace::None;
};

struct ClearCall {
    RenderTarget target;
    double red = 0, green = 0, blue = 0, alpha = 1;  // each within 0..1
    uint8_t stencil = 0;
    bool color = true;
    bool clearStencil = true;
};

class Device {
public:
    virtual ~Device() = default;

    virtual std::string driverInfo() const = 0;
    // Sizes are checked against the profile; the back buffer's content is undefined afterwards.
    virtual void configureBackBuffer(int width, int height, int antiAlias, bool depthAndStencil) = 0;

    virtual std::unique_ptr<DeviceProgram> createProgram(const ShaderCode& vertex, const ShaderCode& fragment) = 0;
    virtual std::unique_ptr<DeviceVertexBuffer> createVertexBuffer(int numVertices, int data32PerVertex) = 0;
    virtual std::unique_ptr<DeviceIndexBuffer> createIndexBuffer(int numIndices) = 0;
    // levels: 1 for rectangle textures, the whole chain down to 1 × 1 for textures.
    virtual std::unique_ptr<DeviceTexture> createTexture(TextureKind kind, int width, int height, int levels) = 0;

    virtual void clear(const ClearCall& call) = 0;
    // Returns false when a relative constant read fell outside the register file (it read zeros).
    virtual bool drawTriangles(const DrawCall& call) = 0;
    virtual void present(int x, int y) = 0;
    // The back buffer as premultiplied ARGB, width × height pixels, row 0 at the top.
    virtual void readBackBuffer(uint32_t* out) = 0;
};

// The outcome of a context request: a device, or an error id and text for the "error" event.
struct DeviceRequest {
    std::unique_ptr<Device> device;
    int errorID = 0;
    std::string errorText;
};

// Makes the devices of one GpuStage: asked once per context request and again after each loss.
// It also carries what a host asks of whatever backend draws its stage (the frame to show or
// capture, a lost device), so that no host needs to know which backend that is.
class Backend : public Object {
public:
    // Called inside GpuStage::requestGpuContext; throwing fails the request at once.
    virtual void beginRequest(std::string_view renderMode, Profile profile) {
        (void)renderMode;
        (void)profile;
    }
    // Called when the request completes, between frames.
    virtual DeviceRequest createDevice(std::string_view renderMode, Profile profile) = 0;

    // The last presented frame with straight alpha, or null before the first present (or from a
    // backend that keeps none).
    virtual Ref<BitmapData> presentedFrame() const { return nullptr; }
    // Loses the live context as a reset of the device would: the stage reports "Disposed" and makes
    // a new context between frames. Nothing without a live context.
    void loseContext();

    // Where present() hands each frame when the backend draws in memory (a window host copies it
    // to its surface): premultiplied ARGB pixels, the size, and the stage's x and y. A backend
    // that draws into the window itself has no use for it and ignores it.
    using PresentSink = std::function<void(const uint32_t* pixels, int width, int height, int x, int y)>;
    virtual void setPresentSink(PresentSink sink) { (void)sink; }

    // The stage this backend serves (set by the stage), so that a backend can report a lost device.
    void attach(GpuStage* stage) { mStage = stage; }
    GpuStage* stage() const { return mStage; }

private:
    GpuStage* mStage = nullptr;
};

// Makes the backend of a GPU stage.
using BackendFactory = std::function<Ref<Backend>()>;

}  // namespace platform::gpu
