#pragma once
// The platform's own events: what the native stage, the application object, the GPU stage, sounds,
// loaders and the skeleton library dispatch. The framework's event core is separate.
//
// Events live in Refs (the destructor is protected); a listener gets the event as an object
// reference, typed as it declares (NativeEvent*, NativeMouseEvent&, …).

#include <cstdint>
#include <string>

#include "platform/core/Object.h"

namespace platform {

class NativeEventDispatcher;

class NativeEvent : public Object {
public:
    static inline const std::string ACTIVATE = "activate";
    static inline const std::string DEACTIVATE = "deactivate";
    static inline const std::string ENTER_FRAME = "enterFrame";
    static inline const std::string RESIZE = "resize";
    static inline const std::string MOUSE_LEAVE = "mouseLeave";
    static inline const std::string COMPLETE = "complete";

    explicit NativeEvent(std::string type, bool bubbles = false, bool cancelable = false);
    NativeEvent(const NativeEvent&) = delete;
    NativeEvent& operator=(const NativeEvent&) = delete;

    const std::string& type() const noexcept { return mType; }
    bool bubbles() const noexcept { return mBubbles; }
    bool cancelable() const noexcept { return mCancelable; }
    // Back links, set by the dispatch; the event does not keep them alive.
    NativeEventDispatcher* target() const noexcept { return mTarget; }
    NativeEventDispatcher* currentTarget() const noexcept { return mCurrentTarget; }

    void stopPropagation() noexcept { mStopsPropagation = true; }
    // The listeners after the running one are not called.
    void stopImmediatePropagation() noexcept { mStopsPropagation = mStopsImmediatePropagation = true; }
    bool isPropagationStopped() const noexcept { return mStopsPropagation; }
    bool isImmediatePropagationStopped() const noexcept { return mStopsImmediatePropagation; }
    // Only a cancelable event can be prevented.
    void preventDefault() noexcept {
        if (mCancelable) mDefaultPrevented = true;
    }
    bool isDefaultPrevented() const noexcept { return mDefaultPrevented; }

    // A fresh event of the same class and fields, without target and flags.
    virtual Ref<NativeEvent> clone() const;

protected:
    ~NativeEvent() override = default;

private:
    friend class NativeEventDispatcher;
    std::string mType;
    bool mBubbles, mCancelable;
    bool mStopsPropagation = false, mStopsImmediatePropagation = false, mDefaultPrevented = false;
    NativeEventDispatcher* mTarget = nullptr;
    NativeEventDispatcher* mCurrentTarget = nullptr;
};

// Mouse input on the native stage; the position is in native stage pixels.
class NativeMouseEvent : public NativeEvent {
public:
    static inline const std::string MOUSE_DOWN = "mouseDown";
    static inline const std::string MOUSE_MOVE = "mouseMove";
    static inline const std::string MOUSE_UP = "mouseUp";

    NativeMouseEvent(std::string type, double stageX, double stageY)
        : NativeEvent(std::move(type), true), mStageX(stageX), mStageY(stageY) {}
    double stageX() const noexcept { return mStageX; }
    double stageY() const noexcept { return mStageY; }
    Ref<NativeEvent> clone() const override;

protected:
    ~NativeMouseEvent() override = default;

private:
    double mStageX, mStageY;
};

// One touch point; the position is in native stage pixels, the contact size in pixels.
class NativeTouchEvent : public NativeEvent {
public:
    static inline const std::string TOUCH_BEGIN = "touchBegin";
    static inline const std::string TOUCH_MOVE = "touchMove";
    static inline const std::string TOUCH_END = "touchEnd";

    struct Point {
        int32_t touchPointID = 0;
        bool isPrimaryTouchPoint = false;
        double stageX = 0, stageY = 0;
        double sizeX = 1, sizeY = 1;
        double pressure = 1;
    };
    NativeTouchEvent(std::string type, const Point& point) : NativeEvent(std::move(type), true), mPoint(point) {}

    int32_t touchPointID() const noexcept { return mPoint.touchPointID; }
    bool isPrimaryTouchPoint() const noexcept { return mPoint.isPrimaryTouchPoint; }
    double stageX() const noexcept { return mPoint.stageX; }
    double stageY() const noexcept { return mPoint.stageY; }
    double sizeX() const noexcept { return mPoint.sizeX; }
    double sizeY() const noexcept { return mPoint.sizeY; }
    double pressure() const noexcept { return mPoint.pressure; }
    Ref<NativeEvent> clone() const override;

protected:
    ~NativeTouchEvent() override = default;

private:
    Point mPoint;
};

// A key pressed or released. Cancelable: a listener may prevent the key's default action.
class NativeKeyboardEvent : public NativeEvent {
public:
    static inline const std::string KEY_DOWN = "keyDown";
    static inline const std::string KEY_UP = "keyUp";

    NativeKeyboardEvent(std::string type, uint32_t charCode, uint32_t keyCode, uint32_t keyLocation = 0,
                        bool ctrlKey = false, bool altKey = false, bool shiftKey = false)
        : NativeEvent(std::move(type), true, true),
          mCharCode(charCode),
          mKeyCode(keyCode),
          mKeyLocation(keyLocation),
          mCtrlKey(ctrlKey),
          mAltKey(altKey),
          mShiftKey(shiftKey) {}

    uint32_t charCode() const noexcept { return mCharCode; }
    uint32_t keyCode() const noexcept { return mKeyCode; }
    uint32_t keyLocation() const noexcept { return mKeyLocation; }
    bool ctrlKey() const noexcept { return mCtrlKey; }
    bool altKey() const noexcept { return mAltKey; }
    bool shiftKey() const noexcept { return mShiftKey; }
    Ref<NativeEvent> clone() const override;

protected:
    ~NativeKeyboardEvent() override = default;

private:
    uint32_t mCharCode, mKeyCode, mKeyLocation;
    bool mCtrlKey, mAltKey, mShiftKey;
};

// A failure reported as an event ("error", "ioError"): a text and an error id.
class NativeErrorEvent : public NativeEvent {
public:
    static inline const std::string ERROR = "error";
    static inline const std::string IO_ERROR = "ioError";

    NativeErrorEvent(std::string type, std::string text, int32_t errorID = 0)
        : NativeEvent(std::move(type)), mText(std::move(text)), mErrorID(errorID) {}
    const std::string& text() const noexcept { return mText; }
    int32_t errorID() const noexcept { return mErrorID; }
    Ref<NativeEvent> clone() const override;

protected:
    ~NativeErrorEvent() override = default;

private:
    std::string mText;
    int32_t mErrorID;
};

}  // namespace platform
