// Compiling decoded programs for the interpreter, recognising the fast-path programs, and the
// interpreter itself. The interpreter is written once over a scalar type: plain floats, or dual
// numbers that carry the screen-space derivatives a mip-mapped texture lookup needs. The value
// part of every dual operation is the very float operation of the plain version, so both give the
// same colours.

#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "platform/gpu/soft/SoftInternal.h"

namespace platform::gpu::soft {

namespace {

// ---------------------------------------------------------------------------------------------
// Scalars

struct Dual {
    // dx and dy are the rates at which v changes along screen x and y; each operation below
    // carries them on by the chain rule.
    float v, dx, dy;
};

// Comparisons, kills and final colours go through val, which drops the derivatives.
inline float val(float x) { return x; }
inline float val(const Dual& d) { return d.v; }

// A constant is the same at every pixel, so its derivatives are zero.
template <class T>
inline T cst(float v) {
    if constexpr (std::is_same_v<T, float>) return v;
    else return Dual{v, 0.0f, 0.0f};
}

// The plain and Dual overloads share their names, so the Machine template picks a set by its
// scalar type. Changing a value formula here means changing its Dual twin too, or the two
// interpreters drift apart.
inline float add(float a, float b) { return a + b; }
inline float sub(float a, float b) { return a - b; }
inline float mul(float a, float b) { return a * b; }
inline float dvd(float a, float b) { return a / b; }
inline float rcp(float a) { return 1.0f / a; }
inline float sqt(float a) { return std::sqrt(a); }
inline float rsq(float a) { return 1.0f / std::sqrt(a); }
inline float pw(float a, float b) { return std::pow(a, b); }
inline float lg2(float a) { return std::log2(a); }
inline float ex2(float a) { return std::exp2(a); }
inline float sn(float a) { return std::sin(a); }
inline float cs(float a) { return std::cos(a); }
inline float ab(float a) { return std::fabs(a); }
inline float ng(float a) { return -a; }
inline float frc(float a) { return a - std::floor(a); }
// NaN fails the first comparison and becomes 0.
inline float sat(float a) { return a > 0.0f ? (a < 1.0f ? a : 1.0f) : 0.0f; }
// When the operands are equal or one is NaN, the second is returned, here and in vmax; the Dual
// versions compare in the same way.
inline float vmin(float a, float b) { return a < b ? a : b; }
inline float vmax(float a, float b) { return a > b ? a : b; }

inline Dual add(const Dual& a, const Dual& b) { return {a.v + b.v, a.dx + b.dx, a.dy + b.dy}; }
inline Dual sub(const Dual& a, const Dual& b) { return {a.v - b.v, a.dx - b.dx, a.dy - b.dy}; }
// The product rule. Squaring v = 3 with dx = 1 gives v = 9 and dx = 1·3 + 3·1 = 6.
inline Dual mul(const Dual& a, const Dual& b) { return {a.v * b.v, a.dx * b.v + a.v * b.dx, a.dy * b.v + a.v * b.dy}; }
inline Dual dvd(const Dual& a, const Dual& b) {
    // The value is divided directly, not multiplied by a reciprocal, so that it rounds as the
    // plain division does.
    const float q = a.v / b.v, bb = b.v * b.v;
    return {q, (a.dx * b.v - a.v * b.dx) / bb, (a.dy * b.v - a.v * b.dy) / bb};
}
// For a function of one argument: the caller supplies its value and its slope at a.v, and both
// derivatives are scaled by that slope.
inline Dual chain(float value, float slope, const Dual& a) { return {value, slope * a.dx, slope * a.dy}; }
inline Dual rcp(const Dual& a) { return chain(1.0f / a.v, -1.0f / (a.v * a.v), a); }
inline Dual sqt(const Dual& a) {
    const float r = std::sqrt(a.v);
    // The true slope at 0 is infinite; 0 stands in for it, so that no infinity or NaN enters the
    // derivatives there.
    return chain(r, r > 0.0f ? 0.5f / r : 0.0f, a);
}
inline Dual rsq(const Dual& a) {
    const float r = 1.0f / std::sqrt(a.v);
    // The slope −½·a^(−3/2), written with the root at hand: for a = 4, r = 0.5 and the slope is
    // −0.0625.
    return chain(r, -0.5f * r / a.v, a);
}
inline Dual pw(const Dual& a, const Dual& b) {
    const float r = std::pow(a.v, b.v);
    // la is ln a, the slope towards the exponent, and ka is b·a^(b−1), the slope towards the base.
    // For 2^3, r = 8 and ka = 8·3/2 = 12. The guards avoid the logarithm of a base that is not
    // positive and a division by zero.
    const float la = a.v > 0.0f ? std::log(a.v) : 0.0f;
    const float ka = a.v != 0.0f ? r * b.v / a.v : 0.0f;
    return {r, ka * a.dx + r * la * b.dx, ka * a.dy + r * la * b.dy};
}
// 0.69314718 is ln 2, which turns the natural logarithm's slope 1/a into that of the base-2 one;
// ex2 multiplies by it for the same reason.
inline Dual lg2(const Dual& a) { return chain(std::log2(a.v), 1.0f / (a.v * 0.69314718f), a); }
inline Dual ex2(const Dual& a) {
    const float r = std::exp2(a.v);
    return chain(r, r * 0.69314718f, a);
}
inline Dual sn(const Dual& a) { return chain(std::sin(a.v), std::cos(a.v), a); }
inline Dual cs(const Dual& a) { return chain(std::cos(a.v), -std::sin(a.v), a); }
inline Dual ab(const Dual& a) { return chain(std::fabs(a.v), a.v < 0.0f ? -1.0f : 1.0f, a); }
inline Dual ng(const Dual& a) { return {-a.v, -a.dx, -a.dy}; }
// The floor is constant between integers, so the derivatives pass unchanged. The jump at an
// integer is left out, which keeps wrapped texture coordinates from showing a huge step there.
inline Dual frc(const Dual& a) { return {a.v - std::floor(a.v), a.dx, a.dy}; }
inline Dual sat(const Dual& a) {
    // A clamped value no longer changes with the screen position, so its derivatives drop to zero.
    return a.v > 0.0f ? (a.v < 1.0f ? a : Dual{1.0f, 0.0f, 0.0f}) : Dual{0.0f, 0.0f, 0.0f};
}
// The chosen operand brings its own derivatives along.
inline Dual vmin(const Dual& a, const Dual& b) { return a.v < b.v ? a : b; }
inline Dual vmax(const Dual& a, const Dual& b) { return a.v > b.v ? a : b; }

template <class T>
struct V4 {
    T c[4];
};

template <class T>
inline T dot3(const V4<T>& a, const V4<T>& b) {
    return add(add(mul(a.c[0], b.c[0]), mul(a.c[1], b.c[1])), mul(a.c[2], b.c[2]));
}
// The grouping of the sums matters, because float addition is not associative: runVertex's fast
// path repeats this very order to reach the same positions.
template <class T>
inline T dot4(const V4<T>& a, const V4<T>& b) {
    return add(add(add(mul(a.c[0], b.c[0]), mul(a.c[1], b.c[1])), mul(a.c[2], b.c[2])), mul(a.c[3], b.c[3]));
}

// ---------------------------------------------------------------------------------------------
// The machine

template <class T>
struct Machine {
    // Null when a fragment program runs, so such a program must hold no attribute operand.
    const float* attributes;  // NUM_ATTRIBUTES × 4 (vertex programs)
    const float* constants;
    int numConstants;
    // Owned by the caller, who must zero the components that uninitialisedReads names before
    // calling run.
    T* locals;  // local::COUNT × 4
    // Null when a vertex program runs, so that a texture lookup is valid only in a fragment
    // program.
    const SoftTexture* const* textures;
    // Cleared by a relative read outside the constants; the program still runs to its end, and
    // runVertex reports the flag.
    bool inRange = true;
    bool killed = false;

    // Register `reg` of a file as a 4-vector before swizzling; out-of-range relative reads give 0.
    V4<T> fetch(const ResolvedSource& s, int row) {
        V4<T> r;
        if (s.file == File::Local) {
            // row steps through consecutive registers, for the matrix opcodes.
            const T* p = locals + (s.index + row) * 4;
            for (int k = 0; k < 4; ++k) r.c[k] = p[k];
            return r;
        }
        const float* p = nullptr;
        if (s.file == File::Attribute) {
            p = attributes + (s.index + row) * 4;
        } else if (!s.relative) {
            p = constants + (s.index + row) * 4;
        } else {
            // The index may itself come from an attribute, a constant or a local; a null ip stands
            // for the local case, whose type is T and not float.
            const float* ip = s.indexFile == File::Attribute ? attributes + s.indexIndex * 4
                              : s.indexFile == File::Constant ? constants + s.indexIndex * 4
                                                              : nullptr;
            float iv = ip ? ip[s.indexSelect] : val(locals[s.indexIndex * 4 + s.indexSelect]);
            // The effective register: the index component truncated, plus the offset.
            int64_t reg = -1;
            // Checked before the cast, because converting NaN or a float beyond the integer's
            // range is undefined. Those keep reg at −1 and fail the next test. An index of 2.7
            // with offset 4 and row 1 reads register 2 + 4 + 1 = 7.
            if (iv > -1.0e9f && iv < 1.0e9f) reg = int64_t(iv) + s.offset + row;
            if (reg >= 0 && reg < numConstants) {
                p = constants + reg * 4;
            } else {
                inRange = false;
                for (int k = 0; k < 4; ++k) r.c[k] = cst<T>(0.0f);
                return r;
            }
        }
        for (int k = 0; k < 4; ++k) r.c[k] = cst<T>(p[k]);
        return r;
    }

    V4<T> read(const ResolvedSource& s, int row = 0) {
        const V4<T> raw = fetch(s, row);
        V4<T> r;
        // Two bits per component, the lowest pair for the first: 0xE4 leaves the order as it is,
        // 0x00 repeats the first component four times.
        for (int k = 0; k < 4; ++k) r.c[k] = raw.c[(s.swizzle >> (2 * k)) & 3];
        return r;
    }

    // Executes the operations in order, without jumps. Each result is gathered in r and stored
    // only at the end, so an operation may read the register it writes, even with a swizzle.
    void run(const std::vector<ResolvedOp>& ops) {
        for (const ResolvedOp& o : ops) {
            V4<T> r;
            switch (o.op) {
                case Opcode::Mov: r = read(o.a); break;
// All four components are computed; those outside the mask are dropped when the result is stored.
#define UNARY(OPC, FN)                                    \
    case Opcode::OPC: {                                   \
        const V4<T> a = read(o.a);                        \
        for (int k = 0; k < 4; ++k) r.c[k] = FN(a.c[k]); \
        break;                                            \
    }
#define BINARY(OPC, FN)                                            \
    case Opcode::OPC: {                                            \
        const V4<T> a = read(o.a), b = read(o.b);                  \
        for (int k = 0; k < 4; ++k) r.c[k] = FN(a.c[k], b.c[k]);   \
        break;                                                     \
    }
                    BINARY(Add, add)
                    BINARY(Sub, sub)
                    BINARY(Mul, mul)
                    BINARY(Div, dvd)
                    BINARY(Min, vmin)
                    BINARY(Max, vmax)
                    BINARY(Pow, pw)
                    UNARY(Rcp, rcp)
                    UNARY(Frc, frc)
                    UNARY(Sqt, sqt)
                    UNARY(Rsq, rsq)
                    UNARY(Log, lg2)
                    UNARY(Exp, ex2)
                    UNARY(Sin, sn)
                    UNARY(Cos, cs)
                    UNARY(Abs, ab)
                    UNARY(Neg, ng)
                    UNARY(Sat, sat)
#undef UNARY
#undef BINARY
                case Opcode::Sge:
                // The results are steps, flat almost everywhere, so they carry no derivatives.
                // With a NaN operand only Sne gives 1.
                case Opcode::Slt:
                case Opcode::Seq:
                case Opcode::Sne: {
                    const V4<T> a = read(o.a), b = read(o.b);
                    for (int k = 0; k < 4; ++k) {
                        const float x = val(a.c[k]), y = val(b.c[k]);
                        const bool t = o.op == Opcode::Sge   ? x >= y
                                       : o.op == Opcode::Slt ? x < y
                                       : o.op == Opcode::Seq ? x == y
                                                             : x != y;
                        r.c[k] = cst<T>(t ? 1.0f : 0.0f);
                    }
                    break;
                }
                case Opcode::Sgn: {
                    const V4<T> a = read(o.a);
                    for (int k = 0; k < 4; ++k) {
                        const float x = val(a.c[k]);
                        r.c[k] = cst<T>(x > 0.0f ? 1.0f : x < 0.0f ? -1.0f : 0.0f);
                    }
                    break;
                }
                case Opcode::Nrm: {
                    const V4<T> a = read(o.a);
                    // The fourth component takes no part in the length and comes out as 0. A zero
                    // vector makes inv infinite and the products NaN.
                    const T inv = rsq(dot3(a, a));
                    for (int k = 0; k < 3; ++k) r.c[k] = mul(a.c[k], inv);
                    r.c[3] = cst<T>(0.0f);
                    break;
                }
                case Opcode::Crs: {
                    const V4<T> a = read(o.a), b = read(o.b);
                    r.c[0] = sub(mul(a.c[1], b.c[2]), mul(a.c[2], b.c[1]));
                    r.c[1] = sub(mul(a.c[2], b.c[0]), mul(a.c[0], b.c[2]));
                    r.c[2] = sub(mul(a.c[0], b.c[1]), mul(a.c[1], b.c[0]));
                    r.c[3] = cst<T>(0.0f);
                    break;
                }
                case Opcode::Dp3: {
                    const T d = dot3(read(o.a), read(o.b));
                    // The scalar goes to all components, so that any write mask finds it.
                    for (int k = 0; k < 4; ++k) r.c[k] = d;
                    break;
                }
                case Opcode::Dp4: {
                    const T d = dot4(read(o.a), read(o.b));
                    for (int k = 0; k < 4; ++k) r.c[k] = d;
                    break;
                }
                case Opcode::M33:
                case Opcode::M34:
                case Opcode::M44: {
                    // The matrix rows are consecutive registers from o.b on, each fetched and
                    // range-checked by itself. M33 ignores the fourth component of a and of the
                    // rows, M34 and M44 use it; M44 alone has a fourth row.
                    const V4<T> a = read(o.a);
                    const int rows = o.op == Opcode::M44 ? 4 : 3;
                    for (int row = 0; row < rows; ++row) {
                        const V4<T> m = read(o.b, row);
                        r.c[row] = o.op == Opcode::M33 ? dot3(a, m) : dot4(a, m);
                    }
                    if (rows == 3) r.c[3] = cst<T>(0.0f);
                    break;
                }
                case Opcode::Kil: {
                    const V4<T> a = read(o.a);
                    // Only the first component after swizzling counts. Zero and NaN let the pixel
                    // live.
                    if (val(a.c[0]) < 0.0f) {
                        killed = true;
                        return;
                    }
                    // There is no result, so the store below the switch is skipped.
                    continue;
                }
                case Opcode::Tex: {
                    const V4<T> a = read(o.a);
                    const SoftTexture& tex = *textures[o.sampler];
                    // Selects level 0, for plain floats and for samplers without mips.
                    float lambda = -INFINITY;
                    if constexpr (std::is_same_v<T, Dual>) {
                        if (o.state.mip != SamplerMip::None)
                            lambda = textureLambda(tex, o.state, a.c[0].dx, a.c[1].dx, a.c[0].dy, a.c[1].dy);
                    }
                    const uint32_t c = sampleTexture(tex, val(a.c[0]), val(a.c[1]), o.state, lambda);
                    // Texels are ARGB words, while registers hold red first. They enter without
                    // derivatives, so a lookup whose coordinates come straight from another texel
                    // has a zero footprint and reads level 0.
                    r.c[0] = cst<T>(unitChannel((c >> 16) & 0xFF));
                    r.c[1] = cst<T>(unitChannel((c >> 8) & 0xFF));
                    r.c[2] = cst<T>(unitChannel(c & 0xFF));
                    r.c[3] = cst<T>(unitChannel(c >> 24));
                    break;
                }
                default: continue;
            }
            // Components outside the mask keep what earlier operations left there.
            T* d = locals + o.dst * 4;
            for (int k = 0; k < 4; ++k)
                if (o.mask & (1u << k)) d[k] = r.c[k];
        }
    }
};

// ---------------------------------------------------------------------------------------------
// Compiling

ResolvedSource resolve(const Source& s) {
    // Temporaries and varyings are folded into the one array of locals, at local::TEMP and
    // local::VARYING, so the interpreter tells apart only three files.
    ResolvedSource r;
    r.swizzle = s.swizzle;
    switch (s.type) {
        case RegType::Attribute: r.file = File::Attribute; r.index = s.index; break;
        case RegType::Constant: r.file = File::Constant; r.index = s.index; break;
        case RegType::Temporary: r.file = File::Local; r.index = uint16_t(local::TEMP + s.index); break;
        case RegType::Varying: r.file = File::Local; r.index = uint16_t(local::VARYING + s.index); break;
        default: break;
    }
    if (s.relative) {
        r.relative = true;
        // In a relative operand s.index names the register that holds the index, not the constant;
        // fetch adds that register's component to offset.
        r.offset = s.offset;
        r.indexSelect = s.indexSelect;
        r.indexFile = s.indexType == RegType::Attribute ? File::Attribute
                      : s.indexType == RegType::Constant ? File::Constant
                                                         : File::Local;
        r.indexIndex = s.indexType == RegType::Temporary ? uint16_t(local::TEMP + s.index) : s.index;
    }
    return r;
}

uint16_t resolveDest(const Dest& d) {
    switch (d.type) {
        case RegType::Temporary: return uint16_t(local::TEMP + d.index);
        // There is a single output register, so d.index plays no part.
        case RegType::Output: return uint16_t(local::OUTPUT);
        default: return uint16_t(local::VARYING + d.index);
    }
}

// Which local components may be read before they are written, walking the straight-line code.
std::array<uint8_t, local::COUNT> uninitialisedReads(const std::vector<ResolvedOp>& ops) {
    // One bit per component. If the first operation writes only x of a register and the next reads
    // x and y, then init gets just the bit of y.
    std::array<uint8_t, local::COUNT> written{}, init{};
    auto note = [&](const ResolvedSource& s, int rows, uint8_t comps) {
        // The index of a relative operand is a read of its own, whatever file the operand lies in.
        if (s.relative && s.indexFile == File::Local) {
            if (!(written[s.indexIndex] & (1u << s.indexSelect))) init[s.indexIndex] |= uint8_t(1u << s.indexSelect);
        }
        if (s.file != File::Local) return;
        for (int row = 0; row < rows; ++row) {
            uint8_t need = 0;
            for (int k = 0; k < 4; ++k)
                if (comps & (1u << k)) need |= uint8_t(1u << ((s.swizzle >> (2 * k)) & 3));
            // Only reads that come before a write are noted; a component already written needs no
            // zero.
            init[s.index + row] |= uint8_t(need & ~written[s.index + row]);
        }
    };
    for (const ResolvedOp& o : ops) {
        const int n = sourceCount(o.op);
        const bool matrix = o.op == Opcode::M33 || o.op == Opcode::M34 || o.op == Opcode::M44;
        // Component-wise opcodes read only the components they write; the others read all four.
        const bool componentWise = !matrix && o.op != Opcode::Dp3 && o.op != Opcode::Dp4 && o.op != Opcode::Crs &&
                                   o.op != Opcode::Nrm && o.op != Opcode::Tex && o.op != Opcode::Kil;
        // Counting a component too many costs only a needless zero, while missing one would let
        // the interpreter read an unset local.
        const uint8_t comps = o.op == Opcode::Kil ? 1 : componentWise ? o.mask : 0x0F;
        note(o.a, 1, comps);
        if (n > 1) note(o.b, matrix ? (o.op == Opcode::M44 ? 4 : 3) : 1, comps);
        // Marked after the sources are noted, since an operation may read its own destination.
        if (o.op != Opcode::Kil) written[o.dst] |= o.mask;
    }
    // The output and the varyings are passed on whole: whatever is never written reads as zero.
    for (int i = local::OUTPUT; i < local::COUNT; ++i) init[size_t(i)] |= uint8_t(~written[size_t(i)] & 0x0F);
    return init;
}

// 0xE4 is the swizzle that changes nothing.
bool plain(const ResolvedSource& s) { return s.swizzle == 0xE4 && !s.relative; }

// Accepts a position that is an attribute times a constant 4 × 4 matrix, followed only by
// attributes copied to varyings, each optionally multiplied by a constant. Any other program
// returns before p is changed and stays with the interpreter.
void recogniseVertex(SoftProgram& p) {
    const auto& ops = p.vertexOps;
    if (ops.empty() || p.usesRelative) return;
    const ResolvedOp& m = ops[0];
    if (m.op != Opcode::M44 || m.dst != local::OUTPUT || m.mask != 0x0F || !plain(m.a) || !plain(m.b) ||
        m.a.file != File::Attribute || m.b.file != File::Constant)
        return;
    SoftProgram::VertexFast f;
    f.posAttr = m.a.index;
    f.posConst = m.b.index;
    uint8_t written = 0;
    for (size_t i = 1; i < ops.size(); ++i) {
        const ResolvedOp& o = ops[i];
        // The attribute has to be the first operand; a Mul with the constant in front is not
        // recognised.
        if (o.dst < local::VARYING || o.mask != 0x0F || !plain(o.a) || o.a.file != File::Attribute) return;
        const int v = o.dst - local::VARYING;
        // Each varying may be written once, so that one entry in copies describes it fully.
        if (written & (1u << v)) return;
        written |= uint8_t(1u << v);
        // −1 marks a plain copy without a constant.
        if (o.op == Opcode::Mov) f.copies.push_back({v, o.a.index, -1});
        else if (o.op == Opcode::Mul && plain(o.b) && o.b.file == File::Constant)
            f.copies.push_back({v, o.a.index, o.b.index});
        else return;
    }
    p.vfast = std::move(f);
    p.fastVertex = FastVertex::Transform;
}

// Three shapes are known: a varying as the colour, a texel as the colour, and a texel times a
// varying. The last must have the texel as the first operand of Mul. compileProgram may still
// withdraw the choice afterwards.
void recogniseFragment(SoftProgram& p) {
    const auto& ops = p.fragmentOps;
    auto isVarying = [](const ResolvedSource& s) { return plain(s) && s.file == File::Local && s.index >= local::VARYING; };
    auto full = [](const ResolvedOp& o, int dst) { return o.mask == 0x0F && o.dst == dst; };
    if (ops.size() == 1 && ops[0].op == Opcode::Mov && full(ops[0], local::OUTPUT) && isVarying(ops[0].a)) {
        p.ffast.colorVarying = ops[0].a.index - local::VARYING;
        p.fastFragment = FastFragment::Color;
    } else if (ops.size() == 1 && ops[0].op == Opcode::Tex && full(ops[0], local::OUTPUT) && isVarying(ops[0].a)) {
        p.ffast.coordVarying = ops[0].a.index - local::VARYING;
        p.ffast.sampler = ops[0].sampler;
        p.ffast.state = ops[0].state;
        p.fastFragment = FastFragment::Texture;
    } else if (ops.size() == 2 && ops[0].op == Opcode::Tex && ops[0].mask == 0x0F && ops[0].dst < local::OUTPUT &&
               isVarying(ops[0].a) && ops[1].op == Opcode::Mul && full(ops[1], local::OUTPUT) && plain(ops[1].a) &&
               ops[1].a.file == File::Local && ops[1].a.index == ops[0].dst && isVarying(ops[1].b)) {
        p.ffast.coordVarying = ops[0].a.index - local::VARYING;
        p.ffast.colorVarying = ops[1].b.index - local::VARYING;
        p.ffast.sampler = ops[0].sampler;
        p.ffast.state = ops[0].state;
        p.fastFragment = FastFragment::TintedTexture;
    }
}

// Missing components become 0, 0 and 1. The final 1 lets a two- or three-component position pick
// up the matrix's fourth column, its translation.
inline void widen(const float* src, VertexFormat f, float* out) {
    switch (f) {
        case VertexFormat::Float1: out[0] = src[0]; out[1] = 0; out[2] = 0; out[3] = 1; break;
        case VertexFormat::Float2: out[0] = src[0]; out[1] = src[1]; out[2] = 0; out[3] = 1; break;
        case VertexFormat::Float3: out[0] = src[0]; out[1] = src[1]; out[2] = src[2]; out[3] = 1; break;
        case VertexFormat::Float4: std::memcpy(out, src, 16); break;
        case VertexFormat::Bytes4: {
            // The four bytes occupy the bits of one float, the lowest byte first, so they are
            // taken out without a numeric conversion. Bits 0xFF000080 give 128/255 first and 1
            // last.
            const uint32_t bits = std::bit_cast<uint32_t>(src[0]);
            for (int k = 0; k < 4; ++k) out[k] = float((bits >> (8 * k)) & 0xFF) / 255.0f;
            break;
        }
    }
}

}  // namespace

// The caller owns the returned program.
SoftProgram* compileProgram(const ShaderCode& vertex, const ShaderCode& fragment, bool allowFastPaths) {
    auto* p = new SoftProgram;
    auto convert = [](const ShaderCode& sc, std::vector<ResolvedOp>& out) {
        out.reserve(sc.code.size());
        for (const Instruction& ins : sc.code) {
            ResolvedOp o;
            o.op = ins.op;
            // Operations without a destination keep the defaults of ResolvedOp; uninitialisedReads
            // leaves out Kil's for this reason.
            if (writesDestination(ins.op)) {
                o.dst = resolveDest(ins.dst);
                o.mask = ins.dst.mask;
            }
            o.a = resolve(ins.src[0]);
            if (sourceCount(ins.op) > 1) o.b = resolve(ins.src[1]);
            o.sampler = uint8_t(ins.sampler);
            o.state = ins.state;
            out.push_back(o);
        }
    };
    convert(vertex, p->vertexOps);
    convert(fragment, p->fragmentOps);
    p->usesRelative = vertex.usesRelative;
    p->needsDerivatives = fragment.needsDerivatives;
    // Only varyings that one program writes and the other reads are worth interpolating.
    p->varyingsRead = uint8_t(fragment.varyingsRead & vertex.varyingsWritten);
    p->varyingIndex.fill(-1);
    // Slots are handed out without gaps: with bits 0 and 2 set, varyings 0 and 2 get neighbouring
    // slots and varying 1 keeps −1.
    for (int i = 0; i < NUM_VARYINGS; ++i)
        if (p->varyingsRead & (1u << i)) p->varyingIndex[size_t(i)] = int8_t(p->numVaryings++);
    // Needed before the fast-path checks, which look into vertexInit.
    p->vertexInit = uninitialisedReads(p->vertexOps);
    p->fragmentInit = uninitialisedReads(p->fragmentOps);
    if (allowFastPaths) {
        recogniseVertex(*p);
        recogniseFragment(*p);
        // A fast fragment program reads only interpolated varyings it knows to be complete.
        const auto needs = [&](int v) {
            // A bit in vertexInit means the vertex program may leave that component unset, and a
            // missing slot means there is nothing to interpolate. Either sends the fragment
            // program back to the interpreter; the vertex fast path is not affected.
            return p->varyingIndex[size_t(v)] >= 0 && (p->vertexInit[size_t(local::VARYING + v)] & 0x0F) == 0;
        };
        if (p->fastFragment == FastFragment::Color && !needs(p->ffast.colorVarying)) p->fastFragment = FastFragment::None;
        if (p->fastFragment == FastFragment::Texture && !needs(p->ffast.coordVarying)) p->fastFragment = FastFragment::None;
        if (p->fastFragment == FastFragment::TintedTexture &&
            (!needs(p->ffast.coordVarying) || !needs(p->ffast.colorVarying)))
            p->fastFragment = FastFragment::None;
    }
    return p;
}

// Writes the position to out[0..3] and then four floats per varying slot, so slot 1 starts at
// out[8]. The result is false only if a relative read fell outside the constants.
bool runVertex(const SoftProgram& p, const float* constants, const VertexInput& in, float* out) {
    if (p.fastVertex == FastVertex::Transform) {
        // The very float operations of m44, mul and mov in the interpreter, without interpreting.
        const auto& f = p.vfast;
        float a[4];
        widen(in.data[f.posAttr], in.format[f.posAttr], a);
        for (int row = 0; row < 4; ++row) {
            const float* m = constants + (f.posConst + row) * 4;
            out[row] = ((a[0] * m[0] + a[1] * m[1]) + a[2] * m[2]) + a[3] * m[3];
        }
        for (const auto& c : f.copies) {
            const int slot = p.varyingIndex[size_t(c.varying)];
            // Recognised, but not read by the fragment program, so it has no room in out.
            if (slot < 0) continue;
            float* o = out + 4 + slot * 4;
            widen(in.data[c.attr], in.format[c.attr], o);
            if (c.constant >= 0) {
                const float* k = constants + c.constant * 4;
                for (int i = 0; i < 4; ++i) o[i] = o[i] * k[i];
            }
        }
        // Programs with relative operands are never recognised, so no read can have been out of
        // range.
        return true;
    }

    float attributes[NUM_ATTRIBUTES * 4];
    for (int i = 0; i < NUM_ATTRIBUTES; ++i)
        if (in.data[i]) widen(in.data[i], in.format[i], attributes + i * 4);
    float locals[local::COUNT * 4];
    // Locals not marked here stay unset on purpose, as they are written before they are read. An
    // opcode that comes to read more components in Machine::run must be reflected in
    // uninitialisedReads as well.
    for (int r = 0; r < local::COUNT; ++r)
        for (int k = 0; k < 4; ++k)
            if (p.vertexInit[size_t(r)] & (1u << k)) locals[r * 4 + k] = 0.0f;
    Machine<float> m{attributes, constants, NUM_VERTEX_CONSTANTS, locals, nullptr};
    m.run(p.vertexOps);
    std::memcpy(out, locals + local::OUTPUT * 4, 16);
    for (int v = 0; v < NUM_VARYINGS; ++v)
        if (p.varyingIndex[size_t(v)] >= 0)
            std::memcpy(out + 4 + p.varyingIndex[size_t(v)] * 4, locals + (local::VARYING + v) * 4, 16);
    return m.inRange;
}

namespace {

template <class T>
bool runFragmentAs(const SoftProgram& p, const float* constants, const SoftTexture* const* textures,
                   const FragmentInput& in, uint32_t& color) {
    T locals[local::COUNT * 4];
    // This has to come before the varyings are loaded: the fragment program reads them without
    // writing them, so they are marked too, and zeroing later would wipe them. A varying without a
    // slot keeps these zeros.
    for (int r = 0; r < local::COUNT; ++r)
        for (int k = 0; k < 4; ++k)
            if (p.fragmentInit[size_t(r)] & (1u << k)) locals[r * 4 + k] = cst<T>(0.0f);
    for (int v = 0; v < NUM_VARYINGS; ++v) {
        const int slot = p.varyingIndex[size_t(v)];
        if (slot < 0) continue;
        T* d = locals + (local::VARYING + v) * 4;
        for (int k = 0; k < 4; ++k) {
            // in.dx and in.dy are touched only in the Dual version, so the plain one needs only
            // in.values.
            if constexpr (std::is_same_v<T, Dual>) d[k] = Dual{in.values[slot * 4 + k], in.dx[slot * 4 + k], in.dy[slot * 4 + k]};
            else d[k] = in.values[slot * 4 + k];
        }
    }
    Machine<T> m{nullptr, constants, NUM_FRAGMENT_CONSTANTS, locals, textures};
    m.run(p.fragmentOps);
    // A killed pixel leaves color as it was; the caller must look at the result before using it.
    if (m.killed) return false;
    const T* o = locals + local::OUTPUT * 4;
    color = packColor(quantize(val(o[0])), quantize(val(o[1])), quantize(val(o[2])), quantize(val(o[3])));
    return true;
}

}  // namespace

bool runFragment(const SoftProgram& p, const float* constants, const SoftTexture* const* textures,
                 const FragmentInput& in, uint32_t& color) {
    // Decided once per program at compile time, so programs that need no derivatives avoid the
    // cost of carrying them.
    if (p.needsDerivatives) return runFragmentAs<Dual>(p, constants, textures, in, color);
    return runFragmentAs<float>(p, constants, textures, in, color);
}

}  // namespace platform::gpu::soft
