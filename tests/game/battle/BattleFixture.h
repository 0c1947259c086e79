#pragma once
// The play screen's ground for the level map and for fights, without the play screen: everything
// of PlayFixture, both skeleton factories, and the skeleton clock advanced every frame as World
// does. The play layers ("totgamestage") are hidden until a test that takes pictures shows them.
//
//   BattleFixture f;
//   f.startFight(record);             // as the play screen enters a fight
//   f.stepUntil([&] { return f.battle->canwalk; });
//   f.battle->movehero(f.sp(), f.img(), f.sys(), {2, 3});

#include <functional>
#include <string>

#include "devodeVuder/Armature.h"
#include "devodeVuder/animation/Animation.h"
#include "devodeVuder/animation/WorldClock.h"
#include "game/play/PlayFixture.h"
#include "game/rules/Records.h"
#include "lumen/display/Image.h"
#include "platform/storage/Assets.h"
#include "platform/core/Callback.h"

namespace testsupport {

// No asset root while the loader starts, so that it loads nothing (the fixture's atlases stay in
// their slots, and every sound effect asked for is logged the first time).
struct NoAssetRoot {
    NoAssetRoot() { platform::setAssetRoot("/nonexistent"); }
    ~NoAssetRoot() { platform::setAssetRoot(previous); }
    std::string previous = platform::assetRoot();
};

class BattleFixture : private NoAssetRoot, public PlayFixture {
public:
    explicit BattleFixture(ScreenFixtureOptions o = {}) : PlayFixture(o) {
        f.loadFactories();
        layer("stage").addEventListener("enterFrame",
                                        platform::Callback([] { devodeVuder::WorldClock::clock()->advanceTime(-1); }));
        // Nothing is drawn unless a test shows the play screen: frames go faster without.
        layer("totgamestage").setVisible(false);
        layer("menustage").setVisible(false);
    }
    ~BattleFixture() { devodeVuder::WorldClock::clock()->clear(); }

    // Stores the record as the fight in progress, draws the battle map and starts the first turn.
    void startFight(const game::BattleRecord& b) {
        sys().battleRecord = b;
        build->changeSmap(sp(), sys(), img(), *sys().battleRecord);
        battle->renew(sp(), sys(), img(), 0);
    }
    game::BattleRecord& record() { return *sys().battleRecord; }

    // Steps until done() holds, at most cap frames; the frames stepped.
    int32_t stepUntil(const std::function<bool()>& done, int32_t cap = 2000) {
        int32_t n = 0;
        while (!done() && n < cap) {
            step();
            ++n;
        }
        return n;
    }

    // The highlight tile of a cell, and what it shows.
    lumen::Image& tile(game::Cell c) { return f.img->at<lumen::Image>("chooseland" + std::to_string(c.index())); }
    bool moveShown(game::Cell c) { return tile(c).visible() && marks(c, "move"); }
    bool attackShown(game::Cell c) { return tile(c).visible() && marks(c, "atk"); }
    bool anyTileShown() {
        for (int32_t i = 0; i < game::COLUMNS * sys().rows; ++i)
            if (tile(game::Cell::fromIndex(i)).visible()) return true;
        return false;
    }

    // The display and armature of a view-kit key, or null.
    lumen::Sprite* display(const std::string& key) {
        const auto* d = kit->MobArr.lookup(key);
        return d ? d->get() : nullptr;
    }
    devodeVuder::Armature* armature(const std::string& key) {
        const auto* a = kit->MobArrani.lookup(key);
        return a ? a->get() : nullptr;
    }
    // The animation the armature of key started last; empty without one.
    std::string playing(const std::string& key) {
        devodeVuder::Armature* a = armature(key);
        return a ? a->animation()->lastAnimationName() : "";
    }

private:
    bool marks(game::Cell c, const char* frame) {
        return tile(c).texture() == f.sys->mapAtlas->getTexture(frame).get();
    }
};

}  // namespace testsupport
