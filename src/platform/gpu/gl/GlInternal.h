#pragma once
// Internals of the OpenGL backend, shared by its source files.
//
// Every target, the back buffer included, is a framebuffer object whose memory row 0 is the top
// row: each vertex program ends by negating y, so clip-space +y up lands at the top of memory, and
// the rows of uploaded bitmaps, of textures drawn into and of read-backs all run the same way as
// on the software device. The front face stays counter-clockwise in GL's terms: after the flip
// that is clockwise on the screen, the device's front face. Every draw sets all the state it
// relies on, so that a window host may use the context between frames.

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/Bytecode.h"
#include "platform/gpu/Device.h"
#include "platform/host/GlSurface.h"

namespace platform::gpu::gl {

// ---------------------------------------------------------------------------------------------
// Contexts

// One GL context: a headless EGL context of the backend's own, or the window host's. The
// objects every device of the context shares (vertex array, scratch framebuffer, sampler objects)
// live here; every resource keeps its context alive until its GL objects are deleted.
class GlContext {
public:
    // Null when no headless context can be made; why says what failed.
    static std::shared_ptr<GlContext> createHeadless(std::string& why);
    // The window host's context; Error when the host cannot make it.
    static std::shared_ptr<GlContext> forSurface(GlSurface& surface);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // Makes this context current unless it is already. Error when it is gone: a window host's
    // context ends with the host, which first withdraws its surface.
    void makeCurrent();
    // For releasing objects: makes the context current, or false when it is gone (and its objects
    // with it).
    bool makeCurrentIfAlive();
    GlSurface* surface() const noexcept { return mSurface; }
    const std::string& description() const noexcept { return mDescription; }
    // The context may report a reset (GL robustness); checked at present.
    bool robust() const noexcept { return mRobust; }
    int maxTextureSize() const noexcept { return mMaxTextureSize; }
    int maxTextureUnits() const noexcept { return mMaxTextureUnits; }
    // Whether the driver samples BC1 and BC3 blocks itself (S3TC).
    bool s3tc() const noexcept { return mS3tc; }
    // Whether a texture's whole chain of levels can be made in one allocation (glTexStorage2D).
    bool textureStorage() const noexcept { return mTextureStorage; }

    GLuint vertexArray() const noexcept { return mVertexArray; }
    GLuint scratchFramebuffer() const noexcept { return mScratchFramebuffer; }
    // The sampler object of a sampler state, made on first use.
    GLuint sampler(const SamplerState& state);

private:
    GlContext() = default;
    // Reads the limits and makes the shared objects; the context is current.
    void initialise();

    GlSurface* mSurface = nullptr;
    void* mEglContext = nullptr;  // EGLContext of a headless context
    void* mEglSurface = nullptr;  // EGLSurface where the driver lacks surfaceless contexts
    std::string mDescription;
    bool mRobust = false;
    int mMaxTextureSize = 0;
    int mMaxTextureUnits = 0;
    bool mS3tc = false;
    bool mTextureStorage = false;
    GLuint mVertexArray = 0;
    GLuint mScratchFramebuffer = 0;
    std::map<uint32_t, GLuint> mSamplers;
};

using ContextRef = std::shared_ptr<GlContext>;

// ---------------------------------------------------------------------------------------------
// Translation of programs to GLSL

// A texture unit of a program: which sampler it reads and how. A sampler read with two different
// states takes two units (GL samples a unit one way at a time).
struct SamplerUnit {
    uint8_t sampler = 0;
    SamplerState state;
};

struct GlslProgram {
    std::string vertex, fragment;
    // The vertex program that, drawn as points, covers a pixel only for vertices where a relative
    // constant read fell outside the constants; empty when the program reads none.
    std::string probeVertex;
    std::string probeFragment;
    std::vector<SamplerUnit> units;
    int vertexConstants = 0;    // registers of vc the program reads (the uniform array's size)
    int fragmentConstants = 0;  // of fc
};

// Both programs of a pair. Varyings the fragment program reads but the vertex program never
// writes read as zero, as do components of registers read before they are written.
GlslProgram translateProgram(const ShaderCode& vertex, const ShaderCode& fragment);

// ---------------------------------------------------------------------------------------------
// Resources

// A buffer object holding zeros until written, as on the software device.
struct GlBuffer {
    GlBuffer(ContextRef context, size_t bytes, const char* what);
    ~GlBuffer();
    GlBuffer(const GlBuffer&) = delete;
    GlBuffer& operator=(const GlBuffer&) = delete;
    void write(size_t offset, size_t bytes, const void* data);
    ContextRef context;
    GLuint buffer = 0;
    size_t size;
};

struct GlVertexBuffer final : DeviceVertexBuffer {
    GlVertexBuffer(ContextRef context, int numVertices, int data32PerVertex)
        : storage(std::move(context), size_t(numVertices) * size_t(data32PerVertex) * 4, "Creating a vertex buffer"),
          stride(data32PerVertex) {}
    void upload(std::span<const double> data, int startVertex, int numVertices) override;
    GlBuffer storage;
    int stride;  // in 32-bit values
    std::vector<float> scratch;
};

struct GlIndexBuffer final : DeviceIndexBuffer {
    GlIndexBuffer(ContextRef context, int numIndices)
        : storage(std::move(context), size_t(numIndices) * 2, "Creating an index buffer") {}
    void upload(std::span<const uint16_t> data, int startIndex) override {
        storage.write(size_t(startIndex) * 2, data.size_bytes(), data.data());
    }
    GlBuffer storage;
};

struct GlTexture final : DeviceTexture {
    GlTexture(ContextRef context, TextureKind kind, int width, int height, int levels, bool driverBlocks);
    ~GlTexture() override;
    void uploadLevel(int level, const uint32_t* pixels, int stride) override;
    // BC1 and BC3 blocks go to the driver as they are where it takes them, else decoded here.
    void uploadEncoded(TextureFormat format, std::span<const EncodedLevel> levels) override;
    // Clears every level not uploaded yet to transparent black: before the texture is drawn from
    // or into. (Done only then, a level that is uploaded first is never written twice.)
    void materialize();
    ContextRef context;
    TextureKind kind;
    int width, height, levels;
    bool driverBlocks;
    GLuint texture = 0;
    uint32_t unwritten = 0;  // a bit for each level that holds no pixels yet
    // Made when the texture first becomes a render target; the stencil when first needed.
    GLuint framebuffer = 0;
    GLuint stencil = 0;
};

struct GlProgram final : DeviceProgram {
    GlProgram(ContextRef context, const GlslProgram& source);
    ~GlProgram() override;
    ContextRef context;
    GLuint program = 0;
    GLuint probe = 0;  // 0 unless the vertex program reads constants relatively
    GLint vcLocation = -1, fcLocation = -1, probeVcLocation = -1;
    int vertexConstants = 0, fragmentConstants = 0;
    std::vector<SamplerUnit> units;
    // The constants last given to the program (uploaded only when they change).
    std::vector<float> vcShadow, fcShadow;
    bool shadowValid = false;
};

// Throws Error when GL reports an error (an allocation that failed, a driver limit).
void checkGl(const char* what);

}  // namespace platform::gpu::gl
