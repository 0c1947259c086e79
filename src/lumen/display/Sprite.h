#pragma once
// The plain, instantiable container, with an optional clip rectangle and flattening (the subtree
// drawn from batches compiled once, until it is flattened again or unflattened).

#include <optional>
#include <vector>

#include "lumen/display/DisplayObjectContainer.h"

namespace lumen {

class QuadBatch;

class Sprite : public DisplayObjectContainer {
public:
    Sprite();
    ~Sprite() override;

    void dispose() override;
    // The container's bounds, cut to the clip rectangle.
    platform::Rectangle getBounds(DisplayObject* targetSpace, platform::Rectangle* resultRect = nullptr) override;
    // Nothing outside the clip rectangle is hit.
    DisplayObject* hitTest(const platform::Point& localPoint, bool forTouch = false) override;
    // Through the clip rectangle, which is pushed onto the support's clip stack; a clip that leaves
    // nothing visible draws nothing.
    void render(RenderSupport& support, double parentAlpha) override;

    // Asks for a compile at the next render and broadcasts "flatten" so that the subtree can
    // prepare. ignoreChildOrder lets the compile merge batches regardless of drawing order. The
    // batches are a snapshot: changes below the sprite show only after the next flatten (or
    // unflatten), while the sprite's own transformation, alpha and blend mode keep applying. The
    // compile's errors (a 3D sprite or an unsupported object below) are raised by that render.
    virtual void flatten(bool ignoreChildOrder = false);
    // Disposes the batches; the children are drawn again.
    virtual void unflatten();
    // Flattened, or a compile is due.
    virtual bool isFlattened() const;

    // The sprite's own rectangle in its own coordinates (changing it changes the clip), or null.
    platform::Rectangle* clipRect() noexcept { return mClipRect ? &*mClipRect : nullptr; }
    // Copies the rectangle; nullopt removes the clip.
    virtual void setClipRect(const std::optional<platform::Rectangle>& value);
    // The bounds of the clip rectangle's corners in targetSpace; nullopt without a clip.
    virtual std::optional<platform::Rectangle> getClipRect(DisplayObject* targetSpace,
                                                           platform::Rectangle* resultRect = nullptr);

private:
    void disposeFlattenedContents();

    // Absent while the sprite is not flattened.
    std::optional<std::vector<platform::Ref<QuadBatch>>> mFlattenedContents;
    bool mFlattenRequested = false;
    bool mFlattenOptimized = false;
    std::optional<platform::Rectangle> mClipRect;
};

}  // namespace lumen
