/*
 * Implements the backend's device on the CPU: it keeps the back buffer and stencil in memory,
 * shades vertices and hands each triangle to the shared rasterizer. A request first passes through
 * beginRequest, which may throw, then createDevice, which yields either an error or a device.
 * Drawing and clearing both resolve their target to a Surface, either the back buffer or level 0
 * of a texture. Presenting copies the back buffer into the backend, where presentedFrame reads it.
 * Device and backend share the counters, the driver text and the fast path switch, so changes made
 * on the backend reach an existing device.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/Error.h"
#include "platform/gpu/GpuStage.h"
#include "platform/gpu/soft/SoftBackend.h"
#include "platform/gpu/soft/SoftInternal.h"

namespace platform::gpu::soft {

class SoftDevice final : public Device {
public:
    explicit SoftDevice(Ref<SoftBackend> backend) : mBackend(std::move(backend)) {}

    std::string driverInfo() const override { return mBackend->mDriverInfo; }

    // Both buffers are refilled with zeros, so earlier contents are lost even at an unchanged
    // size. An empty mStencil means there is no stencil buffer; surface() relies on that.
    void configureBackBuffer(int width, int height, int, bool depthAndStencil) override {
        mWidth = width;
        mHeight = height;
        mColor.assign(size_t(width) * size_t(height), 0);
        mStencil.assign(depthAndStencil ? size_t(width) * size_t(height) : 0, 0);
    }

    std::unique_ptr<DeviceProgram> createProgram(const ShaderCode& vertex, const ShaderCode& fragment) override {
        ++mBackend->mStats.programUploads;
        // Fast paths are recognised here whatever the backend's switch says; drawTriangles reads
        // the switch per draw, so it can be flipped without recompiling programs.
        return std::unique_ptr<DeviceProgram>(compileProgram(vertex, fragment, true));
    }

    std::unique_ptr<DeviceVertexBuffer> createVertexBuffer(int numVertices, int data32PerVertex) override {
        auto b = std::make_unique<SoftVertexBuffer>(numVertices, data32PerVertex);
        // Points into the backend's mStats. resetStats assigns over that struct in place, so the
        // pointer still reaches the live counter afterwards.
        b->uploads = &mBackend->mStats.vertexUploads;
        return b;
    }

    std::unique_ptr<DeviceIndexBuffer> createIndexBuffer(int numIndices) override {
        auto b = std::make_unique<SoftIndexBuffer>(numIndices);
        b->uploads = &mBackend->mStats.indexUploads;
        return b;
    }

    std::unique_ptr<DeviceTexture> createTexture(TextureKind kind, int width, int height, int levels) override {
        auto t = std::make_unique<SoftTexture>(kind, width, height, levels);
        t->uploads = &mBackend->mStats.textureUploads;
        return t;
    }

    void clear(const ClearCall& c) override {
        ++mBackend->mStats.clears;
        const Surface s = surface(c.target);
        const size_t n = size_t(s.width) * size_t(s.height);
        if (c.color) {
            // Rounds half up: 0.5 gives floor(127.5 + 0.5) = 128. There is no clamp, so channels
            // must arrive within 0..1 or they spill into their neighbours in packColor.
            auto q = [](double v) { return uint32_t(std::floor(v * 255.0 + 0.5)); };
            std::fill_n(s.color, n, packColor(q(c.red), q(c.green), q(c.blue), q(c.alpha)));
        }
        if (c.clearStencil && s.stencil) std::fill_n(s.stencil, n, c.stencil);
    }

    bool drawTriangles(const DrawCall& c) override {
        SoftStats& stats = mBackend->mStats;
        ++stats.draws;
        stats.triangles += uint64_t(c.numTriangles);
        const SoftProgram& prog = static_cast<const SoftProgram&>(*c.program);

        DrawState s;
        s.program = &prog;
        s.fragmentConstants = c.fragmentConstants;
        for (int i = 0; i < NUM_SAMPLERS; ++i) {
            auto* texture = static_cast<SoftTexture*>(c.textures[size_t(i)]);
            // Levels not yet uploaded get their transparent black texels before the rasterizer can
            // sample them.
            if (texture) texture->materialize();
            s.textures[i] = texture;
        }
        s.target = surface(c.target);
        if (c.scissor) {
            s.clipX0 = c.scissor->x;
            s.clipY0 = c.scissor->y;
            // The end edges are exclusive: x = 10 with width 20 gives 10 and 30, covering columns
            // 10 to 29.
            s.clipX1 = c.scissor->x + c.scissor->width;
            s.clipY1 = c.scissor->y + c.scissor->height;
        } else {
            s.clipX0 = s.clipY0 = 0;
            s.clipX1 = s.target.width;
            s.clipY1 = s.target.height;
        }
        s.sourceFactor = c.sourceFactor;
        s.destinationFactor = c.destinationFactor;
        s.stencil = c.stencil;
        s.culling = c.culling;
        s.useFastPaths = mBackend->mFastPaths;
        s.tints = &mTints;
        if (s.useFastPaths && prog.fastFragment != FastFragment::None) ++stats.fastDraws;

        // Each vertex runs once per draw, however many triangles share it.
        VertexInput in{};
        // 16-bit indices reach at most 65536 vertices. The smallest bound buffer lowers this: 100
        // and 80 vertices give 80. The result sizes the two caches below.
        int vertexCount = 65536;
        for (int a = 0; a < NUM_ATTRIBUTES; ++a) {
            const AttributeBinding& b = c.attributes[size_t(a)];
            if (!b.buffer) continue;
            const auto* vb = static_cast<const SoftVertexBuffer*>(b.buffer);
            vertexCount = std::min(vertexCount, int(vb->data.size() / size_t(vb->stride)));
            in.format[a] = b.format;
        }
        // Floats per shaded vertex: the clip position, then four per interpolated varying, so two
        // varyings give 12.
        const int stride = 4 + 4 * prog.numVaryings;
        if (mStamps.size() < size_t(vertexCount)) mStamps.resize(size_t(vertexCount), 0);
        // Both caches only grow, and they do so before shading starts, because the pointers
        // returned by shaded() must stay valid while triangles are drawn.
        if (mShaded.size() < size_t(vertexCount) * size_t(stride)) mShaded.resize(size_t(vertexCount) * size_t(stride));
        // A new stamp invalidates all cached vertices without touching them. When the counter
        // wraps, old stamps could match again, so they are zeroed and counting restarts at 1; 0
        // always means not shaded.
        if (++mStamp == 0) {
            std::fill(mStamps.begin(), mStamps.end(), 0);
            mStamp = 1;
        }
        bool inRange = true;
        // Runs the vertex program the first time an index appears in this draw and returns the
        // stored floats on later uses.
        auto shaded = [&](uint16_t index) -> const float* {
            float* out = mShaded.data() + size_t(index) * size_t(stride);
            if (mStamps[index] != mStamp) {
                mStamps[index] = mStamp;
                for (int a = 0; a < NUM_ATTRIBUTES; ++a) {
                    const AttributeBinding& b = c.attributes[size_t(a)];
                    if (!b.buffer) {
                        in.data[a] = nullptr;
                        continue;
                    }
                    const auto* vb = static_cast<const SoftVertexBuffer*>(b.buffer);
                    // Stride and offset both count floats, not bytes.
                    in.data[a] = vb->data.data() + size_t(index) * size_t(vb->stride) + size_t(b.offset);
                }
                // A failed relative read is remembered but does not stop the draw: the remaining
                // triangles are still rasterized and the caller gets false at the end.
                if (!runVertex(prog, c.vertexConstants, in, out)) inRange = false;
            }
            return out;
        };

        const uint16_t* idx = static_cast<const SoftIndexBuffer*>(c.indexBuffer)->indices.data() + c.firstIndex;
        for (int t = 0; t < c.numTriangles; ++t, idx += 3) {
            const float* a = shaded(idx[0]);
            const float* b = shaded(idx[1]);
            const float* d = shaded(idx[2]);
            drawTriangle(s, a, b, d);
        }
        return inRange;
    }

    // The back buffer is copied, not swapped, so its contents survive. The size is stored with the
    // copy because the back buffer may later be reconfigured. The sink runs last, when the backend
    // already holds the new frame.
    void present(int x, int y) override {
        ++mBackend->mStats.presents;
        mBackend->mFront = mColor;
        mBackend->mFrontWidth = mWidth;
        mBackend->mFrontHeight = mHeight;
        if (mBackend->mSink) mBackend->mSink(mColor.data(), mWidth, mHeight, x, y);
    }

    void readBackBuffer(uint32_t* out) override { std::copy(mColor.begin(), mColor.end(), out); }

private:
    // The pointers returned last only until the buffers behind them are reallocated, so a Surface
    // is fetched anew for each call. The texture is materialized first because its stencil takes
    // its size from the level 0 texels.
    Surface surface(const RenderTarget& t) {
        if (!t.texture) return {mWidth, mHeight, mColor.data(), mStencil.empty() ? nullptr : mStencil.data()};
        auto* tex = static_cast<SoftTexture*>(t.texture);
        tex->materialize();
        TexLevel& l = tex->levels[0];
        if (t.depthAndStencil && tex->stencil.empty()) tex->stencil.assign(l.texels.size(), 0);
        return {l.width, l.height, l.texels.data(), t.depthAndStencil ? tex->stencil.data() : nullptr};
    }

    // Keeps the backend, and with it the counters and the front buffer, alive as long as the
    // device.
    Ref<SoftBackend> mBackend;
    int mWidth = 0, mHeight = 0;
    // Fresh pages are slow to fault in one by one, and the back buffer is first written all at
    // once: in the frame that makes the context.
    PixelBuffer mColor;
    std::vector<uint8_t, LargePageAllocator<uint8_t>> mStencil;
    // For each vertex index, the mStamp of the draw that last shaded it; its floats in mShaded
    // count only when the two match.
    std::vector<uint32_t> mStamps;
    std::vector<float> mShaded;
    uint32_t mStamp = 0;
    TintCache mTints;
};

SoftBackend::SoftBackend() = default;
SoftBackend::~SoftBackend() = default;

void SoftBackend::failNextRequest(std::string message) { mFailNext = std::move(message); }

void SoftBackend::answerNextRequestWithError(int errorID, std::string text) {
    mErrorNext = std::pair{errorID, std::move(text)};
}

void SoftBackend::setDriverInfo(std::string info) { mDriverInfo = std::move(info); }

void SoftBackend::beginRequest(std::string_view, Profile) {
    if (mFailNext) {
        // The message is taken out before throwing, so just one request fails and the next
        // proceeds normally.
        const std::string message = std::move(*mFailNext);
        mFailNext.reset();
        throw Error(message);
    }
}

DeviceRequest SoftBackend::createDevice(std::string_view, Profile) {
    DeviceRequest r;
    // The prepared error is used up by this call, and the device pointer stays null. A request
    // that throws in beginRequest leaves it pending.
    if (mErrorNext) {
        r.errorID = mErrorNext->first;
        r.errorText = std::move(mErrorNext->second);
        mErrorNext.reset();
        return r;
    }
    r.device = std::make_unique<SoftDevice>(Ref<SoftBackend>(this));
    return r;
}

Ref<BitmapData> SoftBackend::presentedFrame() const {
    // Null until something has been presented. Later calls build a new bitmap each time,
    // converting from the stored premultiplied pixels.
    if (mFront.empty()) return nullptr;
    auto bitmap = makeRef<BitmapData>(mFrontWidth, mFrontHeight, true, 0);
    uint32_t* out = bitmap->pixels();
    for (size_t i = 0; i < mFront.size(); ++i) out[i] = unpremultiply(mFront[i]);
    return bitmap;
}

}  // namespace platform::gpu::soft
