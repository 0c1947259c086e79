/*
 * Pins down the bytes, error messages and traces that ShaderAssembler produces for small shader
 * sources. Code builds the expected bytes through chained calls, and the assemble helper runs a
 * fresh assembler, checks its error and returned array, and hands the bytes to the two byte-exact
 * tests. The error, trace and assemble2 tests drive an assembler directly, because they look at
 * its state between or after calls. A TraceCapture is created ahead of the assembler wherever one
 * is used, so that the traces of its calls go there.
 */
#include "shader_assembler/ShaderAssembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/Clock.h"
#include "platform/core/Error.h"
#include "platform/core/Trace.h"
#include "platform/gpu/GpuContext.h"
#include "platform/gpu/soft/SoftBackend.h"

using lumen::ShaderAssembler;
using platform::ByteArray;
using Bytes = std::vector<uint8_t>;

namespace {

// Builders for expected output, written from the byte layout: a 7-byte header and 24-byte
// instructions made of an opcode, a destination field and two source (or sampler) fields.
struct Code {
    // Holds the bytes in the order of the calls; each method appends and returns the builder, so a
    // chain reads like the byte stream and .b ends it.
    Bytes b;
    Code& u8(uint32_t v) {
        // The cast keeps only the low eight bits, which lets u16 hand over v >> 8 unmasked.
        b.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    // Low byte first, so u32(0x10000005) appends 05 00 00 10.
    Code& u16(uint32_t v) { return u8(v & 0xFF).u8(v >> 8); }
    Code& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    // Fills the fields an instruction leaves empty: with one source, op (4), dst (4) and src (8)
    // need zeros(8) to reach 24 bytes.
    Code& zeros(int n) {
        while (n-- > 0) u8(0);
        return *this;
    }
    // Gives 1 + 4 + 1 + 1 bytes: header(1, true) is A0 01 00 00 00 A1 01, where the last byte
    // tells fragment from vertex.
    Code& header(uint32_t version, bool fragment) { return u8(0xA0).u32(version).u8(0xA1).u8(fragment ? 1 : 0); }
    Code& op(uint32_t code) { return u32(code); }
    Code& dst(uint32_t index, uint32_t mask, uint32_t type) { return u16(index).u8(mask).u8(type); }
    // Eight bytes. The third is the offset that rel fills in, and the last three are index type
    // and select, all zero for a direct register.
    Code& src(uint32_t index, uint32_t swizzle, uint32_t type) { return u16(index).u8(0).u8(swizzle).u8(type).u8(0).u16(0); }
    // The same eight bytes as src, but index is that of the index register, while type is that of
    // the register being read. Bit 15 of the last field marks the operand as relative:
    // vc[vt3.w+255].zw is rel(3, 255, 0xFE, VC, TEMP, 3), and its select field becomes 0x8003.
    Code& rel(uint32_t index, uint32_t offset, uint32_t swizzle, uint32_t type, uint32_t indexType, uint32_t select) {
        return u16(index).u8(offset).u8(swizzle).u8(type).u8(indexType).u16(select | 0x8000);
    }
    // Also eight bytes, in the place of the second source. biasByte is a signed count of eighths
    // cut to one byte, so a bias of -1.5 is -12 and is passed as 0xF4.
    Code& sampler(uint32_t index, uint32_t biasByte, uint32_t word) { return u16(index).u8(biasByte).u8(0).u32(word); }
};

// Register type codes and the identity swizzle / full write mask.
constexpr uint32_t VA = 0, VC = 1, TEMP = 2, OUT = 3, VARYING = 4;
// A swizzle holds two bits per component with the first one lowest, so 0xE4 is 11 10 01 00: w, z,
// y, x read from the top. A mask has one bit per component, x being bit 0.
constexpr uint32_t XYZW = 0xE4, ALL = 0x0F;

// With no error pointer given, a message from the assembler fails the test and shows the source
// that caused it.
Bytes assemble(const std::string& mode, const std::string& src, uint32_t version = 1, bool ignorelimits = false,
               std::string* error = nullptr) {
    platform::TraceCapture quiet;
    ShaderAssembler a;
    platform::Ref<ByteArray> out = a.assemble(mode, src, version, ignorelimits);
    // The returned array must be the very object that bytecode() gives, not an equal copy.
    EXPECT_EQ(out.get(), a.bytecode().get());
    EXPECT_EQ(out->endian(), platform::Endian::LittleEndian);
    if (error) *error = a.error();
    else EXPECT_EQ(a.error(), "") << src;
    return out->data();
}

}  // namespace

// Compares whole programs. The nested loops cover 2 x 3 x 2 x 3 = 36 option sets, each in a tinted
// and an untinted fragment program.
TEST(ShaderAssembler, QuadBatchProgramsForEveryRenderStateAreByteExact) {
    // The vertex shaders of the untextured and the image programs.
    const Bytes m44 = Code().op(0x18).dst(0, ALL, OUT).src(0, XYZW, VA).src(1, XYZW, VC).b;
    const Bytes mulColor = Code().op(0x03).dst(0, ALL, VARYING).src(1, XYZW, VA).src(0, XYZW, VC).b;
    const Bytes movUv = Code().op(0x00).dst(1, ALL, VARYING).src(2, XYZW, VA).zeros(8).b;
    // Joins the parts end to end; nothing such as a count or a separator stands between the header
    // and the instructions.
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes r;
        for (const auto& p : parts) r.insert(r.end(), p.begin(), p.end());
        return r;
    };
    const Bytes vHeader = Code().header(1, false).b, fHeader = Code().header(1, true).b;

    EXPECT_EQ(assemble("vertex", "m44 op, va0, vc1 \nmul v0, va1, vc0 \n"), cat({vHeader, m44, mulColor}));
    EXPECT_EQ(assemble("fragment", "mov oc, v0       \n"),
              cat({fHeader, Code().op(0x00).dst(0, ALL, OUT).src(0, XYZW, VARYING).zeros(8).b}));
    EXPECT_EQ(assemble("vertex", "m44 op, va0, vc1 \nmul v0, va1, vc0 \nmov v1, va2      \n"),
              cat({vHeader, m44, mulColor, movUv}));
    EXPECT_EQ(assemble("vertex", "m44 op, va0, vc1 \nmov v1, va2      \n"), cat({vHeader, m44, movUv}));

    // Each option's contribution to the sampler word (the low byte 5 is the sampler type).
    struct Opt {
        const char* text;
        // Bits the option adds to the word. A 0 means that naming the option must leave the word
        // as it would be without it.
        uint32_t bits;
    };
    const Opt wraps[] = {{"clamp", 0}, {"repeat", 0x00100000}};
    // The empty text is the case without a format option; the flag string then leaves out its
    // comma too, so no empty option appears.
    const Opt formats[] = {{"", 0}, {"dxt1", 0x100}, {"dxt5", 0x200}};
    const Opt filters[] = {{"nearest", 0}, {"linear", 0x10000000}};
    const Opt mips[] = {{"mipnone", 0}, {"mipnearest", 0x01000000}, {"miplinear", 0x02000000}};
    for (const auto& wrap : wraps)
        for (const auto& format : formats)
            for (const auto& filter : filters)
                for (const auto& mip : mips) {
                    std::string flags = std::string("<2d,") + wrap.text + (*format.text ? "," : "") + format.text +
                                        "," + filter.text + "," + mip.text + ">";
                    // The groups use separate bits, so or-ing is enough: repeat, dxt1, linear and
                    // miplinear give 5 | 0x00100000 | 0x100 | 0x10000000 | 0x02000000 =
                    // 0x12100105.
                    const uint32_t word = 5 | wrap.bits | format.bits | filter.bits | mip.bits;
                    // Samples into temporary register 1 and multiplies that by v0 in a second
                    // instruction, where plain writes the sample straight to the output. The
                    // uneven spacing must not change the bytes.
                    const std::string tinted = "tex ft1,  v1, fs0 " + flags + " \nmul  oc, ft1,  v0       \n";
                    const std::string plain = "tex  oc,  v1, fs0 " + flags + " \n";
                    EXPECT_EQ(assemble("fragment", tinted),
                              cat({fHeader, Code().op(0x28).dst(1, ALL, TEMP).src(1, XYZW, VARYING).sampler(0, 0, word).b,
                                   Code().op(0x03).dst(0, ALL, OUT).src(1, XYZW, TEMP).src(0, XYZW, VARYING).b}))
                        << flags;
                    EXPECT_EQ(assemble("fragment", plain),
                              cat({fHeader, Code().op(0x28).dst(0, ALL, OUT).src(1, XYZW, VARYING).sampler(0, 0, word).b}))
                        << flags;
                }

    // The filters' standard pair.
    EXPECT_EQ(assemble("vertex", "m44 op, va0, vc0 \nmov v0, va1      \n"),
              cat({vHeader, Code().op(0x18).dst(0, ALL, OUT).src(0, XYZW, VA).src(0, XYZW, VC).b,
                   Code().op(0x00).dst(0, ALL, VARYING).src(1, XYZW, VA).zeros(8).b}));
    // Spaces after the commas inside the angle brackets are accepted. Only linear adds bits here,
    // 0x10000000 on top of the 5.
    EXPECT_EQ(assemble("fragment", "tex oc, v0, fs0 <2d, clamp, linear, mipnone>"),
              cat({fHeader, Code().op(0x28).dst(0, ALL, OUT).src(0, XYZW, VARYING).sampler(0, 0, 0x10000005).b}));
}

// Runs each source through the helper, so besides matching its bytes it must end with no error.
// That includes the sources with skipped lines and the one with the unknown option bogus.
TEST(ShaderAssembler, EncodesOperandsOptionsAndLayoutEdgeCases) {
    struct Case {
        const char* mode;
        std::string source;
        uint32_t version;
        Bytes expected;
    };
    // A swizzle of .xy is filled up to x, y, y, y, which is 01 01 01 00 or 0x54. In the option
    // cases, centroid and single both stay, as the 3 in 0x00031005, while linear leaves no bits
    // because nearest follows it in the same field. A bias of 1 becomes 8 eighths.
    const Case cases[] = {
        {"vertex", "", 1, Code().header(1, false).b},
        {"fragment", "// nothing here\n\n   \r\n// at all", 1, Code().header(1, true).b},
        {"vertex", "mov op, va0", 1, Code().header(1, false).op(0).dst(0, ALL, OUT).src(0, XYZW, VA).zeros(8).b},
        // No destination: an empty destination field, then the source.
        {"fragment", "kil ft0.x", 1, Code().header(1, true).op(0x27).zeros(4).src(0, 0x00, TEMP).zeros(8).b},
        {"vertex", "els", 2, Code().header(2, false).op(0x20).zeros(20).b},
        {"fragment", "ife ft0.x, fc3.y", 2,
         Code().header(2, true).op(0x1C).zeros(4).src(0, 0x00, TEMP).src(3, 0x55, VC).b},
        // Swizzles repeat their last component; masks set one bit per component.
        {"vertex", "add vt1.xz, vt2.xy, vt3.zw", 1,
         Code().header(1, false).op(0x01).dst(1, 0x05, TEMP).src(2, 0x54, TEMP).src(3, 0xFE, TEMP).b},
        {"vertex", "mov vt7.w, va7.wzyx", 1, Code().header(1, false).op(0).dst(7, 0x08, TEMP).src(7, 0x1B, VA).zeros(8).b},
        // Relative addressing: index from the index register, offset, select and the flag bit.
        {"vertex", "mov vt0, vc[va0.x+5]", 1,
         Code().header(1, false).op(0).dst(0, ALL, TEMP).rel(0, 5, XYZW, VC, VA, 0).zeros(8).b},
        {"vertex", "dp4 vt2.x, vc[vt3.w+255].zw, va1", 1,
         Code().header(1, false).op(0x13).dst(2, 0x01, TEMP).rel(3, 255, 0xFE, VC, TEMP, 3).src(1, XYZW, VA).b},
        {"vertex", "mov vt0, vc[va2.y]", 1,
         Code().header(1, false).op(0).dst(0, ALL, TEMP).rel(2, 0, XYZW, VC, VA, 1).zeros(8).b},
        // Limits follow the version and ignorelimits.
        {"vertex", "mov op, vc249", 2, Code().header(2, false).op(0).dst(0, ALL, OUT).src(249, XYZW, VC).zeros(8).b},
        // Sampler options: a bias in eighths, the special field or-ed, later options replace earlier ones.
        {"fragment", "tex ft0, v0, fs0 <2d, repeat, miplinear, -1.5>", 1,
         Code().header(1, true).op(0x28).dst(0, ALL, TEMP).src(0, XYZW, VARYING).sampler(0, 0xF4, 0x02100005).b},
        {"fragment", "tex ft0, v0, fs3 <centroid,single,linear,nearest,3d,cube>", 1,
         Code().header(1, true).op(0x28).dst(0, ALL, TEMP).src(0, XYZW, VARYING).sampler(3, 0, 0x00031005).b},
        {"fragment", "tex ft0, v0, fs0 <anisotropic16x, repeat_u_clamp_v, dxt5, 0.5, bogus>", 1,
         Code().header(1, true).op(0x28).dst(0, ALL, TEMP).src(0, XYZW, VARYING).sampler(0, 0, 0x50300205).b},
        // Every line starts with no options: the second tex samples with the defaults.
        {"fragment", "tex ft0, v0, fs0 <linear, 1>\ntex ft1, v0, fs1", 1,
         Code().header(1, true).op(0x28).dst(0, ALL, TEMP).src(0, XYZW, VARYING).sampler(0, 8, 0x10000005)
             .op(0x28).dst(1, ALL, TEMP).src(0, XYZW, VARYING).sampler(1, 0, 5).b},
        // Upper-case opcodes and lines that are no instructions are skipped.
        {"vertex", "MOV op, va0\nhello\nmov op, va1 // comment", 1,
         Code().header(1, false).op(0).dst(0, ALL, OUT).src(1, XYZW, VA).zeros(8).b},
    };
    for (const auto& c : cases) EXPECT_EQ(assemble(c.mode, c.source, c.version), c.expected) << c.source;

    // Version 1 already refuses vc128, so index 1024 passes only through ignorelimits. It still
    // fits the 16-bit index field, as the bytes 00 04.
    EXPECT_EQ(assemble("vertex", "mov op, vc1024", 1, true),
              Code().header(1, false).op(0).dst(0, ALL, OUT).src(1024, XYZW, VC).zeros(8).b);
}

TEST(ShaderAssembler, BadSourcesReachEveryErrorMessage) {
    struct Case {
        const char* mode;
        std::string source;
        uint32_t version;
        std::string error;
    };
    std::string tooMany;
    for (int i = 0; i < 2049; ++i) tooMany += "mov op, va0\n";
    // The limit in a message is the first index refused, so vc128 fails against 128 and vc250
    // against 250. The long va numbers check that digits do not wrap: 4294967296 is 2 to the power
    // of 32 and would become the valid index 0 in 32 bits. The fd operand has no digits, hence the
    // empty brackets.
    const Case cases[] = {
        {"pixel", "mov op, va0\nmov op, va1", 1,
         "ERROR: mode needs to be \"fragment\" or \"vertex\" but is \"pixel\".\n  at line 0 mov op, va0"},
        {"fragment", "\n\nddx ft0, v0", 1, "error: opcode requires version 2.\n  at line 1 ddx ft0, v0"},
        {"vertex", "mov op, va0\ntex op, va0, fs0", 1,
         "error: opcode is only allowed in fragment programs.\n  at line 1 tex op, va0, fs0"},
        {"vertex", "kil vt0.x", 1, "error: opcode is only allowed in fragment programs.\n  at line 0 kil vt0.x"},
        {"vertex", tooMany, 1, "error: too many opcodes. maximum is 2048.\n  at line 2048 mov op, va0"},
        {"vertex", "  mov op  ", 1, "error: wrong number of operands. found 1 but expected 2.\n  at line 0   mov op  "},
        {"vertex", "m44 op, va0, vc1, vc2", 1,
         "error: wrong number of operands. found 4 but expected 3.\n  at line 0 m44 op, va0, vc1, vc2"},
        {"fragment", "mov ft0, fa0", 1, "error: could not find register name for operand 1 (fa0).\n  at line 0 mov ft0, fa0"},
        {"vertex", "mov OP, va0", 1, "error: could not find register name for operand 0 (OP).\n  at line 0 mov OP, va0"},
        {"fragment", "mov oc, va0", 1,
         "error: register operand 1 (va0) only allowed in vertex programs.\n  at line 0 mov oc, va0"},
        {"fragment", "mov oc, vc[va0.x+5]", 1,
         "error: register operand 1 (vc0) only allowed in vertex programs.\n  at line 0 mov oc, vc[va0.x+5]"},
        {"vertex", "mov op, fc0", 1,
         "error: register operand 1 (fc0) only allowed in fragment programs.\n  at line 0 mov op, fc0"},
        {"vertex", "mov op, vc128", 1,
         "error: register operand 1 (128) index exceeds limit of 128.\n  at line 0 mov op, vc128"},
        {"vertex", "mov op, vc250", 2,
         "error: register operand 1 (250) index exceeds limit of 250.\n  at line 0 mov op, vc250"},
        {"vertex", "mov op, va99999999999999999999999999", 1,
         "error: register operand 1 (99999999999999999999999999) index exceeds limit of 8.\n"
         "  at line 0 mov op, va99999999999999999999999999"},
        {"vertex", "mov op, va4294967296", 1,
         "error: register operand 1 (4294967296) index exceeds limit of 8.\n  at line 0 mov op, va4294967296"},
        {"fragment", "mov fd, ft0", 1, "error: register operand 0 () index exceeds limit of 0.\n  at line 0 mov fd, ft0"},
        {"vertex", "mov vc[va0.x], vt0", 1, "error: relative can not be destination\n  at line 0 mov vc[va0.x], vt0"},
        {"vertex", "mov op, vc[vs0.x]", 1, "error: bad index register\n  at line 0 mov op, vc[vs0.x]"},
        {"vertex", "mov op, vc[va0]", 1, "error: bad index register select\n  at line 0 mov op, vc[va0]"},
        {"vertex", "mov op, vc[va0.x+256]", 1,
         "error: index offset 256 out of bounds. [0..255]\n  at line 0 mov op, vc[va0.x+256]"},
    };
    for (const auto& c : cases) {
        // A fresh capture and assembler for each case, so no message from an earlier one can
        // satisfy the checks.
        platform::TraceCapture log;
        ShaderAssembler a;
        // A refused source still yields an array, of length 0 and not null, which is why the
        // result can be dereferenced directly.
        EXPECT_EQ(a.assemble(c.mode, c.source, c.version)->length(), 0u) << c.source;
        EXPECT_EQ(a.error(), c.error);
        EXPECT_EQ(a.bytecode()->length(), 0u);
        // The message is traced as a single entry although it contains a newline, and nothing else
        // may be traced beside it.
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.error});
    }

    // A later successful call clears the error.
    platform::TraceCapture quiet;
    ShaderAssembler a;
    a.assemble("vertex", "mov op, vc128");
    EXPECT_NE(a.error(), "");
    // vc127 is the last index under the limit of 128. One instruction gives 7 + 24 = 31 bytes.
    EXPECT_EQ(a.assemble("vertex", "mov op, vc127")->length(), 31u);
    EXPECT_EQ(a.error(), "");
}

// Compares the first program's whole trace in order, so a change of wording, order or number
// format shows up here.
TEST(ShaderAssembler, DebugAndVerboseTracesAndWarnings) {
    // The last trace entry reports elapsed time, which stays 0s on a virtual clock that the test
    // does not advance. The scope has to be in place before assemble runs.
    platform::VirtualClock clock;
    platform::ClockScope clockScope(clock);
    platform::TraceCapture log;
    ShaderAssembler a(true);
    a.verbose = true;
    a.assemble("fragment", "  \nbad line here\ntex oc, v0, fs0 <linear, 2>");
    EXPECT_EQ(a.error(), "");
    // The two null entries come from the two lines that give no opcode. The pairs after an argcode
    // are index and mask (15 is 0x0F) or index and swizzle (228 is 0xE4). Bias 2 is 16 eighths,
    // the 10 in the group 00100005, and 268435456 is 0x10000000 for linear. The dump prints 31
    // bytes in groups of four, sixteen bytes to a row.
    const std::vector<std::string> expected = {
        "null",
        "null",
        "warning: bad line 1: bad line here",
        "[OpCode name=\"tex\", numRegister=3, emitCode=40, flags=40]",
        "emit opcode=[OpCode name=\"tex\", numRegister=3, emitCode=40, flags=40]",
        "[Register name=\"fo\", longName=\"fragment output\", emitCode=3, range=0, flags=33]",
        "  emit argcode=[Register name=\"fo\", longName=\"fragment output\", emitCode=3, range=0, flags=33][0][15]",
        "[Register name=\"vi\", longName=\"varying\", emitCode=4, range=7, flags=99]",
        "  emit argcode=[Register name=\"vi\", longName=\"varying\", emitCode=4, range=7, flags=99][0][228]",
        "[Register name=\"fs\", longName=\"texture sampler\", emitCode=5, range=7, flags=34]",
        "  emit argcode=[Register name=\"fs\", longName=\"texture sampler\", emitCode=5, range=7, flags=34][0][228]",
        "  emit sampler",
        "    opt: linear",
        "    opt: 2",
        "    bias: 2",
        "    bits: 268435456",
        "generated bytecode:\n a0010000 00a10128 00000000 000f0300\n 0000e404 00000000 00100005 000010",
        "ShaderAssembler.assemble time: 0s",
    };
    // The empty first line is not a bad line: only lines of three or more characters are reported.
    EXPECT_EQ(log.lines(), expected);

    // Drops the entries of the first program, so the checks below see only the relative operand.
    log.clear();
    a.assemble("vertex", "mov vt0, vc[va0.x+5]");
    EXPECT_TRUE(log.contains("IS REL"));
    // Type 0 is va and select 0 is x, both describing the index register; the offset is the 5 from
    // the source.
    EXPECT_TRUE(log.contains("RELATIVE: type=0==va sel=0==.x idx=0 offset=5"));
}

TEST(ShaderAssembler, Assemble2UploadsBothProgramsOrRefusesWithTheMessage) {
    platform::TraceCapture quiet;
    auto backend = platform::makeRef<platform::gpu::soft::SoftBackend>();
    // The device comes from the backend object the test keeps, so that object's stats count the
    // uploads made through this context.
    platform::GpuContext context(nullptr, backend->createDevice("auto", platform::Profile::Baseline).device,
                                 platform::Profile::Baseline);
    ShaderAssembler a;
    auto program = a.assemble2(&context, 1, "mov op, va0", "mov oc, v0");
    ASSERT_TRUE(program->uploaded());
    EXPECT_EQ(program->vertexCode().code.size(), 1u);
    EXPECT_EQ(program->fragmentCode().code[0].src[0].type, platform::gpu::RegType::Varying);

    // The first pair fails in its vertex program, the second in its fragment program after a good
    // vertex program, so an error in either has to reach the caller.
    for (auto [vs, fs] : {std::pair{"mov op, vc128", "mov oc, v0"}, std::pair{"mov op, va0", "mov oc, va0"}}) {
        try {
            a.assemble2(&context, 1, vs, fs);
            // Reached only if assemble2 returns instead of throwing; otherwise such a pair would
            // pass unnoticed.
            ADD_FAILURE() << "no error for " << vs << " / " << fs;
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.message(), a.error());
            EXPECT_NE(e.message().find("\n  at line 0 "), std::string::npos);
        }
    }
    // Still one upload, from the good pair at the top: neither refused pair got as far as the
    // device.
    EXPECT_EQ(backend->stats().programUploads, 1u);
    // Both sources are valid here, which leaves the null context as the cause of the throw.
    EXPECT_THROW(a.assemble2(nullptr, 1, "mov op, va0", "mov oc, v0"), platform::NullReferenceError);
}
