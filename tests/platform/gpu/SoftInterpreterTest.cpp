// The interpreter's opcodes, one pixel at a time: each case computes one instruction from two
// fragment constants and writes it out.

#include <cmath>

#include "GpuTestKit.h"

using namespace gputest;

namespace {

struct V {
    double x, y, z, w;
};

// Fills a 1 × 1 back buffer through the fragment program and returns the pixel's channels.
std::array<uint32_t, 4> shade(Fixture& f, const ByteArray& fragment, const std::vector<V>& constants) {
    GpuContext& c = *f.context;
    auto p = c.createProgram();
    // The vertex half is fixed and matches the registers Fixture::draw() binds; only the fragment
    // half varies by test.
    p->upload(program(false, {op(M44, dst(OUT, 0), src(VA, 0), src(VC, 1)), op(MUL, dst(VAR, 0), src(VA, 1), src(VC, 0))}),
              fragment);
    std::vector<double> fc;
    for (const V& v : constants) fc.insert(fc.end(), {v.x, v.y, v.z, v.w});
    // Can be set ahead of f.draw(), which writes vertex constants only.
    c.setProgramConstantsFromVector("fragment", 0, fc);
    // Replaces the destination outright, so the pixel holds exactly what the fragment program
    // wrote, alpha included.
    c.setBlendFactors("one", "zero");
    // Leaves 0.2 · 255 = 51 in every channel, which is how a discarded fragment shows up.
    c.clear(0.2, 0.2, 0.2, 0.2);
    f.draw(p.get(), {rect(0, 0, 1, 1)});
    // The pixels read below are the presented ones, so this has to come first.
    c.present();
    const uint32_t argb = f.backend->presentedPixels()[0];
    // Reorders ARGB to red, green, blue, alpha, so that index 0 is the program's x and index 3 its
    // w.
    return {(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, argb >> 24};
}

// Converts a channel to a byte, clamped and rounded half up: 0.5 gives floor(127.5 + 0.5) = 128.
// NaN needs its own test because it fails both comparisons and would reach the integer conversion.
uint32_t q(double v) { return v <= 0 || std::isnan(v) ? 0 : v >= 1 ? 255 : uint32_t(std::floor(v * 255 + 0.5)); }

}  // namespace

// Each case loads a and b into fc0 and fc1, runs the opcode into a temporary and moves that to the
// output.
TEST(SoftInterpreter, EveryOpcodeComputesItsResult) {
    struct Case {
        const char* name;
        uint32_t opcode;
        // Chooses whether the instruction gets fc1 as a second source. For unary cases b is left
        // as zeros and is uploaded but not read.
        bool binary;
        V a, b;
        V expected;
    };
    const double pi = 3.14159265358979;
    // Expected values go through q(), so a negative result counts as 0: neg of 0.5 and sgn of -3
    // are both listed as 0. frc subtracts the floor, so -0.25 gives 0.75. nrm divides by the
    // length of x, y and z alone: (3, 0, 4) has length 5, giving 0.6, 0 and 0.8 whatever w holds.
    const Case cases[] = {
        {"mov", 0x00, false, {0.1, 0.2, 0.3, 0.4}, {}, {0.1, 0.2, 0.3, 0.4}},
        {"add", 0x01, true, {0.1, 0.2, 0.3, 0.4}, {0.2, 0.2, 0.2, 0.2}, {0.3, 0.4, 0.5, 0.6}},
        {"sub", 0x02, true, {0.5, 0.6, 0.7, 0.8}, {0.1, 0.5, 0.2, 0.8}, {0.4, 0.1, 0.5, 0}},
        {"mul", 0x03, true, {0.5, 0.6, 1, 0.8}, {0.5, 0.5, 0.3, 1}, {0.25, 0.3, 0.3, 0.8}},
        {"div", 0x04, true, {0.5, 0.3, 1, 0}, {2, 0.6, 4, 1}, {0.25, 0.5, 0.25, 0}},
        {"rcp", 0x05, false, {2, 4, 8, 1}, {}, {0.5, 0.25, 0.125, 1}},
        {"min", 0x06, true, {0.5, 0.1, 0.9, 0.3}, {0.2, 0.4, 0.6, 0.3}, {0.2, 0.1, 0.6, 0.3}},
        {"max", 0x07, true, {0.5, 0.1, 0.9, 0.3}, {0.2, 0.4, 0.6, 0.3}, {0.5, 0.4, 0.9, 0.3}},
        {"frc", 0x08, false, {1.25, -0.25, 3.5, 2}, {}, {0.25, 0.75, 0.5, 0}},
        {"sqt", 0x09, false, {0.25, 0.04, 0.81, 0}, {}, {0.5, 0.2, 0.9, 0}},
        {"rsq", 0x0A, false, {4, 16, 1, 100}, {}, {0.5, 0.25, 1, 0.1}},
        {"pow", 0x0B, true, {0.25, 0.5, 4, 1}, {0.5, 2, -1, 3}, {0.5, 0.25, 0.25, 1}},
        {"log", 0x0C, false, {2, 1, std::sqrt(2.0), 1.5}, {}, {1, 0, 0.5, std::log2(1.5)}},
        {"exp", 0x0D, false, {0, -1, -2, -3}, {}, {1, 0.5, 0.25, 0.125}},
        {"nrm", 0x0E, false, {3, 0, 4, 9}, {}, {0.6, 0, 0.8, 0}},
        {"sin", 0x0F, false, {pi / 6, pi / 2, 0, pi / 4}, {}, {0.5, 1, 0, std::sin(pi / 4)}},
        {"cos", 0x10, false, {pi / 3, 0, pi / 2, pi / 4}, {}, {0.5, 1, 0, std::cos(pi / 4)}},
        {"crs", 0x11, true, {0, 0, 1, 5}, {1, 0, 0, 5}, {0, 1, 0, 0}},
        {"dp3", 0x12, true, {0.1, 0.2, 0.3, 9}, {1, 1, 1, 9}, {0.6, 0.6, 0.6, 0.6}},
        {"dp4", 0x13, true, {0.1, 0.2, 0.3, 0.1}, {1, 1, 1, 1}, {0.7, 0.7, 0.7, 0.7}},
        {"abs", 0x14, false, {-0.25, 0.5, -0.75, 0}, {}, {0.25, 0.5, 0.75, 0}},
        {"neg", 0x15, false, {-0.25, 0.5, -0.75, -1}, {}, {0.25, 0, 0.75, 1}},
        {"sat", 0x16, false, {-1, 0.5, 2, 1}, {}, {0, 0.5, 1, 1}},
        {"sge", 0x29, true, {1, 2, 3, 4}, {2, 2, 2, 5}, {0, 1, 1, 0}},
        {"slt", 0x2A, true, {1, 2, 3, 4}, {2, 2, 2, 5}, {1, 0, 0, 1}},
        {"sgn", 0x2B, false, {-3, 0, 2, 0.001}, {}, {0, 0, 1, 1}},
        {"seq", 0x2C, true, {1, 2, 3, 4}, {2, 2, 2, 4}, {0, 1, 0, 1}},
        {"sne", 0x2D, true, {1, 2, 3, 4}, {2, 2, 2, 4}, {1, 0, 1, 0}},
    };
    // One context serves all cases; shade() clears before each draw, so no pixel carries over.
    Fixture f(1, 1);
    for (const Case& c : cases) {
        const ByteArray fragment =
            c.binary ? program(true, {op(c.opcode, dst(TMP, 0), src(VC, 0), src(VC, 1)), op(MOV, dst(OUT, 0), src(TMP, 0))})
                     : program(true, {op(c.opcode, dst(TMP, 0), src(VC, 0)), op(MOV, dst(OUT, 0), src(TMP, 0))});
        const auto got = shade(f, fragment, {c.a, c.b});
        // Within one step: float results may fall on either side of a rounding tie.
        const double want[4] = {c.expected.x, c.expected.y, c.expected.z, c.expected.w};
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(double(got[size_t(k)]), double(q(want[k])), 1.0) << c.name << " component " << k;
    }
}

// In the masking case, 0x05 writes x and z while swizzle 0x1B reads the source as w, z, y, x. So x
// becomes 0.4 and z becomes 0.2, and y and w keep 0.8 and 0.6. In the m33 case, the 9s in the rows
// would push channels to 255 if w were counted.
TEST(SoftInterpreter, MatrixOpcodesSwizzlesMasksAndKil) {
    Fixture f(1, 1);
    // Rows fc1–fc4; the vector fc0.
    const std::vector<V> m = {{0.5, 0.25, 1, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0.5, 0.5, 0, 0}, {0, 0, 0, 1}};
    // Preloads the temporary with fc4 so that an unwritten w is visible. The rows give x = 0.5, y
    // = 0.25 and z = 0.5 · 0.5 + 0.5 · 0.25 = 0.375, which become 128, 64 and 96. Rows fc1–fc3
    // have w = 0, so the three opcodes agree although the vector's w is 1.
    auto run = [&](uint32_t opcode) {
        return shade(f, program(true, {op(MOV, dst(TMP, 0), src(VC, 4)), op(opcode, dst(TMP, 0), src(VC, 0), src(VC, 1)),
                                       op(MOV, dst(OUT, 0), src(TMP, 0))}),
                     m);
    };
    // m44 writes four rows; m34 and m33 only x, y and z, so w keeps fc4's 1.
    for (uint32_t opcode : {0x18u, 0x19u, 0x17u}) EXPECT_EQ(run(opcode), (std::array<uint32_t, 4>{128, 64, 96, 255}));
    // m33 ignores the w of the vector and of the rows.
    EXPECT_EQ(shade(f, program(true, {op(0x17, dst(OUT, 0), src(VC, 0), src(VC, 1))}),
                    {{0.5, 0.5, 0.5, 1}, {1, 0, 0, 9}, {0, 1, 0, 9}, {0, 0, 0.5, 9}}),
              (std::array<uint32_t, 4>{128, 128, 64, 0}));

    // A swizzled source into a masked destination keeps the other components.
    EXPECT_EQ(shade(f, program(true, {op(MOV, dst(TMP, 0), src(VC, 1)), op(MOV, dst(TMP, 0, 0x05), src(VC, 0, 0x1B)),
                                      op(MOV, dst(OUT, 0), src(TMP, 0))}),
                    {{0.1, 0.2, 0.3, 0.4}, {0.9, 0.8, 0.7, 0.6}}),
              (std::array<uint32_t, 4>{q(0.4), q(0.8), q(0.2), q(0.6)}));

    // kil discards the fragment when the first selected component is negative.
    const ByteArray killer = program(true, {op(KIL, dst(TMP, 0, 0), src(VC, 0, 0x55)), op(MOV, dst(OUT, 0), src(VC, 1))});
    // Swizzle 0x55 selects y, here -0.5, so the clear colour stays.
    EXPECT_EQ(shade(f, killer, {{1, -0.5, 0, 0}, {1, 1, 1, 1}}), (std::array<uint32_t, 4>{51, 51, 51, 51}));
    // x is negative but y is not, so the fragment survives; this fails if kil ignores the swizzle.
    EXPECT_EQ(shade(f, killer, {{-1, 0.5, 0, 0}, {1, 1, 1, 1}}), (std::array<uint32_t, 4>{255, 255, 255, 255}));
}

TEST(SoftInterpreter, RelativeConstantReadsStayInsideTheConstants) {
    Fixture f(1, 1);
    GpuContext& c = *f.context;
    auto p = c.createProgram();
    // v0 = vc[va1.y + 5]: the colour attribute's green selects the register.
    p->upload(program(false, {op(M44, dst(OUT, 0), src(VA, 0), src(VC, 1)), op(MOV, dst(VAR, 0), relative(VA, 1, 1, 5))}),
              program(true, {op(MOV, dst(OUT, 0), src(VAR, 0))}));
    // Covers all 128 registers so that an offset is simply the register number times four. Only
    // vc7 is non-zero.
    std::vector<double> constants(128 * 4, 0.0);
    for (int k = 0; k < 4; ++k) constants[size_t(7 * 4 + k)] = 0.5;
    // Skips the first 20 numbers, which are vc0–vc4, because f.draw() writes those itself. That
    // leaves 123 registers.
    c.setProgramConstantsFromVector("vertex", 5, std::span<const double>(constants).subspan(20), 123);
    // With the fixture's default blending, a transparent black result would leave the white clear
    // showing, and the zero expected below could not be seen.
    c.setBlendFactors("one", "zero");
    auto draw = [&](double green) {
        c.clear(1, 1, 1, 1);
        Quad q = rect(0, 0, 1, 1);
        // Set directly because rect() only yields colours from 0 to 1. All four vertices get the
        // same value, so each reads the same register and v0 is constant across the quad.
        for (auto& v : q.v) v.g = green;
        f.draw(p.get(), {q});
        c.present();
        return f.backend->presentedPixels()[0];
    };
    EXPECT_EQ(draw(2.7), 0x80808080u);  // trunc(2.7) + 5 = vc7
    EXPECT_EQ(draw(200), 0u);           // outside: zeros
    // Turned on only now: the same draw(200) that returned zeros above has to throw from here on.
    c.setEnableErrorChecking(true);
    EXPECT_THROW(draw(200), RangeError);
    // The offset counts too: -6 + 5 = -1 lies just below the first register, whereas -5 would
    // still reach vc0.
    EXPECT_THROW(draw(-6), RangeError);
}
