#pragma once
// One piece of native input as a host receives it: from the window system, or from a script.

#include <cstdint>
#include <string>
#include <variant>

namespace platform {

// type: "mouseDown", "mouseMove", "mouseUp", or "mouseLeave" (the pointer left the stage).
struct MouseInput {
    std::string type;
    double x = 0, y = 0;
};

// type: "touchBegin", "touchMove" or "touchEnd". The first finger down while no other is down
// is the primary touch point until it ends.
struct TouchInput {
    std::string type;
    int32_t id = 0;
    double x = 0, y = 0;
    double pressure = 1, sizeX = 1, sizeY = 1;
};

// type: "keyDown" or "keyUp".
struct KeyInput {
    std::string type;
    uint32_t keyCode = 0;
    uint32_t charCode = 0;
    uint32_t keyLocation = 0;
    bool ctrlKey = false, altKey = false, shiftKey = false;
};

// The stage takes a new size.
struct ResizeInput {
    int32_t width = 0, height = 0;
};

// The application gains (activate) or loses (deactivate) the focus.
struct FocusInput {
    bool gained = true;
};

using NativeInput = std::variant<MouseInput, TouchInput, KeyInput, ResizeInput, FocusInput>;

}  // namespace platform
