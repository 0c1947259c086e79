#pragma once
// One touch point: a finger on the screen or the mouse pointer (id 0).
//
// The touch holds its target and the target's chain of ancestors, taken when the target is set and
// kept until the target changes: a finger stays with the object it pressed even if that object
// moves in the tree, or leaves it, while the finger is down. Both are owning links, so an object a
// finger is on lives until the touch lets it go.
//
// Only the touch processor changes a touch; the setters are public for it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lumen/core/Internal.h"
#include "lumen/events/TouchPhase.h"
#include "platform/geom/Geom.h"
#include "platform/core/Numbers.h"
#include "platform/core/Object.h"

namespace lumen {

class DisplayObject;
class EventDispatcher;
class TouchEvent;

class Touch : public platform::Object {
public:
    explicit Touch(int32_t id);
    ~Touch() override;

    // The position in the local coordinates of space (NullReferenceError for null), written into
    // resultPoint as well when one is given.
    virtual platform::Point getLocation(DisplayObject* space, platform::Point* resultPoint = nullptr) const;
    virtual platform::Point getPreviousLocation(DisplayObject* space, platform::Point* resultPoint = nullptr) const;
    // Location minus previous location, measured in space's coordinates.
    virtual platform::Point getMovement(DisplayObject* space, platform::Point* resultPoint = nullptr) const;
    // Whether target is the touch's target or was one of its ancestors when the target was set.
    virtual bool isTouching(const DisplayObject* target) const;
    // "Touch 3: globalX=10, globalY=20, phase=began"
    virtual std::string toString() const;
    // An independent copy; the previous position is copied as it is, and the copy builds its own
    // chain from the target's current ancestors.
    virtual platform::Ref<Touch> clone() const;

    int32_t id() const noexcept { return mID; }
    double previousGlobalX() const noexcept { return mPreviousGlobalX; }
    double previousGlobalY() const noexcept { return mPreviousGlobalY; }
    // NaN until first set. Setting one moves the old value to the previous position (the new value
    // itself the first time, so a new touch has not moved).
    double globalX() const noexcept { return mGlobalX; }
    virtual void setGlobalX(double value);
    double globalY() const noexcept { return mGlobalY; }
    virtual void setGlobalY(double value);
    int32_t tapCount() const noexcept { return mTapCount; }
    virtual void setTapCount(int32_t value) { mTapCount = value; }
    const std::string& phase() const noexcept { return mPhase; }
    virtual void setPhase(std::string_view value) { mPhase.assign(value); }
    DisplayObject* target() const noexcept { return mTarget.get(); }
    // A new target rebuilds the chain; the current one again leaves the chain as it was.
    virtual void setTarget(DisplayObject* value);
    // Seconds of the touch processor's clock at the latest update; NaN at first.
    double timestamp() const noexcept { return mTimestamp; }
    virtual void setTimestamp(double value) { mTimestamp = value; }
    double pressure() const noexcept { return mPressure; }
    virtual void setPressure(double value) { mPressure = value; }
    double width() const noexcept { return mWidth; }
    virtual void setWidth(double value) { mWidth = value; }
    double height() const noexcept { return mHeight; }
    virtual void setHeight(double value) { mHeight = value; }
    bool cancelled() const noexcept { return mCancelled; }
    virtual void setCancelled(bool value) { mCancelled = value; }

private:
    friend class TouchEvent;
    friend class TouchProcessor;
    friend struct lumen_internal::Access;

    void updateBubbleChain();
    // Event package only: sends the event along the chain when the touch has a target.
    void dispatchEvent(TouchEvent& event);
    // Event package only: a copy of the chain.
    std::vector<platform::Ref<EventDispatcher>> bubbleChain() const { return mBubbleChain; }

    int32_t mID;
    double mGlobalX = platform::NaN;
    double mGlobalY = platform::NaN;
    double mPreviousGlobalX = platform::NaN;
    double mPreviousGlobalY = platform::NaN;
    int32_t mTapCount = 0;
    std::string mPhase;
    platform::Ref<DisplayObject> mTarget;
    double mTimestamp = platform::NaN;
    double mPressure = 1.0;
    double mWidth = 1.0;
    double mHeight = 1.0;
    bool mCancelled = false;
    // The target, then its parent and so on up to the top of its tree; reused when it changes.
    std::vector<platform::Ref<EventDispatcher>> mBubbleChain;
};

}  // namespace lumen
