/*
 * Draws a container's children either directly or from batches compiled once, and cuts them to an
 * optional rectangle. A flatten request only sets flags; the next render compiles the subtree into
 * the batch list, clears the request and draws from the list until unflatten or dispose drops it.
 * The clip rectangle is kept in the sprite's own coordinates and is converted to the target space
 * for bounds and to the stage for drawing, while hit tests use it as it is.
 */
#include "lumen/display/Sprite.h"

#include "lumen/core/RenderSupport.h"
#include "lumen/display/BlendMode.h"
#include "lumen/display/QuadBatch.h"
#include "lumen/display/Stage.h"
#include "lumen/utils/MatrixUtil.h"
#include "lumen/utils/RectangleUtil.h"

namespace lumen {

using platform::Matrix;
using platform::Point;
using platform::Rectangle;
using platform::Ref;

namespace {
// The largest finite double. Starting the minimum at it and the maximum at its negative lets the
// first corner replace both.
constexpr double MAX_VALUE = 1.7976931348623157e308;
}  // namespace

Sprite::Sprite() = default;
Sprite::~Sprite() = default;

void Sprite::dispose() {
    disposeFlattenedContents();
    DisplayObjectContainer::dispose();
}

void Sprite::disposeFlattenedContents() {
    if (!mFlattenedContents) return;
    // Taken out first: a batch's dispose cannot reach the list any more.
    const std::vector<Ref<QuadBatch>> batches = std::move(*mFlattenedContents);
    // A moved-from vector still leaves the optional engaged, so without this reset isFlattened
    // would go on returning true.
    mFlattenedContents.reset();
    for (const Ref<QuadBatch>& batch : batches) batch->dispose();
}

// Several calls before one render cost a single compile, and the last ignoreChildOrder wins. The
// flags are set before the broadcast, so listeners already see isFlattened return true. Existing
// batches stay in the list for the compile to refill.
void Sprite::flatten(bool ignoreChildOrder) {
    mFlattenRequested = true;
    mFlattenOptimized = ignoreChildOrder;
    broadcastEventWith(Event::FLATTEN);
}

void Sprite::unflatten() {
    // Also cancels a request that no render has served yet.
    mFlattenRequested = false;
    disposeFlattenedContents();
}

bool Sprite::isFlattened() const { return mFlattenedContents.has_value() || mFlattenRequested; }

void Sprite::setClipRect(const std::optional<Rectangle>& value) {
    // An existing rectangle is overwritten in place, so a pointer obtained from clipRect() sees
    // the new values; passing nullopt ends its validity.
    if (mClipRect && value)
        mClipRect->setTo(value->x, value->y, value->width, value->height);
    else
        mClipRect = value;
}

// The result is the axis-aligned box around the four transformed corners, so under rotation it can
// be larger than the clip itself. A clip of 100 by 50 at the origin, turned by 90 degrees, gives x
// -50, y 0, width 50 and height 100.
std::optional<Rectangle> Sprite::getClipRect(DisplayObject* targetSpace, Rectangle* resultRect) {
    if (!mClipRect) return std::nullopt;
    const Matrix m = getTransformationMatrix(targetSpace);
    const Rectangle& clip = *mClipRect;
    const Point corners[4] = {{clip.left(), clip.top()},
                              {clip.left(), clip.bottom()},
                              {clip.right(), clip.top()},
                              {clip.right(), clip.bottom()}};
    double minX = MAX_VALUE, maxX = -MAX_VALUE;
    double minY = MAX_VALUE, maxY = -MAX_VALUE;
    for (const Point& corner : corners) {
        const Point p = MatrixUtil::transformCoords(m, corner.x, corner.y);
        if (minX > p.x) minX = p.x;
        if (maxX < p.x) maxX = p.x;
        if (minY > p.y) minY = p.y;
        if (maxY < p.y) maxY = p.y;
    }
    const Rectangle result(minX, minY, maxX - minX, maxY - minY);
    if (resultRect) *resultRect = result;
    return result;
}

Rectangle Sprite::getBounds(DisplayObject* targetSpace, Rectangle* resultRect) {
    Rectangle bounds = DisplayObjectContainer::getBounds(targetSpace);
    // Both rectangles are in targetSpace at this point, as the intersection requires.
    if (mClipRect) RectangleUtil::intersect(bounds, *getClipRect(targetSpace), &bounds);
    if (resultRect) *resultRect = bounds;
    return bounds;
}

DisplayObject* Sprite::hitTest(const Point& localPoint, bool forTouch) {
    if (mClipRect && !mClipRect->containsPoint(localPoint)) return nullptr;
    return DisplayObjectContainer::hitTest(localPoint, forTouch);
}

void Sprite::render(RenderSupport& support, double parentAlpha) {
    // Remembered: a child's render may change the clip rectangle, and the pop must match the push.
    const bool clipped = mClipRect.has_value();
    if (clipped) {
        const Rectangle clipOnStage = *getClipRect(stage());
        if (support.pushClipRect(clipOnStage).isEmpty()) {
            // The push has already happened, so even this early exit must take the rectangle off
            // the stack again.
            support.popClipRect();
            return;
        }
    }
    if (mFlattenedContents || mFlattenRequested) {
        // The compile needs a list to fill; one that already exists is handed over again so that
        // its batches are reused.
        if (!mFlattenedContents) mFlattenedContents.emplace();
        if (mFlattenRequested) {
            QuadBatch::compile(this, *mFlattenedContents);
            if (mFlattenOptimized) QuadBatch::optimize(*mFlattenedContents);
            // Filters compiled on the way drew with their own render support: the scissor and the
            // stencil reference on the GPU are this support's again.
            support.applyClipRect();
            support.setStencilReferenceValue(support.stencilReferenceValue());
            // Cleared only after the compile has returned, so a compile that throws is tried again
            // at the next render.
            mFlattenRequested = false;
        }

        const double alpha = parentAlpha * this->alpha();
        const std::vector<Ref<QuadBatch>>& batches = *mFlattenedContents;
        // A copy: drawing what is pending may reuse the support's own matrix.
        const platform::Matrix3D mvpMatrix = support.mvpMatrix3D();
        // Quads still pending belong to content drawn earlier and must reach the screen before
        // these batches, or they would cover them.
        support.finishQuadBatch();
        support.raiseDrawCount(static_cast<uint32_t>(batches.size()));
        for (const Ref<QuadBatch>& batch : batches) {
            // AUTO remains on content for which neither the sprite nor anything below it set a
            // mode; it takes the support's mode at the time of drawing.
            const BlendMode::Id blendMode =
                batch->blendModeId() == BlendMode::AUTO_ID ? support.blendModeId() : batch->blendModeId();
            batch->renderCustom(mvpMatrix, alpha, blendMode);
        }
    } else {
        DisplayObjectContainer::render(support, parentAlpha);
    }
    if (clipped) support.popClipRect();
}

}  // namespace lumen
