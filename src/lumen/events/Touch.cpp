/*
 * Keeps one touch's position, phase and target, and answers which display objects it is on. Each
 * new position pushes the old one into the previous fields, and getMovement later subtracts the
 * two in the coordinates of a chosen object. Setting a target stores the object together with its
 * ancestors; isTouching searches that stored chain and dispatchEvent sends events along it, so
 * neither looks at the display tree again.
 */
#include "lumen/events/Touch.h"

#include <cmath>

#include "lumen/display/DisplayObject.h"
#include "lumen/display/DisplayObjectContainer.h"
#include "lumen/events/TouchEvent.h"
#include "lumen/utils/Functions.h"
#include "platform/core/Error.h"

namespace lumen {

using platform::Point;
using platform::Ref;

Touch::Touch(int32_t id) : mID(id), mPhase(TouchPhase::HOVER) {}

Touch::~Touch() = default;

Point Touch::getLocation(DisplayObject* space, Point* resultPoint) const {
    return platform::deref(space, "space").globalToLocal(Point(mGlobalX, mGlobalY), resultPoint);
}

Point Touch::getPreviousLocation(DisplayObject* space, Point* resultPoint) const {
    return platform::deref(space, "space").globalToLocal(Point(mPreviousGlobalX, mPreviousGlobalY), resultPoint);
}

Point Touch::getMovement(DisplayObject* space, Point* resultPoint) const {
    // Both points are converted before subtracting, so the scale and rotation of space count in
    // the result. In a space scaled by 2, a global step of 10 is a movement of 5.
    const Point location = getLocation(space);
    const Point previous = getPreviousLocation(space);
    const Point movement(location.x - previous.x, location.y - previous.y);
    if (resultPoint) *resultPoint = movement;
    return movement;
}

bool Touch::isTouching(const DisplayObject* target) const {
    if (!target) return false;
    const EventDispatcher* wanted = target;
    for (const Ref<EventDispatcher>& link : mBubbleChain)
        if (link.get() == wanted) return true;
    return false;
}

std::string Touch::toString() const {
    return formatString("Touch {0}: globalX={1}, globalY={2}, phase={3}", mID, mGlobalX, mGlobalY, mPhase);
}

Ref<Touch> Touch::clone() const {
    auto copy = platform::makeRef<Touch>(mID);
    // The fields are copied directly because setGlobalX on a fresh touch would make the previous
    // position equal the current one and lose the movement.
    copy->mGlobalX = mGlobalX;
    copy->mGlobalY = mGlobalY;
    copy->mPreviousGlobalX = mPreviousGlobalX;
    copy->mPreviousGlobalY = mPreviousGlobalY;
    copy->mPhase = mPhase;
    copy->mTapCount = mTapCount;
    copy->mTimestamp = mTimestamp;
    copy->mPressure = mPressure;
    copy->mWidth = mWidth;
    copy->mHeight = mHeight;
    copy->mCancelled = mCancelled;
    copy->setTarget(mTarget.get());
    return copy;
}

// Must run once per sample: after 10, setting 15 gives previous 10, and setting 15 again gives
// previous 15, which reads as no movement.
void Touch::setGlobalX(double value) {
    mPreviousGlobalX = std::isnan(mGlobalX) ? value : mGlobalX;
    mGlobalX = value;
}

void Touch::setGlobalY(double value) {
    mPreviousGlobalY = std::isnan(mGlobalY) ? value : mGlobalY;
    mGlobalY = value;
}

void Touch::setTarget(DisplayObject* value) {
    if (mTarget.get() == value) return;
    mTarget = Ref<DisplayObject>(value);
    // Runs after mTarget is set, because the chain is built from it. A null target leaves the
    // chain empty, so isTouching finds nothing.
    updateBubbleChain();
}

void Touch::updateBubbleChain() {
    // clear() keeps the capacity, so a finger moving between objects does not allocate.
    mBubbleChain.clear();
    if (!mTarget) return;
    mBubbleChain.emplace_back(mTarget.get());
    for (DisplayObjectContainer* p = mTarget->parent(); p; p = p->parent()) mBubbleChain.emplace_back(p);
}

void Touch::dispatchEvent(TouchEvent& event) {
    if (mTarget) event.dispatch(mBubbleChain);
}

}  // namespace lumen
