#pragma once
// The GPU context: the one object through which the framework creates resources and draws.
//
// It checks every call and keeps all drawing state; its device (the software reference or the
// OpenGL backend) only executes. A bad call throws and changes nothing: ArgumentError for unknown
// names and missing arguments, RangeError for indices and sizes out of range, Error for calls the
// current state does not allow (no back buffer yet, no program, an unbound attribute or sampler,
// a texture sampled while it is the render target, a lost or disposed context).
//
// Conventions: pixel row 0 is the top of the back buffer, of texture targets and of uploaded
// bitmaps alike; clip space has +y up and a visible depth range of 0 ≤ z ≤ w; textures and the
// back buffer hold premultiplied colours; a triangle is front-facing when it runs clockwise on
// the screen.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/image/BitmapData.h"
#include "platform/geom/Geom.h"
#include "platform/core/Object.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/IndexBuffer3D.h"
#include "platform/gpu/Program3D.h"
#include "platform/gpu/TextureBase.h"
#include "platform/gpu/VertexBuffer3D.h"
#include "platform/gpu/VideoTexture.h"

namespace platform {

class GpuStage;

class GpuContext : public Object {
public:
    static inline const std::string DISPOSED = "Disposed";
    static constexpr uint32_t CLEAR_COLOR = 1, CLEAR_DEPTH = 2, CLEAR_STENCIL = 4, CLEAR_ALL = 0xFFFFFFFF;

    // Made by GpuStage when a request succeeds.
    GpuContext(GpuStage* stage, std::unique_ptr<gpu::Device> device, Profile profile);
    ~GpuContext() override;
    std::string qualifiedClassName() const override { return "native.gpu::GpuContext"; }

    // "Disposed" once the context was lost or disposed.
    std::string driverInfo() const;
    const std::string& profile() const noexcept { return mProfileName; }
    Profile profileKind() const noexcept { return mProfile; }
    bool enableErrorChecking() const noexcept { return mEnableErrorChecking; }
    void setEnableErrorChecking(bool v) noexcept { mEnableErrorChecking = v; }
    // Whether the context can still be used (not lost, not disposed).
    bool valid() const noexcept { return mDevice != nullptr; }
    int backBufferWidth() const noexcept { return mBackBufferWidth; }
    int backBufferHeight() const noexcept { return mBackBufferHeight; }
    // The largest texture side of the profile.
    int maxTextureSize() const noexcept { return gpu::maxTextureSize(mProfile); }

    // Sides 1 to the profile's maximum texture size; antiAlias ≥ 0 (a hint these devices ignore).
    void configureBackBuffer(int width, int height, int antiAlias, bool enableDepthAndStencil = true,
                             bool wantsBestResolution = false);
    // Releases every resource. With recreate, the stage makes a new context and dispatches
    // "gpuContextCreate" again, as after a loss.
    void dispose(bool recreate = true);

    // Only the state the framework uses is supported: no depth writes, depth test "always". Other
    // valid settings throw IllegalOperationError; unknown names ArgumentError.
    void setDepthTest(bool depthMask, std::string_view passCompareMode);
    void setCulling(std::string_view triangleFaceToCull);

    // Fills the whole current target (the scissor does not apply). Colours are clamped to 0..1.
    void clear(double red = 0, double green = 0, double blue = 0, double alpha = 1, double depth = 1,
               uint32_t stencil = 0, uint32_t mask = CLEAR_ALL);
    void setBlendFactors(std::string_view sourceFactor, std::string_view destinationFactor);
    // Edges are rounded to whole pixels; null removes the scissor.
    void setScissorRectangle(const Rectangle* rectangle);
    void setStencilActions(std::string_view triangleFace = "frontAndBack", std::string_view compareMode = "always",
                           std::string_view actionOnBothPass = "keep", std::string_view actionOnDepthFail = "keep",
                           std::string_view actionOnDepthPassStencilFail = "keep");
    void setStencilReferenceValue(uint32_t referenceValue, uint32_t readMask = 255, uint32_t writeMask = 255);
    void setRenderToTexture(TextureBase* texture, bool enableDepthAndStencil = false, int antiAlias = 0,
                            int surfaceSelector = 0, int colorOutputIndex = 0);
    void setRenderToBackBuffer();

    Ref<Program3D> createProgram();
    void setProgram(Program3D* program);
    // numRegisters −1 takes data.size() / 4 registers.
    void setProgramConstantsFromVector(std::string_view programType, int firstRegister, std::span<const double> data,
                                       int numRegisters = -1);
    // Four registers: the matrix rows, or its columns when transposedMatrix is false.
    void setProgramConstantsFromMatrix(std::string_view programType, int firstRegister, const Matrix3D& matrix,
                                       bool transposedMatrix = false);

    Ref<VertexBuffer3D> createVertexBuffer(int numVertices, int data32PerVertex,
                                           std::string_view bufferUsage = "staticDraw");
    Ref<IndexBuffer3D> createIndexBuffer(int numIndices, std::string_view bufferUsage = "staticDraw");
    // A null buffer unbinds the attribute.
    void setVertexBufferAt(int index, VertexBuffer3D* buffer, int bufferOffset = 0, std::string_view format = "float4");
    // A null texture unbinds the sampler.
    void setTextureAt(int sampler, TextureBase* texture);
    // numTriangles −1 draws every triangle from firstIndex on.
    void drawTriangles(IndexBuffer3D* indexBuffer, int firstIndex = 0, int numTriangles = -1);

    // Sides must be powers of two within the profile's maximum; formats "bgra", "compressed" (BC1)
    // and "compressedAlpha" (BC3).
    Ref<Texture> createTexture(int width, int height, std::string_view format, bool optimizeForRenderToTexture,
                               int streamingLevels = 0);
    // Format "bgra" only.
    Ref<RectangleTexture> createRectangleTexture(int width, int height, std::string_view format,
                                                 bool optimizeForRenderToTexture);
    // A texture for a video source (attachNetStream, attachCamera), 0 × 0 until its first frame.
    Ref<VideoTexture> createVideoTexture();
    static constexpr bool supportsVideoTexture() { return true; }

    // Shows the back buffer at the stage's x and y.
    void present();
    // Copies the back buffer (straight alpha) into the top left of destination, which must be at
    // least as large.
    void drawToBitmapData(BitmapData* destination);

    // The stage that made this context; null once the stage is gone.
    GpuStage* stage() const noexcept { return mStage; }

private:
    friend class GpuStage;
    friend class Program3D;
    friend class TextureBase;
    friend class gpu::ResourceLink;

    // Releases the device and every resource; driverInfo becomes "Disposed".
    void lose();
    void checkValid() const;
    void checkBackBuffer() const;
    int constantRegisters(std::string_view programType, float*& file) const;
    void writeConstants(float* file, int fileSize, int firstRegister, int numRegisters, const double* values);
    // Forgets a resource that leaves (disposed or destroyed): unbinds it everywhere.
    void forget(gpu::ResourceLink* r);
    gpu::PixelRect targetSize() const;

    GpuStage* mStage;
    std::unique_ptr<gpu::Device> mDevice;
    Profile mProfile;
    std::string mProfileName;
    bool mEnableErrorChecking = false;
    int mBackBufferWidth = 0;
    int mBackBufferHeight = 0;
    bool mBackBufferDepthStencil = false;

    gpu::ResourceLink* mResources = nullptr;

    Program3D* mProgram = nullptr;
    std::array<float, gpu::NUM_VERTEX_CONSTANTS * 4> mVertexConstants{};
    std::array<float, gpu::NUM_FRAGMENT_CONSTANTS * 4> mFragmentConstants{};
    struct Attribute {
        VertexBuffer3D* buffer = nullptr;
        int offset = 0;
        VertexFormat format = VertexFormat::Float4;
    };
    std::array<Attribute, gpu::NUM_ATTRIBUTES> mAttributes{};
    std::array<TextureBase*, gpu::NUM_SAMPLERS> mTextures{};
    TextureBase* mTarget = nullptr;
    bool mTargetDepthStencil = false;
    BlendFactor mSourceFactor = BlendFactor::One;
    BlendFactor mDestinationFactor = BlendFactor::Zero;
    std::optional<Rectangle> mScissor;
    gpu::StencilState mStencil;
    TriangleFace mCulling = TriangleFace::None;
};

}  // namespace platform
