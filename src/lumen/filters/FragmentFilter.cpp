/*
 * Draws an object into an off-screen texture, sends it through full-quad passes and leaves the
 * result on the current render target or in a quad batch. render and compile both lead to
 * renderPasses, which measures the object, refreshes the quad and pass textures, then calls
 * activate and deactivate around each draw. A cache call just records a request; the next render
 * fulfils it and later ones replay the batch. A new GPU context resets buffers, textures and
 * programs, so anything derived from them is rebuilt on demand.
 */
#include "lumen/filters/FragmentFilter.h"

#include <cmath>

#include "lumen/core/RenderHost.h"
#include "lumen/core/RenderSupport.h"
#include "lumen/display/BlendMode.h"
#include "lumen/display/DisplayObject.h"
#include "lumen/display/Image.h"
#include "lumen/display/QuadBatch.h"
#include "lumen/display/Stage.h"
#include "lumen/errors/Errors.h"
#include "lumen/filters/FragmentFilterMode.h"
#include "lumen/textures/Texture.h"
#include "lumen/utils/Functions.h"
#include "lumen/utils/MatrixUtil.h"
#include "lumen/utils/RectangleUtil.h"
#include "lumen/utils/SystemUtil.h"
#include "lumen/utils/VertexData.h"
#include "platform/core/Error.h"
#include "platform/core/Numbers.h"
#include "platform/gpu/GpuContext.h"
#include "platform/gpu/GpuStage.h"

namespace lumen {

using platform::Matrix;
using platform::Rectangle;
using platform::Ref;

FragmentFilter::FragmentFilter(int32_t numPasses, double resolution)
    : mNumPasses(numPasses),
      mMode(FragmentFilterMode::REPLACE),
      mVertexData(platform::makeRef<VertexData>(4)),
      mIndexData{0, 1, 2, 1, 3, 2},
      mResolution(resolution) {
    if (numPasses < 1) throw platform::ArgumentError("At least one pass is required.");
    RenderHost& host = platform::deref(RenderHost::current(), "current framework instance");

    // Texture coordinates are set once, in the order top left, top right, bottom left, bottom
    // right; updateBuffers must write positions in that order. They span 0 to 1 because the quad
    // covers the whole power-of-two texture, not just the object.
    mVertexData->setTexCoords(0, 0, 0);
    mVertexData->setTexCoords(1, 1, 0);
    mVertexData->setTexCoords(2, 0, 1);
    mVertexData->setTexCoords(3, 1, 1);

    // The programs of a context that already exists are made before the first pass is drawn: the
    // derived filter is not complete while this constructor runs.
    if (platform::GpuStage* gpuStage = host.gpuStage())
        mContextCreated = gpuStage->addEventListener(platform::GpuStage::GPU_CONTEXT_CREATE,
                                                     platform::Listener(this, &FragmentFilter::onContextCreated), 0);
}

FragmentFilter::~FragmentFilter() = default;

void FragmentFilter::dispose() {
    // Disconnected first, so that a context created later does not make programs for a disposed
    // filter.
    mContextCreated.disconnect();
    // Forgotten as well, so that a later render makes new buffers instead of using released ones.
    if (mVertexBuffer) {
        mVertexBuffer->dispose();
        mVertexBuffer = nullptr;
    }
    if (mIndexBuffer) {
        mIndexBuffer->dispose();
        mIndexBuffer = nullptr;
    }
    disposePassTextures();
    disposeCache();
}

void FragmentFilter::onContextCreated() {
    // The buffers and textures of the lost context are gone with it.
    mVertexBuffer = nullptr;
    mIndexBuffer = nullptr;
    disposePassTextures();
    createPrograms();
    mProgramsCreated = true;
    // A finished cache becomes a request again, while a request still pending simply stays set.
    if (mCache) cache();
}

void FragmentFilter::deactivate(int32_t, platform::GpuContext&, Texture&) {}

Ref<platform::Program3D> FragmentFilter::assembleShader(const std::string& fragmentShader,
                                                        const std::string& vertexShader) {
    // The argument order flips here: vertex text comes first in RenderSupport.
    return RenderSupport::assembleShader(vertexShader.empty() ? STD_VERTEX_SHADER : vertexShader,
                                         fragmentShader.empty() ? STD_FRAGMENT_SHADER : fragmentShader);
}

// ---- properties ----

bool FragmentFilter::isCached() const noexcept { return mCache || mCacheRequested; }

void FragmentFilter::setResolution(double value) {
    if (value <= 0) throw platform::ArgumentError("Resolution must be > 0");
    // Pass textures follow at the next uncached drawing, when their native size no longer matches.
    // An existing cache keeps its old resolution until cache is called again.
    mResolution = value;
}

// ---- caching ----

void FragmentFilter::cache() {
    mCacheRequested = true;
    disposeCache();
}

void FragmentFilter::clearCache() {
    mCacheRequested = false;
    disposeCache();
}

void FragmentFilter::disposeCache() {
    // The member is emptied before the batch is disposed, so the filter never holds a disposed
    // cache; without a cache this does nothing.
    if (mCache) {
        // The cache owns its texture.
        const Ref<QuadBatch> cache = std::move(mCache);
        cache->dispose();
    }
}

Ref<QuadBatch> FragmentFilter::compile(DisplayObject* object) {
    if (mCache) return mCache;
    platform::deref(object, "object");
    auto support = platform::makeRef<RenderSupport>();
    // A fresh support starts without the object's transformation, which render otherwise gets from
    // its caller, so it is filled in here. The result is not stored in mCache.
    object->getTransformationMatrix(object->stage(), &support->modelViewMatrix());
    const Ref<QuadBatch> result = renderPasses(object, *support, 1.0, true);
    support->dispose();
    return result;
}

// ---- drawing ----

void FragmentFilter::render(DisplayObject* object, RenderSupport& support, double parentAlpha) {
    platform::deref(object, "object");
    if (mMode == FragmentFilterMode::ABOVE) object->render(support, parentAlpha);

    if (mCacheRequested) {
        mCacheRequested = false;
        // Drawn at full alpha, since parentAlpha is applied whenever the batch is drawn; a fading
        // parent needs no new cache. An object with empty bounds gives an empty batch, which still
        // counts as a cache.
        mCache = renderPasses(object, support, 1.0, true);
        disposePassTextures();
    }
    if (mCache)
        mCache->render(support, parentAlpha);
    else
        renderPasses(object, support, parentAlpha, false);

    if (mMode == FragmentFilterMode::BELOW) object->render(support, parentAlpha);
}

Ref<QuadBatch> FragmentFilter::renderPasses(DisplayObject* object, RenderSupport& support, double parentAlpha,
                                            bool intoCache) {
    RenderHost* host = RenderHost::current();
    platform::GpuContext* context = host ? host->context() : nullptr;
    if (!context) throw MissingContextError();
    DisplayObject* targetSpace = object->stage();
    Stage& stage = platform::deref(host->stage(), "stage");
    const double scale = host->contentScaleFactor();
    if (!mProgramsCreated) {
        createPrograms();
        mProgramsCreated = true;
    }

    // Cutting to the stage saves texture space, but is skipped for a cache, which may be drawn
    // again after the object has moved, and for a shifted output, where the shift could bring
    // outside parts into view. mHelperRect receives the bounds with margins, mHelperRect2 the same
    // corner with power-of-two sides.
    calculateBounds(object, targetSpace, mResolution * scale, !intoCache && mOffsetX == 0 && mOffsetY == 0,
                    mHelperRect, mHelperRect2);
    // This return must precede any use of mHelperRect2, which calculateBounds leaves unchanged
    // when the bounds are empty.
    if (mHelperRect.isEmpty()) {
        disposePassTextures();
        return intoCache ? platform::makeRef<QuadBatch>() : nullptr;
    }

    // Checked before anything is pushed, so that a refusal leaves the support as it was.
    const Ref<Texture> previousRenderTarget(support.renderTarget());
    if (previousRenderTarget && !SystemUtil::supportsRelaxedTargetClearRequirement())
        throw platform::IllegalOperationError("To nest filters, you need at least platform version 15.");

    updateBuffers(*context, mHelperRect2);
    updatePassTextures(mHelperRect2.width, mHelperRect2.height, mResolution * scale);

    // Quads batched so far belong to the present target and must be drawn before it changes.
    support.finishQuadBatch();
    support.raiseDrawCount(static_cast<uint32_t>(mNumPasses));
    support.pushMatrix();
    support.pushMatrix3D();
    // Popped once on either path: in the last pass when drawing to the target, after the loop when
    // caching.
    support.pushClipRect(mHelperRect2, false);

    mHelperMatrix.copyFrom(support.projectionMatrix());
    mHelperMatrix3D.copyFrom(support.projectionMatrix3D());
    const uint32_t previousStencilRefValue = support.stencilReferenceValue();

    Ref<Texture> cacheTexture;
    // The cache needs a texture of its own, because the pass textures are reused or disposed after
    // this call.
    if (intoCache)
        cacheTexture = Texture::empty(mHelperRect2.width, mHelperRect2.height, PMA, false, true, mResolution * scale,
                                      "bgra", false);

    // The object, drawn into the first pass texture.
    support.setRenderTarget(mPassTextures[0]);
    RenderSupport::clear();
    support.setBlendMode(BlendMode::NORMAL);
    support.setStencilReferenceValue(0);
    const platform::Vector3D camera = stage.cameraPosition();
    // The projection maps the power-of-two area at the object's corner onto the whole texture, so
    // the object is drawn with its usual stage transformation and needs no extra shift.
    support.setProjectionMatrix(mHelperRect.x, mHelperRect.y, mHelperRect2.width, mHelperRect2.height,
                                stage.stageWidth(), stage.stageHeight(), &camera);
    object->render(support, parentAlpha);
    support.finishQuadBatch();

    // The passes: full quads, each reading the texture the previous one wrote.
    RenderSupport::setBlendFactors(PMA, BlendMode::NORMAL);
    // The quad's corners are already in stage coordinates, so the object's transformation must not
    // apply to them a second time.
    support.loadIdentity();
    context->setVertexBufferAt(mVertexPosAtID, mVertexBuffer.get(), VertexData::POSITION_OFFSET, "float2");
    context->setVertexBufferAt(mTexCoordsAtID, mVertexBuffer.get(), VertexData::TEXCOORD_OFFSET, "float2");

    // Two textures alternate. With three passes, pass 0 reads texture 0 and writes 1, pass 1 reads
    // 1 and writes 0, and pass 2 reads 0 and writes the final target.
    for (int32_t i = 0; i < mNumPasses; ++i) {
        if (i < mNumPasses - 1) {
            support.setRenderTarget(Ref<Texture>(getPassTexture(i + 1)));
            RenderSupport::clear();
        } else if (intoCache) {
            support.setRenderTarget(cacheTexture);
            RenderSupport::clear();
        } else {
            // The last pass goes where the object would have been drawn.
            support.popClipRect();
            support.setProjectionMatrix(mHelperMatrix);
            support.setProjectionMatrix3D(mHelperMatrix3D);
            support.setRenderTarget(previousRenderTarget);
            // The offset moves just the final output; the caching path adds it to the image's
            // position instead.
            support.translateMatrix(mOffsetX, mOffsetY);
            support.setStencilReferenceValue(previousStencilRefValue);
            support.setBlendMode(object->blendMode());
            support.applyBlendMode(PMA);
        }

        Texture& passTexture = *getPassTexture(i);
        // Set anew in each pass, since the last one may have switched to the outer projection and
        // added the offset.
        context->setProgramConstantsFromMatrix("vertex", mMvpConstantID, support.mvpMatrix3D(), true);
        context->setTextureAt(mBaseTextureID, passTexture.base());
        activate(i, *context, passTexture);
        context->drawTriangles(mIndexBuffer.get(), 0, 2);
        deactivate(i, *context, passTexture);
    }

    // Unbound so that later draws do not inherit these buffers, and a pass texture is not still an
    // input when it next becomes a target.
    context->setVertexBufferAt(mVertexPosAtID, nullptr, 0, "float4");
    context->setVertexBufferAt(mTexCoordsAtID, nullptr, 0, "float4");
    context->setTextureAt(mBaseTextureID, nullptr);
    support.popMatrix();
    support.popMatrix3D();

    if (!intoCache) return nullptr;

    support.projectionMatrix().copyFrom(mHelperMatrix);
    support.projectionMatrix3D().copyFrom(mHelperMatrix3D);
    support.setRenderTarget(previousRenderTarget);
    support.popClipRect();
    // Whatever follows is drawn against the stencil of the masks still in force.
    support.setStencilReferenceValue(previousStencilRefValue);

    // The output as an image in the object's own space, so that the object's transformation places it.
    auto quadBatch = platform::makeRef<QuadBatch>();
    auto image = platform::makeRef<Image>(cacheTexture);
    // Inverting turns object-to-stage into stage-to-object; the prepended translation first puts
    // the image at its stage corner. An unscaled object at (100, 50) with margins of 10 has its
    // corner at (90, 40), so the image lands at (-10, -10) in object space.
    Matrix transformation = object->getTransformationMatrix(targetSpace);
    transformation.invert();
    MatrixUtil::prependTranslation(transformation, mHelperRect.x + mOffsetX, mHelperRect.y + mOffsetY);
    quadBatch->addQuad(image.get(), 1.0, image->texture(), image->smoothing(), &transformation);
    // Disposing the batch thereby releases the cache texture too.
    quadBatch->setOwnsTexture(true);
    return quadBatch;
}

// ---- buffers, textures and bounds ----

void FragmentFilter::updateBuffers(platform::GpuContext& context, const Rectangle& bounds) {
    mVertexData->setPosition(0, bounds.x, bounds.y);
    mVertexData->setPosition(1, bounds.right(), bounds.y);
    mVertexData->setPosition(2, bounds.x, bounds.bottom());
    mVertexData->setPosition(3, bounds.right(), bounds.bottom());

    // Both buffers are made and dropped together, so one check serves for both. The indices stay
    // the same and are uploaded once; the corners follow the object and are uploaded on each call.
    if (!mVertexBuffer) {
        mVertexBuffer = context.createVertexBuffer(4, VertexData::ELEMENTS_PER_VERTEX, "staticDraw");
        mIndexBuffer = context.createIndexBuffer(6, "staticDraw");
        mIndexBuffer->uploadFromVector(mIndexData, 0, 6);
    }
    mVertexBuffer->uploadFromVector(mVertexData->rawData(), 0, 4);
}

void FragmentFilter::updatePassTextures(double width, double height, double scale) {
    const size_t numPassTextures = mNumPasses > 1 ? 2 : 1;
    // The count is compared first, which keeps index 0 from being read while the list is empty.
    // The tolerance of 0.1 native pixels absorbs rounding from the scale division in
    // calculateBounds.
    const bool needsUpdate = mPassTextures.size() != numPassTextures ||
                             std::abs(mPassTextures[0]->nativeWidth() - width * scale) > 0.1 ||
                             std::abs(mPassTextures[0]->nativeHeight() - height * scale) > 0.1;
    if (!needsUpdate) return;
    disposePassTextures();
    for (size_t i = 0; i < numPassTextures; ++i)
        mPassTextures.push_back(Texture::empty(width, height, PMA, false, true, scale));
}

Texture* FragmentFilter::getPassTexture(int32_t pass) const {
    // Index 1 is asked for only with two or more passes, when updatePassTextures has made a second
    // texture.
    return mPassTextures[static_cast<size_t>(pass % 2)].get();
}

void FragmentFilter::calculateBounds(DisplayObject* object, DisplayObject* targetSpace, double scale,
                                     bool intersectWithStage, Rectangle& resultRect, Rectangle& resultPotRect) const {
    double marginX = mMarginX;
    double marginY = mMarginY;

    if (auto* stage = dynamic_cast<Stage*>(targetSpace)) {
        // The stage and its root always cover the whole stage.
        if (object == stage || object == object->root()) {
            // Output beyond the stage edges would not be seen, so margins are dropped.
            marginX = marginY = 0;
            resultRect.setTo(0, 0, stage->stageWidth(), stage->stageHeight());
        } else {
            object->getBounds(stage, &resultRect);
        }
        if (intersectWithStage) {
            const Rectangle stageBounds(0, 0, stage->stageWidth(), stage->stageHeight());
            RectangleUtil::intersect(resultRect, stageBounds, &resultRect);
        }
    } else {
        object->getBounds(targetSpace, &resultRect);
    }

    // Bounds that are empty after the cut stay empty; margins do not bring back an object that
    // lies wholly off the stage.
    if (!resultRect.isEmpty()) {
        resultRect.inflate(marginX, marginY);
        // At least MIN_TEXTURE_SIZE native pixels a side.
        const int32_t minSize = platform::toInt32(MIN_TEXTURE_SIZE / scale);
        const double minWidth = resultRect.width > minSize ? resultRect.width : minSize;
        const double minHeight = resultRect.height > minSize ? resultRect.height : minSize;
        // With scale 2, an object of 100 by 30 points and no margins has a minimum side of 32,
        // giving 200 by 64 native pixels, rounded up to 256 by 64, thus 128 by 32 points.
        resultPotRect.setTo(resultRect.x, resultRect.y, getNextPowerOfTwo(minWidth * scale) / scale,
                            getNextPowerOfTwo(minHeight * scale) / scale);
    }
}

void FragmentFilter::disposePassTextures() {
    for (const Ref<Texture>& texture : mPassTextures) texture->dispose();
    mPassTextures.clear();
}

}  // namespace lumen
