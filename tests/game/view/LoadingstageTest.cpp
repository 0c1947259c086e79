#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "game/view/ScreenFixture.h"
#include "devodeVuder/factories/LumenFactory.h"
#include "game/view/Loadingstage.h"
#include "lumen/display/Image.h"
#include "lumen/textures/TextureAtlas.h"
#include "platform/storage/Assets.h"
#include "platform/image/ImageCodec.h"
#include "platform/native/Notice.h"
#include "platform/audio/SilentAudio.h"
#include "game/settings/Settings.h"

using game::Loadingstage;
using testsupport::ScreenFixture;
namespace fs = std::filesystem;

namespace {

const fs::path SOURCE = GLOAMREACH_SOURCE_DIR;

// A folder of assets of our own: small atlases whose one frame names their file, the loading
// picture, and the real skeleton packages; tests take files away or spoil them.
class Assets {
public:
    Assets() {
        fs::create_directories(root() / "res/skeleton");
        for (const char* atlas : {"tittleCN", "tittleEN", "map", "battleCN", "battleEN"}) {
            platform::savePNG(*platform::makeRef<platform::BitmapData>(8, 8, true, 0xFF808080),
                              (root() / "res" / (std::string(atlas) + ".png")).string());
            write("res/" + std::string(atlas) + ".xml",
                  "<TextureAtlas><SubTexture name=\"" + std::string(atlas) +
                      "\" x=\"0\" y=\"0\" width=\"4\" height=\"4\"/></TextureAtlas>");
        }
        platform::savePNG(*platform::makeRef<platform::BitmapData>(200, 100, true, 0xFFFFFFFF),
                          (root() / "res/loading.png").string());
        for (const char* package : {"human.pkg", "Overlay.pkg"})
            fs::copy_file(SOURCE / "res/skeleton" / package, root() / "res/skeleton" / package);
        fs::copy(SOURCE / "res/sound", root() / "res/sound");
        platform::setAssetRoot(root().string());
    }
    ~Assets() { platform::setAssetRoot(""); }

    fs::path root() const { return dir.path() / "assets"; }
    void write(const std::string& file, const std::string& content) const {
        std::ofstream(root() / file, std::ios::binary | std::ios::trunc) << content;
    }
    void remove(const std::string& file) const { fs::remove(root() / file); }

private:
    testsupport::TempDataDir dir;
};

struct Loading {
    explicit Loading(const std::string& language = "eng", testsupport::ScreenFixtureOptions o = {}) : f(o) {
        f.sys->titleAtlas = f.sys->mapAtlas = f.sys->battleAtlas = nullptr;
        f.sys->language = language;
        loader = platform::makeRef<Loadingstage>(*f.img, *f.sys, *f.sp);
    }
    // Steps until the loader has counted n groups; false when it has not within the frames.
    bool until(int32_t n, int frames = 40) {
        for (int i = 0; i < frames && loader->loadingcom < n; ++i) f.app.step();
        return loader->loadingcom == n;
    }

    platform::audio::SilentAudio& sounds() const {
        return static_cast<platform::audio::SilentAudio&>(platform::audio::backend());
    }

    platform::audio::AudioScope audio{std::make_unique<platform::audio::SilentAudio>()};
    ScreenFixture f;
    platform::Ref<Loadingstage> loader;
};

// The entries of the sound log of what, for the file.
size_t count(const platform::audio::SilentAudio& audio, const std::string& what, const std::string& file) {
    size_t n = 0;
    for (const auto& e : audio.log())
        if (e.what == what && e.file.ends_with(file)) ++n;
    return n;
}

}  // namespace

TEST(Loadingstage, LoadsTheAtlasesOfTheLanguageAndBothPackages) {
    Assets assets;
    for (const auto& [language, title, battle] :
         {std::tuple{"chn", "tittleCN", "battleCN"}, std::tuple{"eng", "tittleEN", "battleEN"},
          std::tuple{"fr", "tittleEN", "battleEN"}}) {
        Loading l(language);
        ASSERT_TRUE(l.until(Loadingstage::GROUPS)) << language;
        const game::Sysinfo& s = *l.f.sys;
        ASSERT_NE(s.titleAtlas, nullptr);
        EXPECT_NE(s.titleAtlas->getTexture(title), nullptr) << language;
        EXPECT_NE(s.battleAtlas->getTexture(battle), nullptr) << language;
        EXPECT_NE(s.mapAtlas->getTexture("map"), nullptr);
        ASSERT_NE(s.humanFactory, nullptr);
        ASSERT_NE(s.overlayFactory, nullptr);
        EXPECT_NE(s.humanFactory->buildArmature("Human"), nullptr);
        EXPECT_NE(s.overlayFactory->buildArmature("human"), nullptr);
        l.f.app.step(5);
        EXPECT_EQ(l.loader->loadingcom, Loadingstage::GROUPS);
    }
}

// The factories are in their slots from the start, before their packages are read.
TEST(Loadingstage, FactoriesTakeTheirSlotsAtOnce) {
    Assets assets;
    Loading l;
    l.f.app.step();
    EXPECT_NE(l.f.sys->humanFactory, nullptr);
    EXPECT_NE(l.f.sys->overlayFactory, nullptr);
    EXPECT_EQ(l.f.sys->titleAtlas, nullptr);
}

// On 768 × 1024 the backdrop is a 192 × 256 bitmap covering the screen; the 200 × 100 picture is
// drawn at scale 1.2 with three quarters of the free height above it.
TEST(Loadingstage, TheLoadingScreenCoversTheScreen) {
    Assets assets;
    Loading l("eng", {.width = 768, .height = 1024});
    l.f.app.step();
    lumen::Sprite& bgstage = l.f.sp->at("bgstage");
    ASSERT_EQ(bgstage.numChildren(), 2);
    const platform::Rectangle back = bgstage.getChildAt(0)->bounds();
    EXPECT_EQ(back, platform::Rectangle(0, 0, 768, 1024));
    const platform::Rectangle picture = bgstage.getChildAt(1)->bounds();
    EXPECT_DOUBLE_EQ(picture.width, 240);
    EXPECT_DOUBLE_EQ(picture.x, (768 - 240) * 0.5);
    EXPECT_DOUBLE_EQ(picture.y, (1024 - 120) * 0.75);
    l.f.app.step();
    EXPECT_EQ(l.f.app.frame()->getPixel(5, 5), Loadingstage::BACKDROP);
}

// The game cannot start without its picture, an atlas or a package: the loading screen stays, the
// group never counts, and a fatal notice names the file and where the game looked for it.
TEST(Loadingstage, WhatTheGameCannotStartWithoutIsNamedOnTheLoadingScreen) {
    struct Case {
        const char* file;
        std::function<void(const Assets&)> spoil;
        int32_t groups;    // counted in the end
        std::string says;  // in the notice besides the file
    };
    const auto missing = [](const char* file) { return [file](const Assets& a) { a.remove(file); }; };
    const auto damaged = [](const char* file, const char* content) {
        return [file, content](const Assets& a) { a.write(file, content); };
    };
    const Case cases[] = {
        {"res/map.xml", missing("res/map.xml"), 5, "No such file or directory"},
        {"res/map.xml", damaged("res/map.xml", "<TextureAtlas><SubTexture name="), 5, ""},
        {"res/battleEN.png", missing("res/battleEN.png"), 5, "No such file or directory"},
        {"res/tittleEN.png", damaged("res/tittleEN.png", "GIF89a"), 5, "not a PNG or JPEG image"},
        {"res/skeleton/Overlay.pkg", damaged("res/skeleton/Overlay.pkg", "not a package"), 5, "Nonsupport data!"},
        {"res/skeleton/human.pkg", missing("res/skeleton/human.pkg"), 5, "No such file or directory"},
        {"res/loading.png", missing("res/loading.png"), 0, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Assets assets;
        c.spoil(assets);
        platform::clearNoticesShown();
        Loading l;
        l.f.app.step(60);
        EXPECT_EQ(l.loader->loadingcom, c.groups);
        ASSERT_FALSE(platform::fatalNotice().empty());
        const std::string& notice = platform::fatalNotice();
        EXPECT_NE(notice.find(std::string("The game cannot start without ") + c.file + "."), std::string::npos)
            << notice;
        EXPECT_NE(notice.find(c.says), std::string::npos) << notice;
        const bool absent = c.says.find("No such file") != std::string::npos;
        if (absent) {
            EXPECT_NE(notice.find((assets.root() / c.file).string()), std::string::npos) << notice;
        }
        // The Chinese edition names the file and where it was looked for, and says in its own words
        // whether it is missing or spoilt; the loader's English words stay in the log.
        const auto told = std::find_if(platform::noticesShown().begin(), platform::noticesShown().end(),
                                       [&](const platform::Notice& n) { return n.text == notice; });
        ASSERT_NE(told, platform::noticesShown().end());
        EXPECT_EQ(told->chinese, "缺少 " + std::string(c.file) + "，游戏无法启动。\n查找的位置：" +
                                     (assets.root() / c.file).string() + "\n" +
                                     (absent ? "找不到这个文件。" : "文件已损坏或无法读取。"));
        EXPECT_TRUE(l.f.sp->at("bgstage").visible());
    }
}

TEST(Loadingstage, TheFadeTakesTwentyFrames) {
    Assets assets;
    Loading l;
    lumen::Sprite& bgstage = l.f.sp->at("bgstage");
    bgstage.setAlpha(0.3);
    l.loader->Fade(*l.f.sp);
    EXPECT_DOUBLE_EQ(bgstage.alpha(), 1);
    l.f.app.step(19);
    EXPECT_FALSE(l.loader->loadfade);
    EXPECT_TRUE(bgstage.visible());
    l.f.app.step();
    EXPECT_TRUE(l.loader->loadfade);
    EXPECT_FALSE(bgstage.visible());
    EXPECT_DOUBLE_EQ(bgstage.alpha(), 1);
    EXPECT_FALSE(bgstage.hasEventListener("enterFrame"));
}

// Each sound effect starts loading only once the one before has settled: one that fails is logged
// once, plays as silence, and the chain and the game go on.
TEST(Loadingstage, SoundEffectsLoadOneAfterAnother) {
    {
        Assets assets;
        Loading l;
        int frames = 0;
        while (l.loader->loadingcom < Loadingstage::GROUPS && frames < 60) {
            l.f.app.step();
            ++frames;
        }
        EXPECT_EQ(l.loader->loadingcom, Loadingstage::GROUPS);
        EXPECT_GE(frames, 24);
        l.f.app.step(10);
        EXPECT_EQ(l.loader->loadingcom, Loadingstage::GROUPS);
    }
    Assets assets;
    assets.remove("res/sound/atk0.mp3");
    assets.write("res/sound/door.mp3", "not a sound");
    platform::clearNoticesShown();
    Loading l;
    l.f.app.step(60);
    EXPECT_EQ(l.loader->loadingcom, Loadingstage::GROUPS);
    EXPECT_TRUE(platform::fatalNotice().empty());
    for (const char* path : {"res/sound/unlock.mp3", "res/sound/atk0.mp3", "res/sound/atk0.mp3", "res/sound/door.mp3",
                             "res/sound/nothing.mp3", "res/sound/nothing.mp3"})
        l.loader->PlaySound(path);
    EXPECT_EQ(count(l.sounds(), "play", "unlock.mp3"), 1u);
    EXPECT_EQ(count(l.sounds(), "play", "atk0.mp3"), 0u);
    EXPECT_EQ(count(l.sounds(), "play", "door.mp3"), 0u);
    // One line each: the failed load, or the first ask for a path that is no sound effect.
    for (const char* path : {"atk0.mp3", "door.mp3", "nothing.mp3"}) {
        size_t logged = 0;
        for (const std::string& line : l.f.app.trace.lines()) logged += line.find(path) != std::string::npos;
        EXPECT_EQ(logged, 1u) << path;
    }
}

TEST(Loadingstage, SoundEffectsOverlapAndFollowTheSwitch) {
    Assets assets;
    Loading l;
    ASSERT_TRUE(l.until(Loadingstage::GROUPS));
    l.loader->PlaySound("res/sound/click.mp3");
    l.loader->PlaySound("res/sound/click.mp3");
    EXPECT_EQ(l.sounds().playing(), 2u);
    for (const auto& e : l.sounds().log()) EXPECT_DOUBLE_EQ(e.volume, 0.4);
    auto so = game::openSettings();
    so->data().set(game::settings::OTHERSOUNDOFF, true);
    l.loader->PlaySound("res/sound/door.mp3");
    so->data().set(game::settings::OTHERSOUNDOFF, false);
    l.loader->PlaySound("res/sound/get.mp3");
    EXPECT_EQ(count(l.sounds(), "play", "door.mp3"), 0u);
    EXPECT_EQ(count(l.sounds(), "play", "get.mp3"), 1u);
}
