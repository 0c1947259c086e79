#pragma once
// Many quads of one render state (texture base, repeat, smoothing, tint, blend mode) in one vertex
// array, drawn with a single draw call. The render support pools these; flattened sprites, filters
// and text keep their own.
//
// The batch also owns the framework's quad programs: "QB_q" for untextured quads and "QB_i." plus a
// hexadecimal bit field for textured ones, registered with the current instance on first use.
//
// GPU buffers are made at the first draw, always uploaded whole, and made again after a lost
// context from the CPU copy.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lumen/display/DisplayObject.h"
#include "lumen/textures/TextureSmoothing.h"
#include "lumen/utils/VertexData.h"
#include "platform/native/NativeEventDispatcher.h"

namespace platform {
class IndexBuffer3D;
class Program3D;
class VertexBuffer3D;
}  // namespace platform

namespace lumen {

class Image;
class Quad;
class Texture;

class QuadBatch : public DisplayObject {
public:
    // 16383: the index of the last vertex must fit 16 bits.
    static constexpr int32_t MAX_NUM_QUADS = 16383;
    static inline const std::string QUAD_PROGRAM_NAME = "QB_q";

    QuadBatch();
    ~QuadBatch() override;

    // Releases the buffers (and the texture when the batch owns it).
    void dispose() override;
    platform::Rectangle getBounds(DisplayObject* targetSpace, platform::Rectangle* resultRect = nullptr) override;
    // Merged into the support's current batch when batchable, else drawn on its own.
    void render(RenderSupport& support, double parentAlpha) override;

    // The quads in use, in a batch of exactly that capacity.
    virtual platform::Ref<QuadBatch> clone();
    // One draw with the given matrix; an empty blendMode takes the batch's own.
    virtual void renderCustom(const platform::Matrix3D& mvpMatrix, double parentAlpha = 1.0,
                              std::string_view blendMode = {});
    // The same by mode id (OWN_MODE: the batch's own), as the renderer calls them.
    static constexpr BlendMode::Id OWN_MODE = UINT16_MAX;
    void renderCustom(const platform::Matrix3D& mvpMatrix, double parentAlpha, BlendMode::Id blendMode);
    // Empties the batch for reuse; capacity and buffers stay.
    virtual void reset();

    // Empty texture, smoothing and blend mode mean none given. The first content of an empty batch
    // sets its state. The vertices are transformed by the matrix (the quad's own without one).
    virtual void addQuad(Quad* quad, double parentAlpha = 1.0, Texture* texture = nullptr,
                         std::string_view smoothing = {}, const platform::Matrix* modelViewMatrix = nullptr,
                         std::string_view blendMode = {});
    void addQuad(Quad* quad, double parentAlpha, Texture* texture, TextureSmoothing::Id smoothing,
                 const platform::Matrix* modelViewMatrix, BlendMode::Id blendMode);
    // addQuad with the image's own texture and smoothing.
    virtual void addImage(Image* image, double parentAlpha = 1.0, const platform::Matrix* modelViewMatrix = nullptr,
                          std::string_view blendMode = {});
    // Error "Exceeded maximum number of quads!" when the sum would pass MAX_NUM_QUADS.
    virtual void addQuadBatch(QuadBatch* quadBatch, double parentAlpha = 1.0,
                              const platform::Matrix* modelViewMatrix = nullptr, std::string_view blendMode = {});
    void addQuadBatch(QuadBatch* quadBatch, double parentAlpha, const platform::Matrix* modelViewMatrix,
                      BlendMode::Id blendMode);
    // Whether content of that state needs another batch.
    virtual bool isStateChange(bool tinted, double parentAlpha, Texture* texture, std::string_view smoothing,
                               std::string_view blendMode, int32_t numQuads = 1) const;
    bool isStateChange(bool tinted, double parentAlpha, Texture* texture, TextureSmoothing::Id smoothing,
                       BlendMode::Id blendMode, int32_t numQuads) const;

    // Flattening. compile turns object's subtree, in drawing order and relative to object, into as
    // few batches as that order allows; object's own alpha, transformation and blend mode are left
    // to whoever draws the batches. quadBatches is reused: its batches are reset and refilled,
    // surplus ones disposed, missing ones made. Masks and clip rectangles below object are ignored
    // (with a warning). IllegalOperationError "Sprite3D objects cannot be flattened"; Error
    // "Unsupported display object: <class>" for anything but containers, quads and batches.
    static void compile(DisplayObject* object, std::vector<platform::Ref<QuadBatch>>& quadBatches);
    // Merges batches of equal state regardless of drawing order: a later batch's content is drawn
    // with the first batch of its state, before the batches between them. The list gets shorter.
    static void optimize(std::vector<platform::Ref<QuadBatch>>& quadBatches);

    virtual void setQuad(int32_t quadID, Quad* quad);
    virtual void transformQuad(int32_t quadID, const platform::Matrix& matrix);
    virtual uint32_t getVertexColor(int32_t quadID, int32_t vertexID) const;
    virtual void setVertexColor(int32_t quadID, int32_t vertexID, uint32_t color);
    virtual double getVertexAlpha(int32_t quadID, int32_t vertexID) const;
    virtual void setVertexAlpha(int32_t quadID, int32_t vertexID, double alpha);
    virtual uint32_t getQuadColor(int32_t quadID) const;
    virtual void setQuadColor(int32_t quadID, uint32_t color);
    virtual double getQuadAlpha(int32_t quadID) const;
    virtual void setQuadAlpha(int32_t quadID, double alpha);
    virtual platform::Rectangle getQuadBounds(int32_t quadID, const platform::Matrix* transformationMatrix = nullptr,
                                              platform::Rectangle* resultRect = nullptr) const;

    int32_t numQuads() const noexcept { return mNumQuads; }
    bool tinted() const noexcept { return mTinted || mForceTinted; }
    Texture* texture() const noexcept { return mTexture.get(); }
    // Empty for untextured batches.
    const std::string& smoothing() const { return TextureSmoothing::nameOf(mSmoothing); }
    TextureSmoothing::Id smoothingId() const noexcept { return mSmoothing; }
    bool premultipliedAlpha() const noexcept { return mVertexData->premultipliedAlpha(); }
    bool batchable() const noexcept { return mBatchable; }
    virtual void setBatchable(bool value) { mBatchable = value; }
    bool forceTinted() const noexcept { return mForceTinted; }
    virtual void setForceTinted(bool value) { mForceTinted = value; }
    bool ownsTexture() const noexcept { return mOwnsTexture; }
    virtual void setOwnsTexture(bool value) { mOwnsTexture = value; }
    int32_t capacity() const noexcept { return mVertexData->numVertices() / 4; }
    // Capped at MAX_NUM_QUADS; Error "Capacity must be > 0" for 0, RangeError below. Quads past the
    // new capacity are dropped.
    virtual void setCapacity(int32_t value);

protected:
    virtual void onVertexDataChanged() { mSyncRequired = true; }

    platform::Ref<VertexData> mVertexData;

private:
    friend struct lumen_internal::Access;

    // Appends object's quads, transformed into the compiled root's space, to the batch at
    // quadBatchID and later ones; returns the last batch used. −1 marks the root's call.
    static int32_t compileObject(DisplayObject* object, std::vector<platform::Ref<QuadBatch>>& quadBatches,
                                 int32_t quadBatchID, const platform::Matrix& transformationMatrix,
                                 double alpha = 1.0, std::string_view blendMode = {},
                                 bool ignoreCurrentFilter = false);

    void onContextCreated();
    void expand();
    void createBuffers();
    void destroyBuffers();
    void syncBuffers();
    platform::Program3D* getProgram(bool tinted);
    static const std::string& getImageProgramName(bool tinted, bool mipMap, bool repeat, std::string_view format,
                                                  std::string_view smoothing);

    int32_t mNumQuads = 0;
    bool mSyncRequired = false;
    bool mBatchable = false;
    bool mForceTinted = false;
    bool mOwnsTexture = false;
    bool mTinted = false;
    platform::Ref<Texture> mTexture;
    TextureSmoothing::Id mSmoothing = TextureSmoothing::UNSET_ID;
    platform::Ref<platform::VertexBuffer3D> mVertexBuffer;
    std::vector<uint32_t> mIndexData;
    platform::Ref<platform::IndexBuffer3D> mIndexBuffer;
    // Ends with the batch, so a batch destroyed without dispose leaves no listener behind.
    platform::ScopedConnection mContextCreated;
};

}  // namespace lumen
