#pragma once
// The framework's showcase: images from a texture atlas (plain, trimmed and rotated regions),
// nested sprites turning at their own speeds, a row fading in and out through the juggler, tiles
// at stepped alphas, and a striped panel seen through a turned square mask.
//
// It runs like any application of the framework: a Lumen instance with DemoScene as its root class
// on the native stage of a host, here the headless one with the software GPU backend (or another).

#include <cstdint>
#include <string>

#include "lumen/display/Sprite.h"
#include "lumen/textures/TextureAtlas.h"
#include "platform/image/BitmapData.h"
#include "platform/gpu/Device.h"

namespace lumen_demo {

class DemoScene : public lumen::Sprite {
public:
    DemoScene();

    // The atlas the scene draws from, made in code: no files needed.
    static platform::Ref<lumen::TextureAtlas> createAtlas();

private:
    void build();
};

struct RunOptions {
    int32_t width = 320;
    int32_t height = 480;
    int64_t frames = 60;
    platform::Ref<platform::gpu::Backend> backend = {};  // null: the software backend
};

// Runs the scene on the headless host for the given number of frames (at 60 per second) and
// returns the last frame presented.
platform::Ref<platform::BitmapData> runHeadless(const RunOptions& options);

}  // namespace lumen_demo
