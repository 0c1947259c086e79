#pragma once
// The fill-rate scenes every GPU backend is measured on: the framework's own image programs
// (bilinear, mip-mapped, normal premultiplied blending) over a 640 × 960 screen, from a 1024 ×
// 1024 atlas with soft-edged, half-transparent content and every mip level.

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/image/BitmapData.h"
#include "platform/core/Error.h"
#include "platform/gpu/GpuContext.h"
#include "shader_assembler/ShaderAssembler.h"

namespace fillrate {

using namespace platform;

constexpr int W = 640, H = 960;

struct Scene {
    Ref<gpu::Backend> backend;
    Ref<GpuContext> context;
    Ref<Program3D> program;
    Ref<Texture> texture;
    Ref<VertexBuffer3D> vertices;
    Ref<IndexBuffer3D> indices;
    int quads = 0;

    explicit Scene(Ref<gpu::Backend> b, bool tinted = false) : backend(std::move(b)) {
        gpu::DeviceRequest r = backend->createDevice("auto", Profile::BaselineConstrained);
        if (!r.device) throw Error(r.errorText);
        context = makeRef<GpuContext>(nullptr, std::move(r.device), Profile::BaselineConstrained);
        context->configureBackBuffer(W, H, 0, true);
        lumen::ShaderAssembler assembler;
        if (tinted)
            program = assembler.assemble2(context.get(), 1, "m44 op, va0, vc1 \nmul v0, va1, vc0 \nmov v1, va2 \n",
                                          "tex ft1, v1, fs0 <2d,clamp,linear,mipnearest> \nmul oc, ft1, v0 \n");
        else
            program = assembler.assemble2(context.get(), 1, "m44 op, va0, vc1 \nmov v1, va2      \n",
                                          "tex  oc,  v1, fs0 <2d,clamp,linear,mipnearest> \n");
        BitmapData bmp(1024, 1024, true, 0);
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 1024; ++x)
                bmp.setPixel32(x, y, uint32_t(((x ^ y) & 0xFF) << 24) | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | 0x40);
        texture = context->createTexture(1024, 1024, "bgra", false);
        for (int level = 0; level < texture->numLevels(); ++level) {
            BitmapData l(std::max(1, 1024 >> level), std::max(1, 1024 >> level), true, 0x80808080);
            texture->uploadFromBitmapData(level == 0 ? bmp : l, level);
        }
    }

    // Quads of w × h pixels laid over the screen row by row, each showing a w × h part of the atlas
    // (or, with a scale, a part scale times as large from a fractional texel offset), in a colour
    // of (r, g, b) at an alpha.
    void layout(int count, double w, double h, double scale = 1, const double (&tint)[4] = {1, 1, 1, 1}) {
        std::vector<double> data;
        std::vector<uint32_t> idx;
        for (int i = 0; i < count; ++i) {
            const int perRow = std::max(1, int(W / w));
            const double x = (i % perRow) * w, y = std::fmod((i / perRow) * h, H - h + 1);
            const double offset = scale == 1 ? 0 : 0.37;
            const double u0 = (std::fmod(x, 1024 - w) + offset) / 1024, v0 = (std::fmod(y, 1024 - h) + offset) / 1024;
            const double u1 = u0 + w * scale / 1024, v1 = v0 + h * scale / 1024;
            const double corners[4][4] = {{x, y, u0, v0}, {x + w, y, u1, v0}, {x, y + h, u0, v1}, {x + w, y + h, u1, v1}};
            for (const auto& c : corners) data.insert(data.end(), {c[0], c[1], tint[0], tint[1], tint[2], 1, c[2], c[3]});
            const uint32_t b = uint32_t(i * 4);
            idx.insert(idx.end(), {b, b + 1, b + 2, b + 1, b + 3, b + 2});
        }
        vertices = context->createVertexBuffer(count * 4, 8);
        vertices->uploadFromVector(data, 0, count * 4);
        indices = context->createIndexBuffer(count * 6);
        indices->uploadFromVector(idx, 0, count * 6);
        quads = count;

        GpuContext& c = *context;
        Matrix3D m;
        const double raw[16] = {2.0 / W, 0, 0, 0, 0, -2.0 / H, 0, 0, 0, 0, 1, 0, -1, 1, 0.5, 1};
        m.setRawData(raw);
        const double alpha[4] = {tint[3], tint[3], tint[3], tint[3]};
        c.setProgram(program.get());
        c.setProgramConstantsFromVector("vertex", 0, alpha, 1);
        c.setProgramConstantsFromMatrix("vertex", 1, m, true);
        c.setVertexBufferAt(0, vertices.get(), 0, "float2");
        c.setVertexBufferAt(1, vertices.get(), 2, "float4");
        c.setVertexBufferAt(2, vertices.get(), 6, "float2");
        c.setTextureAt(0, texture.get());
        c.setBlendFactors("one", "oneMinusSourceAlpha");
    }
};

}  // namespace fillrate
