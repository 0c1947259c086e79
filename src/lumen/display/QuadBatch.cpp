/*
 * Gathers quads that share texture, smoothing, blend mode and tint into one vertex list and draws
 * them with a single call. The first quad added to an empty batch fixes that state; the add
 * methods do not compare later quads with it, so callers have to ask isStateChange first. Edits
 * touch only the lists in memory and set mSyncRequired, and renderCustom uploads them before it
 * draws. The indices depend on the capacity alone, so a change of capacity drops the GPU buffers,
 * and a new GPU context rebuilds them from memory.
 */
#include "lumen/display/QuadBatch.h"

#include <array>
#include <charconv>
#include <unordered_map>

#include "lumen/core/RenderHost.h"
#include "lumen/core/RenderSupport.h"
#include "lumen/display/Image.h"
#include "lumen/display/Quad.h"
#include "lumen/textures/Texture.h"
#include "platform/core/Error.h"
#include "platform/gpu/GpuContext.h"
#include "platform/gpu/GpuStage.h"

namespace lumen {

using platform::Matrix;
using platform::Matrix3D;
using platform::Rectangle;
using platform::Ref;

namespace {
// The shader texts, exactly as registered: each line padded to 17 or 24 characters.
const std::string QUAD_VERTEX_SHADER = "m44 op, va0, vc1 \nmul v0, va1, vc0 \n";
const std::string QUAD_FRAGMENT_SHADER = "mov oc, v0       \n";
const std::string IMAGE_VERTEX_SHADER_TINTED = "m44 op, va0, vc1 \nmul v0, va1, vc0 \nmov v1, va2      \n";
const std::string IMAGE_FRAGMENT_SHADER_TINTED = "tex ft1,  v1, fs0 <\?\?\?> \nmul  oc, ft1,  v0       \n";
// This pair reads neither the vertex colours nor the alpha constant vc0, so any alpha other than 1
// has to select the tinted pair.
const std::string IMAGE_VERTEX_SHADER = "m44 op, va0, vc1 \nmov v1, va2      \n";
const std::string IMAGE_FRAGMENT_SHADER = "tex  oc,  v1, fs0 <\?\?\?> \n";

// Where the texture lookup flags go.
const std::string FLAGS_PLACEHOLDER = "<\?\?\?>";

// The vertex constant vc0 of every draw.
std::array<double, 4> sRenderAlpha = {1.0, 1.0, 1.0, 1.0};
// Keyed by the bit field of getImageProgramName. References to the values survive later
// insertions, which lets that method return one.
std::unordered_map<uint32_t, std::string> sProgramNameCache;

}  // namespace

// A batch starts with no capacity and no buffers; the first add makes room, and the first draw
// creates the buffers.
QuadBatch::QuadBatch() : mVertexData(platform::makeRef<VertexData>(0, true)) {
    // The framework root's own listener (priority 10) installs the new context before this runs.
    if (RenderHost* host = RenderHost::current(); host && host->gpuStage())
        mContextCreated = host->gpuStage()->addEventListener(platform::GpuStage::GPU_CONTEXT_CREATE,
                                                             platform::Listener(this, &QuadBatch::onContextCreated), 0);
}

QuadBatch::~QuadBatch() = default;

void QuadBatch::onContextCreated() { createBuffers(); }

// ---- capacity and content ----

void QuadBatch::setCapacity(int32_t value) {
    // Growing keeps the quads already added; shrinking drops those past the new end. A value above
    // MAX_NUM_QUADS is cut down without an error, so expand and addQuadBatch test the limit
    // themselves.
    const int32_t oldCapacity = capacity();
    if (value == oldCapacity) return;
    if (value == 0) throw platform::Error("Capacity must be > 0");
    if (value < 0) throw platform::RangeError("Capacity must be > 0");
    if (value > MAX_NUM_QUADS) value = MAX_NUM_QUADS;
    if (mNumQuads > value) mNumQuads = value;

    mVertexData->setNumVertices(value * 4);
    mIndexData.resize(static_cast<size_t>(value) * 6);
    // Only the new slots need indices, since a slot's indices follow from its position. Slot 2
    // starts at vertex 8 and gets 8, 9, 10 and 9, 11, 10: two triangles that share the edge from
    // top right to bottom left.
    for (int32_t i = oldCapacity; i < value; ++i) {
        const uint32_t v = static_cast<uint32_t>(i) * 4;
        uint32_t* index = mIndexData.data() + static_cast<size_t>(i) * 6;
        index[0] = v;
        index[1] = v + 1;
        index[2] = v + 2;
        index[3] = v + 1;
        index[4] = v + 3;
        index[5] = v + 2;
    }
    // The buffers were made for the old capacity, and syncBuffers would go on uploading into them,
    // so they must go; the next draw creates new ones.
    destroyBuffers();
    mSyncRequired = true;
}

void QuadBatch::expand() {
    const int32_t oldCapacity = capacity();
    if (oldCapacity >= MAX_NUM_QUADS) throw platform::Error("Exceeded maximum number of quads!");
    // Doubling keeps reallocations rare: 0 becomes 16, then 32, then 64. setCapacity cuts the last
    // step to the maximum.
    setCapacity(oldCapacity < 8 ? 16 : oldCapacity * 2);
}

// Capacity, indices and GPU buffers stay, so the batch can be refilled without new allocations.
// The blend mode and tint also stay until the next first quad overwrites them.
void QuadBatch::reset() {
    if (mTexture && mOwnsTexture) mTexture->dispose();
    mNumQuads = 0;
    mTexture = nullptr;
    mSmoothing = TextureSmoothing::UNSET_ID;
    mSyncRequired = true;
}

// Copies just the quads in use, so the clone's capacity equals its quad count. The texture is
// shared, not copied, and mOwnsTexture is not passed on. Of the display object's properties, only
// blend mode and alpha are carried over.
Ref<QuadBatch> QuadBatch::clone() {
    auto clone = platform::makeRef<QuadBatch>();
    clone->mVertexData = mVertexData->clone(0, mNumQuads * 4);
    clone->mIndexData.assign(mIndexData.begin(), mIndexData.begin() + static_cast<std::ptrdiff_t>(mNumQuads) * 6);
    clone->mNumQuads = mNumQuads;
    clone->mTinted = mTinted;
    clone->mTexture = mTexture;
    clone->mSmoothing = mSmoothing;
    clone->mSyncRequired = true;
    clone->assignBlendMode(blendModeId());
    clone->setAlpha(alpha());
    return clone;
}

void QuadBatch::addQuad(Quad* quad, double parentAlpha, Texture* texture, std::string_view smoothing,
                        const Matrix* modelViewMatrix, std::string_view blendMode) {
    // An empty name becomes OWN_MODE, which makes the batch take the quad's own blend mode.
    addQuad(quad, parentAlpha, texture, TextureSmoothing::idOf(smoothing), modelViewMatrix,
            blendMode.empty() ? OWN_MODE : BlendMode::idOf(blendMode));
}

void QuadBatch::addQuad(Quad* quad, double parentAlpha, Texture* texture, TextureSmoothing::Id smoothing,
                        const Matrix* modelViewMatrix, BlendMode::Id blendMode) {
    platform::deref(quad, "quad");
    const Matrix& matrix = modelViewMatrix ? *modelViewMatrix : quad->transformationMatrix();
    const double alpha = parentAlpha * quad->alpha();
    const int32_t vertexID = mNumQuads * 4;

    // Must come before the copy below, which writes four vertices starting at vertexID.
    if (mNumQuads + 1 > capacity()) expand();
    if (mNumQuads == 0) {
        assignBlendMode(blendMode == OWN_MODE ? quad->blendModeId() : blendMode);
        mTexture = Ref<Texture>(texture);
        // The quad's own alpha is already part of its tinted(); the parent's alpha is not, so it
        // is tested here.
        mTinted = mForceTinted || quad->tinted() || parentAlpha != 1.0;
        mSmoothing = smoothing;
        mVertexData->setPremultipliedAlpha(quad->premultipliedAlpha());
    }

    quad->copyVertexDataTransformedTo(*mVertexData, vertexID, &matrix);
    // Alpha is worked into the vertices, so quads of different alpha can share one draw. A parent
    // alpha of 0.5 and a quad alpha of 0.5 scale these four vertices by 0.25.
    if (alpha != 1.0) mVertexData->scaleAlpha(vertexID, alpha, 4);

    mSyncRequired = true;
    ++mNumQuads;
}

void QuadBatch::addImage(Image* image, double parentAlpha, const Matrix* modelViewMatrix, std::string_view blendMode) {
    platform::deref(image, "image");
    addQuad(image, parentAlpha, image->texture(), image->smoothingId(), modelViewMatrix,
            blendMode.empty() ? OWN_MODE : BlendMode::idOf(blendMode));
}

void QuadBatch::addQuadBatch(QuadBatch* quadBatch, double parentAlpha, const Matrix* modelViewMatrix,
                             std::string_view blendMode) {
    addQuadBatch(quadBatch, parentAlpha, modelViewMatrix, blendMode.empty() ? OWN_MODE : BlendMode::idOf(blendMode));
}

void QuadBatch::addQuadBatch(QuadBatch* quadBatch, double parentAlpha, const Matrix* modelViewMatrix,
                             BlendMode::Id blendMode) {
    platform::deref(quadBatch, "quadBatch");
    const Matrix& matrix = modelViewMatrix ? *modelViewMatrix : quadBatch->transformationMatrix();
    const double alpha = parentAlpha * quadBatch->alpha();
    const int32_t vertexID = mNumQuads * 4;
    const int32_t numQuads = quadBatch->numQuads();

    // Past this the 16-bit indices would wrap and draw the wrong triangles.
    if (mNumQuads + numQuads > MAX_NUM_QUADS) throw platform::Error("Exceeded maximum number of quads!");
    // Grows to exactly the size needed, unlike expand: 10 quads plus 7 with a capacity of 16 give
    // 17.
    if (mNumQuads + numQuads > capacity()) setCapacity(mNumQuads + numQuads);
    if (mNumQuads == 0) {
        assignBlendMode(blendMode == OWN_MODE ? quadBatch->blendModeId() : blendMode);
        mTexture = quadBatch->mTexture;
        mTinted = mForceTinted || quadBatch->mTinted || parentAlpha != 1.0;
        mSmoothing = quadBatch->mSmoothing;
        mVertexData->setPremultipliedAlpha(quadBatch->mVertexData->premultipliedAlpha(), false);
    }

    quadBatch->mVertexData->copyTransformedTo(*mVertexData, vertexID, &matrix, 0, numQuads * 4);
    if (alpha != 1.0) mVertexData->scaleAlpha(vertexID, alpha, numQuads * 4);

    mSyncRequired = true;
    mNumQuads += numQuads;
}

bool QuadBatch::isStateChange(bool tinted, double parentAlpha, Texture* texture, std::string_view smoothing,
                              std::string_view blendMode, int32_t numQuads) const {
    return isStateChange(tinted, parentAlpha, texture, TextureSmoothing::idOf(smoothing), BlendMode::idOf(blendMode),
                         numQuads);
}

// Answers whether the pending quads must be drawn before the given ones can be added. The blend
// mode is compared as given: OWN_MODE is not replaced here as it is in the add methods.
bool QuadBatch::isStateChange(bool tinted, double parentAlpha, Texture* texture, TextureSmoothing::Id smoothing,
                              BlendMode::Id blendMode, int32_t numQuads) const {
    // An empty batch takes on the state of whatever comes first, so nothing can conflict with it.
    if (mNumQuads == 0) return false;
    // Widened to 64 bits so that a large numQuads cannot overflow the sum.
    if (int64_t{mNumQuads} + numQuads > MAX_NUM_QUADS) return true;
    // The untextured program always uses the vertex colours, so tint does not count there.
    if (!mTexture && !texture) return blendModeId() != blendMode;
    // Just one side has a texture, and textured and plain quads need different programs.
    if (!mTexture || !texture) return true;
    // Comparing the base textures lets regions of one atlas share a draw, as their coordinates are
    // already mapped into it. The tint expression has to match the one in addQuad, or quads would
    // be joined or split wrongly.
    return mTexture->base() != texture->base() || mTexture->repeat() != texture->repeat() ||
           mSmoothing != smoothing || mTinted != (mForceTinted || tinted || parentAlpha != 1.0) ||
           blendModeId() != blendMode;
}

// ---- per-quad access ----

void QuadBatch::setQuad(int32_t quadID, Quad* quad) {
    // Overwrites the vertices of one slot and nothing else: the batch keeps its texture, blend
    // mode, tint and quad count, so the new quad has to fit them. Only slots below mNumQuads are
    // drawn.
    platform::deref(quad, "quad");
    const Matrix& matrix = quad->transformationMatrix();
    const double alpha = quad->alpha();
    quad->copyVertexDataTransformedTo(*mVertexData, quadID * 4, &matrix);
    if (alpha != 1.0) mVertexData->scaleAlpha(quadID * 4, alpha, 4);
    mSyncRequired = true;
}

// Works on the stored positions, so repeated calls add up.
void QuadBatch::transformQuad(int32_t quadID, const Matrix& matrix) {
    mVertexData->transformVertex(quadID * 4, matrix, 4);
    mSyncRequired = true;
}

// Vertices lie in groups of four: vertex 3 of quad 2 is number 11 in the list.
uint32_t QuadBatch::getVertexColor(int32_t quadID, int32_t vertexID) const {
    return mVertexData->getColor(quadID * 4 + vertexID);
}

void QuadBatch::setVertexColor(int32_t quadID, int32_t vertexID, uint32_t color) {
    mVertexData->setColor(quadID * 4 + vertexID, color);
    mSyncRequired = true;
}

double QuadBatch::getVertexAlpha(int32_t quadID, int32_t vertexID) const {
    return mVertexData->getAlpha(quadID * 4 + vertexID);
}

void QuadBatch::setVertexAlpha(int32_t quadID, int32_t vertexID, double alpha) {
    mVertexData->setAlpha(quadID * 4 + vertexID, alpha);
    mSyncRequired = true;
}

// Reads the first vertex only, so it speaks for the whole quad just while all four share a colour.
uint32_t QuadBatch::getQuadColor(int32_t quadID) const { return mVertexData->getColor(quadID * 4); }

void QuadBatch::setQuadColor(int32_t quadID, uint32_t color) {
    for (int32_t i = 0; i < 4; ++i) mVertexData->setColor(quadID * 4 + i, color);
    mSyncRequired = true;
}

// The value includes the parent and quad alpha that were scaled in when the quad was added.
double QuadBatch::getQuadAlpha(int32_t quadID) const { return mVertexData->getAlpha(quadID * 4); }

void QuadBatch::setQuadAlpha(int32_t quadID, double alpha) {
    for (int32_t i = 0; i < 4; ++i) mVertexData->setAlpha(quadID * 4 + i, alpha);
    mSyncRequired = true;
}

Rectangle QuadBatch::getQuadBounds(int32_t quadID, const Matrix* transformationMatrix, Rectangle* resultRect) const {
    return mVertexData->getBounds(transformationMatrix, quadID * 4, 4, resultRect);
}

Rectangle QuadBatch::getBounds(DisplayObject* targetSpace, Rectangle* resultRect) {
    // The count stops at the quads in use; the vertices behind them are spare capacity or left
    // from before a reset.
    if (targetSpace == this) return mVertexData->getBounds(nullptr, 0, mNumQuads * 4, resultRect);
    const Matrix toTarget = getTransformationMatrix(targetSpace);
    return mVertexData->getBounds(&toTarget, 0, mNumQuads * 4, resultRect);
}

// ---- drawing ----

void QuadBatch::render(RenderSupport& support, double parentAlpha) {
    if (mNumQuads == 0) return;
    if (mBatchable) {
        support.batchQuadBatch(this, parentAlpha);
    } else {
        // Quads collected so far lie behind this batch, so they must be drawn before it.
        support.finishQuadBatch();
        support.raiseDrawCount(1);
        renderCustom(support.mvpMatrix3D(), alpha() * parentAlpha, support.blendModeId());
    }
}

void QuadBatch::renderCustom(const Matrix3D& mvpMatrix, double parentAlpha, std::string_view blendMode) {
    renderCustom(mvpMatrix, parentAlpha, blendMode.empty() ? OWN_MODE : BlendMode::idOf(blendMode));
}

void QuadBatch::renderCustom(const Matrix3D& mvpMatrix, double parentAlpha, BlendMode::Id blendMode) {
    if (mNumQuads == 0) return;
    // Has to run before the buffers are bound below, as it may create them.
    if (mSyncRequired) syncBuffers();

    const bool pma = mVertexData->premultipliedAlpha();
    // The alpha passed in can call for the tinted program even when the stored quads need no tint.
    const bool tinted = mTinted || parentAlpha != 1.0;
    // Premultiplied colours must fade together with their alpha. For a parentAlpha of 0.5 the
    // constant is 0.5 in all four parts; otherwise it is 1, 1, 1, 0.5.
    const double colorMultiplier = pma ? parentAlpha : 1.0;
    sRenderAlpha = {colorMultiplier, colorMultiplier, colorMultiplier, parentAlpha};

    RenderSupport::setBlendFactors(pma, blendMode == OWN_MODE ? blendModeId() : blendMode);

    platform::GpuContext& context = TextureHost::requireContext();
    context.setProgram(getProgram(tinted));
    context.setProgramConstantsFromVector("vertex", 0, sRenderAlpha, 1);
    // The matrix fills the four constants from 1 on, behind the alpha in constant 0, as the
    // shaders expect.
    context.setProgramConstantsFromMatrix("vertex", 1, mvpMatrix, true);
    context.setVertexBufferAt(0, mVertexBuffer.get(), VertexData::POSITION_OFFSET, "float2");
    // The untextured program always reads the colours, the textured one only when tinted.
    if (!mTexture || tinted) context.setVertexBufferAt(1, mVertexBuffer.get(), VertexData::COLOR_OFFSET, "float4");
    if (mTexture) {
        context.setTextureAt(0, mTexture->base());
        context.setVertexBufferAt(2, mVertexBuffer.get(), VertexData::TEXCOORD_OFFSET, "float2");
    }

    // Two triangles for each quad in use, although the buffers span the whole capacity.
    context.drawTriangles(mIndexBuffer.get(), 0, mNumQuads * 2);

    // The slots are cleared so that a following draw whose program reads fewer of them does not
    // inherit these bindings.
    if (mTexture) {
        context.setTextureAt(0, nullptr);
        context.setVertexBufferAt(2, nullptr);
    }
    context.setVertexBufferAt(1, nullptr);
    context.setVertexBufferAt(0, nullptr);
}

// ---- programs ----

const std::string& QuadBatch::getImageProgramName(bool tinted, bool mipMap, bool repeat, std::string_view format,
                                                  std::string_view smoothing) {
    // Packs each setting into its own bits, so different combinations get different names.
    // Bilinear smoothing and other formats set no bit. Tinted, repeating and trilinear give 1 + 4
    // + 16 = 21, hex 15, and the name "QB_i.15".
    uint32_t bitField = 0;
    if (tinted) bitField |= 1;
    if (mipMap) bitField |= 1 << 1;
    if (repeat) bitField |= 1 << 2;
    if (smoothing == "none")
        bitField |= 1 << 3;
    else if (smoothing == "trilinear")
        bitField |= 1 << 4;
    if (format == "compressed")
        bitField |= 1 << 5;
    else if (format == "compressedAlpha")
        bitField |= 1 << 6;

    auto [it, inserted] = sProgramNameCache.try_emplace(bitField);
    if (inserted) {
        char hex[8];
        // to_chars writes no terminating zero, so the string is built from the range up to end.
        // Eight characters hold any 32-bit value in hex.
        const auto end = std::to_chars(hex, hex + sizeof hex, bitField, 16).ptr;
        it->second = "QB_i." + std::string(hex, end);
    }
    return it->second;
}

// Programs are kept by the host under their name, so batches with the same settings share one.
// Whatever changes the shader text therefore has to be part of the name too.
platform::Program3D* QuadBatch::getProgram(bool tinted) {
    const std::string& name =
        mTexture ? getImageProgramName(tinted, mTexture->mipMapping(), mTexture->repeat(), mTexture->format(), smoothing())
                 : QUAD_PROGRAM_NAME;
    RenderHost& host = platform::deref(RenderHost::current(), "current framework instance");
    if (platform::Program3D* program = host.getProgram(name)) return program;

    if (!mTexture) return host.registerProgramFromSource(name, QUAD_VERTEX_SHADER, QUAD_FRAGMENT_SHADER);

    const std::string flags =
        RenderSupport::getTextureLookupFlags(mTexture->format(), mTexture->mipMapping(), mTexture->repeat(), smoothing());
    std::string fragmentShader = tinted ? IMAGE_FRAGMENT_SHADER_TINTED : IMAGE_FRAGMENT_SHADER;
    // Works on the local copy, so the shared text keeps its placeholder for the next variant.
    fragmentShader.replace(fragmentShader.find(FLAGS_PLACEHOLDER), FLAGS_PLACEHOLDER.size(), flags);
    return host.registerProgramFromSource(name, tinted ? IMAGE_VERTEX_SHADER_TINTED : IMAGE_VERTEX_SHADER,
                                          fragmentShader);
}

// ---- buffers ----

void QuadBatch::createBuffers() {
    // Old buffers are released first, also when a new context has made them useless.
    destroyBuffers();
    const int32_t numVertices = mVertexData->numVertices();
    const int32_t numIndices = static_cast<int32_t>(mIndexData.size());
    // Nothing to upload at zero capacity; mSyncRequired keeps its value.
    if (numVertices == 0) return;
    platform::GpuContext& context = TextureHost::requireContext();

    mVertexBuffer = context.createVertexBuffer(numVertices, VertexData::ELEMENTS_PER_VERTEX, "staticDraw");
    mVertexBuffer->uploadFromVector(mVertexData->rawData(), 0, numVertices);
    mIndexBuffer = context.createIndexBuffer(numIndices, "staticDraw");
    mIndexBuffer->uploadFromVector(mIndexData, 0, numIndices);
    mSyncRequired = false;
}

void QuadBatch::destroyBuffers() {
    if (mVertexBuffer) {
        mVertexBuffer->dispose();
        mVertexBuffer = nullptr;
    }
    if (mIndexBuffer) {
        mIndexBuffer->dispose();
        mIndexBuffer = nullptr;
    }
}

void QuadBatch::syncBuffers() {
    if (!mVertexBuffer) {
        createBuffers();
    } else {
        // The indices need no upload here: setCapacity, which rewrites them, also drops both
        // buffers.
        mVertexBuffer->uploadFromVector(mVertexData->rawData(), 0, mVertexData->numVertices());
        mSyncRequired = false;
    }
}

void QuadBatch::dispose() {
    // Disconnected first, so that a context created later does not call into a disposed batch.
    mContextCreated.disconnect();
    destroyBuffers();
    mVertexData->setNumVertices(0);
    mIndexData.clear();
    mNumQuads = 0;
    if (mTexture && mOwnsTexture) mTexture->dispose();
    DisplayObject::dispose();
}

}  // namespace lumen
