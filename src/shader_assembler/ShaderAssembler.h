#pragma once
// Turns shader-assembly text into the GPU bytecode that every backend of the platform executes.
//
// A line-based, single-pass translator: each source line yields at most one 24-byte instruction
// after a 7-byte header. Failures are reported through error() (the message, a line suffix and a
// trace line) and an empty result, never by throwing; assemble2 is the exception, since a program
// that failed to assemble must never reach the device.

#include <cstdint>
#include <string>

#include "platform/data/ByteArray.h"
#include "platform/core/Object.h"

namespace platform {
class GpuContext;
class Program3D;
}  // namespace platform

namespace lumen {

class ShaderAssembler : public platform::Object {
public:
    static constexpr uint32_t MAX_OPCODES = 2048;
    static inline const std::string VERTEX = "vertex";
    static inline const std::string FRAGMENT = "fragment";

    static constexpr uint32_t SAMPLER_TYPE_SHIFT = 8;
    static constexpr uint32_t SAMPLER_DIM_SHIFT = 12;
    static constexpr uint32_t SAMPLER_SPECIAL_SHIFT = 16;
    static constexpr uint32_t SAMPLER_REPEAT_SHIFT = 20;
    static constexpr uint32_t SAMPLER_MIPMAP_SHIFT = 24;
    static constexpr uint32_t SAMPLER_FILTER_SHIFT = 28;

    static constexpr uint32_t REG_WRITE = 1;
    static constexpr uint32_t REG_READ = 2;
    static constexpr uint32_t REG_FRAG = 0x20;
    static constexpr uint32_t REG_VERT = 0x40;

    static constexpr uint32_t OP_SCALAR = 1;
    static constexpr uint32_t OP_SPECIAL_TEX = 8;
    static constexpr uint32_t OP_SPECIAL_MATRIX = 16;
    static constexpr uint32_t OP_FRAG_ONLY = 32;
    static constexpr uint32_t OP_VERT_ONLY = 64;
    static constexpr uint32_t OP_NO_DEST = 128;
    static constexpr uint32_t OP_VERSION2 = 256;
    static constexpr uint32_t OP_INCNEST = 512;
    static constexpr uint32_t OP_DECNEST = 1024;

    explicit ShaderAssembler(bool debugging = false);
    std::string qualifiedClassName() const override { return "ShaderAssembler"; }

    // The text of the last error; "" after a successful call.
    const std::string& error() const noexcept { return _error; }
    // The output of the last assemble call (empty after an error).
    const platform::Ref<platform::ByteArray>& bytecode() const noexcept { return _bytecode; }

    // Assembles both texts (limits on) and uploads them into a new program of ctx3d. An assembly
    // error throws platform::Error with the assembler's message instead of uploading anything.
    platform::Ref<platform::Program3D> assemble2(platform::GpuContext* ctx3d, uint32_t version,
                                                 const std::string& vertexsrc, const std::string& fragmentsrc);

    // mode is "vertex" or "fragment". Returns a new little-endian byte array, empty on error.
    platform::Ref<platform::ByteArray> assemble(const std::string& mode, const std::string& source,
                                                uint32_t version = 1, bool ignorelimits = false);

    // Enables the verbose trace (each emitted opcode, operand and sampler option, and the time).
    bool verbose = false;

private:
    bool debugEnabled;
    platform::Ref<platform::ByteArray> _bytecode;
    std::string _error;
};

}  // namespace lumen
