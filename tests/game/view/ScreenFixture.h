#pragma once
// The shared ground of a screen without a World: a headless framework whose root is a plain sprite,
// a fresh data folder, and Sysinfo, SpArr (with "stage" and "bgstage") and Img for a screen of the
// given size, with three small atlases in place of the loaded ones.
//
//   ScreenFixture f({.width = 768, .height = 1024});
//   f.sp->at("stage").addChild(...);
//   f.app.step();

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devodeVuder/factories/LumenFactory.h"
#include "game/view/Img.h"
#include "game/view/SpArr.h"
#include "game/view/Sysinfo.h"
#include "lumen/display/Sprite.h"
#include "lumen/textures/Texture.h"
#include "lumen/textures/TextureAtlas.h"
#include "platform/storage/AssetLoader.h"
#include "platform/storage/Assets.h"
#include "support/LumenFixture.h"
#include "support/TempDataDir.h"

namespace testsupport {

struct Frame {
    std::string name;
    double width, height;
};

// An atlas of one colour texture, its regions laid out in rows.
inline platform::Ref<lumen::TextureAtlas> makeAtlas(const std::vector<Frame>& frames, uint32_t color) {
    auto atlas = platform::makeRef<lumen::TextureAtlas>(lumen::Texture::fromColor(1024, 1024, color));
    double x = 0, y = 0, rowHeight = 0;
    for (const Frame& f : frames) {
        if (x + f.width > 1024) {
            x = 0;
            y += rowHeight;
            rowHeight = 0;
        }
        atlas->addRegion(f.name, platform::Rectangle(x, y, f.width, f.height));
        x += f.width;
        rowHeight = std::max(rowHeight, f.height);
    }
    return atlas;
}

// Frames every atlas of the fixture has: both digit sets, the backdrop, and a few test pictures.
inline std::vector<Frame> fixtureFrames(std::vector<Frame> extra = {}) {
    std::vector<Frame> frames = {{"image08", 64, 160}, {"logo", 100, 40}, {"box", 116, 108}, {"msg", 40, 20},
                                 {"battle24", 40, 20}};
    for (char d = '0'; d <= '9'; ++d) {
        frames.push_back({std::string("num") + d + "s", 16, 23});
        frames.push_back({std::string("num") + d + "w", 13, 23});
    }
    for (Frame& f : extra) frames.push_back(std::move(f));
    return frames;
}

struct ScreenFixtureOptions {
    int32_t width = 640;
    int32_t height = 960;
};

class ScreenFixture {
public:
    explicit ScreenFixture(ScreenFixtureOptions o = {})
        : app({.width = o.width, .height = o.height, .rootClass = lumen::RootClass::of<lumen::Sprite>()}) {
        sys->setScreen(o.width / 640.0, o.width, o.height, static_cast<double>(o.height) / o.width);
        title = makeAtlas(fixtureFrames(), 0xFF3060C0);
        map = makeAtlas(fixtureFrames(), 0xFF30C060);
        battle = makeAtlas(fixtureFrames(), 0xFFC06030);
        sys->titleAtlas = title.get();
        sys->mapAtlas = map.get();
        sys->battleAtlas = battle.get();
        auto& root = *app.root<lumen::Sprite>();
        for (const char* name : {"stage", "bgstage"}) {
            auto layer = platform::makeRef<lumen::Sprite>();
            sp->set(name, layer);
            root.addChild(layer);
        }
    }

    ~ScreenFixture() {
        if (mPreviousRoot) platform::setAssetRoot(*mPreviousRoot);
    }

    // The two skeleton factories of the real placeholder packages, in their slots once both have
    // made their atlases.
    void loadFactories() {
        if (!mPreviousRoot) mPreviousRoot = platform::assetRoot();
        platform::setAssetRoot(GLOAMREACH_SOURCE_DIR);
        human = platform::makeRef<devodeVuder::LumenFactory>();
        overlay = platform::makeRef<devodeVuder::LumenFactory>();
        int done = 0;
        for (auto* f : {human.get(), overlay.get()})
            f->addEventListener("complete", platform::Callback([&done] { ++done; }));
        human->parseData(platform::readAssetBytes("res/skeleton/human.pkg").get());
        overlay->parseData(platform::readAssetBytes("res/skeleton/Overlay.pkg").get());
        for (int i = 0; i < 10 && done < 2; ++i) app.step();
        sys->humanFactory = human.get();
        sys->overlayFactory = overlay.get();
    }

    TempDataDir dir;
    HeadlessLumen app;
    platform::Ref<game::Sysinfo> sys = platform::makeRef<game::Sysinfo>();
    platform::Ref<game::SpArr> sp = platform::makeRef<game::SpArr>();
    platform::Ref<game::Img> img = platform::makeRef<game::Img>();
    platform::Ref<lumen::TextureAtlas> title, map, battle;
    platform::Ref<devodeVuder::LumenFactory> human, overlay;

private:
    std::optional<std::string> mPreviousRoot;
};

}  // namespace testsupport
