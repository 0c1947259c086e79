#pragma once
// The ways a text field may grow to its text.

#include <string>

namespace lumen {

class TextFieldAutoSize {
public:
    TextFieldAutoSize() = delete;
    static inline const std::string NONE = "none";
    static inline const std::string HORIZONTAL = "horizontal";
    static inline const std::string VERTICAL = "vertical";
    static inline const std::string BOTH_DIRECTIONS = "bothDirections";
};

}  // namespace lumen
