#include "monkey/Monkey.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "game/rules/Data.h"
#include "game/rules/LevelGeneration.h"
#include "game/shell/Gloamreach.h"
#include "game/shell/World.h"
#include "game/view/Img.h"
#include "game/view/Sysinfo.h"
#include "lumen/core/Lumen.h"
#include "lumen/display/Button.h"
#include "lumen/display/Stage.h"
#include "lumen/events/Event.h"
#include "lumen/events/TouchEvent.h"
#include "platform/storage/Assets.h"
#include "platform/runtime/Capabilities.h"
#include "platform/core/Error.h"
#include "platform/native/Notice.h"
#include "platform/runtime/Random.h"
#include "platform/storage/SharedObject.h"
#include "platform/ext/AdMediation.h"
#include "platform/ext/GameCenter.h"
#include "platform/host/HostOptions.h"
#include "platform/host/InputScript.h"
#include "platform/host/headless/HeadlessHost.h"

namespace fs = std::filesystem;
using platform::Point;
using platform::Rectangle;

namespace monkey {

const char* nameOf(Start start) {
    switch (start) {
        case Start::Fresh:
            return "fresh";
        case Start::MidLevel:
            return "mid-level";
        case Start::MidBattle:
            return "mid-battle";
    }
    return "?";
}

namespace {

constexpr int32_t WIDTH = 640;
// The start-up, loading screen and all, is over well before this.
constexpr int64_t START_FRAMES = 1500;

// The monkey's own choices: the same for a seed on every run.
class Dice {
public:
    explicit Dice(uint64_t seed) : mEngine(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    // From lo to hi, both included.
    int32_t between(int32_t lo, int32_t hi) {
        return lo + static_cast<int32_t>(mEngine() % static_cast<uint64_t>(hi - lo + 1));
    }
    double unit() { return static_cast<double>(mEngine() >> 11) / static_cast<double>(1ull << 53); }
    bool chance(double p) { return unit() < p; }

private:
    std::mt19937_64 mEngine;
};

std::string gameOptions(const Trial& t) {
    std::ostringstream s;
    s << "--renderer soft --seed " << t.seed << " --size " << WIDTH << "x" << t.height << " --lang " << t.lang;
    return s.str();
}

// The data folder of a start: nothing for a fresh save; otherwise a save of a player some way in
// and a stored run of one of the levels reached, its party on the start cell or on a monster.
void layOut(const Trial& t, const fs::path& start) {
    fs::create_directories(start);
    if (t.start == Start::Fresh) return;
    Dice dice(t.seed + 0x51);
    platform::SharedObject::unloadAll();
    platform::SharedObject::setDataDirectory(start.string());
    platform::seedRandom(t.seed + 0x52);
    game::SaveRecord save;
    save.gold = dice.between(0, 3000);
    save.unlocked.fill(true);
    save.highestLevel = dice.between(1, 30);
    save.partyPlaces = dice.between(2, 5);
    save.pendingEvent = dice.between(-1, 6);
    for (game::HeroRecord& h : save.heroes) {
        h.attackUps = dice.between(0, 18);
        h.apUps = dice.between(0, 12);
        h.hpUps = dice.between(0, 10);
        h.hp = h.maxHp();
        h.ap = h.fullAp();
    }
    for (auto& place : save.bag)
        if (dice.chance(0.3)) place = dice.chance(0.1) ? game::ItemCode::REVIVE : dice.between(1, 9);
    game::RunRecord run;
    run.level = dice.between(1, save.highestLevel);
    run.map = game::BuildBmap(run.level, game::Sysinfo::rowsFor(WIDTH, t.height) == 9);
    std::vector<int32_t> ids = {1, 2, 3, 4, 5, 6};
    for (size_t i = ids.size() - 1; i > 0; --i)
        std::swap(ids[i], ids[static_cast<size_t>(dice.between(0, int32_t(i)))]);
    run.party.clear();
    for (int32_t i = 0; i < save.partyPlaces; ++i) run.party.push_back(ids[static_cast<size_t>(i)]);
    run.food = dice.between(3, 90);
    run.steps = dice.between(0, 60);
    run.keyFound = dice.chance(0.5);
    if (t.start == Start::MidBattle)
        run.map.objects[static_cast<size_t>(run.map.party.index())] = game::ObjectCode::MONSTER;
    game::Data::writeSave(save);
    game::Data::writeRun(run);
    platform::SharedObject::flushAll();
    platform::SharedObject::unloadAll();
    platform::SharedObject::setDataDirectory("");
}

// A button on the screen, and where.
struct Control {
    const lumen::Button* button;
    Rectangle bounds;
};

// One launch of the game as `gloamreach --headless` with the trial's options makes it: the same
// process settings, services and main object on a headless host. The root scene is shown only on
// the frames that take input (touches need it to find their targets): the game never looks at it,
// and the software renderer has nothing to draw on the others.
class Session {
public:
    Session(const Trial& t, const fs::path& data)
        : mRoot(platform::assetRoot()), mCaps(platform::Capabilities::values()) {
        platform::HostOptions o;
        o.headless = true;
        o.seed = t.seed;
        o.dataDir = data.string();
        o.lang = t.lang;
        o.renderer = "soft";
        o.width = WIDTH;
        o.height = t.height;
        o.resDir = GLOAMREACH_SOURCE_DIR;
        platform::SharedObject::unloadAll();
        platform::applyHostOptions(o);
        platform::installLocalGameCenter();
        platform::installLocalAdMediation({.tablet = false});
        mHost = std::make_unique<platform::HeadlessHost>(platform::hostOptionsOf(o));
        mMain = platform::makeRef<game::Gloamreach>();
        mHost->stage().addChild(mMain);
    }
    ~Session() {
        mHost->stage().removeChild(mMain.get());
        mMain = nullptr;
        platform::SharedObject::flushAll();
        mHost.reset();
        platform::SharedObject::unloadAll();
        platform::SharedObject::setDataDirectory("");
        platform::setAssetRoot(mRoot);
        platform::Capabilities::set(mCaps);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    platform::HeadlessHost& host() { return *mHost; }
    int64_t frame() const { return mHost->frame(); }

    game::World* world() const {
        lumen::Lumen* framework = mMain->worldstage();
        return framework ? dynamic_cast<game::World*>(framework->root()) : nullptr;
    }
    lumen::Stage* stage() const { return mMain->worldstage()->stage(); }
    bool started() const {
        game::World* w = world();
        return w && w->phase() == game::World::Phase::Running && w->startmenu() && !w->spArr().at("bgstage").visible();
    }

    // One frame; what went wrong in it, or empty.
    std::string step(bool shown) {
        if (game::World* w = world()) w->setVisible(shown);
        try {
            mHost->step();
        } catch (const platform::Error& e) {
            return "frame " + std::to_string(frame()) + " threw: " + e.message();
        } catch (const std::exception& e) {
            return "frame " + std::to_string(frame()) + " threw: " + e.what();
        }
        if (!platform::fatalNotice().empty())
            return "frame " + std::to_string(frame()) + ": the game cannot go on: " + platform::fatalNotice();
        return "";
    }

    // The enabled buttons on the screen that nothing covers at their centre, as the player sees
    // them (bounds on the game's stage).
    std::vector<Control> buttons() const {
        std::vector<Control> out;
        game::World* w = world();
        if (!started()) return out;
        const bool shown = w->visible();
        w->setVisible(true);
        const double height = w->sysinfo().height;
        std::function<void(lumen::DisplayObject&)> walk = [&](lumen::DisplayObject& o) {
            if ((&o != w && !o.visible()) || o.alpha() <= 0 || !o.touchable()) return;
            if (auto* b = dynamic_cast<lumen::Button*>(&o)) {
                const Rectangle r = b->getBounds(stage());
                if (b->enabled() && r.width > 0 && r.height > 0 && r.x + r.width > 0 && r.x < WIDTH &&
                    r.y + r.height > 0 && r.y < height && on(b, {r.x + r.width / 2, r.y + r.height / 2}))
                    out.push_back({b, r});
                return;
            }
            if (auto* c = dynamic_cast<lumen::DisplayObjectContainer*>(&o))
                for (int32_t i = 0; i < c->numChildren(); ++i) walk(*c->getChildAt(i));
        };
        walk(*w);
        w->setVisible(shown);
        return out;
    }

    // Whether a tap somewhere on the screen reaches a handler (the header's "live control").
    bool answers() {
        game::World* w = world();
        if (!started()) return false;
        const bool shown = w->visible();
        w->setVisible(true);
        bool found = false;
        for (const Control& c : buttons())
            if ((found = reachesHandler({c.bounds.x + c.bounds.width / 2, c.bounds.y + c.bounds.height / 2}))) break;
        const double height = w->sysinfo().height;
        for (double y = 20; !found && y < height; y += 40)
            for (double x = 20; !found && x < WIDTH; x += 40) found = reachesHandler({x, y});
        w->setVisible(shown);
        return found;
    }

    // The veil is up: a dimmer shown at half opacity or more.
    bool veiled() const {
        game::World* w = world();
        if (!w) return false;
        for (const char* key : {"settingbg", "bg"}) {
            lumen::DisplayObject* veil = w->img().get<lumen::DisplayObject>(key);
            double alpha = 1;
            lumen::DisplayObject* o = veil;
            for (; o && o != w; o = o->parent()) {
                if (!o->visible()) break;
                alpha *= o->alpha();
            }
            if (veil && o == w && alpha >= 0.5) return true;
        }
        return false;
    }

private:
    // Whether a touch at p lands on the object (or on something inside it).
    bool on(const lumen::DisplayObject* target, Point p) const {
        for (lumen::DisplayObject* o = stage()->hitTest(p, true); o; o = o->parent())
            if (o == target) return true;
        return false;
    }

    bool reachesHandler(Point p) const {
        game::World* w = world();
        lumen::DisplayObject* hit = stage()->hitTest(p, true);
        for (lumen::DisplayObject* o = hit; o && o != w; o = o->parent()) {
            if (o->hasEventListener(lumen::TouchEvent::TOUCH)) return true;
            auto* b = dynamic_cast<lumen::Button*>(o);
            if (!b || !b->enabled()) continue;
            for (lumen::DisplayObject* up = b; up; up = up->parent())
                if (up->hasEventListener(lumen::Event::TRIGGERED)) return true;
        }
        return false;
    }

    std::string mRoot;
    platform::Capabilities::Values mCaps;
    std::unique_ptr<platform::HeadlessHost> mHost;
    platform::Ref<game::Gloamreach> mMain;
};

// The watch over a session: runs its frames and checks the invariant as they go. Input is queued
// as input-script lines, which are kept: the script of the run.
class Watch {
public:
    explicit Watch(Session& session) : mSession(session) {}

    // Queues a line for a frame to come ("touch begin 0 320 480" …).
    void give(int64_t frame, const std::string& line) {
        const std::string text = std::to_string(frame) + " " + line;
        for (const platform::ScriptedInput& in : platform::parseInputScript(text, "monkey"))
            mSession.host().queueInput(in.frame, in.input);
        mScript += text + "\n";
        mInputFrames.insert(frame);
        mLast = std::max(mLast, frame);
    }
    // Queues a whole script, as gloamreach --input does.
    void giveAll(const std::string& script) {
        for (const platform::ScriptedInput& in : platform::parseInputScript(script, "replay")) {
            mSession.host().queueInput(in.frame, in.input);
            mInputFrames.insert(in.frame);
            mLast = std::max(mLast, in.frame);
        }
        mScript = script;
    }
    int64_t lastInput() const { return mLast; }

    // Runs frames up to and including `until` (or fewer, at a failure); false at a failure.
    bool runTo(int64_t until) {
        while (!failed() && mSession.frame() < until) {
            const int64_t next = mSession.frame() + 1;
            std::string wrong = mSession.step(mInputFrames.count(next) > 0);
            if (!wrong.empty()) return fail(wrong);
            if (!mSession.started()) continue;
            if (const game::World* w = mSession.world(); w->spArr().at("totgamestage").visible())
                ++(w->sysinfo().battleView ? mFightFrames : mMapFrames);
            // Under the veil, whether anything answers is looked at every few frames: a dead spell
            // runs from the first look that found nothing live.
            if (!mSession.veiled()) {
                mDeadSince = -1;
            } else if (next % 5 == 0) {
                if (mSession.answers())
                    mDeadSince = -1;
                else if (mDeadSince < 0)
                    mDeadSince = next;
                else if (next - mDeadSince > VEIL_FRAMES)
                    return fail("frame " + std::to_string(next) +
                                ": the veil is up and no control has been live on the screen since frame " +
                                std::to_string(mDeadSince));
            }
        }
        return !failed();
    }
    // Left alone, the game must have a live control within SETTLE_FRAMES frames (not counting a
    // restart's loading, which has START_FRAMES of its own); false otherwise.
    bool settles(int64_t limit) {
        const int64_t from = mSession.frame();
        int64_t quiet = 0;
        while (mSession.frame() < limit && mSession.frame() - from <= START_FRAMES + SETTLE_FRAMES) {
            if (mSession.started()) {
                if (quiet % 5 == 0 && mSession.answers()) return true;
                if (++quiet > SETTLE_FRAMES) break;
            }
            if (!runTo(mSession.frame() + 1)) return false;
        }
        if (mSession.frame() >= limit && quiet <= SETTLE_FRAMES) return true;
        return fail("frame " + std::to_string(mSession.frame()) + ": no control has answered for " +
                    std::to_string(mSession.frame() - from) + " frames since the last input");
    }

    bool failed() const { return !mWhat.empty(); }
    Verdict verdict() const {
        return {failed(), mWhat, mSession.frame(), mSession.veiled(), mMapFrames, mFightFrames, mScript};
    }

private:
    bool fail(std::string what) {
        if (mWhat.empty()) mWhat = std::move(what);
        return false;
    }

    Session& mSession;
    std::string mScript;
    std::set<int64_t> mInputFrames;
    int64_t mLast = 0;
    int64_t mDeadSince = -1;
    int64_t mMapFrames = 0, mFightFrames = 0;
    std::string mWhat;
};

// The player: picks plausible input from what is on the screen.
class Player {
public:
    Player(Session& session, Watch& watch, const Trial& trial)
        : mSession(session), mWatch(watch), mDice(trial.seed), mHeight(trial.height), mStageHeight(trial.height) {}

    // One action from the frame after the current one; returns the frame after its last input and
    // the pause that follows it.
    int64_t act() {
        const int64_t at = mSession.frame() + 1;
        const std::vector<Control> buttons = mSession.buttons();
        mFresh.clear();
        for (const Control& c : buttons)
            if (!mSeen.count(c.button)) mFresh.push_back(c);
        mSeen.clear();
        for (const Control& c : buttons) mSeen.insert(c.button);
        const int32_t roll = mDice.between(1, 100);
        int64_t end = at;
        if (roll <= 50 && !buttons.empty()) {
            end = tap(at, near(pick(buttons)));
        } else if (roll <= 58) {
            end = tap(at, anywhere());
        } else if (roll <= 64) {
            end = tap(at, onGrid());
        } else if (roll <= 74) {
            end = swipe(at, buttons);
        } else if (roll <= 79) {
            end = longPress(at, buttons.empty() || mDice.chance(0.4) ? anywhere() : near(pick(buttons)));
        } else if (roll <= 83) {
            end = twoFingers(at, buttons);
        } else if (roll <= 88 && !buttons.empty()) {
            end = mouseTap(at, near(pick(buttons)));
        } else if (roll <= 92) {
            end = key(at);
        } else if (roll <= 94) {
            end = focus(at);
        } else if (roll <= 96) {
            end = resize(at);
        } else {
            end = at + mDice.between(30, 200);
        }
        return end + pause();
    }

    // The first tap of a stored run: the start menu's continue button.
    int64_t continueRun() {
        game::World* w = mSession.world();
        const Rectangle r = w->img().at("continuegame").getBounds(mSession.stage());
        return tap(mSession.frame() + 1, {r.x + r.width / 2, r.y + r.height / 2}) + 60;
    }

private:
    // Often the next tap follows at once, while what the last one started is still moving.
    int64_t pause() {
        const int32_t roll = mDice.between(1, 100);
        if (roll <= 40) return mDice.between(0, 6);
        if (roll <= 70) return mDice.between(7, 20);
        if (roll <= 95) return mDice.between(20, 60);
        return mDice.between(60, 150);
    }
    // A control; half the time one that has come up since the last action, as a player's eye goes
    // to what has just appeared.
    Rectangle pick(const std::vector<Control>& all) {
        const std::vector<Control>& from = !mFresh.empty() && mDice.chance(0.5) ? mFresh : all;
        return from[static_cast<size_t>(mDice.between(0, static_cast<int32_t>(from.size()) - 1))].bounds;
    }
    // Most often inside the control, sometimes just beside it.
    Point near(const Rectangle& r) {
        if (mDice.chance(0.75))
            return {r.x + r.width * (0.1 + 0.8 * mDice.unit()), r.y + r.height * (0.1 + 0.8 * mDice.unit())};
        return {r.x - 25 + (r.width + 50) * mDice.unit(), r.y - 25 + (r.height + 50) * mDice.unit()};
    }
    Point anywhere() { return {WIDTH * mDice.unit(), mHeight * mDice.unit()}; }
    // A cell of the level's (or the fight's) grid.
    Point onGrid() {
        if (!mSession.started()) return anywhere();  // a restart's loading: no grid yet
        const game::Sysinfo& sys = mSession.world()->sysinfo();
        const double s = sys.scale;
        return {(mDice.between(0, 6) + 0.5) * 91 * s, (sys.gridTop + (mDice.between(0, sys.rows - 1) + 1.5) * 91) * s};
    }

    // A point of the game's layout in the stage's pixels: the layout is shown whole, centred, as
    // large as the stage allows.
    std::string at(Point p) const {
        const double scale = std::min(mStageWidth / WIDTH, mStageHeight / mHeight);
        const double x = (mStageWidth - WIDTH * scale) / 2 + p.x * scale,
                     y = (mStageHeight - mHeight * scale) / 2 + p.y * scale;
        return std::to_string(std::lround(std::clamp(x, 0.0, mStageWidth - 1))) + " " +
               std::to_string(std::lround(std::clamp(y, 0.0, mStageHeight - 1)));
    }

    int64_t tap(int64_t f, Point p) {
        mWatch.give(f, "touch begin 0 " + at(p));
        const int64_t up = f + mDice.between(1, 6);
        mWatch.give(up, "touch end 0 " + at(p));
        return up;
    }
    int64_t mouseTap(int64_t f, Point p) {
        mWatch.give(f, "mouse down " + at(p));
        const int64_t up = f + mDice.between(1, 6);
        mWatch.give(up, "mouse up " + at(p));
        return up;
    }
    int64_t swipe(int64_t f, const std::vector<Control>& buttons) {
        Point p = buttons.empty() || mDice.chance(0.6) ? anywhere() : near(pick(buttons));
        const int32_t dir = mDice.between(0, 3);
        const double dx = dir == 0 ? 1 : dir == 1 ? -1 : 0, dy = dir == 2 ? 1 : dir == 3 ? -1 : 0;
        const int32_t id = mDice.between(0, 2);
        mWatch.give(f, "touch begin " + std::to_string(id) + " " + at(p));
        const int32_t moves = mDice.between(2, 8);
        const int32_t hold = mDice.chance(0.2) ? mDice.between(10, 60) : 0;  // a swipe that stays down repeats
        for (int32_t k = 1; k <= moves; ++k) {
            const double step = mDice.between(15, 50), wobble = mDice.between(-6, 6);
            p = {p.x + dx * step + dy * wobble, p.y + dy * step + dx * wobble};
            mWatch.give(f + k, "touch move " + std::to_string(id) + " " + at(p));
        }
        const int64_t end = f + moves + 1 + hold;
        mWatch.give(end, "touch end " + std::to_string(id) + " " + at(p));
        return end;
    }
    int64_t longPress(int64_t f, Point p) {
        mWatch.give(f, "touch begin 0 " + at(p));
        const int64_t up = f + mDice.between(20, 100);
        if (mDice.chance(0.3)) {
            p = {p.x + mDice.between(-30, 30), p.y + mDice.between(-30, 30)};
            mWatch.give(f + 10, "touch move 0 " + at(p));
        }
        mWatch.give(up, "touch end 0 " + at(p));
        return up;
    }
    int64_t twoFingers(int64_t f, const std::vector<Control>& buttons) {
        const Point a = buttons.empty() ? anywhere() : near(pick(buttons)), b = anywhere();
        mWatch.give(f, "touch begin 0 " + at(a));
        const int64_t second = f + mDice.between(0, 4);
        mWatch.give(second, "touch begin 1 " + at(b));
        const int64_t upA = second + mDice.between(1, 8), upB = second + mDice.between(1, 8);
        mWatch.give(upA, "touch end 0 " + at(a));
        mWatch.give(upB, "touch end 1 " + at(b));
        return std::max(upA, upB);
    }
    int64_t key(int64_t f) {
        static const char* const KEYS[] = {"ESCAPE", "ENTER", "SPACE", "BACKSPACE", "LEFT", "RIGHT",
                                           "UP",     "DOWN",  "A",     "F1",        "TAB"};
        const std::string name = KEYS[mDice.between(0, static_cast<int32_t>(std::size(KEYS)) - 1)];
        mWatch.give(f, "key down " + name);
        const int64_t up = f + mDice.between(1, 10);
        mWatch.give(up, "key up " + name);
        return up;
    }
    int64_t focus(int64_t f) {
        mWatch.give(f, "focus out");
        const int64_t back = f + mDice.between(1, 120);
        mWatch.give(back, "focus in");
        return back;
    }
    // A new stage size for a while, then the layout's own again.
    int64_t resize(int64_t f) {
        const int32_t w = mDice.between(200, 1400), h = mDice.between(300, 1900);
        mWatch.give(f, "resize " + std::to_string(w) + " " + std::to_string(h));
        mStageWidth = w;
        mStageHeight = h;
        int64_t end = f + 1;
        const int32_t taps = mDice.between(0, 3);
        for (int32_t k = 0; k < taps; ++k) end = tap(end + mDice.between(2, 20), anywhere());
        end += mDice.between(2, 60);
        mWatch.give(end, "resize " + std::to_string(WIDTH) + " " + std::to_string(mHeight));
        mStageWidth = WIDTH;
        mStageHeight = mHeight;
        return end;
    }

    Session& mSession;
    Watch& mWatch;
    Dice mDice;
    int32_t mHeight;
    double mStageWidth = WIDTH, mStageHeight;
    // The controls at the last action, and those among the present ones that were not there.
    std::set<const lumen::Button*> mSeen;
    std::vector<Control> mFresh;
};

// The actions of one burst, between two checks that the game has settled.
constexpr int32_t BURST = 25;

}  // namespace

Verdict play(const Trial& trial, const fs::path& work) {
    layOut(trial, work / "start");
    fs::remove_all(work / "data");
    fs::copy(work / "start", work / "data", fs::copy_options::recursive);
    Session session(trial, work / "data");
    Watch watch(session);
    Player player(session, watch, trial);
    while (!session.started() && session.frame() < START_FRAMES)
        if (!watch.runTo(session.frame() + 1)) return watch.verdict();
    if (!session.started()) {
        Verdict v = watch.verdict();
        v.stuck = true;
        v.what = "the start menu never came";
        return v;
    }
    if (trial.start != Start::Fresh && !watch.runTo(std::min(player.continueRun(), trial.frames)))
        return watch.verdict();
    while (session.frame() < trial.frames) {
        for (int32_t k = 0; k < BURST && session.frame() < trial.frames; ++k)
            if (!watch.runTo(std::min(player.act(), trial.frames))) return watch.verdict();
        // The rest of the burst's input (a resize back, a finger lifted) before the check.
        if (!watch.runTo(std::min(watch.lastInput(), trial.frames)) || !watch.settles(trial.frames))
            return watch.verdict();
    }
    return watch.verdict();
}

Verdict replay(const Trial& trial, const std::string& script, const fs::path& work) {
    layOut(trial, work / "start");
    fs::remove_all(work / "data");
    fs::copy(work / "start", work / "data", fs::copy_options::recursive);
    Session session(trial, work / "data");
    Watch watch(session);
    watch.giveAll(script);
    watch.runTo(trial.frames);
    Verdict v = watch.verdict();
    // The end of the script counts as the end of a burst.
    if (!v.stuck && !watch.settles(trial.frames + SETTLE_FRAMES)) {
        const Verdict settled = watch.verdict();
        v.stuck = true;
        v.what = settled.what;
    }
    return v;
}

std::string keep(const Trial& trial, const Verdict& verdict, const fs::path& work, const fs::path& into) {
    fs::create_directories(into);
    fs::remove_all(into / "start");
    fs::copy(work / "start", into / "start", fs::copy_options::recursive);
    std::ofstream(into / "input.txt") << verdict.script;
    const std::string dir = fs::absolute(into).string();
    std::ostringstream s;
    s << "monkey: stuck, seed " << trial.seed << ", 640x" << trial.height << ", " << trial.lang << ", "
      << nameOf(trial.start) << " start: " << verdict.what << "\n"
      << "replay: rm -rf " << dir << "/data && cp -r " << dir << "/start " << dir << "/data && " << GLOAMREACH_APP
      << " --headless --frames " << verdict.frame << " " << gameOptions(trial) << " --res " << GLOAMREACH_SOURCE_DIR
      << " --data-dir " << dir << "/data --input " << dir << "/input.txt --screenshot " << verdict.frame << ":" << dir
      << "/stuck.png\n"
      << "input script (" << dir << "/input.txt):\n"
      << verdict.script;
    return s.str();
}

}  // namespace monkey
