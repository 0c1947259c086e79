#pragma once
// The golden scenes: what every backend draws and compares with the images in golden/ (drawn by
// the software device). Each scene draws into a fresh 64 × 64 fixture.

#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "GpuTestKit.h"

namespace gputest {

using Scene = std::function<void(Fixture&)>;

inline uint32_t channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

inline Ref<BitmapData> checker(int size, int cell, uint32_t a, uint32_t b) {
    auto bmp = makeRef<BitmapData>(size, size, true, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) bmp->setPixel32(x, y, ((x / cell + y / cell) & 1) ? b : a);
    return bmp;
}

// The seams scene's grid: 3 × 3 cells around a centre, rotated.
struct SeamGrid {
    static constexpr double CX = 32.3, CY = 31.7, CELL = 13.37, ANGLE = 0.3;
};

namespace scenes {

inline void colouredQuads(Fixture& f) {
    auto p = quadProgram(*f.context, false, false);
    f.context->clear(0.1, 0.2, 0.3, 1);
    Quad gradient = rect(32, 4, 28, 28);
    const uint32_t corners[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    for (int i = 0; i < 4; ++i) {
        gradient.v[i].r = channel(corners[i], 16) / 255.0;
        gradient.v[i].g = channel(corners[i], 8) / 255.0;
        gradient.v[i].b = channel(corners[i], 0) / 255.0;
    }
    // Premultiplied half-transparent white over black: 0.5 rounds to 128.
    Quad half = rect(4, 36, 24, 24, 0x000000);
    for (auto& v : half.v) v.r = v.g = v.b = v.a = 0.5;
    f.draw(p.get(), {rect(4, 4, 24, 24, 0xFF0000), gradient, rect(0, 34, 32, 30, 0x000000), half});
}

// Additive drawing: a pixel drawn twice would read 2 × 60, a gap 0.
inline void seams(Fixture& f) {
    auto p = quadProgram(*f.context, false, false);
    f.context->clear(0, 0, 0, 1);
    f.context->setBlendFactors("one", "one");
    std::vector<Quad> grid;
    // A 3 × 3 grid of quads rotated with fractional corners: every inner edge is shared by two
    // triangles.
    const double c = std::cos(SeamGrid::ANGLE), s = std::sin(SeamGrid::ANGLE);
    auto at = [&](int i, int j) {
        const double x = (i - 1.5) * SeamGrid::CELL, y = (j - 1.5) * SeamGrid::CELL;
        return std::pair{SeamGrid::CX + x * c - y * s, SeamGrid::CY + x * s + y * c};
    };
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            Quad q = rect(0, 0, 1, 1, 0x3C3C3C);
            const int di[4] = {0, 1, 0, 1}, dj[4] = {0, 0, 1, 1};
            for (int k = 0; k < 4; ++k) std::tie(q.v[k].x, q.v[k].y) = at(i + di[k], j + dj[k]);
            grid.push_back(q);
        }
    f.draw(p.get(), grid);
}

inline void texturedBlend(Fixture& f) {
    auto bmp = checker(16, 4, 0xFFFF0000, 0x8000FF00);
    for (int x = 0; x < 16; ++x) bmp->setPixel32(x, 15, 0x00FFFFFF);  // transparent row
    f.context->clear(0, 0, 1, 1);
    auto tex = textureFrom(*f.context, *bmp, false);
    auto nearest = quadProgram(*f.context, true, false, NEAREST);
    auto bilinear = quadProgram(*f.context, true, false, LINEAR);
    auto tinted = quadProgram(*f.context, true, true, LINEAR);
    f.draw(nearest.get(), {rect(0, 0, 32, 32)}, tex.get());
    f.draw(bilinear.get(), {rect(32, 0, 32, 32)}, tex.get());
    // Tinted at half alpha (premultiplied vertex colour).
    Quad q = rect(16, 32, 32, 32);
    for (auto& v : q.v) v.r = v.g = v.b = v.a = 0.5;
    f.draw(tinted.get(), {q}, tex.get());
}

inline void mipHalfSize(Fixture& f) {
    // Levels of different colours show which level a draw samples.
    auto t = f.context->createTexture(32, 32, "bgra", false);
    const uint32_t colours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    for (int l = 0; l < t->numLevels(); ++l) {
        BitmapData b(std::max(1, 32 >> l), std::max(1, 32 >> l), true, colours[l]);
        t->uploadFromBitmapData(b, l);
    }
    f.context->clear(0, 0, 0, 1);
    auto nearestMip = quadProgram(*f.context, true, false, LINEAR | MIPNEAREST);
    auto linearMip = quadProgram(*f.context, true, false, LINEAR | MIPLINEAR);
    f.draw(nearestMip.get(), {rect(0, 0, 32, 32)}, t.get());   // level 0
    f.draw(nearestMip.get(), {rect(32, 0, 16, 16)}, t.get());  // level 1
    f.draw(nearestMip.get(), {rect(48, 0, 8, 8)}, t.get());    // level 2
    f.draw(linearMip.get(), {rect(32, 16, 24, 24)}, t.get());  // between 0 and 1
    // A fine checker drawn at half size averages to grey instead of aliasing.
    auto checkerTex = textureFrom(*f.context, *checker(64, 1, 0xFFFFFFFF, 0xFF000000), true);
    f.draw(nearestMip.get(), {rect(0, 32, 32, 32)}, checkerTex.get());
}

inline void scissor(Fixture& f) {
    auto p = quadProgram(*f.context, false, false);
    f.context->clear(0, 0, 0, 1);
    const Rectangle r(10.4, 20.6, 30, 20);  // whole pixels: 10 to 40, 21 to 41
    f.context->setScissorRectangle(&r);
    f.draw(p.get(), {rect(0, 0, 64, 64, 0x00FF00)});
    f.context->clear(0, 0, 0, 1, 1, 0, GpuContext::CLEAR_STENCIL);
    f.context->setScissorRectangle(nullptr);
    f.draw(p.get(), {rect(0, 60, 64, 4, 0xFF0000)});
}

// As the renderer pushes and pops masks: each mask raises the reference value by one.
inline void nestedStencil(Fixture& f) {
    GpuContext& c = *f.context;
    auto p = quadProgram(c, false, false);
    c.clear(0, 0, 0, 1, 1, 0);
    auto mask = [&](double x, double y, double w, double h, const char* action, uint32_t refDuring, uint32_t refAfter) {
        c.setStencilActions("frontAndBack", "equal", action, "keep", "keep");
        c.setStencilReferenceValue(refDuring);
        Quad q = rect(x, y, w, h, 0, 0);
        f.draw(p.get(), {q});
        c.setStencilReferenceValue(refAfter);
        c.setStencilActions("frontAndBack", "equal", "keep", "keep", "keep");
    };
    mask(8, 8, 40, 40, "incrementSaturate", 0, 1);
    mask(24, 24, 40, 40, "incrementSaturate", 1, 2);
    f.draw(p.get(), {rect(0, 0, 64, 64, 0xFF0000)});  // only where both masks are
    mask(24, 24, 40, 40, "decrementSaturate", 2, 1);
    f.draw(p.get(), {rect(0, 0, 64, 32, 0x00FF00)});  // the outer mask's upper half
    mask(8, 8, 40, 40, "decrementSaturate", 1, 0);
    f.draw(p.get(), {rect(0, 0, 4, 64, 0x0000FF)});  // no mask left: anywhere
}

inline void renderToTexture(Fixture& f) {
    GpuContext& c = *f.context;
    auto colour = quadProgram(c, false, false);
    auto textured = quadProgram(c, true, false, NEAREST);
    auto target = c.createTexture(32, 32, "bgra", true);
    c.setRenderToTexture(target.get(), true);
    c.clear(0, 0, 0, 0);
    f.draw(colour.get(), {rect(0, 0, 32, 16, 0xFF0000), rect(0, 16, 16, 16, 0x0000FF)}, pixelProjection(32, 32));
    c.setRenderToBackBuffer();
    c.clear(0.5, 0.5, 0.5, 1);
    f.draw(textured.get(), {rect(0, 0, 64, 64)}, target.get());
}

inline void perspective(Fixture& f) {
    f.context->clear(0, 0, 0, 1);
    auto tex = textureFrom(*f.context, *checker(64, 8, 0xFFFFFFFF, 0xFFCC3300), true);
    auto p = quadProgram(*f.context, true, false, LINEAR | MIPLINEAR | REPEAT);
    Quad q = rect(-1, -1, 2, 2);
    for (auto& v : q.v) {
        v.u *= 4;
        v.v *= 4;
    }
    // Tilted 70° about x, its near edge behind the near plane (0.5).
    Matrix3D mvp;
    mvp.appendRotation(70, Vector3D(1, 0, 0));
    mvp.appendTranslation(0, 0.2, 1.2);
    const double n = 0.5, fa = 10, focal = 1.5;
    const double proj[16] = {focal, 0, 0, 0, 0, focal, 0, 0, 0, 0, fa / (fa - n), 1, 0, 0, -n * fa / (fa - n), 0};
    mvp.append(Matrix3D(proj));
    f.draw(p.get(), {q}, mvp, tex.get());
}

}  // namespace scenes

struct GoldenScene {
    const char* name;
    void (*draw)(Fixture&);
};

inline constexpr GoldenScene GOLDEN_SCENES[] = {
    {"coloured_quads", scenes::colouredQuads}, {"seams", scenes::seams},
    {"textured_blend", scenes::texturedBlend}, {"mip_half_size", scenes::mipHalfSize},
    {"scissor", scenes::scissor},              {"nested_stencil", scenes::nestedStencil},
    {"render_to_texture", scenes::renderToTexture}, {"perspective", scenes::perspective},
};

}  // namespace gputest
