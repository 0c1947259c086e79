#pragma once
// A key pressed or released, broadcast to the display tree. Its data is the key code; it never
// bubbles. A listener may prevent the key's default action; the framework root then prevents that
// of the native event.

#include <cstdint>
#include <string>

#include "lumen/events/Event.h"

namespace lumen {

class KeyboardEvent : public Event {
public:
    static inline const std::string KEY_UP = "keyUp";
    static inline const std::string KEY_DOWN = "keyDown";

    // ctrlKey comes before altKey here, as in the native event.
    explicit KeyboardEvent(std::string type, uint32_t charCode = 0, uint32_t keyCode = 0, uint32_t keyLocation = 0,
                           bool ctrlKey = false, bool altKey = false, bool shiftKey = false)
        : Event(std::move(type), false, platform::Value(keyCode)),
          mCharCode(charCode),
          mKeyCode(keyCode),
          mKeyLocation(keyLocation),
          mAltKey(altKey),
          mCtrlKey(ctrlKey),
          mShiftKey(shiftKey) {}

    // There is no way back.
    virtual void preventDefault() { mIsDefaultPrevented = true; }
    virtual bool isDefaultPrevented() const { return mIsDefaultPrevented; }

    uint32_t charCode() const noexcept { return mCharCode; }
    uint32_t keyCode() const noexcept { return mKeyCode; }
    // Where the key sits on the keyboard, as the platform reports it.
    uint32_t keyLocation() const noexcept { return mKeyLocation; }
    bool altKey() const noexcept { return mAltKey; }
    bool ctrlKey() const noexcept { return mCtrlKey; }
    bool shiftKey() const noexcept { return mShiftKey; }

protected:
    ~KeyboardEvent() override = default;

private:
    uint32_t mCharCode;
    uint32_t mKeyCode;
    uint32_t mKeyLocation;
    bool mAltKey;
    bool mCtrlKey;
    bool mShiftKey;
    bool mIsDefaultPrevented = false;
};

}  // namespace lumen
