#pragma once
// Decoding and validating shader bytecode (the shader assembler's output) once, at upload, into a
// form every backend can execute or translate. Nothing that passes here can make a backend read
// or write outside its register files, except relative constant reads, whose effective index is
// only known while running and must be checked there.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform::gpu {

enum class ShaderKind : uint8_t { Vertex = 0, Fragment = 1 };

enum class RegType : uint8_t {
    Attribute = 0,  // va
    Constant = 1,   // vc / fc
    Temporary = 2,  // vt / ft
    Output = 3,     // op / oc
    Varying = 4,    // v
    Sampler = 5,    // fs
    Depth = 6,      // fd (not available in version 1)
};

enum class Opcode : uint8_t {
    Mov = 0x00, Add = 0x01, Sub = 0x02, Mul = 0x03, Div = 0x04, Rcp = 0x05, Min = 0x06, Max = 0x07,
    Frc = 0x08, Sqt = 0x09, Rsq = 0x0A, Pow = 0x0B, Log = 0x0C, Exp = 0x0D, Nrm = 0x0E, Sin = 0x0F,
    Cos = 0x10, Crs = 0x11, Dp3 = 0x12, Dp4 = 0x13, Abs = 0x14, Neg = 0x15, Sat = 0x16, M33 = 0x17,
    M44 = 0x18, M34 = 0x19, Kil = 0x27, Tex = 0x28, Sge = 0x29, Slt = 0x2A, Sgn = 0x2B, Seq = 0x2C,
    Sne = 0x2D,
};

// Register file sizes of version 1, the only version the devices run.
inline constexpr int NUM_ATTRIBUTES = 8;
inline constexpr int NUM_VERTEX_CONSTANTS = 128;
inline constexpr int NUM_FRAGMENT_CONSTANTS = 28;
inline constexpr int NUM_TEMPORARIES = 8;
inline constexpr int NUM_VARYINGS = 8;
inline constexpr int NUM_SAMPLERS = 8;
inline constexpr int MAX_INSTRUCTIONS = 2048;

enum class SamplerWrap : uint8_t { Clamp = 0, Repeat = 1, ClampURepeatV = 2, RepeatUClampV = 3 };
enum class SamplerMip : uint8_t { None = 0, Nearest = 1, Linear = 2 };
enum class SamplerFilter : uint8_t { Nearest = 0, Linear = 1 };  // anisotropic counts as linear
enum class SamplerFormat : uint8_t { Rgba = 0, Dxt1 = 1, Dxt5 = 2, Video = 3 };

struct SamplerState {
    SamplerWrap wrap = SamplerWrap::Clamp;
    SamplerMip mip = SamplerMip::None;
    SamplerFilter filter = SamplerFilter::Nearest;
    SamplerFormat format = SamplerFormat::Rgba;
    int8_t biasEighths = 0;  // level-of-detail bias × 8
    bool operator==(const SamplerState&) const = default;
};

struct Dest {
    RegType type = RegType::Temporary;
    uint16_t index = 0;
    uint8_t mask = 0;  // x 1, y 2, z 4, w 8
};

struct Source {
    RegType type = RegType::Temporary;
    uint16_t index = 0;
    uint8_t swizzle = 0xE4;  // two bits per component, x first
    bool relative = false;
    RegType indexType = RegType::Attribute;
    uint8_t indexSelect = 0;  // component of the index register
    uint8_t offset = 0;

    int component(int k) const { return (swizzle >> (2 * k)) & 3; }
};

struct Instruction {
    Opcode op = Opcode::Mov;
    Dest dst;           // unused by kil
    Source src[2];      // src[1] unused by one-operand opcodes and tex
    uint16_t sampler = 0;  // tex only
    SamplerState state;    // tex only
};

// How many source operands an opcode reads (tex reads one plus its sampler).
int sourceCount(Opcode op);
bool writesDestination(Opcode op);

struct ShaderCode {
    ShaderKind kind = ShaderKind::Vertex;
    std::vector<Instruction> code;
    uint8_t attributesRead = 0;   // bit i: va i is read (vertex)
    uint8_t varyingsWritten = 0;  // bit i: v i is written (vertex)
    uint8_t varyingsRead = 0;     // bit i: v i is read (fragment)
    uint8_t samplersRead = 0;     // bit i: fs i is sampled (fragment)
    bool usesRelative = false;
    // A tex samples with mip mapping, so texture-coordinate derivatives are needed.
    bool needsDerivatives = false;

    // Equal instruction lists (how backends recognise programs they have fast paths for).
    bool sameCode(const ShaderCode& o) const;
};

// Decodes and validates one program. Throws platform::ArgumentError naming the program kind and
// what is wrong: empty or truncated bytecode, a bad header, a version other than 1, a kind other
// than expected, an unknown opcode, a register that the kind may not read or write, an index
// outside its file, a sampler that is not two-dimensional, or a missing write of the output.
ShaderCode decodeShader(std::span<const uint8_t> bytes, ShaderKind expected);

}  // namespace platform::gpu
