// Decoded programs as GLSL 3.30.
//
// Registers keep their names (va0, vc[i], vt0, v0, fc[i], ft0, fs as one sampler per unit); op
// and oc are the locals vo and fo. Every instruction computes all four components and writes the
// masked ones (destination component k takes result component k), so the code reads like the
// bytecode. Temporaries, outputs and varyings start at zero: whatever a program reads before
// writing it reads as zero, as on the software device.
//
// The vertex program ends by turning its output into GL's conventions: y negated (memory row 0
// is the top), and z remapped so that the visible 0 ≤ z ≤ w becomes GL's −w ≤ z ≤ w. The
// fragment program kills at the end rather than where kil stands, so that every texture lookup
// stays in uniform control flow (GL's implicit derivatives need it), and clamps its output with
// NaN giving 0.

#include <algorithm>
#include <string>

#include "platform/core/Error.h"
#include "platform/gpu/gl/GlInternal.h"

namespace platform::gpu::gl {

namespace {

constexpr char COMPONENTS[] = "xyzw";

struct Writer {
    explicit Writer(ShaderKind k) : kind(k) {}
    ShaderKind kind;
    std::string out;
    bool usesRelative = false;
    bool usesNrm = false;
    bool usesMip = false;
    std::vector<SamplerUnit>* units = nullptr;  // fragment programs

    bool vertex() const { return kind == ShaderKind::Vertex; }

    std::string reg(RegType type, int index) const {
        switch (type) {
            case RegType::Attribute: return "va" + std::to_string(index);
            case RegType::Constant: return std::string(vertex() ? "vc[" : "fc[") + std::to_string(index) + "]";
            case RegType::Temporary: return std::string(vertex() ? "vt" : "ft") + std::to_string(index);
            case RegType::Output: return vertex() ? "vo" : "fo";
            case RegType::Varying: return "v" + std::to_string(index);
            default: return "vec4(0.0)";
        }
    }

    static std::string swizzle(uint8_t s) {
        if (s == 0xE4) return "";
        std::string r = ".";
        for (int k = 0; k < 4; ++k) r += COMPONENTS[(s >> (2 * k)) & 3];
        return r;
    }

    // A source operand (row `row` of a matrix operand), swizzled.
    std::string source(const Source& s, int row = 0) const {
        std::string base;
        if (s.relative) {
            base = "rel(" + reg(s.indexType, s.index) + "." + COMPONENTS[s.indexSelect & 3] + ", " +
                   std::to_string(int(s.offset) + row) + ")";
        } else {
            base = reg(s.type, s.index + row);
        }
        return base + swizzle(s.swizzle);
    }

    int unitFor(const Instruction& ins) {
        for (size_t u = 0; u < units->size(); ++u)
            if ((*units)[u].sampler == ins.sampler && (*units)[u].state == ins.state) return int(u);
        units->push_back({uint8_t(ins.sampler), ins.state});
        return int(units->size() - 1);
    }

    std::string expression(const Instruction& ins) {
        const std::string a = source(ins.src[0]);
        const std::string b = sourceCount(ins.op) > 1 && ins.op != Opcode::Tex ? source(ins.src[1]) : "";
        auto rows = [&](int n, bool three) {
            std::string r = "vec4(";
            for (int k = 0; k < n; ++k) {
                const std::string m = source(ins.src[1], k);
                r += three ? "dot((" + a + ").xyz, (" + m + ").xyz)" : "dot(" + a + ", " + m + ")";
                r += k + 1 < n ? ", " : "";
            }
            return r + (n == 3 ? ", 0.0)" : ")");
        };
        switch (ins.op) {
            case Opcode::Mov: return a;
            case Opcode::Add: return a + " + " + b;
            case Opcode::Sub: return a + " - " + b;
            case Opcode::Mul: return a + " * " + b;
            case Opcode::Div: return a + " / " + b;
            case Opcode::Rcp: return "1.0 / " + a;
            case Opcode::Min: return "min(" + a + ", " + b + ")";
            case Opcode::Max: return "max(" + a + ", " + b + ")";
            case Opcode::Frc: return "fract(" + a + ")";
            case Opcode::Sqt: return "sqrt(" + a + ")";
            case Opcode::Rsq: return "1.0 / sqrt(" + a + ")";
            case Opcode::Pow: return "pow(" + a + ", " + b + ")";
            case Opcode::Log: return "log2(" + a + ")";
            case Opcode::Exp: return "exp2(" + a + ")";
            case Opcode::Nrm: usesNrm = true; return "nrm(" + a + ")";
            case Opcode::Sin: return "sin(" + a + ")";
            case Opcode::Cos: return "cos(" + a + ")";
            case Opcode::Crs: return "vec4(cross((" + a + ").xyz, (" + b + ").xyz), 0.0)";
            case Opcode::Dp3: return "vec4(dot((" + a + ").xyz, (" + b + ").xyz))";
            case Opcode::Dp4: return "vec4(dot(" + a + ", " + b + "))";
            case Opcode::Abs: return "abs(" + a + ")";
            case Opcode::Neg: return "-(" + a + ")";
            case Opcode::Sat: return "clamp(" + a + ", 0.0, 1.0)";
            case Opcode::M33: return rows(3, true);
            case Opcode::M34: return rows(3, false);
            case Opcode::M44: return rows(4, false);
            case Opcode::Sge: return "vec4(greaterThanEqual(" + a + ", " + b + "))";
            case Opcode::Slt: return "vec4(lessThan(" + a + ", " + b + "))";
            case Opcode::Seq: return "vec4(equal(" + a + ", " + b + "))";
            case Opcode::Sne: return "vec4(notEqual(" + a + ", " + b + "))";
            case Opcode::Sgn: return "sign(" + a + ")";
            case Opcode::Tex: {
                const std::string unit = "s" + std::to_string(unitFor(ins));
                if (ins.state.mip == SamplerMip::None) return "texture(" + unit + ", (" + a + ").xy)";
                usesMip = true;
                return "sampleMip(" + unit + ", (" + a + ").xy, " + std::to_string(ins.state.biasEighths) + ".0 / 8.0)";
            }
            case Opcode::Kil: break;
        }
        return a;
    }

    void instruction(const Instruction& ins) {
        if (ins.op == Opcode::Kil) {
            out += "    killed = killed || (" + source(ins.src[0]) + ").x < 0.0;\n";
            return;
        }
        const std::string e = expression(ins);
        const uint8_t mask = ins.dst.mask;
        if (mask == 0) {
            // Nothing is written, but a relative read still counts.
            out += "    scratch = " + e + ";\n";
            return;
        }
        std::string d = reg(ins.dst.type, ins.dst.index);
        if (mask == 0x0F) {
            out += "    " + d + " = " + e + ";\n";
            return;
        }
        std::string m = ".";
        for (int k = 0; k < 4; ++k)
            if (mask & (1u << k)) m += COMPONENTS[k];
        out += "    " + d + m + " = (" + e + ")" + m + ";\n";
    }

    std::string body(const ShaderCode& code) {
        out.clear();
        for (const Instruction& ins : code.code) {
            usesRelative = usesRelative || ins.src[0].relative || ins.src[1].relative;
            instruction(ins);
        }
        return out;
    }
};

// The constant registers a program reads: all of them when it reads relatively.
int constantsRead(const ShaderCode& code, int fileSize) {
    if (code.usesRelative) return fileSize;
    int n = 0;
    for (const Instruction& ins : code.code)
        for (int s = 0; s < sourceCount(ins.op); ++s) {
            if (ins.op == Opcode::Tex && s == 1) continue;
            const Source& src = ins.src[s];
            if (src.type != RegType::Constant) continue;
            const bool matrix = s == 1 && (ins.op == Opcode::M33 || ins.op == Opcode::M34 || ins.op == Opcode::M44);
            n = std::max(n, src.index + (matrix ? (ins.op == Opcode::M44 ? 4 : 3) : 1));
        }
    return n;
}

std::string temporaries(char prefix) {
    std::string r = "    vec4 scratch;\n";
    for (int i = 0; i < NUM_TEMPORARIES; ++i)
        r += std::string("    vec4 ") + prefix + "t" + std::to_string(i) + " = vec4(0.0);\n";
    return r;
}

// The level of detail of a mip-mapped lookup, computed here rather than by the driver (whose
// approximations vary): log2 of the larger footprint of a pixel in texels, plus the bias.
const char* SAMPLE_MIP =
    "vec4 sampleMip(sampler2D s, vec2 uv, float bias) {\n"
    "    vec2 size = vec2(textureSize(s, 0));\n"
    "    vec2 dx = dFdx(uv) * size, dy = dFdy(uv) * size;\n"
    "    float rho2 = max(dot(dx, dx), dot(dy, dy));\n"
    "    return textureLod(s, uv, (rho2 > 0.0 ? 0.5 * log2(rho2) : -64.0) + bias);\n"
    "}\n";

const char* NRM = "vec4 nrm(vec4 a) { return vec4(a.xyz * (1.0 / sqrt(dot(a.xyz, a.xyz))), 0.0); }\n";

// A relative read: the index truncated plus the offset; outside the file it reads zero and
// marks the vertex (which the probe program shows).
const char* REL =
    "bool outOfRange = false;\n"
    "vec4 rel(float index, int offset) {\n"
    "    int r = index > -1.0e9 && index < 1.0e9 ? int(index) + offset : -1;\n"
    "    if (r < 0 || r >= 128) { outOfRange = true; return vec4(0.0); }\n"
    "    return vc[r];\n"
    "}\n";

}  // namespace

GlslProgram translateProgram(const ShaderCode& vertex, const ShaderCode& fragment) {
    GlslProgram p;
    p.vertexConstants = constantsRead(vertex, NUM_VERTEX_CONSTANTS);
    p.fragmentConstants = constantsRead(fragment, NUM_FRAGMENT_CONSTANTS);
    const uint8_t linked = uint8_t(vertex.varyingsWritten & fragment.varyingsRead);

    // Vertex program.
    Writer vw(ShaderKind::Vertex);
    const std::string vbody = vw.body(vertex);
    std::string head = "#version 330 core\n";
    for (int i = 0; i < NUM_ATTRIBUTES; ++i)
        if (vertex.attributesRead & (1u << i))
            head += "layout(location = " + std::to_string(i) + ") in vec4 va" + std::to_string(i) + ";\n";
    if (p.vertexConstants) head += "uniform vec4 vc[" + std::to_string(p.vertexConstants) + "];\n";
    for (int i = 0; i < NUM_VARYINGS; ++i)
        if (linked & (1u << i)) head += "out vec4 v" + std::to_string(i) + ";\n";
    if (vw.usesRelative) head += REL;
    if (vw.usesNrm) head += NRM;
    std::string start = "void main() {\n" + temporaries('v') + "    vec4 vo = vec4(0.0);\n";
    for (int i = 0; i < NUM_VARYINGS; ++i) {
        if (linked & (1u << i)) start += "    v" + std::to_string(i) + " = vec4(0.0);\n";
        else if (vertex.varyingsWritten & (1u << i)) start += "    vec4 v" + std::to_string(i) + " = vec4(0.0);\n";
    }
    p.vertex = head + start + vbody +
               "    gl_Position = vec4(vo.x, -vo.y, 2.0 * vo.z - vo.w, vo.w);\n"
               "}\n";
    if (vw.usesRelative) {
        // Drawn as points: inside the target where a read fell outside the constants, else
        // outside the clip volume.
        p.probeVertex = head + start + vbody +
                        "    gl_Position = outOfRange ? vec4(0.0, 0.0, 0.0, 1.0) : vec4(2.0, 2.0, 0.0, 1.0);\n"
                        "}\n";
        p.probeFragment = "#version 330 core\nlayout(location = 0) out vec4 color;\nvoid main() { color = vec4(0.0); }\n";
    }

    // Fragment program.
    Writer fw(ShaderKind::Fragment);
    fw.units = &p.units;
    const std::string fbody = fw.body(fragment);
    head = "#version 330 core\n";
    for (int i = 0; i < NUM_VARYINGS; ++i)
        if (linked & (1u << i)) head += "in vec4 v" + std::to_string(i) + ";\n";
    if (p.fragmentConstants) head += "uniform vec4 fc[" + std::to_string(p.fragmentConstants) + "];\n";
    for (size_t u = 0; u < p.units.size(); ++u) head += "uniform sampler2D s" + std::to_string(u) + ";\n";
    head += "layout(location = 0) out vec4 color;\n";
    if (fw.usesNrm) head += NRM;
    if (fw.usesMip) head += SAMPLE_MIP;
    start = "void main() {\n" + temporaries('f') + "    vec4 fo = vec4(0.0);\n    bool killed = false;\n";
    for (int i = 0; i < NUM_VARYINGS; ++i)
        if ((fragment.varyingsRead & ~linked) & (1u << i)) start += "    vec4 v" + std::to_string(i) + " = vec4(0.0);\n";
    p.fragment = head + start + fbody +
                 "    if (killed) discard;\n"
                 "    color = mix(vec4(0.0), min(fo, vec4(1.0)), greaterThan(fo, vec4(0.0)));\n"
                 "}\n";
    return p;
}

}  // namespace platform::gpu::gl
