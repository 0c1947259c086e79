#pragma once
// Blend modes by name: the pair of GPU blend factors (source, destination) for each mode, in one
// table for straight and one for premultiplied alpha. New modes can be registered at run time.
//
// The renderer meets a mode for every object it draws, so it passes modes around as ids: each
// name, registered or not, gets a small number the first time it is seen, and equal names have
// equal ids. An id is turned back into its name or its factors without comparing text.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumen {

class BlendMode {
public:
    BlendMode() = delete;

    // Not a table entry: the object takes the mode in force at its parent.
    static inline const std::string AUTO = "auto";
    static inline const std::string NONE = "none";
    static inline const std::string NORMAL = "normal";
    static inline const std::string ADD = "add";
    static inline const std::string MULTIPLY = "multiply";
    static inline const std::string SCREEN = "screen";
    static inline const std::string ERASE = "erase";
    static inline const std::string MASK = "mask";
    static inline const std::string BELOW = "below";

    using Factors = std::array<std::string, 2>;

    using Id = uint16_t;
    static constexpr Id AUTO_ID = 0;
    static constexpr Id NORMAL_ID = 2;
    // The id of the name, made now when the name is new.
    static Id idOf(std::string_view mode);
    static const std::string& nameOf(Id id);

    // The stored pair; ArgumentError "Invalid blend mode" for a name the table does not hold.
    static const Factors& getBlendFactors(std::string_view mode, bool premultipliedAlpha = true);
    static const Factors& getBlendFactors(Id mode, bool premultipliedAlpha = true);
    // Replaces the entry in the table chosen by premultipliedAlpha; the other table gets the same
    // factors only when it has no entry of that name yet. Factor names are checked by the GPU.
    static void registerMode(std::string_view name, std::string_view sourceFactor, std::string_view destFactor,
                             bool premultipliedAlpha = true);

    // The built-in tables only, as at start (tests only).
    static void resetForTests();
};

}  // namespace lumen
