// Golden scenes of the software backend. Each scene is drawn twice, with the fast paths and with
// the bytecode interpreter alone, and both must give exactly the same pixels.

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "GoldenScenes.h"
#include "platform/gpu/soft/SoftInternal.h"
#include "platform/gpu/soft/Span.h"

using namespace gputest;

namespace {

// Draws the scene with and without fast paths, checks they agree bit for bit, compares with the
// golden image and returns the frame.
Ref<BitmapData> render(const std::string& name, const Scene& scene, int w = 64, int h = 64) {
    Fixture interpreted(w, h), fast(w, h);
    interpreted.backend->setFastPaths(false);
    scene(interpreted);
    scene(fast);
    EXPECT_EQ(interpreted.backend->stats().fastDraws, 0u);
    const auto a = interpreted.frame(), b = fast.frame();
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) differing += a->getPixel32(x, y) != b->getPixel32(x, y);
    EXPECT_EQ(differing, 0) << name << ": the fast paths differ from the interpreter";
    expectGolden(*b, name);
    return b;
}

// Draws a presenting scene with the interpreter, with the fast paths and their widest spans, with
// them eight pixels wide (as on a processor without AVX-512) and pixel by pixel (as on one without
// AVX2): all four must agree. A processor without AVX-512 draws its eight-wide spans for the widest,
// and one without AVX2 its pixel-by-pixel fills for both: the widths it lacks are not compared, and
// the test, once all the rest is, ends skipped with their names.
void expectEveryPathAgrees(const std::function<void(Fixture&)>& scene, int w, int h, const std::string& what) {
    Fixture interpreted(w, h), fast(w, h), eight(w, h), narrow(w, h);
    interpreted.backend->setFastPaths(false);
    scene(interpreted);
    scene(fast);
    gpu::soft::setSixteenWideSpans(false);
    scene(eight);
    gpu::soft::setWideSpans(false);
    scene(narrow);
    gpu::soft::setWideSpans(true);
    gpu::soft::setSixteenWideSpans(true);
    EXPECT_GT(fast.backend->stats().fastDraws, 0u) << what;
    const auto& a = interpreted.backend->presentedPixels();
    const int widest = gpu::soft::widestSpans();
    const struct {
        const Fixture* drawn;
        const char* name;
        int width;
    } paths[] = {{&fast, "the sixteen-wide spans", 16},
                 {&eight, "the eight-wide spans", 8},
                 {&narrow, "the pixel-by-pixel fills", 1}};
    for (const auto& [f, name, width] : paths) {
        if (width > widest) continue;
        const auto& b = f->backend->presentedPixels();
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_EQ(a[i], b[i]) << what << ": " << name << " at " << i % size_t(w) << ", " << i / size_t(w);
    }
    if (widest < 16 && !::testing::Test::IsSkipped())
        GTEST_SKIP() << "not compared: " << (widest < 8 ? "the sixteen- and eight-wide spans (no AVX2 here)"
                                                        : "the sixteen-wide spans (no AVX-512 here)");
}

}  // namespace

TEST(SoftScene, SolidAndVertexColouredQuads) {
    auto frame = render("coloured_quads", scenes::colouredQuads);
    EXPECT_EQ(frame->getPixel32(10, 10), 0xFFFF0000u);
    EXPECT_EQ(frame->getPixel32(2, 2), 0xFF1A334Du);
    EXPECT_EQ(frame->getPixel32(10, 40), 0xFF808080u);
}

TEST(SoftScene, TrianglesSharingEdgesNeitherOverlapNorLeaveGaps) {
    auto frame = render("seams", scenes::seams);
    const double cx = SeamGrid::CX, cy = SeamGrid::CY;
    const double c = std::cos(SeamGrid::ANGLE), s = std::sin(SeamGrid::ANGLE), half = 1.5 * SeamGrid::CELL;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint32_t v = channel(frame->getPixel32(x, y), 16);
            ASSERT_TRUE(v == 0 || v == 60) << "overlap at " << x << ", " << y;
            // Pixel centres clearly inside the grid are covered exactly once.
            const double px = x + 0.5 - cx, py = y + 0.5 - cy;
            const double u = px * c + py * s, w = -px * s + py * c;
            if (std::abs(u) < half - 0.01 && std::abs(w) < half - 0.01) {
                ASSERT_EQ(v, 60u) << "gap at " << x << ", " << y;
            }
        }
}

TEST(SoftScene, TexturedPremultipliedAlphaBlendedQuad) {
    auto frame = render("textured_blend", scenes::texturedBlend);
    EXPECT_EQ(frame->getPixel32(1, 1), 0xFFFF0000u);
    // Green at alpha 128 over blue: premultiplied 128 green plus 127/255 of the blue.
    EXPECT_EQ(frame->getPixel32(9, 1), 0xFF00807Fu);
    EXPECT_EQ(frame->getPixel32(1, 31), 0xFF0000FFu);  // the transparent row leaves the background
    // Bilinear filtering mixes neighbouring texels: a quarter of green over three quarters of red.
    const uint32_t mixed = frame->getPixel32(39, 1);
    EXPECT_EQ(channel(mixed, 16), 191u);
    EXPECT_EQ(channel(mixed, 8), 32u);
}

TEST(SoftScene, MipMappedTextureAtHalfSize) {
    auto frame = render("mip_half_size", scenes::mipHalfSize);
    EXPECT_EQ(frame->getPixel32(10, 10), 0xFFFF0000u);
    EXPECT_EQ(frame->getPixel32(40, 8), 0xFF00FF00u);
    EXPECT_EQ(frame->getPixel32(51, 3), 0xFF0000FFu);
    // Scale 0.75: λ = log2(4/3) ≈ 0.415, so 106/256 of level 1 over level 0.
    EXPECT_EQ(frame->getPixel32(44, 28), 0xFF956A00u);
    const uint32_t grey = frame->getPixel32(16, 48);
    EXPECT_NEAR(int(channel(grey, 16)), 128, 2);
}

TEST(SoftScene, ScissorLimitsDrawsButNotClears) {
    auto frame = render("scissor", scenes::scissor);
    EXPECT_EQ(frame->getPixel32(10, 21), 0xFF00FF00u);
    EXPECT_EQ(frame->getPixel32(39, 40), 0xFF00FF00u);
    EXPECT_EQ(frame->getPixel32(9, 21), 0xFF000000u);
    EXPECT_EQ(frame->getPixel32(40, 30), 0xFF000000u);
    EXPECT_EQ(frame->getPixel32(20, 41), 0xFF000000u);
    EXPECT_EQ(frame->getPixel32(20, 62), 0xFFFF0000u);

    Fixture f;
    auto p = quadProgram(*f.context, false, false);
    const Rectangle r(0, 0, 8, 8);
    f.context->setScissorRectangle(&r);
    f.context->clear(1, 1, 1, 1);
    EXPECT_EQ(f.frame()->getPixel32(40, 40), 0xFFFFFFFFu);
}

TEST(SoftScene, NestedStencilMasks) {
    auto frame = render("nested_stencil", scenes::nestedStencil);
    EXPECT_EQ(frame->getPixel32(30, 40), 0xFFFF0000u);  // inside both
    EXPECT_EQ(frame->getPixel32(56, 56), 0xFF000000u);  // inside the inner mask only
    EXPECT_EQ(frame->getPixel32(12, 12), 0xFF00FF00u);  // outer mask, upper half
    EXPECT_EQ(frame->getPixel32(12, 40), 0xFF000000u);  // outer mask, lower half
    EXPECT_EQ(frame->getPixel32(2, 50), 0xFF0000FFu);
}

TEST(SoftScene, RenderToTextureKeepsTheRowOrder) {
    auto frame = render("render_to_texture", scenes::renderToTexture);
    EXPECT_EQ(frame->getPixel32(10, 10), 0xFFFF0000u);  // the top stays at the top
    EXPECT_EQ(frame->getPixel32(10, 50), 0xFF0000FFu);
    EXPECT_EQ(frame->getPixel32(50, 50), 0xFF808080u);  // transparent part of the texture
}

TEST(SoftScene, PerspectiveQuadCrossingTheNearPlane) {
    render("perspective", scenes::perspective);
}

TEST(SoftScene, SampledChannelsPassThroughAShaderUnchanged) {
    // The fast texture path writes samples as they are; the interpreter turns them into floats
    // and quantises them again. Both agree for every channel value.
    for (uint32_t c = 0; c < 256; ++c) EXPECT_EQ(gpu::soft::quantize(gpu::soft::unitChannel(c)), c);
}

TEST(SoftScene, FastPathsMatchTheInterpreterOnRandomScenes) {
    // Random textures, sampler options, quads (rotated, off-screen, coordinates outside 0..1),
    // colours and blend factors; the interpreter, the fast paths and their wide spans must agree.
    std::mt19937 rng(20240611);
    auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    const char* factors[][2] = {{"one", "zero"}, {"one", "oneMinusSourceAlpha"}, {"sourceAlpha", "oneMinusSourceAlpha"},
                                {"destinationColor", "oneMinusSourceAlpha"}, {"one", "one"}};
    const uint32_t wraps[] = {CLAMP, REPEAT};
    const uint32_t filters[] = {NEAREST, LINEAR};
    const uint32_t mips[] = {MIPNONE, MIPNEAREST, MIPLINEAR};
    for (int round = 0; round < 12; ++round) {
        const int tw = 1 << pick(6), th = 1 << pick(6);
        auto bmp = makeRef<BitmapData>(tw, th, true, 0);
        for (int y = 0; y < th; ++y)
            for (int x = 0; x < tw; ++x) bmp->setPixel32(x, y, uint32_t(rng()));
        const uint32_t flags = wraps[pick(2)] | filters[pick(2)] | mips[pick(3)];
        const int kind = pick(3);  // untextured, untinted, tinted
        const int bias = pick(5) * 4 - 8;
        std::vector<Quad> quads;
        for (int q = 0; q < 6; ++q) {
            Quad quad = rect(uni(-20, 60), uni(-20, 60), uni(1, 50), uni(1, 50));
            const double angle = uni(-1, 1), cx = quad.v[0].x, cy = quad.v[0].y;
            for (auto& v : quad.v) {
                const double dx = v.x - cx, dy = v.y - cy;
                v.x = cx + dx * std::cos(angle) - dy * std::sin(angle);
                v.y = cy + dx * std::sin(angle) + dy * std::cos(angle);
                v.u = uni(-1.5, 2.5);
                v.v = uni(-1.5, 2.5);
                v.a = uni(0, 1);
                v.r = uni(0, 1) * v.a;
                v.g = uni(0, 1) * v.a;
                v.b = uni(0, 1) * v.a;
            }
            quads.push_back(quad);
        }
        const auto& blend = factors[pick(5)];
        const bool perspective = pick(3) == 0;
        const double red = uni(0, 1);
        auto scene = [&](Fixture& f) {
            f.context->clear(red, 0.5, 0.25, 1);
            f.context->setBlendFactors(blend[0], blend[1]);
            auto texture = textureFrom(*f.context, *bmp, true);
            auto p = f.context->createProgram();
            const ByteArray vs = program(false, {op(M44, dst(OUT, 0), src(VA, 0), src(VC, 1)),
                                                 op(MUL, dst(VAR, 0), src(VA, 1), src(VC, 0)), op(MOV, dst(VAR, 1), src(VA, 2))});
            const uint32_t word = samplerWord(flags);
            if (kind == 0) p->upload(vs, program(true, {op(MOV, dst(OUT, 0), src(VAR, 0))}));
            else if (kind == 1) p->upload(vs, program(true, {tex(dst(OUT, 0), src(VAR, 1), 0, word, bias)}));
            else
                p->upload(vs, program(true, {tex(dst(TMP, 2), src(VAR, 1), 0, word, bias),
                                             op(MUL, dst(OUT, 0), src(TMP, 2), src(VAR, 0))}));
            Matrix3D mvp = pixelProjection(64, 64);
            if (perspective) {
                // A slight tilt: w varies across the screen.
                const double tilt[16] = {1, 0, 0, 0.004, 0, 1, 0, 0.003, 0, 0, 1, 0, 0, 0, 0, 1};
                mvp.prepend(Matrix3D(tilt));
            }
            f.draw(p.get(), quads, mvp, texture.get());
            f.context->present();
        };
        expectEveryPathAgrees(scene, 64, 64, "round " + std::to_string(round));
    }
}

TEST(SoftScene, CullingDropsTheFacesItNames) {
    // The quad's first triangle (top left, top right, bottom left) runs clockwise on the screen:
    // it faces the front; the second (top right, bottom right, bottom left) too.
    for (auto [face, drawn] : {std::pair{"none", true}, {"back", true}, {"front", false}, {"frontAndBack", false}}) {
        Fixture f;
        auto p = quadProgram(*f.context, false, false);
        f.context->clear(0, 0, 0, 1);
        f.context->setCulling(face);
        f.draw(p.get(), {rect(8, 8, 48, 48, 0xFFFFFF)});
        EXPECT_EQ(f.frame()->getPixel32(20, 20), drawn ? 0xFFFFFFFFu : 0xFF000000u) << face;
    }
}

TEST(SoftScene, ConstantTintTablesAgreeWithTheProgramsMul) {
    // A constant tint runs as a table per channel and, where the table is a line, as its mul and
    // add in 16-bit arithmetic; both must give what the program's float mul and quantising give.
    const float values[] = {0.0f, 1e-6f, 0.25f, 0.45f, 0.5f, 0.6f, 0.75f, 0.9999f, 1.0f, 1.5f, -0.5f, 0.203124985f};
    bool sawCurve = false;
    for (size_t i = 0; i < std::size(values); i += 4) {
        gpu::soft::TintTable t;
        const float v[4] = {values[i], values[i + 1], values[i + 2], values[i + 3]};
        gpu::soft::prepareTint(t, v);
        for (int k = 0; k < 4; ++k)
            for (uint32_t c = 0; c < 256; ++c) {
                ASSERT_EQ(t.table[k][c], gpu::soft::quantize(gpu::soft::unitChannel(c) * v[k])) << v[k] << " at " << c;
                if (!t.linear) continue;
                const uint32_t h = (c * 256 * t.mul[k]) >> 16;
                ASSERT_EQ(((h + t.add[k]) & 0xFFFF) >> 8, t.table[k][c]) << v[k] << " at " << c;
            }
        sawCurve = sawCurve || !t.linear;
    }
    // 0.203124985 is one of the rare values whose table is no line (and above 1 the table saturates).
    EXPECT_TRUE(sawCurve);
    gpu::soft::TintTable half;
    const float halves[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    gpu::soft::prepareTint(half, halves);
    EXPECT_TRUE(half.linear);
}

TEST(SoftScene, FastPathsMatchTheInterpreterOnAxisAlignedSprites) {
    // Sprites as a 2D renderer draws them: axis-aligned, texel for texel at whole pixels (every
    // lookup on a texel centre), scaled, flipped or at fractional offsets, untinted or in a colour,
    // over runs of opaque, transparent and half-transparent texels; replacing, over or added;
    // smoothed and unsmoothed.
    std::mt19937 rng(7);
    auto sheet = [&](int w, int h) {
        auto bmp = makeRef<BitmapData>(w, h, true, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t rgb = uint32_t(rng()) & 0xFFFFFF;
                const int kind = (x / 8 + y / 4) % 3;
                bmp->setPixel32(x, y, kind == 0 ? 0xFF000000 | rgb : kind == 1 ? rgb : (uint32_t(rng()) & 0xFF000000) | rgb);
            }
        return bmp;
    };
    struct Placement {
        double x, y, w, h, u0, v0, u1, v1;  // pixels, and texels of the sheet
    };
    const Placement placements[] = {
        {3, 2, 40, 24, 0, 0, 40, 24},             // texel for texel
        {1, 30, 70, 20, 5, 3, 75, 23},            // texel for texel, past the sheet's edge
        {44.5, 3.25, 30, 20, 1, 1, 31, 21},       // between pixel centres
        {50, 30, 44, 32, 2.37, 1.37, 37.57, 27},  // scaled by 0.8
        {10, 50, 40, 12, 40.3, 0.6, 8.3, 10.2},   // flipped and scaled
        {60, 52, 30, 12, 3.1, 2.2, 9.1, 5.2},     // magnified
        {20, 40, 30, 9, -4e9, -2e9, 4e9, 3e9},    // far past the edges, beyond the fixed-point range
    };
    struct Tint {
        const char* name;
        bool tinted;
        double rgba[4][4];  // per corner
    };
    const Tint tints[] = {
        {"untinted", false, {}},
        {"white", true, {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}},
        {"flat", true, {{0.6, 0.45, 0.75, 0.75}, {0.6, 0.45, 0.75, 0.75}, {0.6, 0.45, 0.75, 0.75}, {0.6, 0.45, 0.75, 0.75}}},
        {"curve", true, {{0.203124985, 0.5, 1, 0.5}, {0.203124985, 0.5, 1, 0.5}, {0.203124985, 0.5, 1, 0.5}, {0.203124985, 0.5, 1, 0.5}}},
        {"shaded", true, {{1, 0.5, 0.2, 1}, {0.1, 0.9, 0.4, 0.8}, {0.5, 0.5, 0.5, 0.5}, {0, 0.3, 0.7, 1}}},
    };
    const char* blends[][2] = {{"one", "zero"}, {"one", "oneMinusSourceAlpha"}, {"one", "one"}};
    for (const bool repeat : {false, true})
    for (const uint32_t filter : {LINEAR, NEAREST}) {
        const int tw = repeat ? 32 : 64, th = 32;
        auto bmp = sheet(tw, th);
        for (const Tint& tint : tints)
            for (const auto& blend : blends) {
                auto scene = [&](Fixture& f) {
                    f.context->clear(0.3, 0.5, 0.25, 0.75);
                    f.context->setBlendFactors(blend[0], blend[1]);
                    auto texture = textureFrom(*f.context, *bmp, false);
                    auto p = quadProgram(*f.context, true, tint.tinted, filter | (repeat ? REPEAT : CLAMP));
                    std::vector<Quad> quads;
                    for (const Placement& pl : placements) {
                        Quad q = rect(pl.x, pl.y, pl.w, pl.h);
                        const double us[4] = {pl.u0, pl.u1, pl.u0, pl.u1}, vs[4] = {pl.v0, pl.v0, pl.v1, pl.v1};
                        for (int k = 0; k < 4; ++k) {
                            q.v[k].u = us[k] / tw;
                            q.v[k].v = vs[k] / th;
                            if (tint.tinted) std::tie(q.v[k].r, q.v[k].g, q.v[k].b, q.v[k].a) =
                                std::tuple(tint.rgba[k][0], tint.rgba[k][1], tint.rgba[k][2], tint.rgba[k][3]);
                        }
                        quads.push_back(q);
                    }
                    f.draw(p.get(), quads, texture.get());
                    f.context->present();
                };
                expectEveryPathAgrees(scene, 96, 64,
                                      std::string(tint.name) + " " + blend[1] + (repeat ? " repeat" : " clamp") +
                                          (filter == LINEAR ? " linear" : " nearest"));
            }
    }
}

TEST(SoftScene, TurnedUnsmoothedSpritesMatchTheInterpreter) {
    // Many small sprites of one half-transparent texture, turned and overlapping, nearest sampling
    // over normal blending, added or replacing, some in colours that change from sprite to sprite
    // (more colours than the device keeps tint tables for); their rows' steps of every width, from
    // one pixel to a full step: the wide spans, the pixel-by-pixel code without them (as on a
    // processor without AVX2) and the interpreter must agree.
    std::mt19937 rng(26);
    auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    auto bmp = makeRef<BitmapData>(32, 64, true, 0);
    for (int y = 0; y < 37; ++y)
        for (int x = 0; x < 26; ++x) bmp->setPixel32(x, y, (x + y) % 7 == 0 ? 0 : uint32_t(rng()) | (y < 4 ? 0 : 0xFF000000u));
    std::vector<Quad> quads;
    for (int i = 0; i < 60; ++i) {
        Quad q = rect(uni(-10, 90), uni(-10, 70), 26, 37);
        const double angle = uni(-3.2, 3.2), cx = q.v[0].x + 13, cy = q.v[0].y + 18.5;
        const double shade = i % 3 == 0 ? 1 : uni(0.2, 1);
        const double us[4] = {0, 26, 0, 26}, vs[4] = {0, 0, 37, 37};
        for (int k = 0; k < 4; ++k) {
            Vertex& v = q.v[k];
            const double dx = v.x - cx, dy = v.y - cy;
            v.x = cx + dx * std::cos(angle) - dy * std::sin(angle);
            v.y = cy + dx * std::sin(angle) + dy * std::cos(angle);
            v.u = us[k] / 32;
            v.v = vs[k] / 64;
            v.r = v.g = shade;
            v.b = v.a = 1;
        }
        quads.push_back(q);
    }
    for (const bool tinted : {false, true})
    for (const char* destination : {"oneMinusSourceAlpha", "one", "zero"}) {
        auto scene = [&](Fixture& f) {
            f.context->clear(0.2, 0.3, 0.4, 1);
            f.context->setBlendFactors("one", destination);
            auto texture = textureFrom(*f.context, *bmp, false);
            auto p = quadProgram(*f.context, true, tinted, NEAREST | CLAMP);
            f.draw(p.get(), quads, texture.get());
            f.context->present();
        };
        expectEveryPathAgrees(scene, 96, 80, std::string(tinted ? "tinted" : "untinted") + " one/" + destination);
    }
}

// A bitmap of random half-transparent, opaque and clear texels.
Ref<BitmapData> randomSheet(std::mt19937& rng, int w, int h) {
    auto bmp = makeRef<BitmapData>(w, h, true, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = uint32_t(rng());
            bmp->setPixel32(x, y, (x + y) % 5 == 0 ? c & 0xFFFFFF : (x + 2 * y) % 3 == 0 ? c | 0xFF000000u : c);
        }
    return bmp;
}

TEST(SoftScene, MipMappedSpritesMatchTheInterpreter) {
    // Sprites drawn smaller than their texture, from a little (λ just above 0, mostly level 0) to
    // far (the 1-texel-wide and 1 × 1 levels), squeezed more one way than the other, at fractional
    // offsets, some crossing the texture's edge: between two levels (mipLinear) and at one
    // (mipNearest), clamped and repeated, bilinear and nearest, untinted, in one colour and shaded;
    // the wide spans, the pixel-by-pixel code and the interpreter must agree.
    std::mt19937 rng(32);
    struct Sheet {
        int w, h;
    };
    // Square; tall, whose levels reach 1 texel wide while still 4 high (too narrow for pairs of
    // texels); wide and flat.
    const Sheet sheets[] = {{64, 64}, {16, 64}, {64, 8}};
    struct Placement {
        double x, y, w, h, u0, v0, u1, v1;  // pixels, and texture coordinates
    };
    const Placement placements[] = {
        {2.25, 1.5, 44, 40, 0, 0, 1, 1},        // scale ≈ 0.7 of a 64-texel side
        {50.5, 2.75, 20, 30, 0, 0, 1, 1},
        {74, 1, 20, 7, -0.3, 0.1, 1.4, 1.2},     // past the edges
        {3.5, 46, 9, 12, 0, 0, 1, 1},
        {16, 44, 4, 5, 0.2, 0, 0.9, 1},
        {24.75, 45.25, 2.5, 9, 0, 0, 1, 1},
        {30, 44, 60, 18, 1, 1, -0.5, -0.25},     // flipped
    };
    struct Tint {
        const char* name;
        bool tinted;
        double rgba[4][4];  // per corner
    };
    const Tint tints[] = {
        {"untinted", false, {}},
        {"flat", true, {{0.6, 0.45, 0.75, 0.75}, {0.6, 0.45, 0.75, 0.75}, {0.6, 0.45, 0.75, 0.75}, {0.6, 0.45, 0.75, 0.75}}},
        {"shaded", true, {{1, 0.5, 0.2, 1}, {0.1, 0.9, 0.4, 0.8}, {0.5, 0.5, 0.5, 0.5}, {0, 0.3, 0.7, 1}}},
    };
    const char* blends[][2] = {{"one", "zero"}, {"one", "oneMinusSourceAlpha"}, {"destinationColor", "oneMinusSourceAlpha"}};
    for (const Sheet& sheet : sheets) {
        auto bmp = randomSheet(rng, sheet.w, sheet.h);
        for (const uint32_t wrap : {CLAMP, REPEAT})
        for (const uint32_t filter : {LINEAR, NEAREST})
        for (const uint32_t mip : {MIPLINEAR, MIPNEAREST})
        for (const Tint& tint : tints)
        for (const auto& blend : blends) {
            auto scene = [&](Fixture& f) {
                f.context->clear(0.3, 0.5, 0.25, 0.75);
                f.context->setBlendFactors(blend[0], blend[1]);
                auto texture = textureFrom(*f.context, *bmp, true);
                auto p = quadProgram(*f.context, true, tint.tinted, filter | wrap | mip);
                std::vector<Quad> quads;
                for (const Placement& pl : placements) {
                    Quad q = rect(pl.x, pl.y, pl.w, pl.h);
                    const double us[4] = {pl.u0, pl.u1, pl.u0, pl.u1}, vs[4] = {pl.v0, pl.v0, pl.v1, pl.v1};
                    for (int k = 0; k < 4; ++k) {
                        q.v[k].u = us[k];
                        q.v[k].v = vs[k];
                        if (tint.tinted) std::tie(q.v[k].r, q.v[k].g, q.v[k].b, q.v[k].a) =
                            std::tuple(tint.rgba[k][0], tint.rgba[k][1], tint.rgba[k][2], tint.rgba[k][3]);
                    }
                    quads.push_back(q);
                }
                f.draw(p.get(), quads, texture.get());
                f.context->present();
            };
            expectEveryPathAgrees(scene, 96, 64,
                                  std::to_string(sheet.w) + "x" + std::to_string(sheet.h) + " " + tint.name + " " +
                                      blend[0] + "/" + blend[1] + (wrap == REPEAT ? " repeat" : " clamp") +
                                      (filter == LINEAR ? " linear" : " nearest") +
                                      (mip == MIPLINEAR ? " mipLinear" : " mipNearest"));
        }
    }
}

TEST(SoftScene, EveryPairOfBlendFactorsMatchesTheInterpreter) {
    // Every source factor with every destination factor, over a target of varied colours and
    // alphas (a first layer replacing it), from half-transparent, opaque and clear texels, plain
    // and tinted, and in one case between two mip levels: sums that saturate, targets that count
    // and targets that do not. The wide spans, the pixel-by-pixel code and the interpreter agree.
    const char* factors[] = {"one",         "zero",
                             "sourceAlpha", "oneMinusSourceAlpha",
                             "sourceColor", "oneMinusSourceColor",
                             "destinationAlpha", "oneMinusDestinationAlpha",
                             "destinationColor", "oneMinusDestinationColor"};
    std::mt19937 rng(3200);
    auto under = randomSheet(rng, 32, 32);
    auto over = randomSheet(rng, 64, 64);
    struct Case {
        const char* name;
        bool tinted;
        uint32_t flags;
    };
    const Case cases[] = {
        {"plain", false, LINEAR | CLAMP},
        {"tinted", true, NEAREST | REPEAT},
        {"between levels", false, LINEAR | CLAMP | MIPLINEAR},
    };
    for (const Case& c : cases)
        for (const char* sf : factors)
            for (const char* df : factors) {
                auto scene = [&](Fixture& f) {
                    f.context->clear(0.2, 0.4, 0.6, 0.8);
                    f.context->setBlendFactors("one", "zero");
                    auto ground = textureFrom(*f.context, *under, false);
                    auto plain = quadProgram(*f.context, true, false, LINEAR | CLAMP);
                    f.draw(plain.get(), {rect(0, 0, 48, 40), rect(30, 20, 34, 44)}, ground.get());
                    f.context->setBlendFactors(sf, df);
                    auto texture = textureFrom(*f.context, *over, c.flags & MIPLINEAR);
                    auto p = quadProgram(*f.context, true, c.tinted, c.flags);
                    Quad a = rect(3.5, 2.25, 56, 40, 0xC08040, 0.8), b = rect(10, 30, 50, 31, 0xFFFFFF, 0.5);
                    b.v[1].u = 0.6;
                    b.v[3].u = 0.6;
                    f.draw(p.get(), {a, b}, texture.get());
                    f.context->present();
                };
                expectEveryPathAgrees(scene, 64, 64, std::string(c.name) + " " + sf + "/" + df);
            }
}

TEST(SoftScene, TintCacheGivesEachTintsOwnTable) {
    // More tints than the cache holds, asked for in turn and again: every answer is the table of
    // the tint asked for, whether it was kept or made again.
    gpu::soft::TintCache cache;
    std::vector<std::array<float, 4>> tints;
    for (int i = 0; i < 20; ++i) tints.push_back({0.05f * float(i), 0.5f, 1.0f - 0.03f * float(i), 0.75f});
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < tints.size(); i += round + 1) {
            const gpu::soft::TintTable& t = cache.get(tints[i].data());
            gpu::soft::TintTable expected;
            gpu::soft::prepareTint(expected, tints[i].data());
            ASSERT_EQ(std::memcmp(t.value, tints[i].data(), sizeof t.value), 0) << i;
            ASSERT_EQ(std::memcmp(t.table, expected.table, sizeof t.table), 0) << i;
            ASSERT_EQ(t.linear, expected.linear) << i;
        }
    // A tint asked for twice in a row is the same table, not a copy.
    EXPECT_EQ(&cache.get(tints[3].data()), &cache.get(tints[3].data()));
}

TEST(SoftScene, TexelsMadeAheadAreTheTexelsAnUploadMakes) {
    // A loader premultiplies a bitmap and its mip levels off the frame; handed to a texture as they
    // are, they must be exactly what uploading the bitmap and its mip levels gives, for
    // transparent and opaque bitmaps alike.
    std::mt19937 rng(5);
    for (const bool transparent : {true, false}) {
        auto bmp = makeRef<BitmapData>(16, 8, transparent, 0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) bmp->setPixel32(x, y, uint32_t(rng()) & (x < 4 ? 0x00FFFFFFu : 0xFFFFFFFFu));
        Fixture f(8, 8);
        auto uploaded = f.context->createTexture(16, 8, "bgra", false);
        uploaded->uploadFromBitmapData(*bmp, 0);
        int level = 1;
        for (const Ref<BitmapData>& mip : bmp->mipLevels()) uploaded->uploadFromBitmapData(*mip, level++);
        bmp->prepareTexels(true);
        auto adopted = f.context->createTexture(16, 8, "bgra", false);
        ASSERT_TRUE(adopted->uploadPreparedTexels(*bmp, true));
        const auto& a = static_cast<gpu::soft::SoftTexture*>(uploaded->device())->levels;
        const auto& b = static_cast<gpu::soft::SoftTexture*>(adopted->device())->levels;
        ASSERT_EQ(a.size(), 5u);
        ASSERT_EQ(b.size(), a.size());
        for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].texels, b[i].texels) << "level " << i;
    }
}

TEST(SoftScene, TexelsMadeAheadGoOnceAndOnlyToATextureTheyFit) {
    Fixture f(8, 8);
    auto bmp = makeRef<BitmapData>(8, 8, true, 0x80FF0000);
    auto texture = f.context->createTexture(8, 8, "bgra", false);
    EXPECT_FALSE(texture->uploadPreparedTexels(*bmp, false));  // none made
    bmp->prepareTexels(false);
    EXPECT_FALSE(texture->uploadPreparedTexels(*bmp, true));  // no mip levels among them
    bmp->prepareTexels(false);
    EXPECT_FALSE(f.context->createTexture(16, 8, "bgra", false)->uploadPreparedTexels(*bmp, false));  // another size
    bmp->prepareTexels(false);
    bmp->setPixel32(0, 0, 0);
    EXPECT_FALSE(texture->uploadPreparedTexels(*bmp, false));  // the pixels changed since
    bmp->prepareTexels(false);
    EXPECT_TRUE(texture->uploadPreparedTexels(*bmp, false));
    EXPECT_EQ(static_cast<gpu::soft::SoftTexture*>(texture->device())->levels[0].texels[1], 0x80800000u);
    EXPECT_FALSE(texture->uploadPreparedTexels(*bmp, false));  // handed over already
}

TEST(SoftScene, ATextureNeverUploadedDrawsTransparentBlack) {
    // The device makes a level's texels only when they are first needed.
    Fixture f(16, 16);
    f.context->clear(1, 0, 0, 1);
    f.context->setBlendFactors("one", "zero");
    auto texture = f.context->createTexture(8, 8, "bgra", false);
    auto p = quadProgram(*f.context, true, false, NEAREST);
    f.draw(p.get(), {rect(0, 0, 16, 8)}, texture.get());
    f.context->present();
    const auto& pixels = f.backend->presentedPixels();
    EXPECT_EQ(pixels[0], 0u);
    EXPECT_EQ(pixels[16 * 12], 0xFFFF0000u);
}
