#pragma once
// The four looks of a button.

#include <string>

namespace lumen {

class ButtonState {
public:
    ButtonState() = delete;
    static inline const std::string UP = "up";
    static inline const std::string DOWN = "down";
    static inline const std::string OVER = "over";
    static inline const std::string DISABLED = "disabled";
};

}  // namespace lumen
