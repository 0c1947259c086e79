/*
 * Turns the drawing calls of a display tree into as few GPU draws as its state allows. Quads enter
 * the current batch with the 2D matrix already applied, and finishQuadBatch() draws that batch
 * once the next quad needs another state, or the clip, the render target or a mask changes. Matrix
 * and clip stacks are vectors with a separate depth counter, so a pop lowers the counter and
 * leaves the slot for the next push. nextFrame() has to run before the first quad of a frame. The
 * GPU context is looked up through the current RenderHost at each use and is not stored here.
 */
#include "lumen/core/RenderSupport.h"

#include <array>
#include <cmath>

#include "lumen/core/RenderHost.h"
#include "lumen/display/BlendMode.h"
#include "lumen/display/DisplayObject.h"
#include "lumen/display/Quad.h"
#include "lumen/display/QuadBatch.h"
#include "lumen/display/Stage.h"
#include "lumen/textures/Texture.h"
#include "lumen/utils/Color.h"
#include "lumen/utils/MatrixUtil.h"
#include "lumen/utils/RectangleUtil.h"
#include "lumen/utils/SystemUtil.h"
#include "platform/core/Error.h"
#include "platform/gpu/GpuContext.h"
#include "platform/gpu/TextureBase.h"
#include "shader_assembler/ShaderAssembler.h"

namespace lumen {

using platform::Matrix;
using platform::Matrix3D;
using platform::Point;
using platform::Rectangle;
using platform::Ref;
using platform::Vector3D;

namespace {
// The context GPU calls go to, or null: without a usable context the support only keeps its books.
platform::GpuContext* usableContext() {
    RenderHost* host = RenderHost::current();
    platform::GpuContext* context = host ? host->context() : nullptr;
    return context && context->valid() ? context : nullptr;
}

// The context that calls needing one require.
platform::GpuContext& requiredContext() {
    // Unlike usableContext(), this does not ask whether the context is still valid; it only
    // insists that there is one.
    RenderHost* host = RenderHost::current();
    return platform::deref(host ? host->context() : nullptr, "current GPU context");
}

ShaderAssembler& sharedAssembler() {
    // Built on first use and then shared by all shader assemblies. Its error text belongs to the
    // assembler, not to a call, so assembleShader() reads it after each of its two texts.
    static const Ref<ShaderAssembler> sAssembler = platform::makeRef<ShaderAssembler>(false);
    return *sAssembler;
}

const std::string FRONT_AND_BACK = "frontAndBack";
const std::string EQUAL = "equal";
const std::string KEEP = "keep";
}  // namespace

RenderSupport::RenderSupport() {
    // The pool must hold a batch before the projection is set: setProjectionMatrix() ends in
    // applyClipRect(), which looks at the current batch through finishQuadBatch(). Creating the
    // batch reads the host's profile, hence the need for a current host.
    mQuadBatches.push_back(createQuadBatch());
    loadIdentity();
    setProjectionMatrix(0, 0, 400, 300);
}

// Defined here because the header only forward-declares QuadBatch and DisplayObject, to which the
// pool and the mask stack hold references.
RenderSupport::~RenderSupport() = default;

void RenderSupport::dispose() {
    for (const Ref<QuadBatch>& batch : mQuadBatches) batch->dispose();
}

// ---- projection ----

void RenderSupport::setProjectionMatrix(double x, double y, double width, double height, double stageWidth,
                                        double stageHeight, const Vector3D* cameraPos) {
    if (stageWidth <= 0) stageWidth = width;
    if (stageHeight <= 0) stageHeight = height;
    Vector3D defaultCamera;
    if (!cameraPos) {
        // Half the stage width divided by tan(0.5) is the distance at which the width spans 1
        // radian: for a stage 400 wide, 200 / 0.5463 is about 366.
        defaultCamera.setTo(stageWidth / 2, stageHeight / 2, stageWidth / std::tan(0.5) * 0.5);
        cameraPos = &defaultCamera;
    }

    // Maps the rectangle to clip space, -1 to 1 with y pointing up. For (0, 0, 400, 300) the
    // scales are 0.005 and -0.00667 and the offsets -1 and 1, so (0, 0) becomes (-1, 1) and (400,
    // 300) becomes (1, -1).
    mProjectionMatrix.setTo(2.0 / width, 0, 0, -2.0 / height, -(2 * x + width) / width, (2 * y + height) / height);

    const double focalLength = std::abs(cameraPos->z);
    const double offsetX = cameraPos->x - stageWidth / 2;
    const double offsetY = cameraPos->y - stageHeight / 2;
    const double far = focalLength * 20;
    const double near = 1;
    const double scaleX = stageWidth / width;
    const double scaleY = stageHeight / height;

    std::array<double, 16> data{};
    data[0] = 2 * focalLength / stageWidth;
    data[5] = -2 * focalLength / stageHeight;
    data[10] = far / (far - near);
    data[14] = -far * near / (far - near);
    // Copies the view depth into w, so the perspective divide shrinks things by their distance
    // from the camera.
    data[11] = 1;
    data[0] *= scaleX;
    data[5] *= scaleY;
    // This term is multiplied by depth and divided by it again, so it shifts the picture equally
    // at all depths. With a stage 400 wide, a centred camera and a rectangle from x = 0 with width
    // 200, scaleX is 2 and the shift is 1: stage x = 0 lands at -2 + 1 = -1 and x = 200 at 0 + 1 =
    // 1.
    data[8] = scaleX - 1 - 2 * scaleX * (x - offsetX) / stageWidth;
    data[9] = -scaleY + 1 + 2 * scaleY * (y - offsetY) / stageHeight;

    mProjectionMatrix3D.copyRawDataFrom(data);
    // Moves the camera to the origin and the stage plane z = 0 to the focal length. There the
    // divide cancels the focal length, so flat content falls on the same place as with the 2D
    // projection.
    mProjectionMatrix3D.prependTranslation(-stageWidth / 2 - offsetX, -stageHeight / 2 - offsetY, focalLength);
    // Clip rectangles are kept in stage coordinates, so the scissor has to be worked out again for
    // the new projection.
    applyClipRect();
}

void RenderSupport::setOrthographicProjection(double x, double y, double width, double height) {
    Stage& stage = platform::deref(platform::deref(RenderHost::current(), "current framework instance").stage(),
                                   "stage");
    const Vector3D camera = stage.cameraPosition();
    setProjectionMatrix(x, y, width, height, stage.stageWidth(), stage.stageHeight(), &camera);
}

void RenderSupport::setProjectionMatrix(const Matrix& value) {
    mProjectionMatrix.copyFrom(value);
    applyClipRect();
}

// ---- 2D matrices ----

void RenderSupport::loadIdentity() {
    mModelViewMatrix.identity();
    mModelViewMatrix3D.identity();
}

void RenderSupport::translateMatrix(double dx, double dy) { MatrixUtil::prependTranslation(mModelViewMatrix, dx, dy); }
void RenderSupport::rotateMatrix(double angle) { MatrixUtil::prependRotation(mModelViewMatrix, angle); }
void RenderSupport::scaleMatrix(double sx, double sy) { MatrixUtil::prependScale(mModelViewMatrix, sx, sy); }
void RenderSupport::prependMatrix(const Matrix& matrix) { MatrixUtil::prependMatrix(mModelViewMatrix, matrix); }

void RenderSupport::transformMatrix(DisplayObject& object) {
    MatrixUtil::prependMatrix(mModelViewMatrix, object.transformationMatrix());
}

void RenderSupport::pushMatrix() {
    // A slot is added only when the depth reaches a new maximum; otherwise an old one is
    // overwritten.
    if (mMatrixStack.size() < mMatrixStackSize + 1) mMatrixStack.emplace_back();
    mMatrixStack[mMatrixStackSize++].copyFrom(mModelViewMatrix);
}

void RenderSupport::popMatrix() {
    if (mMatrixStackSize == 0) throw platform::RangeError("Matrix stack is empty");
    mModelViewMatrix.copyFrom(mMatrixStack[--mMatrixStackSize]);
}

void RenderSupport::resetMatrix() {
    // Drops what is still pushed by zeroing both depths; the slots stay allocated.
    mMatrixStackSize = 0;
    mMatrixStack3DSize = 0;
    loadIdentity();
}

const Matrix& RenderSupport::mvpMatrix() {
    // The result is rebuilt in one member on each call, so a reference kept by a caller changes
    // with the next call.
    mMvpMatrix.copyFrom(mModelViewMatrix);
    mMvpMatrix.concat(mProjectionMatrix);
    return mMvpMatrix;
}

// ---- 3D matrices ----

void RenderSupport::transformMatrix3D(DisplayObject& object) {
    // The 2D matrix collected so far lies between the 3D matrix and the object, so it is folded in
    // first. Clearing it afterwards keeps it from being applied twice when mvpMatrix3D() prepends
    // it. Quads still pending are drawn with whatever 3D matrix is in force at that time, so
    // callers finish the batch before changing it.
    mModelViewMatrix3D.prepend(MatrixUtil::convertTo3D(mModelViewMatrix));
    mModelViewMatrix3D.prepend(object.transformationMatrix3D());
    mModelViewMatrix.identity();
}

void RenderSupport::pushMatrix3D() {
    if (mMatrixStack3D.size() < mMatrixStack3DSize + 1) mMatrixStack3D.emplace_back();
    mMatrixStack3D[mMatrixStack3DSize++].copyFrom(mModelViewMatrix3D);
}

void RenderSupport::popMatrix3D() {
    if (mMatrixStack3DSize == 0) throw platform::RangeError("Matrix stack is empty");
    mModelViewMatrix3D.copyFrom(mMatrixStack3D[--mMatrixStack3DSize]);
}

const Matrix3D& RenderSupport::mvpMatrix3D() {
    // The depth of the 3D stack decides whether 3D is in use. At depth 0 the flat result is simply
    // converted, and mModelViewMatrix3D is not consulted; it counts only between pushMatrix3D()
    // and popMatrix3D().
    if (mMatrixStack3DSize == 0) {
        MatrixUtil::convertTo3D(mvpMatrix(), &mMvpMatrix3D);
    } else {
        mMvpMatrix3D.copyFrom(mProjectionMatrix3D);
        mMvpMatrix3D.prepend(mModelViewMatrix3D);
        mMvpMatrix3D.prepend(MatrixUtil::convertTo3D(mModelViewMatrix));
    }
    return mMvpMatrix3D;
}

// ---- blend mode and render target ----

void RenderSupport::applyBlendMode(bool premultipliedAlpha) { setBlendFactors(premultipliedAlpha, mBlendMode); }

void RenderSupport::setBlendMode(std::string_view value) { setBlendMode(BlendMode::idOf(value)); }

Texture* RenderSupport::renderTarget() const {
    RenderHost* host = RenderHost::current();
    return host ? host->renderTarget() : nullptr;
}

void RenderSupport::setRenderTarget(const Ref<Texture>& target, int32_t antiAliasing) {
    // The host must know the new target before the clip is applied, because applyClipRect() takes
    // the pixel size from renderTarget(). The GPU itself is switched last.
    platform::deref(RenderHost::current(), "current framework instance").setRenderTarget(target);
    // Draws what is pending into the previous target, then sets the scissor for the new one.
    applyClipRect();
    platform::GpuContext& context = requiredContext();
    if (target)
        context.setRenderToTexture(target->base(), SystemUtil::supportsDepthAndStencil(), antiAliasing, 0, 0);
    else
        context.setRenderToBackBuffer();
}

// ---- clipping ----

const Rectangle& RenderSupport::pushClipRect(const Rectangle& rectangle, bool intersectWithCurrent) {
    if (mClipRectStack.size() < mClipRectStackSize + 1) mClipRectStack.emplace_back();
    // Taken after the vector may have grown. The returned reference has the same limit: a later
    // push that needs a new slot can move the storage and leave it dangling.
    Rectangle& clip = mClipRectStack[mClipRectStackSize];
    clip.copyFrom(rectangle);
    // With (0, 0, 100, 100) in force, pushing (50, 50, 100, 100) leaves (50, 50, 50, 50). Without
    // the intersection a nested clip may reach beyond its parent.
    if (intersectWithCurrent && mClipRectStackSize > 0)
        RectangleUtil::intersect(clip, mClipRectStack[mClipRectStackSize - 1], &clip);
    ++mClipRectStackSize;
    applyClipRect();
    return clip;
}

void RenderSupport::popClipRect() {
    if (mClipRectStackSize > 0) {
        --mClipRectStackSize;
        applyClipRect();
    }
}

void RenderSupport::applyClipRect() {
    // Pending quads were added under the old scissor and must be drawn before it is replaced.
    finishQuadBatch();
    platform::GpuContext* context = usableContext();
    if (!context) return;
    if (mClipRectStackSize == 0) {
        context->setScissorRectangle(nullptr);
        return;
    }

    const Rectangle& rect = mClipRectStack[mClipRectStackSize - 1];
    double width, height;
    if (Texture* target = renderTarget()) {
        // The GPU texture behind the target: the size of its root in pixels.
        const platform::TextureBase& base = platform::deref(target->base(), "render target");
        width = base.width();
        height = base.height();
    } else {
        width = RenderHost::current()->backBufferWidth();
        height = RenderHost::current()->backBufferHeight();
    }

    // Stage coordinates go through the projection to clip space and from there to pixels, with y
    // flipped to point down. With the projection (0, 0, 400, 300) and an 800 by 600 target, the
    // clip (100, 75, 200, 150) has its corners at (-0.5, 0.5) and (0.5, -0.5), which gives the
    // pixel rectangle (200, 150, 400, 300).
    Rectangle clip;
    Point p = MatrixUtil::transformCoords(mProjectionMatrix, rect.x, rect.y);
    clip.x = (p.x * 0.5 + 0.5) * width;
    clip.y = (0.5 - p.y * 0.5) * height;
    p = MatrixUtil::transformCoords(mProjectionMatrix, rect.right(), rect.bottom());
    clip.setRight((p.x * 0.5 + 0.5) * width);
    clip.setBottom((0.5 - p.y * 0.5) * height);

    // Parts beyond the target are cut away. A clip wholly outside, or less than a pixel wide or
    // high, ends as the single pixel at the origin.
    Rectangle scissor = RectangleUtil::intersect(clip, Rectangle(0, 0, width, height));
    // The GPU takes no empty scissor.
    if (scissor.width < 1 || scissor.height < 1) scissor.setTo(0, 0, 1, 1);
    context->setScissorRectangle(&scissor);
}

// ---- stencil masks ----

void RenderSupport::pushMask(DisplayObject* mask) {
    // The mask and the reference are recorded before the context is looked at, so push and pop
    // stay balanced even if the context goes away between them.
    mMasks.emplace_back(&platform::deref(mask, "mask"));
    ++mStencilReferenceValue;

    platform::GpuContext* context = usableContext();
    if (!context) return;
    finishQuadBatch();
    // Every pixel of the mask that passes the old reference is raised to the new one.
    context->setStencilActions(FRONT_AND_BACK, EQUAL, "incrementSaturate", KEEP, KEEP);
    // The GPU still holds the old reference here. For a mask nested in another, only pixels
    // already at 1 rise to 2, so the content that follows shows where both masks overlap.
    drawMask(*mask);
    context->setStencilReferenceValue(mStencilReferenceValue, 255, 255);
    context->setStencilActions(FRONT_AND_BACK, EQUAL, KEEP, KEEP, KEEP);
}

void RenderSupport::popMask() {
    if (mMasks.empty()) throw platform::RangeError("Mask stack is empty");
    // The local reference keeps the mask alive until it has been drawn below, although the stack
    // has let go of it.
    const Ref<DisplayObject> mask = std::move(mMasks.back());
    mMasks.pop_back();
    --mStencilReferenceValue;

    platform::GpuContext* context = usableContext();
    if (!context) return;
    // The content inside the mask may still be pending and has to be drawn while the stencil test
    // for it is in place.
    finishQuadBatch();
    // Drawn against the still-set higher reference, the mask brings its pixels back down.
    context->setStencilActions(FRONT_AND_BACK, EQUAL, "decrementSaturate", KEEP, KEEP);
    drawMask(*mask);
    context->setStencilReferenceValue(mStencilReferenceValue, 255, 255);
    context->setStencilActions(FRONT_AND_BACK, EQUAL, KEEP, KEEP, KEEP);
}

void RenderSupport::drawMask(DisplayObject& mask) {
    pushMatrix();
    // On a stage, the mask's full matrix to the stage replaces the current one, so it does not
    // matter where in the tree the push or pop happens. Off the stage, the mask is placed relative
    // to the current matrix.
    if (Stage* stage = mask.stage())
        mask.getTransformationMatrix(stage, &mModelViewMatrix);
    else
        transformMatrix(mask);
    // Alpha 0: the mask changes only the stencil.
    mask.render(*this, 0.0);
    // The mask's quads must reach the GPU before the caller changes the stencil actions back.
    finishQuadBatch();
    popMatrix();
}

void RenderSupport::setStencilReferenceValue(uint32_t value) {
    mStencilReferenceValue = value;
    RenderHost* host = RenderHost::current();
    // The value is kept even without a usable context, and later pushMask() and popMask() calls
    // count from it.
    if (host && host->contextValid()) requiredContext().setStencilReferenceValue(value, 255, 255);
}

// ---- batching ----

QuadBatch& RenderSupport::currentBatch() const { return *mQuadBatches[mCurrentQuadBatchID]; }

void RenderSupport::batchQuad(Quad* quad, double parentAlpha, Texture* texture, std::string_view smoothing) {
    batchQuad(quad, parentAlpha, texture, TextureSmoothing::idOf(smoothing));
}

void RenderSupport::batchQuad(Quad* quad, double parentAlpha, Texture* texture, TextureSmoothing::Id smoothing) {
    platform::deref(quad, "quad");
    // The check comes before adding, so quads that do not fit the batch start a new one and
    // drawing order is kept. A change of the 2D matrix never forces a new batch, since the matrix
    // is applied to the quad as it is added.
    if (currentBatch().isStateChange(quad->tinted(), parentAlpha, texture, smoothing, mBlendMode, 1))
        finishQuadBatch();
    currentBatch().addQuad(quad, parentAlpha, texture, smoothing, &mModelViewMatrix, mBlendMode);
}

void RenderSupport::batchQuadBatch(QuadBatch* quadBatch, double parentAlpha) {
    platform::deref(quadBatch, "quadBatch");
    if (currentBatch().isStateChange(quadBatch->tinted(), parentAlpha, quadBatch->texture(), quadBatch->smoothingId(),
                                     mBlendMode, quadBatch->numQuads()))
        finishQuadBatch();
    currentBatch().addQuadBatch(quadBatch, parentAlpha, &mModelViewMatrix, mBlendMode);
}

void RenderSupport::finishQuadBatch() {
    QuadBatch& batch = currentBatch();
    if (batch.numQuads() == 0) return;
    if (mMatrixStack3DSize == 0) {
        // The vertices are in stage coordinates already.
        batch.renderCustom(mProjectionMatrix3D, 1.0);
    } else {
        mMvpMatrix3D.copyFrom(mProjectionMatrix3D);
        mMvpMatrix3D.prepend(mModelViewMatrix3D);
        batch.renderCustom(mMvpMatrix3D, 1.0);
    }
    // The drawn batch is emptied and left in place, and the index moves on, so the next frame
    // finds it at the same position. After 3 draws the index is 3 and the pool holds at least 4
    // batches, which keeps currentBatch() valid.
    batch.reset();
    ++mCurrentQuadBatchID;
    ++mDrawCount;
    if (mQuadBatches.size() <= mCurrentQuadBatchID) mQuadBatches.push_back(createQuadBatch());
}

// Trimming comes before the index returns to 0, because it counts the used batches from it. The
// clip stack and the stencil reference are not reset here, so their pushes must be matched by pops
// within the frame.
void RenderSupport::nextFrame() {
    resetMatrix();
    trimQuadBatches();
    mMasks.clear();
    mCurrentQuadBatchID = 0;
    mBlendMode = BlendMode::NORMAL_ID;
    mDrawCount = 0;
}

void RenderSupport::trimQuadBatches() {
    // The index still tells how many batches the last frame drew.
    const size_t numUsedBatches = mCurrentQuadBatchID + 1;
    const size_t numTotalBatches = mQuadBatches.size();
    // The pool shrinks only when it is large and more than half idle. With 40 batches and the
    // index at 9, 10 are in use and 30 are dropped; with 20 batches and the same index nothing
    // happens, as 20 is not more than 20.
    if (numTotalBatches >= 16 && numTotalBatches > 2 * numUsedBatches) {
        for (size_t i = numUsedBatches; i < numTotalBatches; ++i) mQuadBatches[i]->dispose();
        mQuadBatches.resize(numUsedBatches);
    }
}

Ref<QuadBatch> RenderSupport::createQuadBatch() {
    const std::string& profile = platform::deref(RenderHost::current(), "current framework instance").profile();
    auto batch = platform::makeRef<QuadBatch>();
    batch->setForceTinted(profile != "baselineConstrained" && profile != "baseline");
    return batch;
}

// ---- class-level helpers ----

void RenderSupport::clear(uint32_t rgb, double alpha) {
    // Channels of 0 to 255 become 0 to 1: 0xFF8000 clears to about (1.0, 0.502, 0.0).
    requiredContext().clear(Color::getRed(rgb) / 255.0, Color::getGreen(rgb) / 255.0, Color::getBlue(rgb) / 255.0,
                            alpha, 1.0, 0, 0xFFFFFFFF);
}

void RenderSupport::setBlendFactors(bool premultipliedAlpha, std::string_view blendMode) {
    const BlendMode::Factors& factors = BlendMode::getBlendFactors(blendMode, premultipliedAlpha);
    requiredContext().setBlendFactors(factors[0], factors[1]);
}

void RenderSupport::setBlendFactors(bool premultipliedAlpha, BlendMode::Id blendMode) {
    const BlendMode::Factors& factors = BlendMode::getBlendFactors(blendMode, premultipliedAlpha);
    requiredContext().setBlendFactors(factors[0], factors[1]);
}

Ref<platform::Program3D> RenderSupport::assembleShader(const std::string& vertexShader,
                                                       const std::string& fragmentShader,
                                                       platform::Program3D* resultProgram) {
    Ref<platform::Program3D> program(resultProgram);
    if (!program) program = TextureHost::requireContext().createProgram();
    // A text that fails to assemble must never reach the device as an empty program.
    ShaderAssembler& assembler = sharedAssembler();
    const Ref<platform::ByteArray> vertex = assembler.assemble(ShaderAssembler::VERTEX, vertexShader, 1, false);
    if (!assembler.error().empty()) throw platform::Error(assembler.error());
    const Ref<platform::ByteArray> fragment = assembler.assemble(ShaderAssembler::FRAGMENT, fragmentShader, 1, false);
    if (!assembler.error().empty()) throw platform::Error(assembler.error());
    // Uploading only after both texts have assembled means that an error leaves a program passed
    // in by the caller with the code it had.
    program->upload(*vertex, *fragment);
    return program;
}

std::string RenderSupport::getTextureLookupFlags(std::string_view format, bool mipMapping, bool repeat,
                                                 std::string_view smoothing) {
    // Formats other than the two compressed ones add no option. "compressed" with mipmaps, no
    // repeat and "trilinear" gives "<2d,clamp,dxt1,linear,miplinear>".
    std::string flags = "<2d";
    flags += repeat ? ",repeat" : ",clamp";
    if (format == "compressed")
        flags += ",dxt1";
    else if (format == "compressedAlpha")
        flags += ",dxt5";
    flags += smoothing == "none" ? ",nearest" : ",linear";
    if (!mipMapping)
        flags += ",mipnone";
    else if (smoothing == "none" || smoothing == "bilinear")
        flags += ",mipnearest";
    else
        flags += ",miplinear";
    return flags + ">";
}

// The same step as transformMatrix(), but on the caller's matrix and without touching any renderer
// state.
void RenderSupport::transformMatrixForObject(Matrix& matrix, DisplayObject& object) {
    MatrixUtil::prependMatrix(matrix, object.transformationMatrix());
}

}  // namespace lumen
