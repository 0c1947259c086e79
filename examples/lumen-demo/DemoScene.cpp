#include "lumen-demo/DemoScene.h"

#include <cmath>
#include <numbers>
#include <string>

#include "lumen/core/Lumen.h"
#include "lumen/display/Image.h"
#include "lumen/display/Quad.h"
#include "lumen/display/Stage.h"
#include "lumen/events/EnterFrameEvent.h"
#include "lumen/textures/Texture.h"
#include "platform/core/Callback.h"
#include "platform/data/Xml.h"
#include "platform/gpu/GpuStage.h"
#include "platform/gpu/soft/SoftBackend.h"
#include "platform/host/headless/HeadlessHost.h"

namespace lumen_demo {

using lumen::Image;
using lumen::Quad;
using lumen::Sprite;
using platform::makeRef;
using platform::Ref;

namespace {

constexpr double PI = std::numbers::pi;

// The sheet: a checker tile, a gem, an orb stored without its transparent border (trimmed) and a
// bar stored turned clockwise (rotated). Transparent gaps keep smoothed edges from picking up a
// neighbour's colour.
const char* const ATLAS_XML = R"(<?xml version="1.0" encoding="UTF-8"?>
<TextureAtlas imagePath="demo.png">
    <SubTexture name="tile" x="0" y="0" width="16" height="16"/>
    <SubTexture name="gem" x="18" y="0" width="16" height="16"/>
    <SubTexture name="orb" x="36" y="0" width="12" height="12" frameX="-2" frameY="-2" frameWidth="16" frameHeight="16"/>
    <SubTexture name="bar" x="50" y="0" width="8" height="24" rotated="true"/>
</TextureAtlas>)";

Ref<platform::BitmapData> drawSheet() {
    auto sheet = makeRef<platform::BitmapData>(64, 32, true, 0x00000000);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            sheet->setPixel32(x, y, ((x / 8 + y / 8) % 2) ? 0xFF806020 : 0xFFE0C060);
            // A diamond, lighter towards its middle.
            const double d = std::abs(x - 7.5) + std::abs(y - 7.5);
            if (d <= 7.5) sheet->setPixel32(18 + x, y, d < 3.5 ? 0xFFB0F4FF : 0xFF30B8E8);
        }
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const double r = std::hypot(x - 5.5, y - 5.5);
            if (r <= 6) sheet->setPixel32(36 + x, y, r < 2.5 ? 0xFFFFE8A0 : 0xFFF08030);
        }
    // The bar is 24 × 8, red at its left end to yellow at its right, with a dark middle line;
    // turned clockwise, its column lx is stored as row lx and its row ly as column 7 − ly.
    for (int ly = 0; ly < 8; ++ly)
        for (int lx = 0; lx < 24; ++lx) {
            const uint32_t green = static_cast<uint32_t>(lx * 255 / 23);
            const uint32_t color = ly == 3 || ly == 4 ? 0xFF402010 : (0xFFFF0000 | green << 8);
            sheet->setPixel32(50 + (7 - ly), lx, color);
        }
    return sheet;
}

Ref<Image> image(lumen::TextureAtlas& atlas, const char* name, double x, double y) {
    auto result = makeRef<Image>(atlas.getTexture(name));
    result->setX(x);
    result->setY(y);
    return result;
}

// Turns the object by speed radians per second of the frame clock.
void spin(const Ref<Sprite>& object, double speed) {
    Sprite* target = object.get();
    object->addEventListener(lumen::Event::ENTER_FRAME, platform::Callback([target, speed](lumen::EnterFrameEvent* e) {
                                 target->setRotation(target->rotation() + speed * e->passedTime());
                             }));
}

}  // namespace

DemoScene::DemoScene() {
    addEventListener(lumen::Event::ADDED_TO_STAGE, platform::Callback::withSelf([this](const platform::Callback& self) {
                         removeEventListener(lumen::Event::ADDED_TO_STAGE, self);
                         build();
                     }));
}

Ref<lumen::TextureAtlas> DemoScene::createAtlas() {
    Ref<lumen::Texture> texture = lumen::Texture::fromBitmapData(drawSheet(), false);
    Ref<platform::Xml> xml = platform::Xml::parse(ATLAS_XML);
    return makeRef<lumen::TextureAtlas>(texture, xml->root());
}

void DemoScene::build() {
    const double width = stage()->stageWidth();
    const double height = stage()->stageHeight();
    Ref<lumen::TextureAtlas> atlas = createAtlas();

    // A sky from deep blue at the top to near black at the bottom.
    auto sky = makeRef<Quad>(width, height, 0x000000);
    sky->setVertexColor(0, 0x24407A);
    sky->setVertexColor(1, 0x24407A);
    sky->setVertexColor(2, 0x080A14);
    sky->setVertexColor(3, 0x080A14);
    addChild(sky);

    // Nested sprites: a sun, a planet circling it and a moon circling the planet, each arm turning
    // at its own speed inside the one above it.
    auto system = makeRef<Sprite>();
    system->setX(width / 2);
    system->setY(150);
    addChild(system);
    auto sun = image(*atlas, "orb", 0, 0);
    sun->alignPivot();
    sun->setScaleX(4);
    sun->setScaleY(4);
    system->addChild(sun);
    auto planetArm = makeRef<Sprite>();
    system->addChild(planetArm);
    auto planet = image(*atlas, "gem", 90, 0);
    planet->alignPivot();
    planet->setScaleX(1.5);
    planet->setScaleY(1.5);
    planetArm->addChild(planet);
    auto moonArm = makeRef<Sprite>();
    moonArm->setX(90);
    planetArm->addChild(moonArm);
    auto moon = image(*atlas, "orb", 30, 0);
    moon->alignPivot();
    moon->setScaleX(0.75);
    moon->setScaleY(0.75);
    moon->setAlpha(0.8);
    moonArm->addChild(moon);
    spin(system, 0.3);
    spin(planetArm, 0.9);
    spin(moonArm, -2.5);

    // A row of gems fading in and out, driven by the default juggler.
    auto gems = makeRef<Sprite>();
    gems->setY(270);
    for (int i = 0; i < 8; ++i) gems->addChild(image(*atlas, "gem", 24 + i * 36, 0));
    addChild(gems);
    gems->setAlpha(1.0);
    lumen::Lumen::currentJuggler()->tween(gems, 0.5, {{"alpha", 0.25}, {"reverse", true}, {"repeatCount", 0}});

    // Tiles at stepped alphas.
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 10; ++i) {
            auto tile = image(*atlas, "tile", 8 + i * 31, 300 + row * 20);
            tile->setScaleX(1.5);
            tile->setScaleY(1.0);
            tile->setAlpha(1.0 - i * 0.09 - row * 0.05);
            addChild(tile);
        }

    // A panel of rotated-region bars seen through a square mask turned by 45°.
    auto panel = makeRef<Sprite>();
    panel->setX(width / 2);
    panel->setY(height - 70);
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 4; ++col) {
            auto bar = image(*atlas, "bar", -96 + col * 48 + (row % 2) * 24, -70 + row * 20);
            bar->setScaleX(2);
            bar->setScaleY(2);
            panel->addChild(bar);
        }
    auto window = makeRef<Quad>(90, 90, 0xFFFFFF);
    window->alignPivot();
    window->setRotation(PI / 4);
    panel->setMask(window);
    addChild(panel);
    spin(panel, 0.2);
}

Ref<platform::BitmapData> runHeadless(const RunOptions& options) {
    platform::HeadlessHost host({.width = options.width, .height = options.height, .frameRate = 60});
    Ref<platform::gpu::Backend> backend = options.backend;
    if (!backend) backend = makeRef<platform::gpu::soft::SoftBackend>();
    host.stage().addGpuStage(makeRef<platform::GpuStage>(backend));
    auto lumen = makeRef<lumen::Lumen>(lumen::RootClass::of<DemoScene>(), host.stageRef());
    lumen->start();
    host.runFrames(options.frames);
    Ref<platform::BitmapData> frame = host.presentedFrame();
    lumen->dispose();
    return frame;
}

}  // namespace lumen_demo
