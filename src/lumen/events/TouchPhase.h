#pragma once
// The five phases of a touch.

#include <string>

namespace lumen {

class TouchPhase {
public:
    TouchPhase() = delete;
    // The mouse moves over the stage with no button pressed.
    static inline const std::string HOVER = "hover";
    // The finger touched the screen or the mouse button went down.
    static inline const std::string BEGAN = "began";
    // The finger or the pressed mouse moved.
    static inline const std::string MOVED = "moved";
    // The touch is down and did not change in the latest update.
    static inline const std::string STATIONARY = "stationary";
    // The finger was lifted, the mouse button released, or the touch was cancelled.
    static inline const std::string ENDED = "ended";
};

}  // namespace lumen
