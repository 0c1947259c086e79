// The play screen's touches: taps and swipes that walk the party on the level map, taps that send
// the acting hero in a fight, touches handed to the open panels, and the battle's attack values.

#include <algorithm>
#include <cmath>

#include "game/battle/fight.h"
#include "game/play/PlayLevel.h"
#include "game/rules/Data.h"
#include "game/rules/Draws.h"
#include "game/view/Loadingstage.h"
#include "game/view/effect.h"
#include "lumen/display/Button.h"
#include "lumen/display/Image.h"
#include "lumen/events/Touch.h"
#include "lumen/events/TouchPhase.h"

using platform::Point;

namespace game {

namespace {

// Pixels a finger must move, in its main direction, before a touch counts as a swipe.
constexpr int32_t SWIPE = 60;
// Frames between the steps of a held swipe.
constexpr int32_t SWIPE_REPEAT = 21;

}  // namespace

// The top margin, gridTop plus one cell, is kept in unscaled units and multiplied by the scale
// here, while height is used as it stands. The same margin is taken off the bottom, and both
// limits are inside the band.
bool PlayLevel::inMapBand(Point p) const {
    const double s = mSysinfo.scale, top = mSysinfo.gridTop + mSysinfo.cellSize;
    return p.y >= top * s && p.y <= mSysinfo.height - top * s;
}

// Undoes the scale, then takes off gridTop and one more cell, because the first map row starts a
// cell below gridTop. With scale 2, cells of 100 and gridTop 50, the point (450, 700) gives column
// 2 (2.25) and row 3.5 - 0.5 - 1 = 2. The result is not limited to the map, so callers check the
// range before they index with it.
Cell PlayLevel::cellUnder(Point p) const {
    const double s = mSysinfo.scale, cell = mSysinfo.cellSize;
    return {truncate(p.x / cell / s), truncate(p.y / s / cell - mSysinfo.gridTop / cell - 1)};
}

// hasCell has to come first: it keeps a cell off the map from being turned into an index of
// walked.
bool PlayLevel::isWalkedGridCell(Cell c) const {
    const LevelMap& map = run().map;
    return map.hasCell(c.x, c.y) && map.walked[static_cast<size_t>(c.index())] != 0;
}

// BEGAN notes the start point, MOVED settles at most one swipe, and ENDED gives the touch to the
// first taker in this order: bag, hero panel, fight, level map. A panel layer at y 0 is the one in
// front and takes the touch.
void PlayLevel::mapstageontouch(lumen::TouchEvent* e) {
    lumen::Sprite& stage = *mScreen.stage;
    lumen::Touch* touch = e ? e->getTouch(&stage) : nullptr;
    if (!touch) return;
    const Point at = touch->getLocation(&stage);
    const std::string& phase = touch->phase();
    MapTouch& w = mWalk;

    if (phase == lumen::TouchPhase::BEGAN) {
        w.posS = at;
        // showatkinfo flips the values on here, and the ENDED branch of the fight flips them back,
        // so they stay up while the finger is down.
        if (mSysinfo.battleView && mBag.layer().y() != 0 && strictlyInside(*mScreen.atkinfo, w.posS)) showatkinfo();
    } else if (phase == lumen::TouchPhase::MOVED) {
        // Once ontouchtime is set the direction is fixed for this touch; later movement is ignored
        // until resetSwipe.
        if (mSysinfo.battleView || w.ontouchtime) return;
        w.posM = at;
        w.movingx = truncate(w.posS.x - w.posM.x);
        w.movingy = truncate(w.posS.y - w.posM.y);
        // Positive: the finger went left, or up.
        Step swipe = Step::None;
        // The larger distance decides the axis, and a tie counts as vertical. From (300, 400) to
        // (220, 390) movingx is 80 and movingy 10, which is a swipe to the left; a distance of
        // exactly SWIPE is not enough.
        if (std::abs(w.movingx) > std::abs(w.movingy)) {
            if (std::abs(w.movingx) > SWIPE) swipe = w.movingx >= 1 ? Step::Left : Step::Right;
        } else if (std::abs(w.movingy) > SWIPE) {
            swipe = w.movingy >= 1 ? Step::Up : Step::Down;
        }
        w.P = moved(run().map.party, swipe);
        if (swipe != Step::None) {
            // These two fields hand the swipe to ontouchmoving, which makes the steps while the
            // finger stays down.
            w.ontouchdirect = swipe;
            w.ontouchtime = true;
        }
    } else if (phase == lumen::TouchPhase::ENDED) {
        w.posE = at;
        if (mBag.layer().y() == 0 && !mScreen.rewardPanel->visible()) {
            resetSwipe();
            bagontouch(w.posE);
        } else if (mHeroInfo.layer().y() == 0) {
            resetSwipe();
            hero(w.posE);
        } else if (mSysinfo.battleView) {
            fight& battle = platform::deref(mSysinfo.battle, "the battle");
            if (!mScreen.curtain->visible() && !mBook.layer().visible() && battle.canwalk && mScreen.skill->enabled() &&
                inMapBand(w.posE)) {
                w.P = cellUnder(w.posE);
                // The range check guards the index into highlights. Only a tile whose highlight is
                // visible sends the hero there.
                const lumen::Image* tile = w.P.x >= 0 && w.P.x < COLUMNS && w.P.y >= 0 && w.P.y < mSysinfo.rows
                                               ? mScreen.highlights.at(static_cast<size_t>(w.P.index())).get()
                                               : nullptr;
                if (tile && tile->visible()) battle.movehero(mSpArr, mImg, mSysinfo, w.P);
            }
            if (show) showatkinfo();
        } else {
            // A touch that never became a swipe aims at the cell under the finger; after a swipe P
            // keeps the swipe's target. changesite still reads ontouchdirect, so the reset has to
            // follow it.
            if (!w.ontouchtime && inMapBand(w.posE)) w.P = cellUnder(w.posE);
            changesite();
            resetSwipe();
        }
    }
}

// Makes the first step of a swipe at once and then one every SWIPE_REPEAT calls. The call that
// ends the wait goes on to step itself, so a step on call 1 is followed by the next on call 22.
void PlayLevel::ontouchmoving() {
    MapTouch& w = mWalk;
    if (w.swipeWaits) {
        w.waitingtime += 1;
        if (w.waitingtime == SWIPE_REPEAT) {
            w.swipeWaits = false;
            w.waitingtime = 0;
        }
    }
    if (!w.ontouchtime || w.swipeWaits || w.ontouchdirect == Step::None) return;
    w.P = moved(run().map.party, w.ontouchdirect);
    w.swipeWaits = true;
    changesite();
}

// Any panel up keeps the party where it is.
void PlayLevel::changesite() {
    // Both layers rest at y == H when closed, so a panel that is still sliding also blocks the
    // walk.
    const double H = mSysinfo.height;
    if (mEnding.layer().visible() || mScreen.eventPanel->visible() || mBook.layer().visible() ||
        mBag.layer().y() != H || mHeroInfo.layer().y() != H)
        return;
    const Cell P = mWalk.P;
    // Only a tap may jump straight to a cell already walked. A swipe has to find its target in
    // fff, the cells that renewBmap returned after the last step.
    if (isWalkedGridCell(P) && mWalk.ontouchdirect == Step::None) {
        walk();
    } else if (std::any_of(mWalk.fff.begin(), mWalk.fff.end(), [&](const Cell& c) { return c == P; })) {
        walk();
    }
}

void PlayLevel::walk() {
    Sysinfo& sys = mSysinfo;
    effect& kit = *sys.kit;
    const Cell c = run().map.party;
    const Cell P = mWalk.P;
    play("res/sound/walk2.mp3");
    const double s = sys.scale;
    if (lumen::DisplayObject* marker = mImg.get("Bstart")) {
        // A negative scale mirrors the marker about its left edge, so it is shifted by its width
        // to stay over the same cell. A purely vertical move keeps the way it faced.
        if (c.x > P.x) {
            marker->setScaleX(-s);
            marker->setX(marker->width());
        } else if (c.x < P.x) {
            marker->setScaleX(s);
            marker->setX(0);
        }
    }
    // A jump can differ in both axes, and then the column decides: from (2, 5) to (4, 1) the
    // direction is Right.
    if (c.x > P.x)
        mWalk.direct = Step::Left;
    else if (c.x < P.x)
        mWalk.direct = Step::Right;
    else if (c.y > P.y)
        mWalk.direct = Step::Up;
    else if (c.y < P.y)
        mWalk.direct = Step::Down;
    platform::deref(sys.rules, "the rules").changewalk(P.x, P.y);
    kit.load(sys);
    kit.changewalk(sys, mSpArr);

    const int32_t food = run().food;
    // Hunger is tested before the cell's object, so a party that arrives without food gets neither
    // the fight nor the exit there.
    if (food <= 0) {
        endinggetgold(LevelResult::Starved);
    } else {
        if (food <= 10) {
            kit.showMessage(mSpArr, sys, {.frame = effect::LOW_FOOD, .x = "center", .y = "center", .fadeFrames = 1,
                                          .stayFrames = 90, .yPerFrame = -2});
        }
        const LevelMap& map = run().map;
        const std::optional<int32_t> object =
            map.hasCell(P.x, P.y) ? map.objects[static_cast<size_t>(P.index())] : std::nullopt;
        switch (kit.getevent(mSpArr, sys, mImg, object, P.x, P.y)) {
            case effect::EVENT_BOSS: settingclose(LevelResult::Boss); break;
            case effect::EVENT_MONSTER: settingclose(LevelResult::Battle); break;
            case effect::EVENT_EXIT:
                play("res/sound/win.mp3");
                endinggetgold(LevelResult::Exit);
                break;
            // Only a step that leaves the party on the map renews fff, the list changesite checks
            // the next step against.
            default: mWalk.fff = kit.renewBmap(mSpArr, sys, mImg); break;
        }
    }
    kit.changeBmapnum(mSpArr, sys, mImg);
}

// Flips show and applies it to the hero and monster bars of every place. Places without a bar are
// passed over, so it works with fewer units than places.
void PlayLevel::showatkinfo() {
    show = !show;
    effect& kit = *mSysinfo.kit;
    for (int32_t k = 0; k < PARTY_PLACES; ++k) {
        for (const char* kind : {"heroatk", "mobatk"}) {
            const auto* bar = kit.MobArr.lookup(kind + std::to_string(k));
            if (bar && *bar) (*bar)->setVisible(show);
        }
    }
}

}  // namespace game
