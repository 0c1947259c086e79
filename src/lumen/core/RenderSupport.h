#pragma once
// The renderer's state while the display tree draws itself: the 2D and 3D model-view matrices with
// their stacks and projections, the blend mode, the render target, the clip rectangles (turned into
// the GPU scissor), the stencil masks, and the pool of quad batches into which quads are merged as
// long as their state does not change.
//
// Made while a framework instance is current (RenderHost). Without a GPU context the clip and mask
// operations keep their books and make no GPU calls. Stacks keep their slots across frames, so a
// steady frame allocates nothing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lumen/display/BlendMode.h"
#include "lumen/textures/Texture.h"
#include "lumen/textures/TextureSmoothing.h"
#include "lumen/core/Internal.h"
#include "platform/geom/Geom.h"
#include "platform/core/Object.h"

namespace platform {
class Program3D;
}

namespace lumen {

class DisplayObject;
class Quad;
class QuadBatch;

class RenderSupport : public platform::Object {
public:
    static inline const std::string RENDER_TARGET_NAME = "Lumen.renderTarget";

    RenderSupport();
    ~RenderSupport() override;

    // Disposes every batch of the pool.
    virtual void dispose();

    // Both projections, so that the stage rectangle (x, y, width, height) fills the render target.
    // A stage size ≤ 0 takes the rectangle's; without a camera one is centred on the stage with a
    // field of view of 1 radian.
    virtual void setProjectionMatrix(double x, double y, double width, double height, double stageWidth = 0,
                                     double stageHeight = 0, const platform::Vector3D* cameraPos = nullptr);
    // As setProjectionMatrix, with the current instance's stage size and camera.
    virtual void setOrthographicProjection(double x, double y, double width, double height);

    // The model-view matrix is always prepended to: a child's transform acts before its parent's.
    virtual void loadIdentity();
    virtual void translateMatrix(double dx, double dy);
    virtual void rotateMatrix(double angle);
    virtual void scaleMatrix(double sx, double sy);
    virtual void prependMatrix(const platform::Matrix& matrix);
    virtual void transformMatrix(DisplayObject& object);
    virtual void pushMatrix();
    // RangeError "Matrix stack is empty" without a matching push; nothing changes then.
    virtual void popMatrix();
    virtual void resetMatrix();
    // The model-view matrix followed by the projection; the support's own object.
    const platform::Matrix& mvpMatrix();
    platform::Matrix& modelViewMatrix() noexcept { return mModelViewMatrix; }
    platform::Matrix& projectionMatrix() noexcept { return mProjectionMatrix; }
    // Copies the matrix and applies the clip again.
    virtual void setProjectionMatrix(const platform::Matrix& value);

    // The 3D model-view matrix takes the current 2D one and the object's 3D transform; the 2D matrix
    // then starts again at identity.
    virtual void transformMatrix3D(DisplayObject& object);
    virtual void pushMatrix3D();
    // RangeError "Matrix stack is empty" without a matching push.
    virtual void popMatrix3D();
    const platform::Matrix3D& mvpMatrix3D();
    platform::Matrix3D& projectionMatrix3D() noexcept { return mProjectionMatrix3D; }
    virtual void setProjectionMatrix3D(const platform::Matrix3D& value) { mProjectionMatrix3D.copyFrom(value); }

    virtual void applyBlendMode(bool premultipliedAlpha);
    // Never "auto": setting "auto" keeps the mode in force.
    const std::string& blendMode() const { return BlendMode::nameOf(mBlendMode); }
    BlendMode::Id blendModeId() const noexcept { return mBlendMode; }
    virtual void setBlendMode(std::string_view value);
    void setBlendMode(BlendMode::Id value) {
        if (value != BlendMode::AUTO_ID) mBlendMode = value;
    }

    // The texture drawn into, or null for the back buffer.
    Texture* renderTarget() const;
    virtual void setRenderTarget(const platform::Ref<Texture>& target, int32_t antiAliasing = 0);

    // Pushes the rectangle (in stage coordinates), cut to the clip in force unless asked not to;
    // returns the clip now in force.
    virtual const platform::Rectangle& pushClipRect(const platform::Rectangle& rectangle,
                                                    bool intersectWithCurrent = true);
    // Nothing on an empty stack.
    virtual void popClipRect();
    // Draws what is pending, then sets the scissor from the top of the clip stack.
    virtual void applyClipRect();

    // Each nested mask raises the stencil reference by one; content is drawn where the stencil
    // equals it.
    virtual void pushMask(DisplayObject* mask);
    // RangeError "Mask stack is empty" without a matching push; nothing changes then.
    virtual void popMask();
    uint32_t stencilReferenceValue() const noexcept { return mStencilReferenceValue; }
    virtual void setStencilReferenceValue(uint32_t value);

    // Adds the quad to the current batch, starting a new one when the render state changes.
    virtual void batchQuad(Quad* quad, double parentAlpha, Texture* texture = nullptr,
                           std::string_view smoothing = {});
    void batchQuad(Quad* quad, double parentAlpha, Texture* texture, TextureSmoothing::Id smoothing);
    virtual void batchQuadBatch(QuadBatch* quadBatch, double parentAlpha);
    // Draws the current batch when it holds quads and moves on to the next.
    virtual void finishQuadBatch();
    // Called at the start of every frame.
    virtual void nextFrame();

    virtual void raiseDrawCount(uint32_t value = 1) { mDrawCount += value; }
    int32_t drawCount() const noexcept { return mDrawCount; }

    // The current context's clear of colour (depth 1, stencil 0, all buffers).
    static void clear(uint32_t rgb = 0, double alpha = 0.0);
    // ArgumentError "Invalid blend mode" for a name that is not registered.
    static void setBlendFactors(bool premultipliedAlpha, std::string_view blendMode = "normal");
    static void setBlendFactors(bool premultipliedAlpha, BlendMode::Id blendMode);
    static void setDefaultBlendFactors(bool premultipliedAlpha) { setBlendFactors(premultipliedAlpha, "normal"); }
    // Assembles both texts (version 1, limits on) into resultProgram or a new program of the current
    // context. MissingContextError without a context; an assembly error throws with the
    // assembler's message and uploads nothing.
    static platform::Ref<platform::Program3D> assembleShader(const std::string& vertexShader,
                                                             const std::string& fragmentShader,
                                                             platform::Program3D* resultProgram = nullptr);
    // The sampler options of a texture lookup, such as "<2d,clamp,linear,mipnearest>".
    static std::string getTextureLookupFlags(std::string_view format, bool mipMapping, bool repeat = false,
                                             std::string_view smoothing = "bilinear");
    static void transformMatrixForObject(platform::Matrix& matrix, DisplayObject& object);

private:
    friend struct lumen_internal::Access;

    void drawMask(DisplayObject& mask);
    void trimQuadBatches();
    platform::Ref<QuadBatch> createQuadBatch();
    QuadBatch& currentBatch() const;

    platform::Matrix mProjectionMatrix;
    platform::Matrix mModelViewMatrix;
    platform::Matrix mMvpMatrix;
    std::vector<platform::Matrix> mMatrixStack;
    size_t mMatrixStackSize = 0;

    platform::Matrix3D mProjectionMatrix3D;
    platform::Matrix3D mModelViewMatrix3D;
    platform::Matrix3D mMvpMatrix3D;
    std::vector<platform::Matrix3D> mMatrixStack3D;
    size_t mMatrixStack3DSize = 0;

    int32_t mDrawCount = 0;
    BlendMode::Id mBlendMode = BlendMode::NORMAL_ID;

    std::vector<platform::Rectangle> mClipRectStack;
    size_t mClipRectStackSize = 0;

    std::vector<platform::Ref<QuadBatch>> mQuadBatches;
    size_t mCurrentQuadBatchID = 0;

    // Held while pushed, so a mask released by its owner mid-frame can still be drawn off.
    std::vector<platform::Ref<DisplayObject>> mMasks;
    uint32_t mStencilReferenceValue = 0;
};

}  // namespace lumen
