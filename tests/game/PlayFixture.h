#pragma once
// The play screen's ground without the loading: a headless framework whose root is a plain sprite,
// a fresh data folder, the committed atlases, and the game objects World makes (rules, view kit,
// loader, battle, play screen) with both screens built.
//
//   PlayFixture f;
//   f.startRun(run);                 // as the start menu hands a run over
//   f.tap(f.center("bag"));          // began, then ended a frame later
//   EXPECT_TRUE(f.played("res/sound/open.mp3"));

#include <algorithm>
#include <string>
#include <vector>

#include "ResAtlases.h"
#include "ScreenFixture.h"
#include "game/Build.h"
#include "game/Data.h"
#include "game/Loadingstage.h"
#include "game/Settings.h"
#include "game/effect.h"
#include "game/fight.h"
#include "lumen/display/Button.h"
#include "lumen/display/Image.h"
#include "platform/Assets.h"
#include "platform/host/NativeInput.h"

namespace testsupport {

class PlayFixture {
public:
    explicit PlayFixture(ScreenFixtureOptions o = {}) : f(o) {
        atlases.install(*f.sys);
        f.sys->rules = data.get();
        f.sys->kit = kit.get();
        f.sys->battle = battle.get();
        f.sys->save = game::Data::readSave();
        // The loader finds no application files in the data folder, so that it never puts its
        // loading screen over the screens, or atlases of its own into their slots, wherever the
        // tests run from.
        platform::setAssetRoot(f.dir.path().string());
        loader = platform::makeRef<game::Loadingstage>(*f.img, *f.sys, *f.sp);
        f.sys->loader = loader.get();
        build = platform::makeRef<game::Build>(*f.sp, *f.img, *f.sys);
        f.sys->builder = build.get();
    }

    ~PlayFixture() { platform::setAssetRoot(mAssetRoot); }

    game::Sysinfo& sys() { return *f.sys; }
    game::Img& img() { return *f.img; }
    game::SpArr& sp() { return *f.sp; }
    lumen::Sprite& layer(const std::string& key) { return f.sp->at(key); }
    lumen::DisplayObject& element(const std::string& key) { return f.img->at(key); }
    lumen::Button& button(const std::string& key) { return f.img->at<lumen::Button>(key); }
    platform::Ref<lumen::Texture> frame(int32_t slot, const std::string& name) {
        return f.sys->atlas(slot)->getTexture(name);
    }
    // Whether the element shows the frame of that atlas.
    bool shows(const std::string& key, int32_t slot, const std::string& name) {
        return game::effect::shows(element(key), f.sys->atlas(slot)->getTexture(name));
    }
    // The number a counter shows, read from its digit frames ("s" or "w" digits of any atlas).
    std::string counter(const std::string& name) {
        std::string text;
        for (const auto& digit : f.img->digitsAt(name)) {
            for (lumen::TextureAtlas* atlas : {f.sys->battleAtlas, f.sys->titleAtlas})
                for (char c = '0'; c <= '9'; ++c)
                    for (const char* set : {"s", "w"})
                        if (digit->texture() == atlas->getTexture(std::string("num") + c + set).get()) text += c;
        }
        return text;
    }

    // Sound effects asked for so far, in order.
    std::vector<std::string> sounds() const {
        std::vector<std::string> out;
        const std::string marker = "the sound effect \"";
        for (const std::string& line : f.app.trace.lines()) {
            const size_t at = line.find(marker);
            if (at == std::string::npos) continue;
            const size_t from = at + marker.size();
            out.push_back(line.substr(from, line.find('"', from) - from));
        }
        return out;
    }
    bool played(const std::string& path) const {
        const std::vector<std::string> s = sounds();
        return std::find(s.begin(), s.end(), path) != s.end();
    }
    void clearLog() { f.app.trace.clear(); }

    // The centre of an element's bounds on the stage.
    platform::Point center(const std::string& key) {
        const platform::Rectangle r = element(key).getBounds(&layer("stage"));
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    // A touch that begins on one frame and ends on the next, at the same point.
    void tap(platform::Point p) {
        touch("began", p);
        touch("ended", p);
    }
    // One phase of the mouse touch ("began", "moved" or "ended") at p, then a frame.
    void touch(const std::string& phase, platform::Point p) {
        const char* type = phase == "began" ? "mouseDown" : phase == "moved" ? "mouseMove" : "mouseUp";
        f.app.host.queueInput(f.app.host.frame() + 1, platform::MouseInput{type, p.x, p.y});
        f.app.step();
    }
    void step(int64_t n = 1) { f.app.step(n); }

    std::string mAssetRoot = platform::assetRoot();
    ScreenFixture f;
    ResAtlases atlases;
    platform::Ref<game::Data> data = platform::makeRef<game::Data>();
    platform::Ref<game::effect> kit = platform::makeRef<game::effect>();
    platform::Ref<game::fight> battle = platform::makeRef<game::fight>();
    platform::Ref<game::Loadingstage> loader;
    platform::Ref<game::Build> build;
};

}  // namespace testsupport
