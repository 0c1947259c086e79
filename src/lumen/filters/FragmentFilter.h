#pragma once
// A filter post-processes the drawing of one display object on the GPU: it draws the object into an
// off-screen texture, runs one or more full-quad passes of its fragment programs over it (each pass
// reading what the previous one wrote), and draws the last pass to the current target, every frame
// or once into a cached quad batch. The mode (FragmentFilterMode) says whether the object itself is
// drawn as well, under or over the output.
//
// This base owns all of that machinery; a concrete filter supplies its programs (createPrograms),
// the per-pass GPU state (activate, and optionally deactivate), its pass count and its margins:
//
//     class Shadow : public FragmentFilter {
//         void createPrograms() override { mProgram = assembleShader(SHADOW_FRAGMENT_SHADER); }
//         void activate(int32_t, platform::GpuContext& context, Texture&) override {
//             context.setProgram(mProgram.get());
//             context.setProgramConstantsFromVector("fragment", 0, mColor, 1);
//         }
//     };
//
// A pass program receives the quad's position in va[vertexPosAtID] and its texture coordinates in
// va[texCoordsAtID] (two values each), the model-view-projection matrix in vc[mvpConstantID] to
// vc[mvpConstantID + 3], and reads the pass input from fs[baseTextureID]; STD_VERTEX_SHADER and
// STD_FRAGMENT_SHADER fit the default registers.
//
// Pass textures are powers of two, at least MIN_TEXTURE_SIZE native pixels a side, sized to the
// object's stage bounds (plus the margins) and kept while that size and the pass count stay. After a
// lost context the filter makes its programs again and rebuilds a cache it had at the next render.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lumen/core/Internal.h"
#include "platform/geom/Geom.h"
#include "platform/native/NativeEventDispatcher.h"
#include "platform/core/Object.h"

namespace platform {
class GpuContext;
class IndexBuffer3D;
class Program3D;
class VertexBuffer3D;
}  // namespace platform

namespace lumen {

class DisplayObject;
class QuadBatch;
class RenderSupport;
class Texture;
class VertexData;

class FragmentFilter : public platform::Object {
public:
    static constexpr int32_t MIN_TEXTURE_SIZE = 64;
    // Pass textures and the output hold premultiplied colours.
    static constexpr bool PMA = true;
    static inline const std::string STD_VERTEX_SHADER = "m44 op, va0, vc0 \nmov v0, va1      \n";
    static inline const std::string STD_FRAGMENT_SHADER = "tex oc, v0, fs0 <2d, clamp, linear, mipnone>";

    ~FragmentFilter() override;

    // Ends the filter's use: stops listening for new contexts and releases the buffers, the pass
    // textures and the cache. The display object calls it when it is disposed itself.
    virtual void dispose();
    // Draws the object through the filter in place of the object's own render; the caller has
    // pushed the object's transformation and set its blend mode on support. MissingContextError
    // without a context; IllegalOperationError "To nest filters, you need at least platform version
    // 15." inside another render target on a platform that cannot clear nested targets.
    virtual void render(DisplayObject* object, RenderSupport& support, double parentAlpha);

    // The output is drawn once at the next render into a batch that later renders draw again; the
    // object's changes show only after the next cache call.
    virtual void cache();
    virtual void clearCache();
    // A cache exists or is requested.
    bool isCached() const noexcept;

    // Size of the pass textures relative to the content scale. ArgumentError "Resolution must be > 0"
    // for a value of 0 or below; the old value stays.
    double resolution() const noexcept { return mResolution; }
    virtual void setResolution(double value);
    // "replace" (the default), "above" or "below"; other names draw like "replace".
    const std::string& mode() const noexcept { return mMode; }
    virtual void setMode(std::string_view value) { mMode.assign(value); }
    // Shift of the output in points. A shift also stops the bounds from being cut to the stage.
    double offsetX() const noexcept { return mOffsetX; }
    virtual void setOffsetX(double value) { mOffsetX = value; }
    double offsetY() const noexcept { return mOffsetY; }
    virtual void setOffsetY(double value) { mOffsetY = value; }

protected:
    // ArgumentError "At least one pass is required." for numPasses below 1. Needs a current framework
    // instance, whose GPU stage announces new contexts.
    explicit FragmentFilter(int32_t numPasses = 1, double resolution = 1.0);

    // Makes the filter's programs: before the first pass is drawn and again after every lost context.
    virtual void createPrograms() = 0;
    // Makes the program of the pass current and sets its constants; called once per pass, after the
    // matrix constant and the input texture are set and before the draw.
    virtual void activate(int32_t pass, platform::GpuContext& context, Texture& texture) = 0;
    // Called after each pass's draw.
    virtual void deactivate(int32_t pass, platform::GpuContext& context, Texture& texture);
    // A new program of the two texts; an empty text takes the standard one. Fragment text first.
    platform::Ref<platform::Program3D> assembleShader(const std::string& fragmentShader = {},
                                                      const std::string& vertexShader = {});

    // Extra room around the object, in points, for output that spreads beyond it.
    double marginX() const noexcept { return mMarginX; }
    void setMarginX(double value) noexcept { mMarginX = value; }
    double marginY() const noexcept { return mMarginY; }
    void setMarginY(double value) noexcept { mMarginY = value; }
    int32_t numPasses() const noexcept { return mNumPasses; }
    void setNumPasses(int32_t value) noexcept { mNumPasses = value; }
    int32_t vertexPosAtID() const noexcept { return mVertexPosAtID; }
    void setVertexPosAtID(int32_t value) noexcept { mVertexPosAtID = value; }
    int32_t texCoordsAtID() const noexcept { return mTexCoordsAtID; }
    void setTexCoordsAtID(int32_t value) noexcept { mTexCoordsAtID = value; }
    int32_t baseTextureID() const noexcept { return mBaseTextureID; }
    void setBaseTextureID(int32_t value) noexcept { mBaseTextureID = value; }
    int32_t mvpConstantID() const noexcept { return mMvpConstantID; }
    void setMvpConstantID(int32_t value) noexcept { mMvpConstantID = value; }

private:
    friend struct lumen_internal::Access;

    // The filter's output as a batch in the object's own space: the cache when there is one (the
    // filter keeps it), otherwise a new batch that owns its texture (the caller's).
    platform::Ref<QuadBatch> compile(DisplayObject* object);
    // The cache, or null; what compile hands out without giving it away.
    QuadBatch* cachedBatch() const noexcept { return mCache.get(); }

    void onContextCreated();
    platform::Ref<QuadBatch> renderPasses(DisplayObject* object, RenderSupport& support, double parentAlpha,
                                          bool intoCache = false);
    void updateBuffers(platform::GpuContext& context, const platform::Rectangle& bounds);
    void updatePassTextures(double width, double height, double scale);
    Texture* getPassTexture(int32_t pass) const;
    void calculateBounds(DisplayObject* object, DisplayObject* targetSpace, double scale, bool intersectWithStage,
                         platform::Rectangle& resultRect, platform::Rectangle& resultPotRect) const;
    void disposePassTextures();
    void disposeCache();

    int32_t mVertexPosAtID = 0;
    int32_t mTexCoordsAtID = 1;
    int32_t mBaseTextureID = 0;
    int32_t mMvpConstantID = 0;
    int32_t mNumPasses;
    bool mCacheRequested = false;
    // Made before the first pass is drawn when the context already existed at construction.
    bool mProgramsCreated = false;
    std::vector<platform::Ref<Texture>> mPassTextures;
    std::string mMode;
    platform::Ref<VertexData> mVertexData;
    platform::Ref<platform::VertexBuffer3D> mVertexBuffer;
    std::vector<uint32_t> mIndexData;
    platform::Ref<platform::IndexBuffer3D> mIndexBuffer;
    platform::Ref<QuadBatch> mCache;
    platform::Matrix mHelperMatrix;
    platform::Matrix3D mHelperMatrix3D;
    platform::Rectangle mHelperRect;
    platform::Rectangle mHelperRect2;
    double mResolution;
    double mMarginX = 0;
    double mMarginY = 0;
    double mOffsetX = 0;
    double mOffsetY = 0;
    // Ends with the filter, so a filter destroyed without dispose leaves no listener behind.
    platform::ScopedConnection mContextCreated;
};

}  // namespace lumen
