/*
 * Holds the texts accepted for alignments and scale modes, and tests whether a given text is one
 * of them. RectangleUtil::fit runs the scale-mode test before it compares with the same constants,
 * so any other text ends in its ArgumentError.
 */
#pragma once
// Names of alignments and scale modes, compared exactly (case-sensitive).

#include <string>
#include <string_view>

namespace lumen {

class HAlign {
public:
    HAlign() = delete;
    static inline const std::string LEFT = "left";
    static inline const std::string CENTER = "center";
    static inline const std::string RIGHT = "right";
    // An empty text fails, and so does "Left". "center" passes here and in VAlign, while "left"
    // passes only here.
    static bool isValid(std::string_view hAlign) { return hAlign == LEFT || hAlign == CENTER || hAlign == RIGHT; }
};

class VAlign {
public:
    VAlign() = delete;
    static inline const std::string TOP = "top";
    static inline const std::string CENTER = "center";
    static inline const std::string BOTTOM = "bottom";
    static bool isValid(std::string_view vAlign) { return vAlign == TOP || vAlign == CENTER || vAlign == BOTTOM; }
};

class ScaleMode {
public:
    ScaleMode() = delete;
    static inline const std::string NONE = "none";
    static inline const std::string NO_BORDER = "noBorder";
    static inline const std::string SHOW_ALL = "showAll";
    static bool isValid(std::string_view scaleMode) {
        return scaleMode == NONE || scaleMode == NO_BORDER || scaleMode == SHOW_ALL;
    }
};

}  // namespace lumen
