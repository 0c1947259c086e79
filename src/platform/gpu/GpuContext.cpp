/*
 * Checks drawing calls, holds the state they set, and passes complete requests to a Device.
 * Programs, buffers and textures are created through the context, link themselves into its
 * resource list, and each own a device object that goes away on disposal or when the context is
 * lost. State setters mostly just record values, and drawTriangles brings them together: it tests
 * the program against the bound buffers and textures, fills a DrawCall and hands it over. Drawing
 * to the back buffer needs configureBackBuffer first, and a program needs upload before it can
 * draw. A null context in a resource, or a null device in the context, marks it as no longer
 * usable.
 */
#include "platform/gpu/GpuContext.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Numbers.h"
#include "platform/gpu/BlockCompression.h"
#include "platform/gpu/CtfFile.h"
#include "platform/gpu/GpuStage.h"
#include "platform/gpu/VideoTexture.h"

namespace platform {

using namespace gpu;

namespace {

// The sign test matters because 0 would pass the bit test: 0 & -1 is 0. Otherwise 16 & 15 is 0 and
// passes, while 12 & 11 is 8 and fails.
bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// The usage is validated and then dropped: the device's buffer creation calls take no such hint.
void checkBufferUsage(std::string_view usage) {
    if (usage != "staticDraw" && usage != "dynamicDraw")
        throw ArgumentError("Invalid buffer usage: \"" + std::string(usage) + "\"");
}

// The sampler format a program must state for a texture: the shader reads compressed and video
// textures through their own paths.
bool samplerFits(SamplerFormat sampler, const TextureBase& t) {
    // The type test must come before the format switch, which accepts one sampler format per
    // texture format and would refuse the video flag.
    if (dynamic_cast<const VideoTexture*>(&t)) return sampler == SamplerFormat::Rgba || sampler == SamplerFormat::Video;
    switch (t.format()) {
        case TextureFormat::Bgra: return sampler == SamplerFormat::Rgba;
        case TextureFormat::Compressed: return sampler == SamplerFormat::Dxt1;
        case TextureFormat::CompressedAlpha: return sampler == SamplerFormat::Dxt5;
    }
    return false;
}

// Gives the word used in the error message of drawTriangles when a program's sampler format and
// the bound texture disagree.
const char* samplerFormatName(SamplerFormat f) {
    switch (f) {
        case SamplerFormat::Rgba: return "rgba";
        case SamplerFormat::Dxt1: return "dxt1";
        case SamplerFormat::Dxt5: return "dxt5";
        case SamplerFormat::Video: return "video";
    }
    return "rgba";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Resources

namespace gpu {

// Puts the resource at the head of the context's doubly linked list. The links live in the
// resource itself, so adding and removing need no search and no allocation.
ResourceLink::ResourceLink(GpuContext* context) : mContext(context) {
    mNext = context->mResources;
    if (mNext) mNext->mPrev = this;
    context->mResources = this;
}

// Does not call releaseDevice: it is virtual, and the derived part that holds the device object is
// already destroyed at this point. That object went away with the derived class's members.
ResourceLink::~ResourceLink() { unlink(); }

// unlink clears mContext both on disposal and on context loss, so this one pointer covers both
// cases, and the message names both.
void ResourceLink::checkUsable(const char* what) const {
    if (!mContext) throw Error(std::string(what) + " was disposed or its context was lost");
}

// Unlinking first takes the resource out of the context's bindings before its device object is
// destroyed. A second call finds no context and an empty device pointer, and does nothing.
void ResourceLink::dispose() {
    unlink();
    releaseDevice();
}

// Safe to repeat, since lose, dispose and the destructor can all reach it for the same resource;
// the first call clears mContext and later ones return at once.
void ResourceLink::unlink() {
    if (!mContext) return;
    GpuContext* c = mContext;
    // Bindings are cleared while the resource is still linked, so the context keeps no program,
    // buffer, texture or target that has left its list.
    c->forget(this);
    // Without a predecessor this resource is the head, so the list start moves on to its
    // successor.
    if (mPrev) mPrev->mNext = mNext;
    else c->mResources = mNext;
    if (mNext) mNext->mPrev = mPrev;
    mPrev = mNext = nullptr;
    mContext = nullptr;
}

}  // namespace gpu

Program3D::Program3D(GpuContext* context) : ResourceLink(context) {}
void Program3D::releaseDevice() { mDevice.reset(); }

// Both programs are decoded and the device program is made before any member changes. If one of
// these steps throws, the program uploaded earlier stays in place, with its decoded code and
// device object still matching.
void Program3D::upload(const ByteArray& vertexProgram, const ByteArray& fragmentProgram) {
    checkUsable("Program3D");
    ShaderCode vertex = decodeShader(vertexProgram.data(), ShaderKind::Vertex);
    ShaderCode fragment = decodeShader(fragmentProgram.data(), ShaderKind::Fragment);
    std::unique_ptr<DeviceProgram> device = context()->mDevice->createProgram(vertex, fragment);
    mVertex = std::move(vertex);
    mFragment = std::move(fragment);
    mDevice = std::move(device);
}

// The device object is filled in by GpuContext::createVertexBuffer after construction; the counts
// kept here serve the checks on upload, binding and drawing.
VertexBuffer3D::VertexBuffer3D(GpuContext* context, int numVertices, int data32PerVertex)
    : ResourceLink(context), mNumVertices(numVertices), mData32PerVertex(data32PerVertex) {}
void VertexBuffer3D::releaseDevice() { mDevice.reset(); }

// Replaces numVertices vertices from startVertex on. Data may be longer than needed: with 5 values
// per vertex, 100 vertices take the first 500 values and the rest is ignored.
void VertexBuffer3D::uploadFromVector(std::span<const double> data, int startVertex, int numVertices) {
    checkUsable("VertexBuffer3D");
    // The sum is made in 64 bits, because two large ints could overflow and slip past the
    // comparison.
    if (startVertex < 0 || numVertices < 0 || int64_t(startVertex) + numVertices > mNumVertices)
        throw RangeError("Vertex upload of " + std::to_string(numVertices) + " vertices from " +
                         std::to_string(startVertex) + " does not fit a buffer of " + std::to_string(mNumVertices));
    if (int64_t(data.size()) < int64_t(numVertices) * mData32PerVertex)
        throw RangeError("Vertex upload: the data holds fewer than " + std::to_string(numVertices) + " vertices");
    mDevice->upload(data.first(size_t(numVertices) * mData32PerVertex), startVertex, numVertices);
}

// Keeps its own copy of the indices, zero at first, so that drawTriangles can check how far they
// reach without asking the device.
IndexBuffer3D::IndexBuffer3D(GpuContext* context, int numIndices)
    : ResourceLink(context), mIndices(size_t(numIndices), 0) {}
void IndexBuffer3D::releaseDevice() { mDevice.reset(); }

// Takes 32-bit input but stores 16 bits. The range, the data length and each value are checked
// before the first write, so a refused upload leaves both the copy and the device buffer as they
// were.
void IndexBuffer3D::uploadFromVector(std::span<const uint32_t> data, int startOffset, int count) {
    checkUsable("IndexBuffer3D");
    if (startOffset < 0 || count < 0 || int64_t(startOffset) + count > numIndices())
        throw RangeError("Index upload of " + std::to_string(count) + " indices from " + std::to_string(startOffset) +
                         " does not fit a buffer of " + std::to_string(numIndices()));
    if (data.size() < size_t(count)) throw RangeError("Index upload: the data holds fewer than " + std::to_string(count) + " indices");
    for (int i = 0; i < count; ++i)
        if (data[size_t(i)] > 0xFFFF)
            throw RangeError("Index " + std::to_string(data[size_t(i)]) + " does not fit 16 bits");
    for (int i = 0; i < count; ++i) mIndices[size_t(startOffset + i)] = uint16_t(data[size_t(i)]);
    // The maximum is taken over the whole buffer, not just the new part, because an upload can
    // also lower it: replacing the 9 in {0, 1, 9} by 2 brings it down to 2.
    mMaxIndex = mIndices.empty() ? 0 : *std::max_element(mIndices.begin(), mIndices.end());
    mDevice->upload(std::span<const uint16_t>(mIndices).subspan(size_t(startOffset), size_t(count)), startOffset);
}

// The largest index in the range, or 0 for an empty one. A draw of the whole buffer uses the
// stored maximum; a partial draw scans its range, which the caller must have checked against the
// buffer.
uint32_t IndexBuffer3D::maxIndex(int first, int count) const {
    if (first == 0 && count == numIndices()) return mMaxIndex;
    uint16_t m = 0;
    for (int i = first; i < first + count; ++i) m = std::max(m, mIndices[size_t(i)]);
    return m;
}

TextureBase::TextureBase(GpuContext* context, TextureKind kind, int width, int height, int levels, bool optimizeForRTT,
                         TextureFormat format)
    : ResourceLink(context),
      mKind(kind),
      mFormat(format),
      mWidth(width),
      mHeight(height),
      mLevels(levels),
      mOptimizeForRenderToTexture(optimizeForRTT) {}
void TextureBase::releaseDevice() { mDevice.reset(); }

// Swaps in a new single-level device texture of another size. It is created before the old one is
// dropped, so a failure leaves the texture unchanged. Bindings in the context survive, because
// they refer to this object and drawTriangles asks for device() at each draw.
void TextureBase::resizeDevice(int width, int height) {
    checkUsable("TextureBase");
    std::unique_ptr<DeviceTexture> device = context()->mDevice->createTexture(mKind, width, height, 1);
    mDevice = std::move(device);
    mWidth = width;
    mHeight = height;
}

void TextureBase::announceReady() {
    auto event = makeRef<NativeEvent>(TEXTURE_READY);
    dispatchEvent(event.get());
}

// Common path for bitmap uploads to plain and rectangle textures. The caller supplies the level's
// size and must have checked the level number; the bitmap may be larger than the level, but not
// smaller.
void TextureBase::uploadLevel(const BitmapData& source, int level, int width, int height, const char* what) {
    checkUsable(what);
    if (mFormat != TextureFormat::Bgra)
        throw IllegalOperationError(std::string(what) + " upload: a \"" + textureFormatName(mFormat) +
                                    "\" texture takes CTF data, not bitmaps (uploadCompressedTextureFromByteArray)");
    if (source.width() < width || source.height() < height)
        throw ArgumentError(std::string(what) + " upload: the bitmap (" + std::to_string(source.width()) + " x " +
                            std::to_string(source.height()) + ") is smaller than level " + std::to_string(level) +
                            " (" + std::to_string(width) + " x " + std::to_string(height) + ")");
    // Bitmaps keep straight alpha; every texture holds premultiplied colours. A device that keeps
    // its texels in memory keeps these: fresh pages are written once, not twice.
    PixelBuffer pixels(size_t(width) * size_t(height));
    source.premultiplyInto(pixels.data(), width, height);
    // The buffer is handed over here and must not be used afterwards. Its rows are exactly width
    // pixels long, which is what adoptLevel expects.
    mDevice->adoptLevel(level, std::move(pixels), width);
}

void Texture::uploadFromBitmapData(const BitmapData& source, int miplevel) {
    checkUsable("Texture");
    if (miplevel < 0 || miplevel >= numLevels())
        throw RangeError("Mip level " + std::to_string(miplevel) + " is outside the texture's " +
                         std::to_string(numLevels()) + " levels");
    // Sides are halved per level but never drop below 1: level 5 of a 64 x 16 texture is 2 x 1.
    uploadLevel(source, miplevel, std::max(1, width() >> miplevel), std::max(1, height() >> miplevel), "Texture");
}

// Hands texels that already exist as pixel buffers to the device without another conversion. A
// result of false means they did not fit this texture and nothing was uploaded, so the caller has
// to upload the bitmap another way.
bool Texture::uploadPreparedTexels(const BitmapData& source, bool mipLevels) {
    checkUsable("Texture");
    std::vector<PixelBuffer> texels = source.takeTexels();
    const size_t levels = mipLevels ? size_t(numLevels()) : 1;
    if (format() != TextureFormat::Bgra || source.width() != width() || source.height() != height() ||
        texels.size() < levels)
        return false;
    // The sizes of all levels are checked before the first one is handed over, so a mismatch in a
    // late level cannot leave the texture half filled. A 4 x 4 texture with mip levels needs
    // buffers of 16, 4 and 1 texels.
    for (size_t level = 0; level < levels; ++level) {
        const int w = std::max(1, width() >> level), h = std::max(1, height() >> level);
        if (texels[level].size() != size_t(w) * size_t(h)) return false;
    }
    for (size_t level = 0; level < levels; ++level)
        device()->adoptLevel(int(level), std::move(texels[level]), std::max(1, width() >> level));
    return true;
}

void Texture::uploadCompressedTextureFromByteArray(const ByteArray& data, uint32_t byteArrayOffset, bool async) {
    uploadCtf(data, byteArrayOffset, async);
}

// Uploads one CTF file that runs from the offset to the end of the data. Parsing and matching
// happen before the async branch, so bad data throws at the caller in both modes; only the device
// upload and the ready event are deferred.
void TextureBase::uploadCtf(const ByteArray& data, uint32_t byteArrayOffset, bool async) {
    checkUsable("Texture");
    // An offset equal to the length passes this test and leaves an empty span, which readCtf then
    // refuses as invalid data.
    if (byteArrayOffset > data.length())
        throw RangeError("Offset " + std::to_string(byteArrayOffset) + " is past the end of the data (" +
                         std::to_string(data.length()) + " bytes)");
    const std::span<const uint8_t> bytes = std::span<const uint8_t>(data.data()).subspan(byteArrayOffset);
    const CtfFile file = readCtf(bytes);
    const CtfHeader& h = file.header;
    if (h.format != format() || h.width != width() || h.height != height())
        throw ArgumentError(std::string("CTF data (\"") + textureFormatName(h.format) + "\", " + std::to_string(h.width) +
                            " x " + std::to_string(h.height) + ") does not match the texture (\"" +
                            textureFormatName(format()) + "\", " + std::to_string(width()) + " x " +
                            std::to_string(height()) + ")");
    if (h.cubeMap) throw ArgumentError("CTF data holds a cube map; this texture is two-dimensional");
    // A file may fill just the first level or the whole chain; a partial chain is refused. For a
    // 256 x 256 texture that means 1 or 9 levels.
    if (h.levels != 1 && h.levels != numLevels())
        throw ArgumentError("CTF data holds " + std::to_string(h.levels) + " levels; the texture takes 1 or all " +
                            std::to_string(numLevels()));

    if (!async) {
        uploadImages(file);
        return;
    }
    // The caller may change its bytes meanwhile: the upload keeps a copy of the file.
    auto copy = std::make_shared<std::vector<uint8_t>>(bytes.begin(), bytes.end());
    // The lambda parses the copy again instead of keeping the first result, because the images of
    // a CtfFile are views into the bytes they were read from, and those belong to the caller.
    postCompletion(mLifeline, [this, copy] {
        // A texture disposed or lost meanwhile has nothing to fill and nobody to tell.
        if (!usable()) return;
        // Held until the end of the lambda, since code reacting to the ready event may let go of
        // the texture.
        KeepAlive keep(this);
        uploadImages(readCtf(*copy));
        announceReady();
    });
}

// The position in the list becomes the level number. That holds because uploadCtf has refused cube
// maps and readCtf lists the images of a face in level order, leaving out entries without pixels.
void TextureBase::uploadImages(const CtfFile& file) {
    std::vector<EncodedLevel> levels;
    for (const CtfImage& image : file.images) levels.push_back({image.width, image.height, image.pixels});
    mDevice->uploadEncoded(file.header.format, levels);
}

void RectangleTexture::uploadFromBitmapData(const BitmapData& source) {
    uploadLevel(source, 0, width(), height(), "RectangleTexture");
}

// ---------------------------------------------------------------------------------------------
// The context

GpuContext::GpuContext(GpuStage* stage, std::unique_ptr<Device> device, Profile profile)
    : mStage(stage), mDevice(std::move(device)), mProfile(profile), mProfileName(profileName(profile)) {}

// Resources may still be referenced elsewhere, so they are detached here and do not keep pointing
// at a destroyed context. After an earlier dispose there is nothing left to do.
GpuContext::~GpuContext() { lose(); }

std::string GpuContext::driverInfo() const { return mDevice ? mDevice->driverInfo() : DISPOSED; }

// Device objects are released before the device that made them. Each unlink moves mResources on to
// the next resource, which is what ends the loop. With the device gone, checkValid throws from
// then on.
void GpuContext::lose() {
    // Resources outlive the context: each lets go of its device object and refuses further use.
    while (mResources) {
        gpu::ResourceLink* r = mResources;
        r->releaseDevice();
        r->unlink();
    }
    mDevice.reset();
}

// Clears each binding of a resource that is leaving. Both loops run to the end because one buffer
// or texture can be bound in several places. If the render target goes, drawing falls back to the
// back buffer.
void GpuContext::forget(gpu::ResourceLink* r) {
    if (mProgram == r) mProgram = nullptr;
    for (auto& a : mAttributes)
        if (a.buffer == r) a = {};
    for (auto& t : mTextures)
        if (t == r) t = nullptr;
    if (mTarget == r) {
        mTarget = nullptr;
        mTargetDepthStencil = false;
    }
}

void GpuContext::checkValid() const {
    if (!mDevice) throw Error("The GPU context was disposed or lost");
}

// A width of 0 means the back buffer was never configured. Drawing into a texture does not need
// one, so a set target passes.
void GpuContext::checkBackBuffer() const {
    if (!mTarget && mBackBufferWidth == 0) throw Error("configureBackBuffer must be called before drawing");
}

gpu::PixelRect GpuContext::targetSize() const {
    if (mTarget) return {0, 0, mTarget->width(), mTarget->height()};
    return {0, 0, mBackBufferWidth, mBackBufferHeight};
}

void GpuContext::configureBackBuffer(int width, int height, int antiAlias, bool enableDepthAndStencil,
                                     bool wantsBestResolution) {
    (void)wantsBestResolution;
    checkValid();
    // Both the profile's texture limit and the general back buffer limit apply; the smaller one
    // wins.
    const int max = std::min(maxTextureSize(), gpu::MAX_BACK_BUFFER_SIDE);
    if (width < 1 || height < 1 || width > max || height > max)
        throw RangeError("Back buffer size " + std::to_string(width) + " x " + std::to_string(height) +
                         " is outside 1 to " + std::to_string(max));
    if (antiAlias < 0) throw RangeError("antiAlias must not be negative");
    mDevice->configureBackBuffer(width, height, antiAlias, enableDepthAndStencil);
    // The size is recorded after the device has accepted it, so a failed call leaves the previous
    // values for the checks and the scissor to use.
    mBackBufferWidth = width;
    mBackBufferHeight = height;
    mBackBufferDepthStencil = enableDepthAndStencil;
}

// Repeated calls return at once, so the stage is told once. The context is already detached from
// its device and resources when contextDisposed runs, and nothing in this object is touched after
// that call.
void GpuContext::dispose(bool recreate) {
    if (!mDevice) return;
    lose();
    if (mStage) mStage->contextDisposed(this, recreate);
}

// Accepts just the one setting that amounts to no depth test: depthMask false with the mode that
// always passes. Nothing is stored, because there is nothing to choose.
void GpuContext::setDepthTest(bool depthMask, std::string_view passCompareMode) {
    checkValid();
    const CompareMode mode = parseCompareMode(passCompareMode);
    if (depthMask || mode != CompareMode::Always)
        throw IllegalOperationError("Depth testing is not supported by this device");
}

void GpuContext::setCulling(std::string_view triangleFaceToCull) {
    checkValid();
    mCulling = parseTriangleFace(triangleFaceToCull);
}

// Clears the current target, a texture or the back buffer. The depth value is ignored, and the
// scissor rectangle plays no part, as ClearCall has no field for it.
void GpuContext::clear(double red, double green, double blue, double alpha, double depth, uint32_t stencil,
                       uint32_t mask) {
    (void)depth;
    checkValid();
    checkBackBuffer();
    // Written as !(v > 0) so that NaN also becomes 0; a plain v < 0 would let it through to the
    // device. 1.5 becomes 1 and -0.2 becomes 0.
    auto unit = [](double v) { return !(v > 0) ? 0.0 : v > 1 ? 1.0 : v; };
    ClearCall call;
    call.target = {mTarget ? mTarget->device() : nullptr, mTarget ? mTargetDepthStencil : mBackBufferDepthStencil};
    call.red = unit(red);
    call.green = unit(green);
    call.blue = unit(blue);
    call.alpha = unit(alpha);
    // Keeps the low 8 bits: 0x1FF clears to 0xFF.
    call.stencil = uint8_t(stencil);
    call.color = (mask & CLEAR_COLOR) != 0;
    call.clearStencil = (mask & CLEAR_STENCIL) != 0;
    mDevice->clear(call);
}

// Both names are parsed before either is stored, so an exception from the second cannot leave a
// mixed pair.
void GpuContext::setBlendFactors(std::string_view sourceFactor, std::string_view destinationFactor) {
    checkValid();
    const BlendFactor s = parseBlendFactor(sourceFactor);
    const BlendFactor d = parseBlendFactor(destinationFactor);
    mSourceFactor = s;
    mDestinationFactor = d;
}

// Stores the rectangle unrounded and uncut, or removes it for null. It is fitted in drawTriangles,
// because the render target, and with it the size to cut to, may change before the draw.
void GpuContext::setScissorRectangle(const Rectangle* rectangle) {
    checkValid();
    if (rectangle && !(std::isfinite(rectangle->x) && std::isfinite(rectangle->y) && std::isfinite(rectangle->width) &&
                       std::isfinite(rectangle->height)))
        throw ArgumentError("The scissor rectangle must be finite");
    if (rectangle) mScissor = *rectangle;
    else mScissor.reset();
}

void GpuContext::setStencilActions(std::string_view triangleFace, std::string_view compareMode,
                                   std::string_view actionOnBothPass, std::string_view actionOnDepthFail,
                                   std::string_view actionOnDepthPassStencilFail) {
    checkValid();
    const TriangleFace face = parseTriangleFace(triangleFace);
    // The new settings are built in a local, so a name that fails to parse leaves both faces as
    // they were. Reference value and masks are separate state and are not touched.
    StencilFace f;
    f.compare = parseCompareMode(compareMode);
    f.onBothPass = parseStencilAction(actionOnBothPass);
    f.onDepthFail = parseStencilAction(actionOnDepthFail);
    f.onStencilFail = parseStencilAction(actionOnDepthPassStencilFail);
    if (face == TriangleFace::Front || face == TriangleFace::FrontAndBack) mStencil.front = f;
    if (face == TriangleFace::Back || face == TriangleFace::FrontAndBack) mStencil.back = f;
}

// One reference value and one pair of masks serve both faces. Values above 255 are refused rather
// than cut, unlike the stencil value in clear.
void GpuContext::setStencilReferenceValue(uint32_t referenceValue, uint32_t readMask, uint32_t writeMask) {
    checkValid();
    if (referenceValue > 255 || readMask > 255 || writeMask > 255)
        throw RangeError("Stencil reference value and masks must be within 0 to 255");
    mStencil.reference = uint8_t(referenceValue);
    mStencil.readMask = uint8_t(readMask);
    mStencil.writeMask = uint8_t(writeMask);
}

void GpuContext::setRenderToTexture(TextureBase* texture, bool enableDepthAndStencil, int antiAlias,
                                    int surfaceSelector, int colorOutputIndex) {
    checkValid();
    TextureBase& t = deref(texture, "texture");
    // This also catches a disposed texture, whose context is null. All checks come before the
    // assignment, so a refused texture leaves the old target in place.
    if (t.context() != this) throw Error("The render target belongs to another context or was disposed");
    if (antiAlias < 0) throw RangeError("antiAlias must not be negative");
    if (surfaceSelector != 0) throw RangeError("surfaceSelector must be 0 for two-dimensional textures");
    if (colorOutputIndex != 0) throw RangeError("colorOutputIndex must be 0");
    if (t.format() != TextureFormat::Bgra)
        throw IllegalOperationError(std::string("A \"") + textureFormatName(t.format()) +
                                    "\" texture cannot be a render target");
    if (dynamic_cast<VideoTexture*>(&t)) throw IllegalOperationError("A video texture cannot be a render target");
    // antiAlias was checked but is not kept; the target carries just the texture and the depth and
    // stencil flag.
    mTarget = &t;
    mTargetDepthStencil = enableDepthAndStencil;
}

void GpuContext::setRenderToBackBuffer() {
    checkValid();
    mTarget = nullptr;
    mTargetDepthStencil = false;
}

// The program starts without a device object; Program3D::upload creates it once there is code.
Ref<Program3D> GpuContext::createProgram() {
    checkValid();
    return Ref<Program3D>(new Program3D(this));
}

// Null is accepted and unbinds, after which drawTriangles refuses to draw. A program without code
// can be bound too, since its upload may follow before the draw.
void GpuContext::setProgram(Program3D* program) {
    checkValid();
    if (program && program->context() != this) throw Error("The program belongs to another context or was disposed");
    mProgram = program;
}

// Points file at the constants of the named program type and returns how many registers they have.
// The casts are needed because the method is const while its callers write through the pointer.
int GpuContext::constantRegisters(std::string_view programType, float*& file) const {
    if (programType == "vertex") {
        file = const_cast<float*>(mVertexConstants.data());
        return NUM_VERTEX_CONSTANTS;
    }
    if (programType == "fragment") {
        file = const_cast<float*>(mFragmentConstants.data());
        return NUM_FRAGMENT_CONSTANTS;
    }
    throw ArgumentError("Invalid program type: \"" + std::string(programType) + "\"");
}

// Shared by the vector and matrix setters. A register is four floats, so component 2 of register 5
// is file[22]. Values are narrowed from double, and the range is tested before the first write.
void GpuContext::writeConstants(float* file, int fileSize, int firstRegister, int numRegisters, const double* values) {
    if (firstRegister < 0 || numRegisters < 0 || int64_t(firstRegister) + numRegisters > fileSize)
        throw RangeError("Constant registers " + std::to_string(firstRegister) + " to " +
                         std::to_string(int64_t(firstRegister) + numRegisters - 1) + " are outside 0 to " +
                         std::to_string(fileSize - 1));
    for (int i = 0; i < numRegisters * 4; ++i) file[firstRegister * 4 + i] = float(values[i]);
}

void GpuContext::setProgramConstantsFromVector(std::string_view programType, int firstRegister,
                                               std::span<const double> data, int numRegisters) {
    checkValid();
    float* file = nullptr;
    const int size = constantRegisters(programType, file);
    // -1 takes as many whole registers as the data holds: 10 values fill 2 registers and the last
    // 2 values are ignored.
    if (numRegisters == -1) numRegisters = int(data.size() / 4);
    if (numRegisters < 0 || data.size() < size_t(numRegisters) * 4)
        throw RangeError("The data holds fewer than " + std::to_string(numRegisters) + " registers");
    writeConstants(file, size, firstRegister, numRegisters, data.data());
}

void GpuContext::setProgramConstantsFromMatrix(std::string_view programType, int firstRegister, const Matrix3D& matrix,
                                               bool transposedMatrix) {
    checkValid();
    float* file = nullptr;
    // A matrix fills four registers, so firstRegister can be at most 124 for vertex and 24 for
    // fragment constants; writeConstants throws beyond that.
    const int size = constantRegisters(programType, file);
    // Register i holds row i when transposed: raw[i], raw[4 + i], raw[8 + i], raw[12 + i].
    double values[16];
    const auto& raw = matrix.rawData();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) values[r * 4 + c] = transposedMatrix ? raw[size_t(c * 4 + r)] : raw[size_t(r * 4 + c)];
    writeConstants(file, size, firstRegister, 4, values);
}

Ref<VertexBuffer3D> GpuContext::createVertexBuffer(int numVertices, int data32PerVertex, std::string_view bufferUsage) {
    checkValid();
    checkBufferUsage(bufferUsage);
    // 65536 is as many vertices as 16-bit indices can address, with 65535 as the highest index.
    if (numVertices < 1 || numVertices > 65536)
        throw RangeError("A vertex buffer holds 1 to 65536 vertices, not " + std::to_string(numVertices));
    if (data32PerVertex < 1 || data32PerVertex > 64)
        throw RangeError("A vertex holds 1 to 64 values, not " + std::to_string(data32PerVertex));
    // The buffer joins the resource list here, before its device object exists. If the device call
    // throws, releasing the reference destroys the buffer, and its destructor takes it off the
    // list.
    Ref<VertexBuffer3D> b(new VertexBuffer3D(this, numVertices, data32PerVertex));
    b->mDevice = mDevice->createVertexBuffer(numVertices, data32PerVertex);
    return b;
}

Ref<IndexBuffer3D> GpuContext::createIndexBuffer(int numIndices, std::string_view bufferUsage) {
    checkValid();
    checkBufferUsage(bufferUsage);
    if (numIndices < 1 || numIndices > 524287)
        throw RangeError("An index buffer holds 1 to 524287 indices, not " + std::to_string(numIndices));
    Ref<IndexBuffer3D> b(new IndexBuffer3D(this, numIndices));
    b->mDevice = mDevice->createIndexBuffer(numIndices);
    return b;
}

// Binds part of each vertex to an attribute, with the offset counted in 32-bit values. Null
// unbinds, but the index and the format name are checked even then.
void GpuContext::setVertexBufferAt(int index, VertexBuffer3D* buffer, int bufferOffset, std::string_view format) {
    checkValid();
    if (index < 0 || index >= NUM_ATTRIBUTES)
        throw RangeError("Vertex attribute " + std::to_string(index) + " is outside 0 to 7");
    const VertexFormat f = parseVertexFormat(format);
    if (!buffer) {
        mAttributes[size_t(index)] = {};
        return;
    }
    if (buffer->context() != this) throw Error("The vertex buffer belongs to another context or was disposed");
    if (bufferOffset < 0 || bufferOffset + formatWidth(f) > buffer->data32PerVertex())
        throw RangeError("Offset " + std::to_string(bufferOffset) + " with format \"" + std::string(format) +
                         "\" does not fit a vertex of " + std::to_string(buffer->data32PerVertex()) + " values");
    mAttributes[size_t(index)] = {buffer, bufferOffset, f};
}

// Null clears the sampler. Whether the texture suits the program, or is also the render target, is
// tested at the draw, because program and target can still change.
void GpuContext::setTextureAt(int sampler, TextureBase* texture) {
    checkValid();
    if (sampler < 0 || sampler >= NUM_SAMPLERS)
        throw RangeError("Sampler " + std::to_string(sampler) + " is outside 0 to 7");
    if (texture && texture->context() != this) throw Error("The texture belongs to another context or was disposed");
    mTextures[size_t(sampler)] = texture;
}

// Checks the whole draw against the recorded state, fills a DrawCall and passes it on. No state is
// changed on the way, so a caller can correct what an exception names and draw again.
void GpuContext::drawTriangles(IndexBuffer3D* indexBuffer, int firstIndex, int numTriangles) {
    checkValid();
    checkBackBuffer();
    IndexBuffer3D& ib = deref(indexBuffer, "indexBuffer");
    if (ib.context() != this) throw Error("The index buffer belongs to another context or was disposed");
    if (!mProgram) throw Error("drawTriangles needs a program (setProgram)");
    if (!mProgram->uploaded()) throw Error("drawTriangles: the program has no code (upload)");
    if (firstIndex < 0 || firstIndex > ib.numIndices())
        throw RangeError("firstIndex " + std::to_string(firstIndex) + " is outside the index buffer");
    // -1 draws whatever whole triangles remain: 100 indices from index 10 give 30. One or two
    // leftover indices are ignored.
    if (numTriangles == -1) numTriangles = (ib.numIndices() - firstIndex) / 3;
    if (numTriangles < 0 || int64_t(firstIndex) + int64_t(numTriangles) * 3 > ib.numIndices())
        throw RangeError(std::to_string(numTriangles) + " triangles from index " + std::to_string(firstIndex) +
                         " exceed the index buffer of " + std::to_string(ib.numIndices()));

    DrawCall call;
    const ShaderCode& vs = mProgram->vertexCode();
    const ShaderCode& fs = mProgram->fragmentCode();
    // Starts above the largest 16-bit index, so a program that reads no attributes passes the
    // index check further down with any indices.
    int vertexLimit = 65536;
    for (int i = 0; i < NUM_ATTRIBUTES; ++i) {
        const Attribute& a = mAttributes[size_t(i)];
        // Attributes the program does not read are skipped, so a stale or short buffer bound there
        // neither limits the draw nor reaches the device.
        if (!(vs.attributesRead & (1u << i))) continue;
        if (!a.buffer) throw Error("The program reads va" + std::to_string(i) + ", which has no vertex buffer");
        // The shortest buffer decides: with 100 and 80 vertices bound, index 79 is accepted and
        // index 80 is refused.
        vertexLimit = std::min(vertexLimit, a.buffer->numVertices());
        call.attributes[size_t(i)] = {a.buffer->mDevice.get(), a.offset, a.format};
    }
    for (int i = 0; i < NUM_SAMPLERS; ++i) {
        if (!(fs.samplersRead & (1u << i))) continue;
        TextureBase* t = mTextures[size_t(i)];
        if (!t) throw Error("The program samples fs" + std::to_string(i) + ", which has no texture");
        // The draw would otherwise read the texture while writing to it.
        if (t == mTarget)
            throw Error("fs" + std::to_string(i) + " samples the texture that is the current render target");
        call.textures[size_t(i)] = t->device();
    }
    // Must follow the loop above, which has made sure that each sampler the program reads has a
    // texture; the dereference here relies on it.
    for (const Instruction& ins : fs.code)
        if (ins.op == Opcode::Tex && !samplerFits(ins.state.format, *mTextures[ins.sampler]))
            throw Error("fs" + std::to_string(ins.sampler) + " is read as \"" + samplerFormatName(ins.state.format) +
                        "\" but holds a \"" + textureFormatName(mTextures[ins.sampler]->format()) +
                        "\" texture: the sampler's format flag must match the texture");
    // The product fits an int, because the triangles were found to lie within the index buffer.
    if (numTriangles > 0 && ib.maxIndex(firstIndex, numTriangles * 3) >= uint32_t(vertexLimit))
        throw RangeError("An index reaches past the " + std::to_string(vertexLimit) + " vertices of the bound buffers");

    call.program = mProgram->mDevice.get();
    // The device gets pointers to the context's own arrays, not copies, so later constant changes
    // show through them.
    call.vertexConstants = mVertexConstants.data();
    call.fragmentConstants = mFragmentConstants.data();
    call.indexBuffer = ib.mDevice.get();
    call.firstIndex = firstIndex;
    call.numTriangles = numTriangles;
    call.target = {mTarget ? mTarget->device() : nullptr, mTarget ? mTargetDepthStencil : mBackBufferDepthStencil};
    call.sourceFactor = mSourceFactor;
    call.destinationFactor = mDestinationFactor;
    call.stencil = mStencil;
    call.culling = mCulling;
    if (mScissor) {
        // Whole pixels, cut to the target; nothing is drawn when nothing is left.
        const gpu::PixelRect size = targetSize();
        // The edges are rounded, not the size, so rectangles that share an edge still meet: x 0.4
        // with width 10.4 covers pixels 0 to 11. Cutting does the rest: x -5 with width 20 leaves
        // 15 pixels from 0.
        const double x0 = std::max(0.0, mathRound(mScissor->x)), y0 = std::max(0.0, mathRound(mScissor->y));
        const double x1 = std::min(double(size.width), mathRound(mScissor->x + mScissor->width));
        const double y1 = std::min(double(size.height), mathRound(mScissor->y + mScissor->height));
        // Beyond this test 0 <= x0 < x1 <= target width holds, and the same for y, so the
        // conversions to int below stay in range.
        if (!(x1 > x0) || !(y1 > y0)) return;
        call.scissor = gpu::PixelRect{int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
    }
    // Tested this late so that an empty draw still reports the same mistakes in state as a real
    // one.
    if (numTriangles == 0) return;
    // The draw has already happened when the result comes back. False is reported just when error
    // checking is on; otherwise the zeros that were read stand.
    const bool inRange = mDevice->drawTriangles(call);
    if (!inRange && mEnableErrorChecking)
        throw RangeError("A relative constant read fell outside the vertex constants (it read zeros)");
}

Ref<Texture> GpuContext::createTexture(int width, int height, std::string_view format, bool optimizeForRenderToTexture,
                                       int streamingLevels) {
    checkValid();
    const TextureFormat f = parseTextureFormat(format);
    const int max = maxTextureSize();
    if (!isPowerOfTwo(width) || !isPowerOfTwo(height) || width > max || height > max)
        throw ArgumentError("Texture size " + std::to_string(width) + " x " + std::to_string(height) +
                            " must be powers of two from 1 to " + std::to_string(max));
    // Textures get the full chain from the start: 256 x 64 has 9 levels, so streamingLevels may be
    // 0 to 8. That value is checked and has no further effect here.
    const int levels = mipChainLength(width, height);
    if (streamingLevels < 0 || streamingLevels >= levels)
        throw RangeError("streamingLevels must be within 0 to " + std::to_string(levels - 1));
    Ref<Texture> t(new Texture(this, TextureKind::Texture, width, height, levels, optimizeForRenderToTexture, f));
    t->mDevice = mDevice->createTexture(TextureKind::Texture, width, height, levels);
    return t;
}

// Sides need not be powers of two here, and there is a single level, so uploads go to level 0.
Ref<RectangleTexture> GpuContext::createRectangleTexture(int width, int height, std::string_view format,
                                                         bool optimizeForRenderToTexture) {
    checkValid();
    if (parseTextureFormat(format) != TextureFormat::Bgra)
        throw ArgumentError("Rectangle textures hold \"bgra\" pixels only, not \"" + std::string(format) + "\"");
    const int max = maxTextureSize();
    if (width < 1 || height < 1 || width > max || height > max)
        throw ArgumentError("Rectangle texture size " + std::to_string(width) + " x " + std::to_string(height) +
                            " must be within 1 to " + std::to_string(max));
    Ref<RectangleTexture> t(
        new RectangleTexture(this, TextureKind::Rectangle, width, height, 1, optimizeForRenderToTexture));
    t->mDevice = mDevice->createTexture(TextureKind::Rectangle, width, height, 1);
    return t;
}

// The frame size is not known yet, so a 1 x 1 rectangle stands in, which makes the texture
// bindable at once. TextureBase::resizeDevice can replace it with one of another size.
Ref<VideoTexture> GpuContext::createVideoTexture() {
    checkValid();
    Ref<VideoTexture> t(new VideoTexture(this));
    // Transparent until the first frame arrives.
    t->mDevice = mDevice->createTexture(TextureKind::Rectangle, 1, 1, 1);
    return t;
}

void GpuContext::present() {
    checkValid();
    checkBackBuffer();
    // The stage position is cut to whole pixels toward zero, so 10.9 becomes 10. Without a stage
    // the frame goes to 0, 0.
    mDevice->present(mStage ? int(mStage->x()) : 0, mStage ? int(mStage->y()) : 0);
}

// Copies the back buffer even while a texture is the render target. That is why the width is
// tested directly: checkBackBuffer would accept a texture target.
void GpuContext::drawToBitmapData(BitmapData* destination) {
    checkValid();
    BitmapData& dest = deref(destination, "destination");
    if (mBackBufferWidth == 0) throw Error("configureBackBuffer must be called before drawToBitmapData");
    if (dest.width() < mBackBufferWidth || dest.height() < mBackBufferHeight)
        throw ArgumentError("The bitmap (" + std::to_string(dest.width()) + " x " + std::to_string(dest.height()) +
                            ") is smaller than the back buffer (" + std::to_string(mBackBufferWidth) + " x " +
                            std::to_string(mBackBufferHeight) + ")");
    std::vector<uint32_t> frame(size_t(mBackBufferWidth) * size_t(mBackBufferHeight));
    mDevice->readBackBuffer(frame.data());
    uint32_t* out = dest.pixels();
    const bool transparent = dest.transparent();
    for (int y = 0; y < mBackBufferHeight; ++y)
        for (int x = 0; x < mBackBufferWidth; ++x) {
            // The device delivers premultiplied colours and bitmaps keep straight ones: 0x80400000
            // becomes 0x80800000, as (64 * 255 + 64) / 128 is 128.
            const uint32_t argb = unpremultiply(frame[size_t(y) * mBackBufferWidth + x]);
            // Each image steps by its own row width, and bitmap pixels beyond the back buffer keep
            // their content. An opaque bitmap gets full alpha, so a fully transparent pixel turns
            // into solid black.
            out[size_t(y) * dest.width() + x] = transparent ? argb : (argb | 0xFF000000u);
        }
}

}  // namespace platform
