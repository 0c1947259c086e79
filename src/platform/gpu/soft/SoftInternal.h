#pragma once
// Internals of the software reference device, shared by its source files.
//
// Every stage is defined once and used by both the bytecode interpreter and the fast paths, which
// is what makes the fast paths give the same pixels: varyings are evaluated by one function,
// textures sampled by one function (integer bilinear filtering, 8 bits of sub-texel precision),
// shader outputs quantised by one function and blended in 8-bit integers by one function.
//
// Pixels everywhere are premultiplied ARGB in a uint32 (alpha in the top byte), row 0 at the top.

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/gpu/Bytecode.h"
#include "platform/gpu/Device.h"

namespace platform::gpu::soft {

// ---------------------------------------------------------------------------------------------
// Resources

struct SoftVertexBuffer final : DeviceVertexBuffer {
    SoftVertexBuffer(int numVertices, int stride) : stride(stride), data(size_t(numVertices) * size_t(stride), 0.0f) {}
    void upload(std::span<const double> values, int startVertex, int numVertices) override;
    int stride;
    std::vector<float> data;
    uint64_t* uploads = nullptr;
};

struct SoftIndexBuffer final : DeviceIndexBuffer {
    explicit SoftIndexBuffer(int n) : indices(size_t(n), 0) {}
    void upload(std::span<const uint16_t> values, int startIndex) override;
    std::vector<uint16_t> indices;
    uint64_t* uploads = nullptr;
};

struct TexLevel {
    int width = 0, height = 0;
    PixelBuffer texels;
};

struct SoftTexture final : DeviceTexture {
    SoftTexture(TextureKind kind, int width, int height, int levels);
    void uploadLevel(int level, const uint32_t* pixels, int stride) override;
    void adoptLevel(int level, PixelBuffer&& pixels, int width) override;
    // Gives every level not uploaded its texels, transparent black: before the texture is drawn
    // from or into. (Made only then, a level that is uploaded first is never written twice.)
    void materialize();
    TextureKind kind;
    std::vector<TexLevel> levels;
    std::vector<uint8_t> stencil;  // made when the texture is first a target with depth and stencil
    uint64_t* uploads = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Sampling

// λ from the texture-coordinate derivatives (per screen pixel) of a level-0 size w × h.
float mipLambda(float dudx, float dvdx, float dudy, float dvdy, int w, int h);
// The filtered colour of one level at (u, v).
uint32_t sampleLevel(const TexLevel& level, float u, float v, SamplerWrap wrap, SamplerFilter filter);
// λ with the sampler's bias for a texture, from the derivatives of the coordinates.
float textureLambda(const SoftTexture& tex, const SamplerState& state, float dudx, float dvdx, float dudy, float dvdy);
// The filtered colour with mip selection; lambda already includes the bias (ignored without mips).
uint32_t sampleTexture(const SoftTexture& tex, float u, float v, const SamplerState& state, float lambda);

// A channel of a sample as the shader sees it (0..1).
inline float unitChannel(uint32_t c) { return float(c) * (1.0f / 255.0f); }

// ---------------------------------------------------------------------------------------------
// Output and blending

// A shader output component clamped to 0..1 and rounded to 8 bits (half up); NaN gives 0.
inline uint32_t quantize(float x) {
    if (!(x > 0.0f)) return 0;
    if (x >= 1.0f) return 255;
    return uint32_t(std::floor(x * 255.0f + 0.5f));
}

inline uint32_t packColor(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return a << 24 | r << 16 | g << 8 | b; }

uint32_t blendPixel(uint32_t src, uint32_t dst, BlendFactor sf, BlendFactor df);

// The tinted program's colour when it is the same over a whole triangle: for each channel k
// (r, g, b, a) the table of quantize(unitChannel(c) × value[k]) for every c, which is what the
// program's mul gives. Usually each table is also a line in 16-bit arithmetic,
// floor((floor(c·256·mul / 65536) + add) / 256) (wrapping sums), with mul and add found by search
// and checked for all 256 channel values; the wide spans then need two multiplies for eight
// pixels instead of the float operations.
struct TintTable {
    float value[4] = {};
    bool valid = false;
    bool linear = false;
    uint8_t table[4][256] = {};
    uint16_t mul[4] = {}, add[4] = {};
};

// Makes the table of these values, unless it holds them already (bit for bit).
void prepareTint(TintTable& t, const float value[4]);

// The tables of the last few tints, so that content switching between a handful of colours from
// one triangle to the next (tinted armatures, fading panels) makes each table once, not per switch.
class TintCache {
public:
    const TintTable& get(const float value[4]);

private:
    static constexpr size_t SIZE = 16;
    std::array<TintTable, SIZE> mTables;
    size_t mLast = 0;  // the last one asked for, tried first
    size_t mNext = 0;  // the next one to replace, oldest first
};

// ---------------------------------------------------------------------------------------------
// Programs

// Where a source is read from: attributes (vertex programs only), the constants, or the
// program's own registers (temporaries, then the output, then the varyings).
enum class File : uint8_t { Attribute, Constant, Local };

// Local register numbers.
namespace local {
inline constexpr int TEMP = 0, OUTPUT = NUM_TEMPORARIES, VARYING = OUTPUT + 1, COUNT = VARYING + NUM_VARYINGS;
}

struct ResolvedSource {
    File file = File::Local;
    uint16_t index = 0;
    uint8_t swizzle = 0xE4;
    bool relative = false;
    File indexFile = File::Attribute;
    uint16_t indexIndex = 0;
    uint8_t indexSelect = 0;
    uint8_t offset = 0;
};

struct ResolvedOp {
    Opcode op = Opcode::Mov;
    uint16_t dst = 0;
    uint8_t mask = 0;
    ResolvedSource a, b;
    uint8_t sampler = 0;
    SamplerState state;
};

// Recognised programs that run as specialised loops (identical results, no interpretation).
enum class FastVertex : uint8_t {
    None,
    // m44 op, va, vc followed by any movs of attributes and muls of attribute by constant into
    // varyings, all with full masks and plain swizzles.
    Transform,
};

enum class FastFragment : uint8_t {
    None,
    Color,         // mov oc, v
    Texture,       // tex oc, v, fs
    TintedTexture, // tex ft, v, fs; mul oc, ft, v
};

struct SoftProgram final : DeviceProgram {
    std::vector<ResolvedOp> vertexOps, fragmentOps;
    bool usesRelative = false;
    bool needsDerivatives = false;
    uint8_t varyingsRead = 0;  // read by the fragment program and written by the vertex program
    int numVaryings = 0;       // interpolated varyings (those read)
    std::array<int8_t, NUM_VARYINGS> varyingIndex{};  // varying register → position in the vertex, or −1
    std::array<uint8_t, NUM_VARYINGS> varyingMask{};  // components the vertex program writes
    // Local register components that may be read before they are written, or are never written
    // but passed on (the output, varyings): zeroed at the start of each run.
    std::array<uint8_t, local::COUNT> vertexInit{}, fragmentInit{};

    FastVertex fastVertex = FastVertex::None;
    struct VertexFast {
        int posAttr = 0, posConst = 0;
        struct Copy {
            int varying, attr, constant;  // constant −1 for a mov
        };
        std::vector<Copy> copies;
    } vfast;
    FastFragment fastFragment = FastFragment::None;
    struct FragmentFast {
        int coordVarying = 0, colorVarying = 0, sampler = 0;
        SamplerState state;
    } ffast;
};

SoftProgram* compileProgram(const ShaderCode& vertex, const ShaderCode& fragment, bool allowFastPaths);

// One vertex through the vertex program: the clip position and the interpolated varyings, laid
// out as 4 + 4 × numVaryings floats.
struct VertexInput {
    const float* data[NUM_ATTRIBUTES];  // the vertex's first value of each bound attribute
    VertexFormat format[NUM_ATTRIBUTES];
};
// Returns false when a relative read fell outside the constants.
bool runVertex(const SoftProgram& p, const float* constants, const VertexInput& in, float* out);

// The varyings of one fragment (numVaryings × 4 each); dx and dy only when the program needs
// derivatives.
struct FragmentInput {
    const float* values;
    const float* dx;
    const float* dy;
};
// Runs the fragment program; false when it killed the fragment, else the quantised colour.
bool runFragment(const SoftProgram& p, const float* constants, const SoftTexture* const* textures,
                 const FragmentInput& in, uint32_t& color);

// ---------------------------------------------------------------------------------------------
// Rasterising

struct Surface {
    int width = 0, height = 0;
    uint32_t* color = nullptr;
    uint8_t* stencil = nullptr;  // null: no stencil buffer
};

struct DrawState {
    const SoftProgram* program;
    const float* fragmentConstants;
    const SoftTexture* textures[NUM_SAMPLERS];
    Surface target;
    int clipX0, clipY0, clipX1, clipY1;  // the scissor within the target
    BlendFactor sourceFactor, destinationFactor;
    StencilState stencil;
    TriangleFace culling;
    bool useFastPaths;
    TintCache* tints;  // the device's
};

// Clips, sets up and fills one triangle given its three shaded vertices.
void drawTriangle(const DrawState& s, const float* v0, const float* v1, const float* v2);

}  // namespace platform::gpu::soft
