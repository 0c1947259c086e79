/*
 * Constructs events and their copies: each clone() builds a new event of its own class from the
 * stored fields, so stop flags and a prevented default are not carried over.
 */
#include "platform/native/NativeEvent.h"

namespace platform {

NativeEvent::NativeEvent(std::string type, bool bubbles, bool cancelable)
    : mType(std::move(type)), mBubbles(bubbles), mCancelable(cancelable) {}

Ref<NativeEvent> NativeEvent::clone() const { return makeRef<NativeEvent>(mType, mBubbles, mCancelable); }

// Bubbling is not passed on because the constructor fixes it.
Ref<NativeEvent> NativeMouseEvent::clone() const { return makeRef<NativeMouseEvent>(type(), mStageX, mStageY); }

Ref<NativeEvent> NativeTouchEvent::clone() const { return makeRef<NativeTouchEvent>(type(), mPoint); }

Ref<NativeEvent> NativeKeyboardEvent::clone() const {
    return makeRef<NativeKeyboardEvent>(type(), mCharCode, mKeyCode, mKeyLocation, mCtrlKey, mAltKey, mShiftKey);
}

Ref<NativeEvent> NativeErrorEvent::clone() const { return makeRef<NativeErrorEvent>(type(), mText, mErrorID); }

}  // namespace platform
