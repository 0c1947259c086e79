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

bool PlayLevel::inMapBand(Point p) const {
    const double s = mSysinfo.scale, top = mSysinfo.gridTop + mSysinfo.cellSize;
    return p.y >= top * s && p.y <= mSysinfo.height - top * s;
}

Cell PlayLevel::cellUnder(Point p) const {
    const double s = mSysinfo.scale, cell = mSysinfo.cellSize;
    return {truncate(p.x / cell / s), truncate(p.y / s / cell - mSysinfo.gridTop / cell - 1)};
}

bool PlayLevel::isWalkedGridCell(Cell c) const {
    const LevelMap& map = run().map;
    return map.hasCell(c.x, c.y) && map.walked[static_cast<size_t>(c.index())] != 0;
}

void PlayLevel::mapstageontouch(lumen::TouchEvent* e) {
    lumen::Sprite& stage = mSpArr.at("stage");
    lumen::Touch* touch = e ? e->getTouch(&stage) : nullptr;
    if (!touch) return;
    const Point at = touch->getLocation(&stage);
    const std::string& phase = touch->phase();

    if (phase == lumen::TouchPhase::BEGAN) {
        posS = at;
        if (mSysinfo.battleView && mSpArr.at("bagpackstage").y() != 0) {
            lumen::DisplayObject& button = mImg.at("atkinfo");
            if (button.x() < posS.x && posS.x < button.x() + button.width() && button.y() < posS.y &&
                posS.y < button.y() + button.height())
                showatkinfo();
        }
    } else if (phase == lumen::TouchPhase::MOVED) {
        if (mSysinfo.battleView || ontouchtime) return;
        posM = at;
        movingx = truncate(posS.x - posM.x);
        movingy = truncate(posS.y - posM.y);
        // Positive: the finger went left, or up.
        Step swipe = Step::None;
        if (std::abs(movingx) > std::abs(movingy)) {
            if (std::abs(movingx) > SWIPE) swipe = movingx >= 1 ? Step::Left : Step::Right;
        } else if (std::abs(movingy) > SWIPE) {
            swipe = movingy >= 1 ? Step::Up : Step::Down;
        }
        P = moved(run().map.party, swipe);
        if (swipe != Step::None) {
            ontouchdirect = swipe;
            ontouchtime = true;
        }
    } else if (phase == lumen::TouchPhase::ENDED) {
        posE = at;
        if (mSpArr.at("bagpackstage").y() == 0 && !mSpArr.at("adgoldstage").visible()) {
            resetSwipe();
            bagontouch(posE);
        } else if (mSpArr.at("heroinfostage").y() == 0) {
            resetSwipe();
            hero(posE);
        } else if (mSysinfo.battleView) {
            fight& battle = platform::deref(mSysinfo.battle, "the battle");
            if (!mSpArr.at("fightstage").visible() && !mSpArr.at("bookstage").visible() && battle.canwalk &&
                mImg.at<lumen::Button>("skill").enabled() && inMapBand(posE)) {
                P = cellUnder(posE);
                const lumen::DisplayObject* tile =
                    P.x >= 0 && P.x < COLUMNS && P.y >= 0 && P.y < mSysinfo.rows
                        ? mImg.get("chooseland" + std::to_string(P.index()))
                        : nullptr;
                if (tile && tile->visible()) battle.movehero(mSpArr, mImg, mSysinfo, P);
            }
            if (show) showatkinfo();
        } else {
            if (!ontouchtime && inMapBand(posE)) P = cellUnder(posE);
            changesite();
            resetSwipe();
        }
    }
}

void PlayLevel::ontouchmoving() {
    if (swipeWaits) {
        waitingtime += 1;
        if (waitingtime == SWIPE_REPEAT) {
            swipeWaits = false;
            waitingtime = 0;
        }
    }
    if (!ontouchtime || swipeWaits || ontouchdirect == Step::None) return;
    P = moved(run().map.party, ontouchdirect);
    swipeWaits = true;
    changesite();
}

void PlayLevel::changesite() {
    const double H = mSysinfo.height;
    if (mSpArr.at("endingstage").visible() || mSpArr.at("rndthingstage").visible() ||
        mSpArr.at("bookstage").visible() || mSpArr.at("bagpackstage").y() != H || mSpArr.at("heroinfostage").y() != H)
        return;
    if (isWalkedGridCell(P) && ontouchdirect == Step::None) {
        walk();
    } else if (std::any_of(fff.begin(), fff.end(), [&](const Cell& c) { return c == P; })) {
        walk();
    }
}

void PlayLevel::walk() {
    Sysinfo& sys = mSysinfo;
    effect& kit = *sys.kit;
    const Cell c = run().map.party;
    play("res/sound/walk2.mp3");
    const double s = sys.scale;
    if (lumen::DisplayObject* marker = mImg.get("Bstart")) {
        if (c.x > P.x) {
            marker->setScaleX(-s);
            marker->setX(marker->width());
        } else if (c.x < P.x) {
            marker->setScaleX(s);
            marker->setX(0);
        }
    }
    if (c.x > P.x)
        direct = Step::Left;
    else if (c.x < P.x)
        direct = Step::Right;
    else if (c.y > P.y)
        direct = Step::Up;
    else if (c.y < P.y)
        direct = Step::Down;
    platform::deref(sys.rules, "the rules").changewalk(P.x, P.y);
    kit.load(sys);
    kit.changewalk(sys, mSpArr);

    const int32_t food = run().food;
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
            default: fff = kit.renewBmap(mSpArr, sys, mImg); break;
        }
    }
    kit.changeBmapnum(mSpArr, sys, mImg);
}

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
