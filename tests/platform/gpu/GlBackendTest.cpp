// The OpenGL backend through headless EGL: the golden scenes, and the same draws on both backends
// compared pixel by pixel. Skipped, saying why, where no headless GL context can be made.

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include "GoldenScenes.h"
#include "platform/runtime/Completions.h"
#include "platform/native/NativeEvent.h"
#include "platform/gpu/GpuStage.h"
#include "platform/gpu/gl/GlBackend.h"
#include "platform/host/GlSurface.h"

using namespace gputest;
using platform::gpu::Opcode;
using platform::gpu::gl::GlBackend;

namespace {

class GlBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!GlBackend::headlessAvailable(&why)) GTEST_SKIP() << "No headless OpenGL context here: " << why;
        backend = makeRef<GlBackend>();
    }
    Ref<GlBackend> backend;
};

// The frame as premultiplied colours, as both devices hold it (so that a difference of one step
// is one step whatever the alpha).
Ref<BitmapData> premultiplied(Fixture& f) {
    auto frame = f.frame();
    for (int y = 0; y < frame->height(); ++y)
        for (int x = 0; x < frame->width(); ++x) {
            const uint32_t c = frame->getPixel32(x, y), a = c >> 24;
            auto m = [a](uint32_t v) { return (v * a + 127) / 255; };
            frame->setPixel32(x, y, a << 24 | m((c >> 16) & 0xFF) << 16 | m((c >> 8) & 0xFF) << 8 | m(c & 0xFF));
        }
    return frame;
}

// Draws the scene on the software device and on GL and expects the same pixels within the
// tolerance.
void expectSameAsSoft(GlBackend& gl, const std::function<void(Fixture&)>& scene, const std::string& name,
                      int tolerance = 2, int w = 64, int h = 64) {
    Fixture soft(w, h), hard(gl, w, h);
    scene(soft);
    scene(hard);
    expectSameImage(*premultiplied(hard), *premultiplied(soft), name, tolerance);
}

uint32_t code(Opcode o) { return uint32_t(o); }

}  // namespace

TEST_F(GlBackendTest, GoldenScenesMatchTheSoftwareImages) {
    for (const GoldenScene& scene : GOLDEN_SCENES) {
        Fixture f(*backend);
        scene.draw(f);
        // GL differentiates texture coordinates over blocks of 2 × 2 pixels, the software device
        // exactly at each pixel: under perspective the chosen mip levels differ a little.
        const int tolerance = std::string(scene.name) == "perspective" ? 16 : 2;
        expectSameImage(*f.frame(), *loadImageFile(goldenPath(scene.name)), scene.name, tolerance);
    }
}

TEST_F(GlBackendTest, EveryOpcodeMatchesTheSoftwareDevice) {
    // Over a 16 × 16 quad, a = v0 × scale + offset and b = v0.yxwz × scale + offset + (0.03, 0.03,
    // 0, 0) (so that comparisons change between pixel centres); the result r is shown as
    // r × outScale + outOffset, its x, y and z in the left quad and its w in the right one, each
    // at alpha 1. Matrix opcodes take fc5 to fc8 as rows.
    struct V {
        double x, y, z, w;
    };
    struct Case {
        const char* name;
        Opcode op;
        int operands;  // 1, 2, or 3 for a matrix
        V scale, offset;
        double outScale, outOffset;
    };
    const V one{1, 1, 1, 1}, zero{0, 0, 0, 0};
    const Case cases[] = {
        {"add", Opcode::Add, 2, one, zero, 0.5, 0},
        {"sub", Opcode::Sub, 2, one, zero, 0.5, 0.5},
        {"mul", Opcode::Mul, 2, {2, 2, 1, 1}, zero, 0.3, 0},
        {"div", Opcode::Div, 2, one, {0.5, 0.5, 1, 1}, 0.4, 0},
        {"rcp", Opcode::Rcp, 1, one, {0.25, 0.25, 2, 4}, 0.25, 0},
        {"min", Opcode::Min, 2, one, zero, 1, 0},
        {"max", Opcode::Max, 2, one, zero, 1, 0},
        {"frc", Opcode::Frc, 1, {4, -3, 1, 1}, {-1.3, 0.2, 0.5, 7.25}, 1, 0},
        {"sqt", Opcode::Sqt, 1, one, {0, 0, 0.25, 0}, 1, 0},
        {"rsq", Opcode::Rsq, 1, one, {0.1, 0.1, 0.5, 3}, 0.3, 0},
        {"pow", Opcode::Pow, 2, {1, 2, 1, 1}, {0.1, 0, 0.5, 1}, 0.5, 0},
        {"log", Opcode::Log, 1, {2, 2, 1, 1}, {0.1, 0.1, 0.7, 3}, 0.2, 0.7},
        {"exp", Opcode::Exp, 1, {4, 4, 1, 1}, {-3, -3, 0.5, -2}, 0.5, 0},
        {"nrm", Opcode::Nrm, 1, {1, -1, 1, 1}, {-0.4, 0.3, 0.5, 0}, 0.5, 0.5},
        {"sin", Opcode::Sin, 1, {6, 6, 1, 1}, {-3, -3, 1, 2}, 0.5, 0.5},
        {"cos", Opcode::Cos, 1, {6, 6, 1, 1}, {-3, -3, 1, 2}, 0.5, 0.5},
        {"crs", Opcode::Crs, 2, {1, -1, 1, 1}, {-0.5, 0.5, 0.3, 0}, 0.5, 0.5},
        {"dp3", Opcode::Dp3, 2, one, {0, 0, 0.5, 9}, 0.3, 0},
        {"dp4", Opcode::Dp4, 2, one, {0, 0, 0.5, -1}, 0.3, 0},
        {"abs", Opcode::Abs, 1, one, {-0.5, -0.5, -0.25, 0.75}, 1, 0},
        {"neg", Opcode::Neg, 1, one, {-0.5, -0.5, -0.25, -1.75}, 1, 0},
        {"sat", Opcode::Sat, 1, {2, 2, 1, 1}, {-0.5, -0.5, 0.25, 1}, 1, 0},
        {"sge", Opcode::Sge, 2, one, zero, 1, 0},
        {"slt", Opcode::Slt, 2, one, zero, 1, 0},
        // A zero scale of z makes a.z and b.z equal.
        {"seq", Opcode::Seq, 2, {1, 1, 0, 1}, zero, 1, 0},
        {"sne", Opcode::Sne, 2, {1, 1, 0, 1}, zero, 1, 0},
        {"sgn", Opcode::Sgn, 1, one, {-0.5, -0.5, 0, 1}, 0.5, 0.5},
        {"m33", Opcode::M33, 3, one, {0, 0, 0.5, 1}, 0.5, 0},
        {"m34", Opcode::M34, 3, one, {0, 0, 0.5, 1}, 0.5, 0},
        {"m44", Opcode::M44, 3, one, {0, 0, 0.5, 1}, 0.5, 0},
    };
    const ByteArray vertex = program(false, {op(M44, dst(OUT, 0), src(VA, 0), src(VC, 1)), op(MOV, dst(VAR, 0), src(VA, 2))});
    for (const Case& c : cases) {
        const Operand rows = c.operands == 3 ? src(VC, 5) : src(TMP, 2);
        auto scene = [&](Fixture& f) {
            const double constants[] = {c.scale.x, c.scale.y, c.scale.z, c.scale.w,  // fc0
                                        c.offset.x, c.offset.y, c.offset.z, c.offset.w,
                                        c.offset.x + 0.03, c.offset.y + 0.03, c.offset.z, c.offset.w,
                                        c.outScale, c.outScale, c.outScale, c.outScale,
                                        c.outOffset, c.outOffset, c.outOffset, c.outOffset,
                                        0.5, -0.25, 0.75, 0.1, 0.2, 0.6, -0.4, 0.3,  // fc5 to fc8
                                        -0.3, 0.1, 0.9, 0.2, 0.4, 0.4, 0.1, -0.6};
            f.context->setProgramConstantsFromVector("fragment", 0, constants);
            f.context->clear(0.2, 0.4, 0.6, 1);
            f.context->setBlendFactors("one", "zero");
            const Ins compute = c.operands == 1 ? op(code(c.op), dst(TMP, 0), src(TMP, 1))
                                                : op(code(c.op), dst(TMP, 0), src(TMP, 1), rows);
            const double opaque[] = {1, 1, 1, 1};
            f.context->setProgramConstantsFromVector("fragment", 9, opaque);
            for (const uint32_t shown : {0xE4u, 0xFFu}) {
                auto p = f.context->createProgram();
                p->upload(vertex, program(true, {op(MUL, dst(TMP, 1), src(VAR, 0), src(VC, 0)),
                                                 op(0x01, dst(TMP, 1), src(TMP, 1), src(VC, 1)),
                                                 op(MUL, dst(TMP, 2), src(VAR, 0, 0xB1), src(VC, 0)),
                                                 op(0x01, dst(TMP, 2), src(TMP, 2), src(VC, 2)), compute,
                                                 op(MUL, dst(TMP, 0), src(TMP, 0), src(VC, 3)),
                                                 op(0x01, dst(TMP, 0), src(TMP, 0), src(VC, 4)),
                                                 op(MOV, dst(TMP, 3), src(VC, 9)),
                                                 op(MOV, dst(TMP, 3, 0x07), src(TMP, 0, shown)),
                                                 op(MOV, dst(OUT, 0), src(TMP, 3))}));
                f.draw(p.get(), {rect(shown == 0xE4 ? 0 : 16, 0, 16, 16)});
            }
        };
        expectSameAsSoft(*backend, scene, c.name, 2, 32, 16);
    }
}

TEST_F(GlBackendTest, SwizzlesMasksKilAndUnwrittenRegistersMatchTheSoftwareDevice) {
    struct Case {
        const char* name;
        std::vector<Ins> vertex, fragment;
    };
    const Ins position = op(M44, dst(OUT, 0), src(VA, 0), src(VC, 1));
    const Case cases[] = {
        // A swizzled source into a masked destination keeps the other components.
        {"masks",
         {position, op(MOV, dst(VAR, 0), src(VA, 2))},
         {op(MOV, dst(TMP, 0), src(VC, 0)), op(0x01, dst(TMP, 0, 0x0A), src(VAR, 0, 0x1B), src(VC, 1, 0x00)),
          op(MOV, dst(TMP, 0, 0x01), src(VAR, 0, 0x55)), op(MOV, dst(OUT, 0), src(TMP, 0))}},
        // kil on the first selected component: the left half and a diagonal band go.
        {"kil",
         {position, op(MOV, dst(VAR, 0), src(VA, 2))},
         {op(0x02, dst(TMP, 0), src(VAR, 0), src(VC, 0, 0xAA)), op(KIL, dst(TMP, 0, 0), src(TMP, 0, 0x00)),
          op(0x02, dst(TMP, 1), src(VAR, 0, 0x55), src(VAR, 0)), op(0x14, dst(TMP, 1), src(TMP, 1)),
          op(0x02, dst(TMP, 1), src(TMP, 1), src(VC, 0, 0xFF)), op(KIL, dst(TMP, 0, 0), src(TMP, 1)),
          op(MOV, dst(OUT, 0), src(VAR, 0))}},
        // Partly written varyings and never written temporaries and varyings read as zero.
        {"unwritten",
         {position, op(MOV, dst(VAR, 0, 0x03), src(VA, 2)), op(MOV, dst(VAR, 1, 0x04), src(VC, 1, 0x00)),
          op(0x01, dst(VAR, 2), src(TMP, 3), src(VA, 2))},
         {op(0x01, dst(TMP, 0), src(VAR, 0), src(VAR, 1)), op(0x01, dst(TMP, 0), src(TMP, 0), src(TMP, 5)),
          op(0x01, dst(TMP, 0), src(TMP, 0), src(VAR, 3)), op(MUL, dst(TMP, 0, 0x08), src(VAR, 2, 0xFF), src(VC, 1)),
          op(MOV, dst(OUT, 0), src(TMP, 0))}},
    };
    for (const Case& c : cases) {
        auto scene = [&](Fixture& f) {
            const double constants[] = {0.25, 0.5, 0.5, 0.1, 0.8, 0.6, 0.4, 0.9};
            f.context->setProgramConstantsFromVector("fragment", 0, constants);
            f.context->clear(0.2, 0.4, 0.6, 1);
            f.context->setBlendFactors("one", "zero");
            auto p = f.context->createProgram();
            p->upload(program(false, c.vertex), program(true, c.fragment));
            f.draw(p.get(), {rect(0, 0, 16, 16)});
        };
        expectSameAsSoft(*backend, scene, c.name, 2, 16, 16);
    }
}

TEST_F(GlBackendTest, StencilActionsComparesAndMasks) {
    // Each case sets its 4 × 4 cell's stencil to the initial value, draws once with its settings
    // (back-facing when asked), and then the stencil is read out bit by bit: a red of 2^b is added
    // where bit b is set, so the red channel is the stencil value.
    struct Case {
        const char* name;
        uint32_t initial;
        const char* compare;
        uint32_t ref, readMask, writeMask;
        const char* onPass;
        const char* onFail;
        const char* backOnPass;  // the back face's action on pass, when it differs
        bool backFacing;
        uint32_t expected;
    };
    const Case cases[] = {
        {"keep", 0x5A, "always", 0, 255, 255, "keep", "keep", nullptr, false, 0x5A},
        {"zero", 0x5A, "always", 0, 255, 255, "zero", "keep", nullptr, false, 0x00},
        {"invert", 0x5A, "always", 0, 255, 255, "invert", "keep", nullptr, false, 0xA5},
        {"set through a write mask", 0x5A, "always", 0x33, 255, 0x0F, "set", "keep", nullptr, false, 0x53},
        {"incrementSaturate at 255", 255, "always", 0, 255, 255, "incrementSaturate", "keep", nullptr, false, 255},
        {"incrementSaturate", 7, "always", 0, 255, 255, "incrementSaturate", "keep", nullptr, false, 8},
        {"decrementSaturate at 0", 0, "always", 0, 255, 255, "decrementSaturate", "keep", nullptr, false, 0},
        {"incrementWrap at 255", 255, "always", 0, 255, 255, "incrementWrap", "keep", nullptr, false, 0},
        {"decrementWrap at 0", 0, "always", 0, 255, 255, "decrementWrap", "keep", nullptr, false, 255},
        {"less fails", 2, "less", 3, 255, 255, "zero", "invert", nullptr, false, 0xFD},
        {"equal under a read mask", 0x23, "equal", 0x13, 0x0F, 255, "incrementWrap", "zero", nullptr, false, 0x24},
        {"greaterEqual fails, masked", 0x1C, "greaterEqual", 0x0F, 255, 0xF0, "keep", "zero", nullptr, false, 0x0C},
        {"never", 9, "never", 0x77, 255, 255, "zero", "set", nullptr, false, 0x77},
        {"greater", 8, "greater", 9, 255, 255, "decrementSaturate", "zero", nullptr, false, 7},
        {"notEqual fails", 8, "notEqual", 8, 255, 255, "zero", "keep", nullptr, false, 8},
        {"lessEqual", 8, "lessEqual", 8, 255, 255, "invert", "zero", nullptr, false, 0xF7},
        {"front face", 5, "always", 0, 255, 255, "incrementWrap", "keep", "decrementWrap", false, 6},
        {"back face", 5, "always", 0, 255, 255, "incrementWrap", "keep", "decrementWrap", true, 4},
    };
    const int n = int(std::size(cases));
    auto scene = [&](Fixture& f) {
        GpuContext& c = *f.context;
        auto p = quadProgram(c, false, false);
        c.clear(0, 0, 0, 1, 1, 0);
        c.setBlendFactors("one", "one");
        for (int i = 0; i < n; ++i) {
            const Case& k = cases[i];
            c.setStencilActions("frontAndBack", "always", "set", "keep", "keep");
            c.setStencilReferenceValue(k.initial);
            f.draw(p.get(), {rect(4 * i, 0, 4, 4, 0, 0)});
            c.setStencilActions("frontAndBack", k.compare, k.onPass, "keep", k.onFail);
            if (k.backOnPass) c.setStencilActions("back", k.compare, k.backOnPass, "keep", k.onFail);
            c.setStencilReferenceValue(k.ref, k.readMask, k.writeMask);
            Quad q = rect(4 * i, 0, 4, 4, 0, 0);
            if (k.backFacing) {
                std::swap(q.v[0], q.v[1]);
                std::swap(q.v[2], q.v[3]);
            }
            f.draw(p.get(), {q});
        }
        for (uint32_t bit = 0; bit < 8; ++bit) {
            c.setStencilActions("frontAndBack", "equal", "keep", "keep", "keep");
            c.setStencilReferenceValue(1u << bit, 1u << bit, 255);
            f.draw(p.get(), {rect(0, 0, 4 * n, 4, (1u << bit) << 16, 0)});
        }
    };
    Fixture soft(4 * n, 4), hard(*backend, 4 * n, 4);
    scene(soft);
    scene(hard);
    const auto a = soft.frame(), b = hard.frame();
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(channel(a->getPixel32(4 * i + 1, 1), 16), cases[i].expected) << "software: " << cases[i].name;
        EXPECT_EQ(channel(b->getPixel32(4 * i + 1, 1), 16), cases[i].expected) << "OpenGL: " << cases[i].name;
    }
}

TEST_F(GlBackendTest, BlendFactorsMatchTheSoftwareDevice) {
    const char* factors[] = {"one", "zero", "sourceAlpha", "oneMinusSourceAlpha", "sourceColor", "oneMinusSourceColor",
                             "destinationAlpha", "oneMinusDestinationAlpha", "destinationColor",
                             "oneMinusDestinationColor"};
    expectSameAsSoft(*backend, [&](Fixture& f) {
        GpuContext& c = *f.context;
        auto p = quadProgram(c, false, false);
        c.clear(0.2, 0.5, 0.4, 0.6);
        for (int s = 0; s < 10; ++s)
            for (int d = 0; d < 10; ++d) {
                c.setBlendFactors(factors[s], factors[d]);
                Quad q = rect(4 * s, 4 * d, 4, 4);
                const double colours[4][4] = {{0.42, 0.21, 0.63, 0.7}, {0.1, 0.3, 0.2, 0.3}, {0.9, 0.5, 0, 0.9}, {0, 0, 0.25, 0.25}};
                for (int k = 0; k < 4; ++k) std::tie(q.v[k].r, q.v[k].g, q.v[k].b, q.v[k].a) =
                    std::tuple(colours[k][0], colours[k][1], colours[k][2], colours[k][3]);
                f.draw(p.get(), {q});
            }
    }, "blend factors", 2, 40, 40);
}

TEST_F(GlBackendTest, RectangleTexturesAndTargetsOfAnySize) {
    auto bmp = makeRef<BitmapData>(13, 7, true, 0);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x) bmp->setPixel32(x, y, uint32_t((x * 37 + y * 91) & 0xFF) << 24 | uint32_t(x * 19) << 16 | uint32_t(y * 36) << 8 | 0x40);
    expectSameAsSoft(*backend, [&](Fixture& f) {
        GpuContext& c = *f.context;
        c.clear(0.1, 0.1, 0.1, 1);
        auto tex = c.createRectangleTexture(13, 7, "bgra", false);
        tex->uploadFromBitmapData(*bmp);
        auto nearest = quadProgram(c, true, false, NEAREST | CLAMP);
        auto repeat = quadProgram(c, true, false, LINEAR | REPEAT);
        f.draw(nearest.get(), {rect(0, 0, 26, 14)}, tex.get());
        Quad twice = rect(30, 0, 26, 14);
        for (auto& v : twice.v) v.u *= 2, v.v *= 2;
        f.draw(repeat.get(), {twice}, tex.get());
        // Into a 20 × 12 target with its own stencil: a mask, then the texture inside it only.
        auto target = c.createRectangleTexture(20, 12, "bgra", true);
        auto colour = quadProgram(c, false, false);
        c.setRenderToTexture(target.get(), true);
        c.clear(0, 0, 0.5, 0.5);
        c.setStencilActions("frontAndBack", "always", "set", "keep", "keep");
        c.setStencilReferenceValue(1);
        f.draw(colour.get(), {rect(2, 2, 12, 6, 0, 0)}, pixelProjection(20, 12));
        c.setStencilActions("frontAndBack", "equal", "keep", "keep", "keep");
        f.draw(nearest.get(), {rect(0, 0, 20, 12)}, pixelProjection(20, 12), tex.get());
        c.setStencilActions();
        c.setStencilReferenceValue(0);
        c.setRenderToBackBuffer();
        f.draw(nearest.get(), {rect(0, 20, 40, 24)}, target.get());
    }, "rectangle textures");
}

// The back buffer's stencil buffer is made by the first draw that tests or writes it: it must hold
// what the clear before it gave, whichever clear that was, and frames between without a stencil
// draw must change nothing.
TEST_F(GlBackendTest, TheStencilMadeOnFirstUseHoldsTheValueClearedLast) {
    expectSameAsSoft(*backend, [&](Fixture& f) {
        GpuContext& c = *f.context;
        auto p = quadProgram(c, false, false);
        c.clear(0, 0, 0, 1, 1, 7);
        f.draw(p.get(), {rect(0, 0, 64, 8, 0x404040)});  // no stencil state: leaves it alone
        c.clear(0, 0, 0, 1, 1, 5);
        c.clear(0.1, 0.1, 0.1, 1, 1, 3, GpuContext::CLEAR_COLOR);  // the stencil keeps 5
        c.setStencilActions("frontAndBack", "equal", "incrementSaturate", "keep", "keep");
        c.setStencilReferenceValue(5);
        f.draw(p.get(), {rect(0, 0, 32, 32, 0xFF0000)});  // drawn: 5 == 5, and becomes 6
        c.setStencilReferenceValue(6);
        f.draw(p.get(), {rect(16, 16, 32, 32, 0x00FF00)});  // only where the first one drew
        c.setStencilActions();
        c.setStencilReferenceValue(0);
    }, "stencil made on first use");
}

// A level is cleared only when the texture is first drawn from or into, and only when nothing was
// uploaded to it: what was never given pixels is transparent black, what was is never lost.
TEST_F(GlBackendTest, LevelsNeverUploadedAreTransparentBlackAndUploadedOnesKeepTheirPixels) {
    auto opaque = makeRef<BitmapData>(16, 16, true, 0xFF30C060);
    auto quarter = makeRef<BitmapData>(4, 4, true, 0xFFC03060);
    expectSameAsSoft(*backend, [&](Fixture& f) {
        GpuContext& c = *f.context;
        c.clear(0.2, 0.2, 0.8, 1);
        // Levels 0 and 2 uploaded, 1, 3 and 4 not: each size samples a level of its own.
        auto mipped = c.createTexture(16, 16, "bgra", false);
        mipped->uploadFromBitmapData(*opaque, 0);
        mipped->uploadFromBitmapData(*quarter, 2);
        auto nearestMips = quadProgram(c, true, false, NEAREST | MIPNEAREST);
        f.draw(nearestMips.get(), {rect(0, 0, 16, 16)}, mipped.get());
        f.draw(nearestMips.get(), {rect(20, 0, 8, 8)}, mipped.get());
        f.draw(nearestMips.get(), {rect(30, 0, 4, 4)}, mipped.get());
        f.draw(nearestMips.get(), {rect(36, 0, 2, 2)}, mipped.get());
        // A texture never uploaded, drawn from; and one drawn into without a clear.
        auto never = c.createTexture(8, 8, "bgra", false);
        auto plain = quadProgram(c, true, false, NEAREST);
        f.draw(plain.get(), {rect(0, 20, 8, 8)}, never.get());
        auto target = c.createTexture(16, 16, "bgra", true);
        auto colour = quadProgram(c, false, false);
        c.setRenderToTexture(target.get());
        f.draw(colour.get(), {rect(4, 4, 8, 8, 0xFF8000, 1)}, pixelProjection(16, 16));
        c.setRenderToBackBuffer();
        f.draw(plain.get(), {rect(20, 20, 16, 16)}, target.get());
    }, "levels never uploaded");
}

TEST_F(GlBackendTest, CullingAndByteColours) {
    // Two quads, the left one front-facing (clockwise on the screen), the right one back-facing,
    // coloured through a bytes4 attribute (x is the lowest byte).
    for (const char* face : {"none", "front", "back", "frontAndBack"}) {
        expectSameAsSoft(*backend, [&](Fixture& f) {
            GpuContext& c = *f.context;
            c.clear(0, 0, 0, 1);
            c.setCulling(face);
            auto p = c.createProgram();
            p->upload(program(false, {op(M44, dst(OUT, 0), src(VA, 0), src(VC, 0)), op(MOV, dst(VAR, 0), src(VA, 1))}),
                      program(true, {op(MOV, dst(OUT, 0), src(VAR, 0))}));
            const double colour = double(std::bit_cast<float>(uint32_t(0xFF60C020)));
            const std::vector<double> data = {4, 4, colour, 28, 4, colour, 4, 28, colour, 28, 28, colour,
                                              60, 4, colour, 36, 4, colour, 60, 28, colour, 36, 28, colour};
            auto vb = c.createVertexBuffer(8, 3);
            vb->uploadFromVector(data, 0, 8);
            auto ib = c.createIndexBuffer(12);
            ib->uploadFromVector(std::vector<uint32_t>{0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6}, 0, 12);
            c.setProgram(p.get());
            c.setProgramConstantsFromMatrix("vertex", 0, pixelProjection(64, 64), true);
            c.setVertexBufferAt(0, vb.get(), 0, "float2");
            c.setVertexBufferAt(1, vb.get(), 2, "bytes4");
            c.drawTriangles(ib.get());
        }, std::string("culling ") + face);
    }
}

TEST_F(GlBackendTest, RelativeConstantReadsStayInsideTheConstants) {
    // Column i of a 32 × 1 strip shows vc[trunc(green) + 5], green running from first to last:
    // from below 0 to past 127, each register with a colour of its own, zeros outside the file.
    std::vector<double> constants;
    for (int r = 0; r < 128; ++r) constants.insert(constants.end(), {r / 127.0, 1 - r / 127.0, (r % 7) / 6.0, 1});
    auto strip = [&](Fixture& f, double first, double last) {
        GpuContext& c = *f.context;
        auto p = c.createProgram();
        p->upload(program(false, {op(M44, dst(OUT, 0), src(VA, 0), src(VC, 0)), op(MOV, dst(VAR, 0), relative(VA, 1, 1, 5))}),
                  program(true, {op(MOV, dst(OUT, 0), src(VAR, 0))}));
        c.setProgramConstantsFromVector("vertex", 0, constants);
        c.setProgramConstantsFromMatrix("vertex", 0, pixelProjection(32, 1), true);
        c.setBlendFactors("one", "zero");
        c.clear(0.5, 0.5, 0.5, 1);
        std::vector<Quad> quads;
        for (int i = 0; i < 32; ++i) {
            quads.push_back(rect(i, 0, 1, 1));
            for (auto& v : quads.back().v) v.g = first + i * (last - first) / 31;
        }
        std::vector<double> data;
        std::vector<uint32_t> indices;
        for (size_t q = 0; q < quads.size(); ++q) {
            for (const Vertex& v : quads[q].v) data.insert(data.end(), {v.x, v.y, v.r, v.g, v.b, v.a});
            const uint32_t b = uint32_t(q * 4);
            indices.insert(indices.end(), {b, b + 1, b + 2, b + 1, b + 3, b + 2});
        }
        auto vb = c.createVertexBuffer(int(quads.size() * 4), 6);
        vb->uploadFromVector(data, 0, int(quads.size() * 4));
        auto ib = c.createIndexBuffer(int(indices.size()));
        ib->uploadFromVector(indices, 0, int(indices.size()));
        c.setProgram(p.get());
        c.setVertexBufferAt(0, vb.get(), 0, "float2");
        c.setVertexBufferAt(1, vb.get(), 2, "float4");
        c.drawTriangles(ib.get());
    };
    expectSameAsSoft(*backend, [&](Fixture& f) { strip(f, -9, 124.3); }, "relative reads", 1, 32, 1);

    // With error checking, a draw that read outside the constants throws; one that did not draws.
    Fixture f(*backend, 32, 1);
    f.context->setEnableErrorChecking(true);
    // Registers 0 to 127 are inside; −1 and 128 are not.
    EXPECT_NO_THROW(strip(f, -5, 122.9));
    EXPECT_THROW(strip(f, -6, 100), RangeError);
    EXPECT_THROW(strip(f, -5, 123.5), RangeError);
}

TEST_F(GlBackendTest, PresentedFramesAndLostContexts) {
    CompletionQueue::instance().clear();
    auto stage = makeRef<GpuStage>(backend);
    int created = 0;
    ScopedConnection connection =
        stage->addEventListener(GpuStage::GPU_CONTEXT_CREATE, Listener([&] { ++created; }));
    stage->requestGpuContext("auto", "baselineConstrained");
    CompletionQueue::instance().runPending();
    ASSERT_EQ(created, 1);
    Ref<GpuContext> first(stage->gpuContext());
    EXPECT_EQ(first->driverInfo().rfind("OpenGL ", 0), 0u) << first->driverInfo();
    EXPECT_EQ(first->driverInfo().find("Software"), std::string::npos);

    EXPECT_EQ(backend->presentedFrame(), nullptr);
    first->configureBackBuffer(8, 4, 0);
    first->clear(1, 0, 0, 1);
    first->present();
    first->clear(0, 0, 1, 1);  // after the present: not what was shown
    auto frame = backend->presentedFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width(), 8);
    EXPECT_EQ(frame->getPixel32(7, 3), 0xFFFF0000u);

    auto texture = first->createTexture(8, 8, "bgra", false);
    backend->loseContext();
    EXPECT_EQ(first->driverInfo(), "Disposed");
    EXPECT_THROW(texture->uploadFromBitmapData(BitmapData(8, 8), 0), Error);
    CompletionQueue::instance().runPending();
    EXPECT_EQ(created, 2);
    GpuContext& fresh = *stage->gpuContext();
    ASSERT_TRUE(fresh.valid());
    fresh.configureBackBuffer(4, 4, 0);
    fresh.clear(0, 1, 0, 1);
    fresh.present();
    EXPECT_EQ(backend->presentedFrame()->getPixel32(0, 0), 0xFF00FF00u);
}

TEST_F(GlBackendTest, ThePresentedFrameStaysWhatWasShownWhateverTheBackBufferDoesNext) {
    // After red is presented: what happens to the back buffer, and the frame shown last.
    enum Step { Present, ClearBlue, ClearGreen, ClearStencilOnly, DrawYellow, Reconfigure };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        uint32_t shown;
    };
    const Case cases[] = {
        {"nothing yet", {}, 0xFFFF0000u},
        {"a clear of the whole colour buffer", {ClearBlue}, 0xFFFF0000u},
        {"a clear of the stencil alone", {ClearStencilOnly}, 0xFFFF0000u},
        {"a draw without a clear", {DrawYellow}, 0xFFFF0000u},
        {"a new back buffer", {Reconfigure}, 0xFFFF0000u},
        {"frames taking turns", {ClearBlue, Present, ClearGreen}, 0xFF0000FFu},
        {"three frames", {ClearBlue, Present, ClearGreen, Present, ClearBlue}, 0xFF00FF00u},
        {"a draw over the last frame", {ClearBlue, Present, DrawYellow, Present, ClearGreen}, 0xFFFFFF00u},
    };
    for (const Case& c : cases) {
        Fixture f(*backend, 8, 4);
        auto colors = quadProgram(*f.context, false, false);
        f.context->clear(1, 0, 0, 1);
        f.context->present();
        for (Step step : c.steps) {
            switch (step) {
                case Present: f.context->present(); break;
                case ClearBlue: f.context->clear(0, 0, 1, 1); break;
                case ClearGreen: f.context->clear(0, 1, 0, 1); break;
                case ClearStencilOnly: f.context->clear(0, 0, 0, 0, 1, 0, GpuContext::CLEAR_STENCIL); break;
                case DrawYellow: f.draw(colors.get(), {rect(0, 0, 8, 4, 0xFFFF00)}); break;
                case Reconfigure: f.context->configureBackBuffer(8, 4, 0); break;
            }
        }
        auto frame = backend->presentedFrame();
        ASSERT_NE(frame, nullptr) << c.name;
        EXPECT_EQ(frame->getPixel32(0, 0), c.shown) << c.name;
        EXPECT_EQ(frame->getPixel32(7, 3), c.shown) << c.name;
    }
}

namespace {

// A window host's surface standing on an EGL pbuffer: framebuffer 0 is the pbuffer, and each
// presented frame is read back from it (bottom row first, as GL stores it).
class PbufferSurface final : public GlSurface {
public:
    static constexpr int W = 20, H = 10;

    PbufferSurface() {
        mDisplay = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (mDisplay == EGL_NO_DISPLAY || !eglInitialize(mDisplay, nullptr, nullptr)) return;
        eglBindAPI(EGL_OPENGL_API);
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                           EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
        EGLConfig config;
        EGLint count = 0;
        if (!eglChooseConfig(mDisplay, configAttributes, &config, 1, &count) || count < 1) return;
        const EGLint surfaceAttributes[] = {EGL_WIDTH, W, EGL_HEIGHT, H, EGL_NONE};
        mSurface = eglCreatePbufferSurface(mDisplay, config, surfaceAttributes);
        const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                            EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
        mContext = eglCreateContext(mDisplay, config, EGL_NO_CONTEXT, contextAttributes);
    }
    ~PbufferSurface() override {
        if (mContext != EGL_NO_CONTEXT) eglDestroyContext(mDisplay, mContext);
        if (mSurface != EGL_NO_SURFACE) eglDestroySurface(mDisplay, mSurface);
    }
    bool usable() const { return mSurface != EGL_NO_SURFACE && mContext != EGL_NO_CONTEXT; }

    void makeContextCurrent(const ContextAttributes& attributes) override {
        ++makeCurrentCalls;
        EXPECT_GE(attributes.majorVersion * 10 + attributes.minorVersion, 33);
        eglMakeCurrent(mDisplay, mSurface, mSurface, mContext);
    }
    int drawableWidth() const override { return W; }
    int drawableHeight() const override { return H; }
    void framePresented() override {
        shown.assign(size_t(W) * H, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, W, H, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, shown.data());
        ++presents;
    }
    // The shown pixel at x, y counted from the top left.
    uint32_t at(int x, int y) const { return shown[size_t(H - 1 - y) * W + size_t(x)]; }

    int makeCurrentCalls = 0, presents = 0;
    std::vector<uint32_t> shown;

private:
    EGLDisplay mDisplay = EGL_NO_DISPLAY;
    EGLSurface mSurface = EGL_NO_SURFACE;
    EGLContext mContext = EGL_NO_CONTEXT;
};

}  // namespace

TEST_F(GlBackendTest, PresentShowsTheFrameInTheWindowAtTheStagePosition) {
    PbufferSurface window;
    ASSERT_TRUE(window.usable());
    struct Installed {
        GlSurface* previous;
        void withdraw() { setCurrentGlSurface(std::exchange(previous, nullptr)); }
        ~Installed() {
            if (previous) withdraw();
        }
    } installed{setCurrentGlSurface(&window)};
    auto stage = makeRef<GpuStage>(makeRef<GlBackend>());
    CompletionQueue::instance().clear();
    stage->requestGpuContext("auto", "baselineConstrained");
    CompletionQueue::instance().runPending();
    GpuContext* c = stage->gpuContext();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->valid()) << c->driverInfo();
    EXPECT_GE(window.makeCurrentCalls, 1);

    // An 8 × 4 frame, red over its top row, at (5, 3) in the 20 × 10 window.
    c->configureBackBuffer(8, 4, 0);
    c->clear(0, 0, 1, 1);
    auto p = quadProgram(*c, false, false);
    stage->setX(5);
    stage->setY(3);
    auto draw = [&](const Quad& q) {
        std::vector<double> data;
        for (const Vertex& v : q.v) data.insert(data.end(), {v.x, v.y, v.r * v.a, v.g * v.a, v.b * v.a, v.a, v.u, v.v});
        auto vb = c->createVertexBuffer(4, 8);
        vb->uploadFromVector(data, 0, 4);
        auto ib = c->createIndexBuffer(6);
        ib->uploadFromVector(std::vector<uint32_t>{0, 1, 2, 1, 3, 2}, 0, 6);
        const double one[4] = {1, 1, 1, 1};
        c->setProgram(p.get());
        c->setProgramConstantsFromVector("vertex", 0, one, 1);
        c->setProgramConstantsFromMatrix("vertex", 1, pixelProjection(8, 4), true);
        c->setVertexBufferAt(0, vb.get(), 0, "float2");
        c->setVertexBufferAt(1, vb.get(), 2, "float4");
        c->drawTriangles(ib.get());
    };
    draw(rect(0, 0, 8, 1, 0xFF0000));
    c->present();
    ASSERT_EQ(window.presents, 1);
    EXPECT_EQ(window.at(5, 3), 0xFFFF0000u);    // the frame's top left
    EXPECT_EQ(window.at(12, 3), 0xFFFF0000u);   // its top right
    EXPECT_EQ(window.at(5, 4), 0xFF0000FFu);    // its second row
    EXPECT_EQ(window.at(12, 6), 0xFF0000FFu);   // its bottom right
    EXPECT_EQ(window.at(4, 3) & 0xFFFFFF, 0u);  // outside: black
    EXPECT_EQ(window.at(5, 2) & 0xFFFFFF, 0u);
    EXPECT_EQ(window.at(5, 7) & 0xFFFFFF, 0u);
    EXPECT_EQ(window.at(13, 6) & 0xFFFFFF, 0u);

    // Drawing goes on after the present, whatever the host did to the GL state meanwhile; the
    // backend keeps each presented frame as well.
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    c->clear(0, 1, 0, 1);
    c->setBlendFactors("one", "oneMinusSourceAlpha");
    draw(rect(0, 0, 8, 4, 0xFF0000, 0.5));  // half-transparent red over green
    c->present();
    EXPECT_EQ(window.at(8, 5), 0xFF807F00u);
    EXPECT_EQ(static_cast<GlBackend*>(stage->backend())->presentedFrame()->getPixel32(7, 3), 0xFF807F00u);

    // Once the host withdraws its surface (its context is about to go), the context refuses to
    // draw, and what is left of it is released without touching GL.
    Fixture elsewhere(*backend, 4, 4);  // another context is current now
    installed.withdraw();
    const int calls = window.makeCurrentCalls;
    EXPECT_THROW(c->clear(), Error);
    p = nullptr;
    stage = nullptr;
    EXPECT_EQ(window.makeCurrentCalls, calls);
}

TEST_F(GlBackendTest, TheFallingBackFactoryMakesGlBackendsWhereOpenGlCanBeHad) {
    int fallbacks = 0;
    const gpu::BackendFactory make = GlBackend::factoryFallingBackTo("software", [&] {
        ++fallbacks;
        return Ref<gpu::Backend>(makeRef<gpu::soft::SoftBackend>());
    });
    EXPECT_NE(dynamic_cast<GlBackend*>(make().get()), nullptr);
    EXPECT_EQ(fallbacks, 0);
}
