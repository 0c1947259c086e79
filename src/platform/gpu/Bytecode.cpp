/*
 * Parses a binary shader program into a ShaderCode and throws ArgumentError on the first thing it
 * cannot accept. decodeShader checks the size and header, then takes the fixed-size instructions
 * in order: opcode, destination, two source fields. The helper tables say, for each shader kind,
 * which register types can be read or written and how many registers there are. Along the way it
 * records which attributes, varyings and samplers the program uses. sameCode compares two such
 * results by the fields their opcodes use.
 */
#include "platform/gpu/Bytecode.h"

#include "platform/core/Error.h"

namespace platform::gpu {

namespace {

const char* kindName(ShaderKind k) { return k == ShaderKind::Vertex ? "vertex" : "fragment"; }

// Used for error messages; the prefix depends on the shader kind, so constant 3 reads as vc3 or
// fc3.
const char* regName(ShaderKind k, RegType t) {
    const bool v = k == ShaderKind::Vertex;
    switch (t) {
        case RegType::Attribute: return "va";
        case RegType::Constant: return v ? "vc" : "fc";
        case RegType::Temporary: return v ? "vt" : "ft";
        case RegType::Output: return v ? "op" : "oc";
        case RegType::Varying: return "v";
        case RegType::Sampler: return "fs";
        case RegType::Depth: return "fd";
    }
    return "?";
}

// The size of a register file for a kind; 0 when the kind has no such file.
int fileSize(ShaderKind k, RegType t) {
    // A size of 0 makes every index fail the range checks in decodeShader.
    const bool v = k == ShaderKind::Vertex;
    switch (t) {
        case RegType::Attribute: return v ? NUM_ATTRIBUTES : 0;
        case RegType::Constant: return v ? NUM_VERTEX_CONSTANTS : NUM_FRAGMENT_CONSTANTS;
        case RegType::Temporary: return NUM_TEMPORARIES;
        case RegType::Output: return 1;
        case RegType::Varying: return NUM_VARYINGS;
        case RegType::Sampler: return v ? 0 : NUM_SAMPLERS;
        case RegType::Depth: return 0;
    }
    return 0;
}

// Varyings carry values from the vertex to the fragment program, so this and writable accept them
// for opposite kinds. Samplers are refused as ordinary sources because decodeShader parses the one
// of a tex instruction separately.
bool readable(ShaderKind k, RegType t) {
    switch (t) {
        case RegType::Attribute: return k == ShaderKind::Vertex;
        case RegType::Constant:
        case RegType::Temporary: return true;
        case RegType::Varying: return k == ShaderKind::Fragment;
        default: return false;
    }
}

bool writable(ShaderKind k, RegType t) {
    switch (t) {
        case RegType::Temporary:
        case RegType::Output: return true;
        case RegType::Varying: return k == ShaderKind::Vertex;
        default: return false;
    }
}

// Has to pass before a number is cast to Opcode. The gap from 0x1A to 0x26 is refused;
// decodeShader gives its lower part, up to 0x21, a message of its own.
bool knownOpcode(uint32_t code) {
    return code <= 0x19 || (code >= 0x27 && code <= 0x2D);
}

// A little-endian cursor over the bytecode. It does no bounds checks: the caller must know the
// bytes are there, which decodeShader establishes with its size test before reading.
class Reader {
public:
    Reader(std::span<const uint8_t> b) : mBytes(b) {}
    uint8_t u8() { return mBytes[mPos++]; }
    uint16_t u16() {
        uint16_t v = uint16_t(mBytes[mPos] | mBytes[mPos + 1] << 8);
        mPos += 2;
        return v;
    }
    uint32_t u32() {
        uint32_t v = uint32_t(mBytes[mPos]) | uint32_t(mBytes[mPos + 1]) << 8 | uint32_t(mBytes[mPos + 2]) << 16 |
                     uint32_t(mBytes[mPos + 3]) << 24;
        mPos += 4;
        return v;
    }
    size_t pos() const { return mPos; }
    void seek(size_t p) { mPos = p; }

private:
    std::span<const uint8_t> mBytes;
    size_t mPos = 0;
};

}  // namespace

// Opcodes not listed count as having two sources, so a new one-source opcode must be added here.
// Tex counts as one because its second field holds a sampler, not a register.
int sourceCount(Opcode op) {
    switch (op) {
        case Opcode::Mov: case Opcode::Rcp: case Opcode::Frc: case Opcode::Sqt: case Opcode::Rsq:
        case Opcode::Log: case Opcode::Exp: case Opcode::Nrm: case Opcode::Sin: case Opcode::Cos:
        case Opcode::Abs: case Opcode::Neg: case Opcode::Sat: case Opcode::Sgn: case Opcode::Kil:
        case Opcode::Tex:
            return 1;
        default:
            return 2;
    }
}

bool writesDestination(Opcode op) { return op != Opcode::Kil; }

// Fields an opcode does not use are left out, so differences there do not make programs unequal.
// The usage masks need no comparison, since decodeShader derives them from these same
// instructions.
bool ShaderCode::sameCode(const ShaderCode& o) const {
    if (kind != o.kind || code.size() != o.code.size()) return false;
    for (size_t i = 0; i < code.size(); ++i) {
        const Instruction &a = code[i], &b = o.code[i];
        if (a.op != b.op) return false;
        if (writesDestination(a.op) &&
            (a.dst.type != b.dst.type || a.dst.index != b.dst.index || a.dst.mask != b.dst.mask))
            return false;
        // The opcodes are equal by now, so the source count of one holds for both.
        for (int s = 0; s < sourceCount(a.op); ++s) {
            const Source &x = a.src[s], &y = b.src[s];
            if (x.type != y.type || x.index != y.index || x.swizzle != y.swizzle || x.relative != y.relative ||
                (x.relative && (x.indexType != y.indexType || x.indexSelect != y.indexSelect || x.offset != y.offset)))
                return false;
        }
        if (a.op == Opcode::Tex && (a.sampler != b.sampler || !(a.state == b.state))) return false;
    }
    return true;
}

ShaderCode decodeShader(std::span<const uint8_t> bytes, ShaderKind expected) {
    const std::string what = std::string("Invalid ") + kindName(expected) + " program: ";
    auto fail = [&](const std::string& why) -> void { throw ArgumentError(what + why); };

    if (bytes.empty()) fail("the bytecode is empty");
    // A 7-byte header is followed by 24 bytes per instruction: 55 bytes hold two, 56 are refused.
    // A bare header passes here but fails at the end, as nothing writes the output.
    if (bytes.size() < 7 || (bytes.size() - 7) % 24 != 0) fail("the bytecode is truncated");
    Reader r(bytes);
    if (r.u8() != 0xA0) fail("bad header");
    const uint32_t version = r.u32();
    if (r.u8() != 0xA1) fail("bad header");
    const uint8_t type = r.u8();
    if (version != 1) fail("version " + std::to_string(version) + " is not supported");
    if (type > 1) fail("bad program type");
    if (static_cast<ShaderKind>(type) != expected)
        fail(std::string("the bytecode is a ") + kindName(static_cast<ShaderKind>(type)) + " program");

    ShaderCode sc;
    sc.kind = expected;
    const size_t count = (bytes.size() - 7) / 24;
    // The limit is spelled out in the message, so keep it in step with MAX_INSTRUCTIONS.
    if (count > size_t(MAX_INSTRUCTIONS)) fail("more than 2048 instructions");
    sc.code.reserve(count);
    bool outputWritten = false;

    for (size_t n = 0; n < count; ++n) {
        const std::string at = " (instruction " + std::to_string(n) + ")";
        // Within an instruction the opcode is at offset 0, the destination at 4 and the sources at
        // 8 and 16. Instruction 2 starts at byte 55.
        const size_t base = 7 + n * 24;
        r.seek(base);
        const uint32_t code = r.u32();
        if (!knownOpcode(code)) {
            if (code >= 0x1A && code <= 0x21) fail("opcode " + std::to_string(code) + " requires version 2" + at);
            fail("unknown opcode " + std::to_string(code) + at);
        }
        Instruction ins;
        ins.op = static_cast<Opcode>(code);
        if (ins.op == Opcode::Tex && expected != ShaderKind::Fragment) fail("tex in a vertex program" + at);
        if (ins.op == Opcode::Kil && expected != ShaderKind::Fragment) fail("kil in a vertex program" + at);

        const uint16_t dIndex = r.u16();
        const uint8_t dMask = r.u8();
        const uint8_t dType = r.u8();
        // For kil the destination bytes are read but neither checked nor stored.
        if (writesDestination(ins.op)) {
            // The test against 6 comes first so that only numbers within the register types are
            // cast.
            if (dType > 6 || !writable(expected, static_cast<RegType>(dType)))
                fail(std::string("cannot write register type ") + std::to_string(dType) + at);
            ins.dst.type = static_cast<RegType>(dType);
            if (dIndex >= fileSize(expected, ins.dst.type))
                fail(std::string("destination ") + regName(expected, ins.dst.type) + std::to_string(dIndex) +
                     " is out of range" + at);
            ins.dst.index = dIndex;
            ins.dst.mask = dMask & 0x0F;
            // The 3-row matrix opcodes produce three components.
            if (ins.op == Opcode::M33 || ins.op == Opcode::M34) ins.dst.mask &= 0x07;
            if (ins.dst.type == RegType::Output) outputWritten = true;
            // One bit per register, so v2 sets 0x04. The cast to a byte means that the attribute,
            // varying and sampler files must not grow beyond 8 registers.
            if (ins.dst.type == RegType::Varying) sc.varyingsWritten |= uint8_t(1u << dIndex);
        }

        for (int s = 0; s < 2; ++s) {
            const size_t fieldPos = base + 8 + size_t(s) * 8;
            // Seeking to each field's fixed place lets the branches below stop early without
            // upsetting the next read.
            r.seek(fieldPos);
            const bool used = s < sourceCount(ins.op);
            // Must come before the test for unused sources, which would skip this field because
            // tex counts as having one source.
            if (s == 1 && ins.op == Opcode::Tex) {
                const uint16_t index = r.u16();
                // The byte is signed: 0xF8 becomes -8, which in eighths is a bias of -1.
                const int8_t bias = static_cast<int8_t>(r.u8());
                r.u8();
                const uint32_t word = r.u32();
                if ((word & 0xFF) != 5) fail("the sampler operand is not a sampler" + at);
                if (index >= NUM_SAMPLERS) fail("sampler fs" + std::to_string(index) + " is out of range" + at);
                // The options are 4-bit fields above the type byte. For example, 0x12200005 gives
                // format 0, dim 0, wrap 2, mip 2 and filter 1; bits 16 to 19 are ignored.
                const uint32_t format = (word >> 8) & 0xF, dim = (word >> 12) & 0xF, wrap = (word >> 20) & 0xF,
                               mip = (word >> 24) & 0xF, filter = (word >> 28) & 0xF;
                if (dim != 0) fail("only two-dimensional samplers are supported" + at);
                if (format > 3 || wrap > 3 || mip > 2 || filter > 5) fail("bad sampler options" + at);
                ins.sampler = index;
                ins.state.format = static_cast<SamplerFormat>(format);
                ins.state.wrap = static_cast<SamplerWrap>(wrap);
                ins.state.mip = static_cast<SamplerMip>(mip);
                // Filter values 1 to 5 all become Linear.
                ins.state.filter = filter == 0 ? SamplerFilter::Nearest : SamplerFilter::Linear;
                ins.state.biasEighths = bias;
                sc.samplersRead |= uint8_t(1u << index);
                // Choosing a mip level depends on how fast the texture coordinates change between
                // neighbouring pixels.
                if (ins.state.mip != SamplerMip::None) sc.needsDerivatives = true;
                continue;
            }
            // An unused source field is not validated, and its Source keeps its initial values.
            if (!used) continue;
            Source& src = ins.src[s];
            const uint16_t index = r.u16();
            const uint8_t offset = r.u8();
            const uint8_t swizzle = r.u8();
            const uint8_t sType = r.u8();
            const uint8_t iType = r.u8();
            const uint16_t sel = r.u16();
            if (sType > 6 || !readable(expected, static_cast<RegType>(sType)))
                fail(std::string("cannot read register type ") + std::to_string(sType) + at);
            src.type = static_cast<RegType>(sType);
            src.swizzle = swizzle;
            src.relative = (sel & 0x8000) != 0;
            // In relative mode the index names the register holding the address, not the constant.
            // With sel 0x8002, index 3 and offset 10, component 2 of register 3 is selected and 10
            // is stored as the offset. The address is known only at run time, so just the index
            // register is range checked.
            if (src.relative) {
                if (expected != ShaderKind::Vertex || src.type != RegType::Constant)
                    fail("only vertex constants can be addressed relatively" + at);
                if (iType > 6 || !readable(expected, static_cast<RegType>(iType)))
                    fail("bad index register" + at);
                src.indexType = static_cast<RegType>(iType);
                if (index >= fileSize(expected, src.indexType))
                    fail(std::string("index register ") + regName(expected, src.indexType) + std::to_string(index) +
                         " is out of range" + at);
                src.index = index;
                src.indexSelect = uint8_t(sel & 3);
                src.offset = offset;
                sc.usesRelative = true;
                // An attribute used only as an address still counts as read.
                if (src.indexType == RegType::Attribute) sc.attributesRead |= uint8_t(1u << index);
                continue;
            }
            // A matrix operand spans several registers from its index on.
            const bool matrix = s == 1 && (ins.op == Opcode::M33 || ins.op == Opcode::M34 || ins.op == Opcode::M44);
            const int rows = !matrix ? 1 : ins.op == Opcode::M44 ? 4 : 3;
            // The last row must fit too: in a file of 8 registers an m44 operand can start at 4 (4
            // + 4 = 8) but not at 5.
            if (index + rows > fileSize(expected, src.type))
                fail(std::string("source ") + regName(expected, src.type) + std::to_string(index) +
                     (rows > 1 ? " (" + std::to_string(rows) + " rows)" : std::string()) + " is out of range" + at);
            src.index = index;
            // Marks each row's register, not just the first: m44 from va1 sets bits 1 to 4, 0x1E.
            for (int k = 0; k < rows; ++k) {
                if (src.type == RegType::Attribute) sc.attributesRead |= uint8_t(1u << (index + k));
                if (src.type == RegType::Varying) sc.varyingsRead |= uint8_t(1u << (index + k));
            }
        }
        sc.code.push_back(ins);
    }
    // Can be decided only after the last instruction, since any of them may write the output.
    if (!outputWritten)
        fail(std::string("the program never writes ") + (expected == ShaderKind::Vertex ? "op" : "oc"));
    return sc;
}

}  // namespace platform::gpu
