#pragma once
// The names the GPU interface takes as strings, as enums, and their parsing. An unknown name is an
// ArgumentError that quotes it.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class BlendFactor : uint8_t {
    One,
    Zero,
    SourceAlpha,
    OneMinusSourceAlpha,
    SourceColor,
    OneMinusSourceColor,
    DestinationAlpha,
    OneMinusDestinationAlpha,
    DestinationColor,
    OneMinusDestinationColor,
};

enum class CompareMode : uint8_t { Always, Never, Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

enum class StencilAction : uint8_t {
    Keep,
    Zero,
    Invert,
    Set,
    IncrementSaturate,
    DecrementSaturate,
    IncrementWrap,
    DecrementWrap,
};

enum class TriangleFace : uint8_t { None, Front, Back, FrontAndBack };

enum class VertexFormat : uint8_t { Float1, Float2, Float3, Float4, Bytes4 };

// What a texture holds: 32-bit pixels, or BC1 (DXT1) or BC3 (DXT5) blocks of 4 × 4 pixels.
enum class TextureFormat : uint8_t { Bgra, Compressed, CompressedAlpha };

// The context profiles, from the most capable to the least.
enum class Profile : uint8_t {
    StandardExtended,
    Standard,
    StandardConstrained,
    BaselineExtended,
    Baseline,
    BaselineConstrained,
};

namespace gpu {

BlendFactor parseBlendFactor(std::string_view name);
CompareMode parseCompareMode(std::string_view name);
StencilAction parseStencilAction(std::string_view name);
TriangleFace parseTriangleFace(std::string_view name);
VertexFormat parseVertexFormat(std::string_view name);
// "bgra", "compressed" or "compressedAlpha"; the other names of the interface ("bgraPacked4444",
// "bgrPacked565", "rgbaHalfFloat") are IllegalOperationError, as these devices do not store them.
TextureFormat parseTextureFormat(std::string_view name);
const char* textureFormatName(TextureFormat f);
Profile parseProfile(std::string_view name);
const char* profileName(Profile p);

// 32-bit values one vertex attribute of this format takes.
int formatWidth(VertexFormat f);
// The largest texture side the profile allows.
int maxTextureSize(Profile p);
// The largest back buffer side, whatever the profile: the most the baseline profiles take, and so
// the limit of every stage a host makes (the size option, scripted and window resizes).
inline constexpr int MAX_BACK_BUFFER_SIDE = 2048;

}  // namespace gpu
}  // namespace platform
