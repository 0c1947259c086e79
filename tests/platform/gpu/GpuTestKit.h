/*
 * Builds what a GPU test needs and checks the picture that comes back. Operands and instructions
 * are plain structs that program() packs into bytecode, and quadProgram() pairs a vertex and a
 * fragment listing in one uploaded program. A Fixture opens a device and a context of fixed size;
 * its draw() turns quads into buffers and binds them in the layout quadProgram() expects. The
 * caller clears first, draws, then reads the pixels, for instance with frame(), and hands them to
 * expectGolden() or expectSameImage(). draw() overwrites vc0–vc4 and fs0, so a test's own vertex
 * constants belong at vc5 or above.
 */
#pragma once
// Shared helpers of the GPU tests: a context on the software backend, shader bytecode written
// instruction by instruction (the framework's own programs among them), quads in the framework's
// vertex layout, and golden-image comparison.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/image/BitmapData.h"
#include "platform/data/ByteArray.h"
#include "platform/core/Error.h"
#include "platform/image/ImageCodec.h"
#include "platform/gpu/GpuContext.h"
#include "platform/gpu/soft/SoftBackend.h"

namespace gputest {

using namespace platform;

// ---------------------------------------------------------------------------------------------
// Bytecode

enum Reg : uint32_t { VA = 0, VC = 1, TMP = 2, OUT = 3, VAR = 4, FS = 5 };
// A mask has one bit per component with x lowest, so 0x05 writes x and z. A swizzle has two bits
// per component, so 0xE4 reads x, y, z, w in order and 0x55 reads y four times.
struct Operand {
    Reg type;
    uint32_t index;
    uint32_t maskOrSwizzle;
    // When this is false, program() writes zeros for indexType and select, whereas offset is
    // written either way.
    bool relative = false;
    Reg indexType = VA;
    uint32_t select = 0, offset = 0;
};
inline Operand dst(Reg t, uint32_t i, uint32_t mask = 0x0F) { return {t, i, mask}; }
inline Operand src(Reg t, uint32_t i, uint32_t swizzle = 0xE4) { return {t, i, swizzle}; }
// vc[<indexType><index>.<select> + offset]
inline Operand relative(Reg indexType, uint32_t index, uint32_t select, uint32_t offset, uint32_t swizzle = 0xE4) {
    return {VC, index, swizzle, true, indexType, select, offset};
}

// For a sampling instruction b carries just the sampler number in its index. program() tests
// sampler before hasB, and ignores b when neither is set.
struct Ins {
    uint32_t opcode;
    Operand d;
    Operand a;
    Operand b;
    bool hasB = false;
    bool sampler = false;
    uint32_t samplerWord = 5;
    int biasByte = 0;
};
inline Ins op(uint32_t code, Operand d, Operand a) { return {code, d, a, {}, false}; }
inline Ins op(uint32_t code, Operand d, Operand a, Operand b) { return {code, d, a, b, true}; }
inline Ins tex(Operand d, Operand coord, uint32_t sampler, uint32_t word, int biasByte = 0) {
    return {0x28, d, coord, {FS, sampler, 0}, false, true, word, biasByte};
}

// After a short header each instruction takes 24 bytes: 4 for the opcode, 4 for the destination
// and 8 for each of two source slots.
inline ByteArray program(bool fragment, const std::vector<Ins>& code) {
    ByteArray b;
    // Must come before the first multi-byte write, so that opcodes and indices are stored low byte
    // first.
    b.setEndian(Endian::LittleEndian);
    b.writeByte(0xA0);
    b.writeUnsignedInt(1);
    b.writeByte(0xA1);
    b.writeByte(fragment ? 1 : 0);
    for (const Ins& i : code) {
        b.writeUnsignedInt(i.opcode);
        b.writeShort(int(i.d.index));
        b.writeByte(int(i.d.maskOrSwizzle));
        b.writeByte(int(i.d.type));
        auto source = [&](const Operand& s) {
            b.writeShort(int(s.index));
            b.writeByte(int(s.offset));
            b.writeByte(int(s.maskOrSwizzle));
            b.writeByte(int(s.type));
            b.writeByte(s.relative ? int(s.indexType) : 0);
            // The top bit marks the read as indirect; the low bits pick the component of the index
            // register, 1 being y.
            b.writeShort(s.relative ? int(s.select | 0x8000) : 0);
        };
        source(i.a);
        if (i.sampler) {
            b.writeShort(int(i.b.index));
            b.writeByte(i.biasByte);
            b.writeByte(0);
            // The word's low byte falls where an ordinary source keeps its register type, so it
            // has to be 5, the value of FS.
            b.writeUnsignedInt(i.samplerWord);
        } else if (i.hasB) {
            source(i.b);
        } else {
            // An unused second slot still takes its 8 bytes, or every later instruction would
            // start at the wrong offset.
            for (int k = 0; k < 8; ++k) b.writeByte(0);
        }
    }
    return b;
}
inline ByteArray program(bool fragment, std::initializer_list<Ins> code) {
    return program(fragment, std::vector<Ins>(code));
}

enum Opc : uint32_t { MOV = 0x00, MUL = 0x03, M44 = 0x18, KIL = 0x27 };

// Sampler words as the shader assembler writes them.
constexpr uint32_t CLAMP = 0, REPEAT = 1u << 20, NEAREST = 0, LINEAR = 1u << 28, MIPNONE = 0,
                   MIPNEAREST = 1u << 24, MIPLINEAR = 2u << 24;
// The flags start at bit 20, so the OR leaves the low 5 intact: REPEAT | LINEAR gives 0x10100005.
inline uint32_t samplerWord(uint32_t flags) { return 5 | flags; }

// The framework's quad programs: va0 position, va1 colour, va2 uv; vc0 alpha, vc1–vc4 the matrix.
inline Ref<Program3D> quadProgram(GpuContext& c, bool textured, bool tinted, uint32_t flags = LINEAR) {
    auto p = c.createProgram();
    if (!textured) {
        p->upload(program(false, {op(M44, dst(OUT, 0), src(VA, 0), src(VC, 1)),
                                  op(MUL, dst(VAR, 0), src(VA, 1), src(VC, 0))}),
                  program(true, {op(MOV, dst(OUT, 0), src(VAR, 0))}));
    } else if (tinted) {
        p->upload(program(false, {op(M44, dst(OUT, 0), src(VA, 0), src(VC, 1)),
                                  op(MUL, dst(VAR, 0), src(VA, 1), src(VC, 0)), op(MOV, dst(VAR, 1), src(VA, 2))}),
                  program(true, {tex(dst(TMP, 1), src(VAR, 1), 0, samplerWord(flags)),
                                 op(MUL, dst(OUT, 0), src(TMP, 1), src(VAR, 0))}));
    } else {
        // This variant outputs the texel as sampled. It reads neither va1 nor vc0, so vertex
        // colour and the alpha given to draw() have no effect on it.
        p->upload(program(false, {op(M44, dst(OUT, 0), src(VA, 0), src(VC, 1)), op(MOV, dst(VAR, 1), src(VA, 2))}),
                  program(true, {tex(dst(OUT, 0), src(VAR, 1), 0, samplerWord(flags))}));
    }
    return p;
}

// ---------------------------------------------------------------------------------------------
// Scenes

struct Vertex {
    // The order is the buffer layout: draw() copies the eight numbers as they stand and binds them
    // at offsets 0, 2 and 6.
    double x, y, r, g, b, a, u, v;
};
struct Quad {
    Vertex v[4];  // top left, top right, bottom left, bottom right
};

// 0xFF8000 becomes red 1, green 128/255 and blue 0. The colour is not multiplied by alpha, and uv
// spans the whole texture.
inline Quad rect(double x, double y, double w, double h, uint32_t rgb = 0xFFFFFF, double alpha = 1.0) {
    const double r = ((rgb >> 16) & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0, b = (rgb & 0xFF) / 255.0;
    return {{{x, y, r, g, b, alpha, 0, 0},
             {x + w, y, r, g, b, alpha, 1, 0},
             {x, y + h, r, g, b, alpha, 0, 1},
             {x + w, y + h, r, g, b, alpha, 1, 1}}};
}

// Stage pixels to clip space (+y up), z 0.5 and w 1, as the 2D projection does.
inline Matrix3D pixelProjection(int width, int height) {
    Matrix3D m;
    // The translation sits in elements 12–14. At 64 × 64, pixel (32, 16) maps to x = 32 · 2/64 − 1
    // = 0 and y = 1 − 16 · 2/64 = 0.5.
    const double raw[16] = {2.0 / width, 0, 0, 0, 0, -2.0 / height, 0, 0, 0, 0, 1, 0, -1, 1, 0.5, 1};
    m.setRawData(raw);
    return m;
}

struct Fixture {
    // Declared before the context, so it is destroyed after it.
    Ref<gpu::soft::SoftBackend> backend = makeRef<gpu::soft::SoftBackend>();
    Ref<GpuContext> context;
    int width, height;

    Fixture(int w = 64, int h = 64, Profile profile = Profile::BaselineConstrained) : width(w), height(h) {
        open(*backend, profile);
    }
    // A context on another backend (backend stays an unused software one).
    Fixture(gpu::Backend& other, int w = 64, int h = 64, Profile profile = Profile::BaselineConstrained)
        : width(w), height(h) {
        open(other, profile);
    }

    // Draws the quads with the given program, matrix and texture (bound at fs0 when given).
    void draw(Program3D* p, const std::vector<Quad>& quads, const Matrix3D& mvp, TextureBase* texture = nullptr,
              double alpha = 1.0) {
        GpuContext& c = *context;
        std::vector<double> data;
        std::vector<uint32_t> indices;
        for (size_t q = 0; q < quads.size(); ++q) {
            for (const Vertex& v : quads[q].v) data.insert(data.end(), {v.x, v.y, v.r, v.g, v.b, v.a, v.u, v.v});
            // Each quad has its own four vertices, so the second one uses 4, 5, 6 and 5, 7, 6.
            // Both triangles wind the same way and share the diagonal from top right to bottom
            // left.
            const uint32_t b = uint32_t(q * 4);
            indices.insert(indices.end(), {b, b + 1, b + 2, b + 1, b + 3, b + 2});
        }
        auto vb = c.createVertexBuffer(int(quads.size() * 4), 8);
        vb->uploadFromVector(data, 0, int(quads.size() * 4));
        auto ib = c.createIndexBuffer(int(indices.size()));
        ib->uploadFromVector(indices, 0, int(indices.size()));
        // All four channels are scaled alike, which keeps a premultiplied colour premultiplied.
        const double renderAlpha[4] = {alpha, alpha, alpha, alpha};
        c.setProgram(p);
        c.setProgramConstantsFromVector("vertex", 0, renderAlpha, 1);
        // The transposed upload puts one matrix row in each of vc1–vc4, as m44 takes a dot product
        // per register.
        c.setProgramConstantsFromMatrix("vertex", 1, mvp, true);
        c.setVertexBufferAt(0, vb.get(), 0, "float2");
        c.setVertexBufferAt(1, vb.get(), 2, "float4");
        c.setVertexBufferAt(2, vb.get(), 6, "float2");
        c.setTextureAt(0, texture);
        c.drawTriangles(ib.get(), 0, int(quads.size() * 2));
        // Unbinds the texture so that it does not carry over into the next draw.
        c.setTextureAt(0, nullptr);
    }
    void draw(Program3D* p, const std::vector<Quad>& quads, TextureBase* texture = nullptr) {
        draw(p, quads, pixelProjection(width, height), texture);
    }

    void open(gpu::Backend& b, Profile profile) {
        // Uses width and height below, so the constructors call this from their bodies, once both
        // are set.
        gpu::DeviceRequest r = b.createDevice("auto", profile);
        if (!r.device) throw Error("No device: " + r.errorText);
        context = makeRef<GpuContext>(nullptr, std::move(r.device), profile);
        context->configureBackBuffer(width, height, 0, true);
        // Treats source colours as already multiplied by alpha. The setting lasts until a test
        // replaces it.
        context->setBlendFactors("one", "oneMinusSourceAlpha");
    }

    // The back buffer, straight alpha.
    Ref<BitmapData> frame() {
        auto b = makeRef<BitmapData>(width, height, true, 0);
        context->drawToBitmapData(b.get());
        return b;
    }
};

// A bitmap texture with premultiplied upload; optionally all mip levels made by halving.
inline Ref<Texture> textureFrom(GpuContext& c, const BitmapData& bmp, bool mipmaps) {
    auto t = c.createTexture(bmp.width(), bmp.height(), "bgra", false);
    t->uploadFromBitmapData(bmp, 0);
    if (mipmaps) {
        Matrix m(0.5, 0, 0, 0.5, 0, 0);
        for (int level = 1; level < t->numLevels(); ++level) {
            // The clamp matters for oblong images: 8 × 2 gives 4 × 1, then 2 × 1, where 2 >> 2
            // alone would be 0.
            BitmapData canvas(std::max(1, bmp.width() >> level), std::max(1, bmp.height() >> level), true, 0);
            // Every level is drawn from the full image, not from the level before, so m has to
            // shrink by half on each pass.
            canvas.draw(bmp, &m, true);
            t->uploadFromBitmapData(canvas, level);
            m.scale(0.5, 0.5);
        }
    }
    return t;
}

// Expects two images of the same size to agree within a per-channel tolerance.
inline void expectSameImage(const BitmapData& image, const BitmapData& expected, const std::string& name,
                            int tolerance = 2) {
    // A size mismatch leaves only this helper, before any pixel is read; the calling test runs on.
    ASSERT_EQ(expected.width(), image.width()) << name;
    ASSERT_EQ(expected.height(), image.height()) << name;
    int bad = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const uint32_t a = image.getPixel32(x, y), b = expected.getPixel32(x, y);
            for (int k = 0; k < 32; k += 8) {
                // Signed, because an unsigned difference would wrap when the expected channel is
                // larger. With tolerance 2, a difference of 2 passes and 3 fails.
                const int d = int((a >> k) & 0xFF) - int((b >> k) & 0xFF);
                if (d > tolerance || d < -tolerance) {
                    // Counts pixels, not channels, since the loop breaks at the first bad channel.
                    // The first five are reported one by one, and the check at the end gives the
                    // total.
                    if (bad++ < 5)
                        ADD_FAILURE() << name << ": pixel (" << x << ", " << y << ") is " << std::hex << a
                                      << ", expected " << b;
                    break;
                }
            }
        }
    EXPECT_EQ(bad, 0) << name;
}

inline std::string goldenPath(const std::string& name) {
    return std::string(GLOAMREACH_TEST_DATA) + "/platform/gpu/golden/" + name + ".png";
}

// Compares with tests/platform/gpu/golden/<name>.png (per-channel tolerance). With
// GLOAMREACH_UPDATE_GOLDEN set, writes the image instead.
inline void expectGolden(const BitmapData& image, const std::string& name, int tolerance = 2) {
    // Only the variable's presence counts, so even a value of 0 selects update mode. Nothing is
    // compared in such a run.
    if (std::getenv("GLOAMREACH_UPDATE_GOLDEN")) {
        savePNG(image, goldenPath(name));
        return;
    }
    Ref<BitmapData> golden;
    try {
        golden = loadImageFile(goldenPath(name));
    } catch (const platform::Error& e) {
        ADD_FAILURE() << e.message() << " (run with GLOAMREACH_UPDATE_GOLDEN=1 to create it)";
        // golden is still null here, so the comparison below must not be reached.
        return;
    }
    expectSameImage(image, *golden, name, tolerance);
}

}  // namespace gputest
