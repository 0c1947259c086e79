#pragma once
// The root of the display tree. It defines the logical coordinate system (stageWidth × stageHeight
// points), holds the clear colour and the 3D camera, answers hit tests for the whole screen and runs
// the per-frame "enterFrame" broadcast from a list of registered objects instead of a tree walk.
//
// It cannot be moved, scaled, skewed, rotated, resized through width/height or filtered: those
// setters throw IllegalOperationError.

#include <cstdint>
#include <vector>

#include "lumen/display/DisplayObjectContainer.h"
#include "lumen/events/EnterFrameEvent.h"

namespace platform {
class BitmapData;
}

namespace lumen {

class Stage : public DisplayObjectContainer {
public:
    Stage(int32_t width, int32_t height, uint32_t color = 0);
    ~Stage() override;

    // The topmost object under a point in stage coordinates, the stage itself where no child is hit,
    // null outside the stage area (its edges count as inside).
    DisplayObject* hitTest(const platform::Point& localPoint, bool forTouch = false) override;

    void setWidth(double value) override;
    void setHeight(double value) override;
    void setX(double value) override;
    void setY(double value) override;
    void setScaleX(double value) override;
    void setScaleY(double value) override;
    void setSkewX(double value) override;
    void setSkewY(double value) override;
    void setRotation(double value) override;
    void setFilter(const platform::Ref<FragmentFilter>& value) override;

    // Broadcasts the one reused "enterFrame" event, carrying passedTime, to the registered objects
    // in registration order.
    virtual void advanceTime(double passedTime);

    // Renders the whole stage into the back buffer of the current instance and copies it into
    // destination, or into a new bitmap of the back buffer's size in pixels. transparent clears to
    // colour 0 with alpha 0 first, otherwise to the stage colour.
    virtual platform::Ref<platform::BitmapData> drawToBitmapData(platform::Ref<platform::BitmapData> destination = nullptr,
                                                                 bool transparent = true);

    // The camera position in space's coordinates (null: stage coordinates).
    virtual platform::Vector3D getCameraPosition(DisplayObject* space = nullptr,
                                                 platform::Vector3D* result = nullptr);
    // The stage's own vector, refreshed on every read.
    const platform::Vector3D& cameraPosition();

    uint32_t color() const noexcept { return mColor; }
    virtual void setColor(uint32_t value) { mColor = value; }
    int32_t stageWidth() const noexcept { return mWidth; }
    virtual void setStageWidth(int32_t value) { mWidth = value; }
    int32_t stageHeight() const noexcept { return mHeight; }
    virtual void setStageHeight(int32_t value) { mHeight = value; }
    // Follows stageWidth and fieldOfView; it is not stored.
    virtual double focalLength() const;
    virtual void setFocalLength(double value);
    // Horizontal angle of view in radians.
    double fieldOfView() const noexcept { return mFieldOfView; }
    virtual void setFieldOfView(double value) { mFieldOfView = value; }
    // The stage's own point: changing it moves the camera.
    platform::Point& projectionOffset() noexcept { return mProjectionOffset; }
    virtual void setProjectionOffset(const platform::Point& value) { mProjectionOffset.setTo(value.x, value.y); }

protected:
    void getChildEventListeners(DisplayObject* object, std::string_view eventType,
                                std::vector<platform::Ref<DisplayObject>>& listeners) override;

    // Display package only: the registration protocol of objects with "enterFrame" listeners.
    virtual void addEnterFrameListener(DisplayObject* listener);
    virtual void removeEnterFrameListener(DisplayObject* listener);

private:
    friend class DisplayObject;
    friend struct lumen_internal::Access;

    int32_t mWidth;
    int32_t mHeight;
    uint32_t mColor;
    double mFieldOfView = 1.0;
    platform::Point mProjectionOffset;
    platform::Vector3D mCameraPosition;
    platform::Ref<EnterFrameEvent> mEnterFrameEvent;
    // Weak, so that the stage listing itself forms no cycle; an entry only outlives its object when
    // something kept "removedFromStage" from reaching the object's handler.
    std::vector<platform::WeakRef<DisplayObject>> mEnterFrameListeners;
};

}  // namespace lumen
