/*
 * Translates the strings of the GPU interface into enums through small constant tables, one for
 * each enum, which share a single search and a single form of error. Two functions go the other
 * way, from enum to name, and two more derive limits from a value: the width of a vertex format
 * and the texture side of a profile. Nothing here keeps mutable state, so calls need no order.
 */
#include "platform/gpu/GpuTypes.h"

#include <utility>

#include "platform/core/Error.h"

namespace platform::gpu {

namespace {

// Compares the whole name, case included, and returns the first match. The array length is deduced
// from the table, so a new row needs no other change here. The word in what only shapes the error:
// "Baseline" looked up as a profile gives Invalid profile: "Baseline".
template <class E, size_t N>
E lookup(std::string_view name, const std::pair<std::string_view, E> (&table)[N], const char* what) {
    for (const auto& [n, e] : table)
        if (n == name) return e;
    throw ArgumentError(std::string("Invalid ") + what + ": \"" + std::string(name) + "\"");
}

// The rows must stay in the order of the Profile enumerators, because profileName uses the enum
// value as an index; parseProfile would work in any order.
constexpr std::pair<std::string_view, Profile> PROFILES[] = {
    {"standardExtended", Profile::StandardExtended}, {"standard", Profile::Standard},
    {"standardConstrained", Profile::StandardConstrained}, {"baselineExtended", Profile::BaselineExtended},
    {"baseline", Profile::Baseline}, {"baselineConstrained", Profile::BaselineConstrained},
};

}  // namespace

TextureFormat parseTextureFormat(std::string_view name) {
    static constexpr std::pair<std::string_view, TextureFormat> table[] = {
        {"bgra", TextureFormat::Bgra},
        {"compressed", TextureFormat::Compressed},
        {"compressedAlpha", TextureFormat::CompressedAlpha},
    };
    // These names are valid in the interface but have no enumerator, so they are caught before the
    // lookup, which would report them as misspelt with an ArgumentError.
    if (name == "bgraPacked4444" || name == "bgrPacked565" || name == "rgbaHalfFloat")
        throw IllegalOperationError("Texture format \"" + std::string(name) + "\" is not supported by this device");
    return lookup(name, table, "texture format");
}

const char* textureFormatName(TextureFormat f) {
    switch (f) {
        case TextureFormat::Bgra: return "bgra";
        case TextureFormat::Compressed: return "compressed";
        case TextureFormat::CompressedAlpha: return "compressedAlpha";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "bgra";
}

BlendFactor parseBlendFactor(std::string_view name) {
    static constexpr std::pair<std::string_view, BlendFactor> table[] = {
        {"one", BlendFactor::One},
        {"zero", BlendFactor::Zero},
        {"sourceAlpha", BlendFactor::SourceAlpha},
        {"oneMinusSourceAlpha", BlendFactor::OneMinusSourceAlpha},
        {"sourceColor", BlendFactor::SourceColor},
        {"oneMinusSourceColor", BlendFactor::OneMinusSourceColor},
        {"destinationAlpha", BlendFactor::DestinationAlpha},
        {"oneMinusDestinationAlpha", BlendFactor::OneMinusDestinationAlpha},
        {"destinationColor", BlendFactor::DestinationColor},
        {"oneMinusDestinationColor", BlendFactor::OneMinusDestinationColor},
    };
    return lookup(name, table, "blend factor");
}

CompareMode parseCompareMode(std::string_view name) {
    static constexpr std::pair<std::string_view, CompareMode> table[] = {
        {"always", CompareMode::Always}, {"never", CompareMode::Never},
        {"equal", CompareMode::Equal}, {"notEqual", CompareMode::NotEqual},
        {"less", CompareMode::Less}, {"lessEqual", CompareMode::LessEqual},
        {"greater", CompareMode::Greater}, {"greaterEqual", CompareMode::GreaterEqual},
    };
    return lookup(name, table, "compare mode");
}

StencilAction parseStencilAction(std::string_view name) {
    static constexpr std::pair<std::string_view, StencilAction> table[] = {
        {"keep", StencilAction::Keep},
        {"zero", StencilAction::Zero},
        {"invert", StencilAction::Invert},
        {"set", StencilAction::Set},
        {"incrementSaturate", StencilAction::IncrementSaturate},
        {"decrementSaturate", StencilAction::DecrementSaturate},
        {"incrementWrap", StencilAction::IncrementWrap},
        {"decrementWrap", StencilAction::DecrementWrap},
    };
    return lookup(name, table, "stencil action");
}

// "none" is an ordinary value here, while an empty string matches no row and throws.
TriangleFace parseTriangleFace(std::string_view name) {
    static constexpr std::pair<std::string_view, TriangleFace> table[] = {
        {"none", TriangleFace::None},
        {"front", TriangleFace::Front},
        {"back", TriangleFace::Back},
        {"frontAndBack", TriangleFace::FrontAndBack},
    };
    return lookup(name, table, "triangle face");
}

VertexFormat parseVertexFormat(std::string_view name) {
    static constexpr std::pair<std::string_view, VertexFormat> table[] = {
        {"float1", VertexFormat::Float1}, {"float2", VertexFormat::Float2}, {"float3", VertexFormat::Float3},
        {"float4", VertexFormat::Float4}, {"bytes4", VertexFormat::Bytes4},
    };
    return lookup(name, table, "vertex buffer format");
}

Profile parseProfile(std::string_view name) { return lookup(name, PROFILES, "profile"); }

// Profile::Baseline has the value 4 and so picks the fifth row, "baseline". The pointer is a
// terminated C string that stays valid, since each view in the table covers a whole string
// literal. A value outside the enum would read past the table.
const char* profileName(Profile p) { return PROFILES[static_cast<int>(p)].first.data(); }

int formatWidth(VertexFormat f) {
    switch (f) {
        case VertexFormat::Float1: return 1;
        case VertexFormat::Float2: return 2;
        case VertexFormat::Float3: return 3;
        case VertexFormat::Float4: return 4;
        // Four bytes share one 32-bit value, so a Float3 followed by a Bytes4 takes 3 + 1 = 4
        // values, or 16 bytes.
        case VertexFormat::Bytes4: return 1;
    }
    return 1;
}

int maxTextureSize(Profile p) {
    // BaselineExtended belongs with the standard profiles here: it gets 4096, and only the two
    // profiles named in the test get 2048.
    return p == Profile::Baseline || p == Profile::BaselineConstrained ? 2048 : 4096;
}

}  // namespace platform::gpu
