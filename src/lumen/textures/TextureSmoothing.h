#pragma once
// The sampling modes images and the renderer accept.

#include <string>
#include <string_view>

namespace lumen {

class TextureSmoothing {
public:
    TextureSmoothing() = delete;

    // Nearest pixel.
    static inline const std::string NONE = "none";
    // Linear within the mip level (the default of images).
    static inline const std::string BILINEAR = "bilinear";
    // Linear within and between mip levels.
    static inline const std::string TRILINEAR = "trilinear";

    // Exact, case-sensitive names only.
    static bool isValid(std::string_view smoothing) noexcept {
        return smoothing == NONE || smoothing == BILINEAR || smoothing == TRILINEAR;
    }
};

}  // namespace lumen
