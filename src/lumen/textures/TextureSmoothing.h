#pragma once
// The sampling modes images and the renderer accept.
//
// The renderer meets a smoothing for every image it draws, so it passes smoothings around as ids,
// as it does blend modes: each name gets a small number the first time it is seen (the empty
// name, none given, is 0), and equal names have equal ids.

#include <cstdint>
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

    using Id = uint16_t;
    static constexpr Id UNSET_ID = 0, NONE_ID = 1, BILINEAR_ID = 2, TRILINEAR_ID = 3;
    // The id of the name, made now when the name is new.
    static Id idOf(std::string_view smoothing);
    static const std::string& nameOf(Id id);
};

}  // namespace lumen
