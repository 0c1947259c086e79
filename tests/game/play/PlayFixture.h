#pragma once
// The play screen's ground without the loading: a headless framework whose root is a plain sprite,
// a fresh data folder, the committed atlases and skeleton packages, and the game objects World
// makes (rules, view kit, loader, battle, play screen) with both screens built. The loader loads
// nothing; it records the sound effects it is asked to play while they are on.
//
//   PlayFixture f;
//   f.startLevel(testsupport::corridor());   // as the start menu hands a run over
//   f.tap(f.center("bag"));                  // began, then ended a frame later
//   EXPECT_TRUE(f.played("res/sound/open.mp3"));

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/battle/fight.h"
#include "game/play/GP.h"
#include "game/play/PlayLevel.h"
#include "game/rules/Data.h"
#include "game/screens/Build.h"
#include "game/screens/ResAtlases.h"
#include "game/settings/Settings.h"
#include "game/view/Loadingstage.h"
#include "game/view/ScreenFixture.h"
#include "game/view/effect.h"
#include "lumen/display/Button.h"
#include "lumen/display/Image.h"
#include "platform/storage/Assets.h"
#include "platform/runtime/Random.h"
#include "platform/host/NativeInput.h"

namespace testsupport {

// The loader, recording the sound effects it is asked to play while sound effects are on.
class RecordingLoader : public game::Loadingstage {
public:
    using Loadingstage::Loadingstage;
    void PlaySound(const std::string& soundfile) override {
        if (!game::flagOf(*game::openSettings(), game::settings::OTHERSOUNDOFF)) played.push_back(soundfile);
        Loadingstage::PlaySound(soundfile);
    }
    std::vector<std::string> played;
};

// Draws given in order, then a seeded sequence: a test fixes the draws of one action and leaves
// the rest (the ground of the level map, say) to the seed.
class QueuedRandom final : public platform::RandomSource {
public:
    double next() override {
        if (mNext < queue.size()) return queue[mNext++];
        return mSeeded.next();
    }
    void push(std::vector<double> draws) { queue.insert(queue.end(), draws.begin(), draws.end()); }
    std::vector<double> queue;

private:
    size_t mNext = 0;
    platform::SeededRandom mSeeded{7};
};

// A level map of the given room pieces, one string per row: '.' no room, '0' to '9' and 'a' to
// 'e' the piece codes 0 to 14; the party on its cell, which is walked and revealed.
inline game::LevelMap levelMap(const std::vector<std::string>& rows, game::Cell party) {
    game::LevelMap map;
    map.topWall.fill("10a");
    for (const std::string& row : rows)
        for (char c : row) map.rooms.push_back(c == '.' ? -1 : c <= '9' ? c - '0' : c - 'a' + 10);
    map.objects.assign(map.rooms.size(), std::nullopt);
    map.walked.assign(map.rooms.size(), 0);
    map.revealed.assign(map.rooms.size(), 0);
    map.party = party;
    map.walked[static_cast<size_t>(party.index())] = 1;
    map.revealed[static_cast<size_t>(party.index())] = 1;
    map.objects[static_cast<size_t>(party.index())] = game::ObjectCode::START;
    return map;
}

// A corridor along row 3 from (0, 3) to (6, 3), with a room above its middle at (3, 2); the party
// in the middle, (3, 3), whose room leads left, right and up.
inline game::LevelMap corridor() {
    return levelMap({".......", ".......", "...1...", "355c552", ".......", ".......", "......."}, {3, 3});
}

class PlayFixture {
public:
    explicit PlayFixture(ScreenFixtureOptions o = {}) : f(o) {
        auto source = std::make_unique<QueuedRandom>();
        draws = source.get();
        random.emplace(std::move(source));
        atlases.install(*f.sys);
        f.loadFactories();
        f.sys->rules = data.get();
        f.sys->kit = kit.get();
        f.sys->battle = battle.get();
        f.sys->save = game::Data::readSave();
        // The loader finds no application files in the data folder, so that it never puts its
        // loading screen over the screens, or atlases of its own into their slots, wherever the
        // tests run from.
        platform::setAssetRoot(f.dir.path().string());
        loader = platform::makeRef<RecordingLoader>(*f.img, *f.sys, *f.sp);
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

    // Sound effects played since the last clearLog, in order.
    std::vector<std::string> sounds() const { return loader->played; }
    bool played(const std::string& path) const {
        const std::vector<std::string> s = sounds();
        return std::find(s.begin(), s.end(), path) != s.end();
    }
    void clearLog() {
        f.app.trace.clear();
        loader->played.clear();
    }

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
        lumen::Sprite& root = *f.app.root<lumen::Sprite>();
        if (mOnlyTouchFramesDrawn) root.setVisible(true);
        f.app.step();
        if (mOnlyTouchFramesDrawn) root.setVisible(false);
    }
    // From now on the screens are drawn only on the frames a touch arrives on, where its hit test
    // needs them: the others run much faster undrawn, for tests that play many fights.
    void drawOnlyTouchFrames() {
        mOnlyTouchFramesDrawn = true;
        f.app.root<lumen::Sprite>()->setVisible(false);
    }
    void step(int64_t n = 1) { f.app.step(n); }

    // Stores the save with a change.
    template <class F>
    void changeSave(F&& change) {
        game::SaveRecord save = game::Data::readSave();
        change(save);
        game::Data::writeSave(save);
        f.sys->save = save;
    }
    // Starts a level on the map, as the start menu hands a run over: the run stored, its map drawn,
    // the head-up display filled, the play layers shown, then GamePlay. The save's highest level
    // is 2 unless a test says otherwise, so that no monster book opens.
    game::PlayLevel& startLevel(const game::LevelMap& map, std::vector<std::optional<int32_t>> party = {1},
                                int32_t food = 90, int32_t level = 1) {
        // A run as the rules start one (heroes healed, no random event waiting), on this map.
        changeSave([&](game::SaveRecord& s) {
            if (!savePrepared) s.highestLevel = 2;
            for (game::HeroRecord& h : s.heroes) h.hp = h.maxHp();
            s.pendingEvent = -1;
        });
        std::optional<game::RunRecord> run = game::RunRecord{};
        run->map = map;
        run->food = food;
        run->party = party;
        run->level = level;
        game::Data::writeRun(run);
        f.sys->run = run;
        f.sys->save = game::Data::readSave();
        f.sys->battleView = false;
        build->changeBmap(*f.sp, *f.sys, *f.img, run->map, run->partyHero(0).value_or(0));
        kit->changeBmapnum(*f.sp, *f.sys, *f.img);
        layer("totgamestage").setVisible(true);
        layer("totgamestage").setAlpha(1);
        layer("menustage").setVisible(false);
        draws->push(std::exchange(drawsAtStart, {}));
        gp->GamePlay(*f.img, *f.sys, *f.sp);
        return *gp->level();
    }
    // Keeps the save as the test has set it at startLevel.
    void keepSave() { savePrepared = true; }

    const game::RunRecord& run() { return *f.sys->run; }
    game::RunRecord storedRun() { return *game::Data::readRun(); }
    // Where a tap names cell c of the grid.
    platform::Point cellPoint(game::Cell c) {
        const double s = f.sys->scale;
        return {(c.x + 0.5) * 91 * s, (f.sys->gridTop + (c.y + 1.5) * 91) * s};
    }

    std::string mAssetRoot = platform::assetRoot();
    ScreenFixture f;
    ResAtlases atlases;
    platform::Ref<game::Data> data = platform::makeRef<game::Data>();
    platform::Ref<game::effect> kit = platform::makeRef<game::effect>();
    platform::Ref<game::fight> battle = platform::makeRef<game::fight>();
    platform::Ref<RecordingLoader> loader;
    platform::Ref<game::Build> build;
    platform::Ref<game::GP> gp = platform::makeRef<game::GP>();
    std::optional<platform::RandomScope> random;
    QueuedRandom* draws = nullptr;
    bool savePrepared = false;
    // Draws the next startLevel gives the level's own start (after the map is drawn).
    std::vector<double> drawsAtStart;

private:
    bool mOnlyTouchFramesDrawn = false;
};

}  // namespace testsupport
