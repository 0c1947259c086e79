/*
 * Keeps the size, camera and per-frame listener list that the rest of the display tree relies on.
 * A frame starts in advanceTime, which rearms one shared event and broadcasts it; the override of
 * getChildEventListeners then supplies the receivers from the registered weak references. The
 * camera is derived on demand from the size, the field of view and the projection offset, so a
 * change to one of these shows at the next read. The snapshot path uses that camera to draw the
 * tree and copies the back buffer before presenting it.
 */
#include "lumen/display/Stage.h"

#include <cmath>

#include "lumen/core/Access.h"
#include "lumen/core/RenderHost.h"
#include "lumen/core/RenderSupport.h"
#include "lumen/utils/MatrixUtil.h"
#include "platform/image/BitmapData.h"
#include "platform/core/Error.h"
#include "platform/core/Numbers.h"
#include "platform/gpu/GpuContext.h"

namespace lumen {

using platform::IllegalOperationError;
using platform::Point;
using platform::Ref;
using platform::Vector3D;

Stage::Stage(int32_t width, int32_t height, uint32_t color)
    : mWidth(width),
      mHeight(height),
      mColor(color),
      mEnterFrameEvent(platform::makeRef<EnterFrameEvent>(Event::ENTER_FRAME, 0.0)) {}

Stage::~Stage() = default;

DisplayObject* Stage::hitTest(const Point& localPoint, bool forTouch) {
    // Visibility and touchability count for touches only; a plain hit test goes on with a hidden
    // stage.
    if (forTouch && (!visible() || !touchable())) return nullptr;
    // The edges themselves belong to the stage.
    if (localPoint.x < 0 || localPoint.x > mWidth || localPoint.y < 0 || localPoint.y > mHeight) return nullptr;
    DisplayObject* target = DisplayObjectContainer::hitTest(localPoint, forTouch);
    // Falling back to the stage means that a point inside the area always yields an object, even
    // over empty space.
    return target ? target : this;
}

// These setters throw before storing anything. The logical size is changed through setStageWidth
// and setStageHeight instead.
void Stage::setWidth(double) { throw IllegalOperationError("Cannot set width of stage"); }
void Stage::setHeight(double) { throw IllegalOperationError("Cannot set height of stage"); }
void Stage::setX(double) { throw IllegalOperationError("Cannot set x-coordinate of stage"); }
void Stage::setY(double) { throw IllegalOperationError("Cannot set y-coordinate of stage"); }
void Stage::setScaleX(double) { throw IllegalOperationError("Cannot scale stage"); }
void Stage::setScaleY(double) { throw IllegalOperationError("Cannot scale stage"); }
void Stage::setSkewX(double) { throw IllegalOperationError("Cannot skew stage"); }
void Stage::setSkewY(double) { throw IllegalOperationError("Cannot skew stage"); }
void Stage::setRotation(double) { throw IllegalOperationError("Cannot rotate stage"); }
void Stage::setFilter(const Ref<FragmentFilter>&) {
    throw IllegalOperationError("Cannot add filter to stage. Add it to 'root' instead!");
}

void Stage::advanceTime(double passedTime) {
    // The reset also clears the targets and stop flags left from the previous frame; a stop flag
    // that survived would cut short the next dispatch.
    lumen_internal::Access::reset(*mEnterFrameEvent, Event::ENTER_FRAME, false, platform::Value(passedTime));
    broadcastEvent(mEnterFrameEvent.get());
}

void Stage::getChildEventListeners(DisplayObject* object, std::string_view eventType,
                                   std::vector<Ref<DisplayObject>>& listeners) {
    // Just the stage's own enterFrame broadcast takes the shortcut; other types, and broadcasts
    // starting at another object, use the inherited collection.
    if (eventType != Event::ENTER_FRAME || object != this) {
        DisplayObjectContainer::getChildEventListeners(object, eventType, listeners);
        return;
    }
    // Collecting runs no listener, so dropping entries whose object is gone is safe here.
    for (size_t i = 0; i < mEnterFrameListeners.size();) {
        // The locked reference goes into the result, so a listener that removes another object
        // during the broadcast cannot destroy it while it is still listed.
        if (Ref<DisplayObject> listener = mEnterFrameListeners[i].lock()) {
            listeners.push_back(std::move(listener));
            ++i;
        } else {
            // The index stays put here because the next entry has moved into this slot.
            mEnterFrameListeners.erase(mEnterFrameListeners.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

// Duplicates are not filtered: an object added twice is collected twice, and each removal takes
// out one entry.
void Stage::addEnterFrameListener(DisplayObject* listener) { mEnterFrameListeners.emplace_back(listener); }

void Stage::removeEnterFrameListener(DisplayObject* listener) {
    for (size_t i = 0; i < mEnterFrameListeners.size(); ++i) {
        if (mEnterFrameListeners[i].get() == listener) {
            mEnterFrameListeners.erase(mEnterFrameListeners.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

Ref<platform::BitmapData> Stage::drawToBitmapData(Ref<platform::BitmapData> destination, bool transparent) {
    RenderHost& host = platform::deref(RenderHost::current(), "current framework instance");
    const Ref<RenderSupport> support = platform::makeRef<RenderSupport>();
    if (!destination) {
        // The back buffer size is scaled to pixels: a width of 320 at 2 pixels per point gives a
        // bitmap 640 wide.
        const double pixelsPerPoint = host.backBufferPixelsPerPoint();
        destination = platform::makeRef<platform::BitmapData>(platform::toInt32(host.backBufferWidth() * pixelsPerPoint),
                                                              platform::toInt32(host.backBufferHeight() * pixelsPerPoint),
                                                              transparent, 0xFFFFFFFF);
    }
    support->setRenderTarget(nullptr);
    const Vector3D camera = cameraPosition();
    support->setProjectionMatrix(0, 0, mWidth, mHeight, mWidth, mHeight, &camera);
    if (transparent)
        support->clear();
    else
        support->clear(mColor, 1);

    render(*support, 1.0);
    // Quads still waiting in the batch must be drawn before the back buffer is copied, or the last
    // ones would be absent from the bitmap.
    support->finishQuadBatch();
    support->dispose();

    platform::GpuContext& context = platform::deref(host.context(), "GPU context");
    // The copy precedes present, since a back buffer's content is not dependable once it has been
    // presented.
    context.drawToBitmapData(destination.get());
    context.present();
    return destination;
}

double Stage::focalLength() const { return mWidth / (2.0 * std::tan(mFieldOfView / 2.0)); }

// Inverse of focalLength: with width 320, a value of 160 stores 2·atan(1) = π/2, and reading it
// back gives 320 / (2·tan(π/4)) = 160. The angle is what is kept, so a later width change alters
// the focal length.
void Stage::setFocalLength(double value) { mFieldOfView = 2.0 * std::atan(mWidth / (2.0 * value)); }

// The camera sits in front of the stage centre, shifted by the offset, at a depth of minus the
// focal length. A 320×480 stage with focal length 160 and no offset gives (160, 240, -160) before
// the conversion into space.
Vector3D Stage::getCameraPosition(DisplayObject* space, Vector3D* result) {
    const platform::Matrix3D toSpace = getTransformationMatrix3D(space);
    return MatrixUtil::transformCoords3D(toSpace, mWidth / 2.0 + mProjectionOffset.x,
                                         mHeight / 2.0 + mProjectionOffset.y, -focalLength(), result);
}

const Vector3D& Stage::cameraPosition() {
    getCameraPosition(nullptr, &mCameraPosition);
    return mCameraPosition;
}

}  // namespace lumen
