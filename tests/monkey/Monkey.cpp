#include "monkey/Monkey.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <typeinfo>
#include <variant>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "game/battle/fight.h"
#include "game/rules/Data.h"
#include "game/rules/LevelGeneration.h"
#include "game/shell/Gloamreach.h"
#include "game/shell/World.h"
#include "game/view/Img.h"
#include "game/view/Sysinfo.h"
#include "lumen/core/Lumen.h"
#include "lumen/display/Button.h"
#include "lumen/display/Image.h"
#include "lumen/display/Stage.h"
#include "lumen/events/Event.h"
#include "lumen/events/TouchEvent.h"
#include "lumen/textures/SubTexture.h"
#include "lumen/textures/TextureAtlas.h"
#include "platform/storage/Assets.h"
#include "platform/runtime/Capabilities.h"
#include "platform/core/Error.h"
#include "platform/core/Trace.h"
#include "platform/data/ByteArray.h"
#include "platform/native/NativeDisplay.h"
#include "platform/native/NativeText.h"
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
        case Start::Fight:
            return "fight";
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
    // A party ready to fight: mostly strong heroes on an early level, who win (often with the area
    // attack clearing a room), and for seeds ending in 7, 8 or 9 weak ones on a later level, who
    // lose; full action points for two skills or more, and potions in the bag.
    const bool strong = t.seed % 10 < 7;
    if (t.start == Start::Fight) {
        save.highestLevel = std::max(save.highestLevel, 10);
        save.partyPlaces = strong ? 5 : 3;
        for (game::HeroRecord& h : save.heroes) {
            h.attackUps = strong ? dice.between(10, 18) : 0;
            // Enough for two area attacks; the others few, so that turns pass and fights end.
            h.apUps = h.id == 2 ? dice.between(3, 6) : dice.between(0, 2);
            h.hpUps = strong ? dice.between(5, 10) : 0;
            h.hp = strong ? h.maxHp() : dice.between(1, 5);
            h.ap = h.fullAp();
        }
        // Weak heroes get no action points from the bag: their turns pass, and the monsters win.
        const std::vector<int32_t> potions = strong ? std::vector<int32_t>{1, 2, 3, 4, 5, 6, game::ItemCode::REVIVE}
                                                    : std::vector<int32_t>{1, 3, 4, 6, game::ItemCode::REVIVE};
        for (auto& place : save.bag)
            if (dice.chance(0.6)) place = potions[static_cast<size_t>(dice.between(0, int32_t(potions.size()) - 1))];
    }
    game::RunRecord run;
    run.level = t.start != Start::Fight ? dice.between(1, save.highestLevel)
                : strong                    ? dice.between(1, 3)
                                            : dice.between(8, save.highestLevel);
    run.map = game::BuildBmap(run.level, game::Sysinfo::rowsFor(WIDTH, t.height) == 9);
    std::vector<int32_t> ids = {1, 2, 3, 4, 5, 6};
    for (size_t i = ids.size() - 1; i > 0; --i)
        std::swap(ids[i], ids[static_cast<size_t>(dice.between(0, int32_t(i)))]);
    // Five of the six types, the one left out turning with the seed: every type fights in any six
    // seeds running. The area attack's hero mostly leads: its skill clears a room at once, and the
    // fight's end comes soon.
    if (t.start == Start::Fight) {
        std::erase(ids, static_cast<int32_t>(t.seed % 6) + 1);
        if (const auto area = std::find(ids.begin(), ids.end(), 2); area != ids.end() && dice.chance(0.7))
            std::rotate(ids.begin(), area, area + 1);
    }
    run.party.clear();
    for (int32_t i = 0; i < save.partyPlaces; ++i) run.party.push_back(ids[static_cast<size_t>(i)]);
    run.food = dice.between(3, 90);
    run.steps = dice.between(0, 60);
    run.keyFound = dice.chance(0.5);
    if (t.start == Start::MidBattle || t.start == Start::Fight)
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
    Point centre() const { return {bounds.x + bounds.width / 2, bounds.y + bounds.height / 2}; }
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
        if (const std::string errors = newErrors(); !errors.empty())
            return "frame " + std::to_string(frame()) + ": an error ended a handler: " + errors;
        return "";
    }

    bool active() const { return mHost->application().isActive(); }
    const game::Sysinfo* sysinfo() const {
        const game::World* w = world();
        return started() ? &w->sysinfo() : nullptr;
    }
    // The fight on the screen: the battle map up, and its record.
    const game::BattleRecord* fight() const {
        const game::Sysinfo* sys = sysinfo();
        return sys && sys->battleView && sys->battleRecord ? &*sys->battleRecord : nullptr;
    }
    // The level's ending panel is up (a level lost, given up or left).
    bool ending() const {
        const game::World* w = world();
        return w && w->spArr().at("endingstage").visible();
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

    // The places a tap might answer at (the header's candidates): the centres of the buttons, then
    // a few places of every object whose touch test finds a listener.
    std::vector<Point> candidates() {
        std::vector<Point> out;
        game::World* w = world();
        if (!started()) return out;
        const bool shown = w->visible();
        w->setVisible(true);
        for (const Control& c : buttons())
            if (reachesHandler(c.centre())) out.push_back(c.centre());
        std::vector<std::pair<const lumen::DisplayObject*, std::vector<Point>>> listening;
        const double height = w->sysinfo().height;
        for (double y = 20; y < height; y += 40)
            for (double x = 20; x < WIDTH; x += 40) {
                const lumen::DisplayObject* by = touchListenerAt({x, y});
                if (!by) continue;
                auto it = std::find_if(listening.begin(), listening.end(), [&](const auto& l) { return l.first == by; });
                if (it == listening.end()) it = listening.insert(listening.end(), {by, {}});
                it->second.push_back({x, y});
            }
        // The first, middle and last of each: a listener may answer in one part of its area only
        // (the map at the cells the party can step to).
        for (const auto& [by, points] : listening)
            for (size_t i : {size_t{0}, points.size() / 2, points.size() - 1})
                if (std::find(out.begin(), out.end(), points[i]) == out.end()) out.push_back(points[i]);
        w->setVisible(shown);
        return out;
    }

    // Whether a tap on one of the candidates changes what the game shows or holds within
    // LOOK_FRAMES frames: the header's "live control". lift: input that lifts the fingers and the
    // mouse button the player holds down, given first (a game takes one finger at a time).
    bool answers(const std::vector<platform::NativeInput>& lift) {
        const std::vector<Point> places = candidates();
        if (places.empty()) return false;
        const std::optional<uint64_t> untouched = lookAhead(lift, std::nullopt);
        if (!untouched) return true;  // no child could look: nothing to hold against the game
        for (const Point& p : places) {
            const std::optional<uint64_t> tapped = lookAhead(lift, p);
            if (!tapped || *tapped != *untouched) return true;
        }
        return false;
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

    // The object whose "touch" listener a tap at p reaches, or null.
    const lumen::DisplayObject* touchListenerAt(Point p) const {
        game::World* w = world();
        for (lumen::DisplayObject* o = stage()->hitTest(p, true); o && o != w; o = o->parent())
            if (o->hasEventListener(lumen::TouchEvent::TOUCH)) return o;
        return nullptr;
    }

    // What the game shows and holds now: every visible object under the root scene (its kind,
    // place, size, turn, opacity, colour and picture), what the platform shows over it (a notice),
    // and the stores' values, hashed.
    uint64_t fingerprint() const {
        uint64_t h = 0xcbf29ce484222325ull;
        auto mix = [&h](const void* bytes, size_t n) {
            for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(bytes)[i]) * 0x100000001b3ull;
        };
        auto number = [&mix](double v) { mix(&v, sizeof v); };
        game::World* w = world();
        if (!w) return h;
        std::function<void(lumen::DisplayObject&)> walk = [&](lumen::DisplayObject& o) {
            if ((&o != w && !o.visible()) || o.alpha() <= 0) return;
            const size_t kind = typeid(o).hash_code();
            mix(&kind, sizeof kind);
            for (double v : {o.x(), o.y(), o.scaleX(), o.scaleY(), o.rotation(), o.alpha()}) number(v);
            if (auto* quad = dynamic_cast<lumen::Quad*>(&o)) number(quad->color());
            if (auto* image = dynamic_cast<lumen::Image*>(&o); image && image->texture()) {
                // The picture by where it lies in its atlas: a texture object may be made anew.
                const lumen::Texture& t = *image->texture();
                const void* root = t.root();
                mix(&root, sizeof root);
                if (auto* sub = dynamic_cast<const lumen::SubTexture*>(&t)) {
                    const platform::Rectangle c = sub->clipping();
                    for (double v : {c.x, c.y, c.width, c.height}) number(v);
                }
            }
            if (auto* c = dynamic_cast<lumen::DisplayObjectContainer*>(&o))
                for (int32_t i = 0; i < c->numChildren(); ++i) walk(*c->getChildAt(i));
        };
        walk(*w);
        // What the platform shows over the game: a notice's box and its words.
        std::function<void(const platform::NativeDisplayObject&)> native = [&](const platform::NativeDisplayObject& o) {
            if (!o.visible()) return;
            const size_t kind = typeid(o).hash_code();
            mix(&kind, sizeof kind);
            for (double v : {o.x(), o.y(), o.scaleX(), o.scaleY()}) number(v);
            if (auto* field = dynamic_cast<const platform::NativeTextField*>(&o)) mix(field->text().data(), field->text().size());
            if (auto* c = dynamic_cast<const platform::NativeDisplayObjectContainer*>(&o))
                for (int32_t i = 0; i < c->numChildren(); ++i) native(*c->getChildAt(i));
        };
        native(mHost->stage());
        for (const char* name : {"Gloamreachsysinfo", "Gloamreachgame"}) {
            platform::ByteArray bytes;
            bytes.writeObject(platform::Value(&platform::SharedObject::getLocal(name)->data()));
            mix(bytes.data().data(), bytes.data().size());
        }
        return h;
    }

    // The fingerprints of LOOK_FRAMES frames, folded, after the lift and then a tap at p, or no tap.
    // The frames are played in a child process, so this run goes on as if they had never been;
    // empty when the child gave no answer in time.
    std::optional<uint64_t> lookAhead(const std::vector<platform::NativeInput>& lift, std::optional<Point> tap) {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) return std::nullopt;
        const pid_t child = ::fork();
        if (child < 0) {
            ::close(pipeEnds[0]);
            ::close(pipeEnds[1]);
            return std::nullopt;
        }
        if (child == 0) {
            ::close(pipeEnds[0]);
            uint64_t h = 0;
            try {
                const int64_t at = frame() + 1;
                for (const platform::NativeInput& in : lift) mHost->queueInput(at, in);
                // On a stage a tenth of the size, the layout shown whole in it: the frames draw next
                // to nothing, and every page a frame writes is one this child has to copy.
                const double height = world() ? world()->sysinfo().height : 960;
                const platform::ResizeInput small{WIDTH / 10, static_cast<int32_t>(std::lround(height / 10))};
                mHost->queueInput(at, small);
                if (tap) {
                    const double scale = std::min(small.width / double(WIDTH), small.height / height);
                    const double x = (small.width - WIDTH * scale) / 2 + tap->x * scale,
                                 y = (small.height - height * scale) / 2 + tap->y * scale;
                    mHost->queueInput(at + 1, platform::TouchInput{"touchBegin", 0, x, y});
                    mHost->queueInput(at + 2, platform::TouchInput{"touchEnd", 0, x, y});
                }
                for (int64_t k = 0; k < 3 + LOOK_FRAMES; ++k) {
                    if (game::World* w = world()) w->setVisible(k < 3);
                    mHost->step();
                    if (k >= 3) h = (h ^ fingerprint()) * 0x100000001b3ull;
                }
            } catch (...) {
                h = 1;
            }
            const ssize_t written = ::write(pipeEnds[1], &h, sizeof h);
            ::_exit(written == sizeof h ? 0 : 1);
        }
        ::close(pipeEnds[1]);
        uint64_t h = 0;
        pollfd answer{pipeEnds[0], POLLIN, 0};
        const bool answered = ::poll(&answer, 1, 120'000) == 1 && ::read(pipeEnds[0], &h, sizeof h) == sizeof h;
        ::close(pipeEnds[0]);
        if (!answered) ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        return answered ? std::optional<uint64_t>(h) : std::nullopt;
    }

    // Lines of the log since the last call that tell of an error: one that ended a native event (a
    // frame, an input event, a timer, a completion), or a wait taken off because its step threw.
    std::string newErrors() {
        std::string out;
        const std::vector<std::string>& lines = mTrace.lines();
        for (; mTraceRead < lines.size(); ++mTraceRead) {
            const std::string& line = lines[mTraceRead];
            const size_t name = line.find_first_of(": ");
            const bool error = line.starts_with("A frame wait stopped") ||
                               (name != std::string::npos && name >= 5 && line.compare(name - 5, 5, "Error") == 0 &&
                                std::all_of(line.begin(), line.begin() + static_cast<long>(name),
                                            [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }));
            if (error) out += (out.empty() ? "" : " | ") + line;
        }
        return out;
    }

    platform::TraceCapture mTrace;
    size_t mTraceRead = 0;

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
        for (const platform::ScriptedInput& in : platform::parseInputScript(text, "monkey")) queue(in);
        mScript += text + "\n";
    }
    // Queues a whole script, as gloamreach --input does.
    void giveAll(const std::string& script) {
        for (const platform::ScriptedInput& in : platform::parseInputScript(script, "replay")) queue(in);
        mScript = script;
    }
    int64_t lastInput() const { return mLast; }

    // Runs frames up to and including `until` (or fewer, at a failure); false at a failure.
    bool runTo(int64_t until) {
        while (!failed() && mSession.frame() < until) {
            const int64_t next = mSession.frame() + 1;
            // Input given for a frame already run comes with the next one, as the host's own queue
            // would have it.
            const auto due = mPending.upper_bound(next);
            for (auto it = mPending.begin(); it != due; ++it) mSession.host().queueInput(next, it->second);
            mPending.erase(mPending.begin(), due);
            std::string wrong = mSession.step(mInputFrames.count(next) > 0);
            if (!wrong.empty()) return fail(wrong);
            if (!mSession.started()) continue;
            if (const game::World* w = mSession.world(); w->spArr().at("totgamestage").visible())
                ++(w->sysinfo().battleView ? mFightFrames : mMapFrames);
            if (!followFights(next)) return false;
            // Under the veil, whether anything answers is looked at every few frames: a dead spell
            // runs from the first look that found nothing live.
            // A game in the background takes no taps: its veil waits for it to come back.
            if (!mSession.veiled() || !mSession.active()) {
                mDeadSince = -1;
            } else if (next % 5 == 0) {
                if (live(next))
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
                if (quiet % 5 == 0 && live(mSession.frame())) return true;
                if (++quiet > SETTLE_FRAMES) break;
            }
            if (!runTo(mSession.frame() + 1)) return false;
        }
        if (mSession.frame() >= limit && quiet <= SETTLE_FRAMES) return true;
        return fail("frame " + std::to_string(mSession.frame()) + ": no control has answered for " +
                    std::to_string(mSession.frame() - from) + " frames since the last input");
    }

    // Ends the run as failed unless it has reached the trial's place.
    void reached(Start start) {
        if (failed()) return;
        if (start == Start::MidLevel && mMapFrames + mFightFrames == 0)
            fail("the stored run never came to the play screen");
        if ((start == Start::MidBattle || start == Start::Fight) && mFightFrames == 0)
            fail("the run standing on a monster never came into its fight");
    }

    bool failed() const { return !mWhat.empty(); }
    Verdict verdict() const {
        return {.stuck = failed(),
                .what = mWhat,
                .frame = mSession.frame(),
                .veiled = mSession.veiled(),
                .mapFrames = mMapFrames,
                .fightFrames = mFightFrames,
                .fights = mFights,
                .won = mWon,
                .lost = mLost,
                .givenUp = mGivenUp,
                .script = mScript};
    }

private:
    bool fail(std::string what) {
        if (mWhat.empty()) mWhat = std::move(what);
        return false;
    }

    // The trial's input waits here until its frame comes: a look ahead from the frame before must
    // not play it, or a tap of the trial's own, on its way, would take the control it is tapping
    // from both of the look's runs and leave that control looking dead.
    void queue(const platform::ScriptedInput& in) {
        mPending.emplace(in.frame, in.input);
        mInputFrames.insert(in.frame);
        mLast = std::max(mLast, in.frame);
        if (std::holds_alternative<platform::TouchInput>(in.input) || std::holds_alternative<platform::MouseInput>(in.input))
            mPointer.emplace(in.frame, in.input);
    }
    // What lifts the fingers and the mouse button held down as the current frame ends: each slides
    // off the screen first, so that it lifts from nothing (a button under it is not pressed).
    std::vector<platform::NativeInput> lift() const {
        std::map<int32_t, platform::TouchInput> fingers;
        std::optional<platform::MouseInput> button;
        for (auto it = mPointer.begin(); it != mPointer.end() && it->first <= mSession.frame(); ++it) {
            if (const auto* touch = std::get_if<platform::TouchInput>(&it->second)) {
                if (touch->type == "touchEnd")
                    fingers.erase(touch->id);
                else
                    fingers[touch->id] = *touch;
            } else if (const auto* mouse = std::get_if<platform::MouseInput>(&it->second)) {
                if (mouse->type == "mouseDown") button = *mouse;
                if (mouse->type == "mouseUp") button.reset();
            }
        }
        constexpr double OFF = -10000;
        std::vector<platform::NativeInput> out;
        for (auto [id, touch] : fingers) {
            touch.x = touch.y = OFF;
            touch.type = "touchMove";
            out.push_back(touch);
            touch.type = "touchEnd";
            out.push_back(touch);
        }
        if (button) {
            out.push_back(platform::MouseInput{"mouseMove", OFF, OFF});
            out.push_back(platform::MouseInput{"mouseUp", OFF, OFF});
        }
        return out;
    }

    // Whether a control on the screen is live. Listeners are cheap to find, and a place without one
    // cannot answer; whether a tap changes anything takes two child runs, and is looked at afresh
    // once every LOOK_EVERY frames while listeners stay.
    bool live(int64_t frame) {
        static constexpr int64_t LOOK_EVERY = 15;
        if (mSession.candidates().empty()) {
            mLookedAt = -LOOK_EVERY;
            return false;
        }
        if (frame - mLookedAt >= LOOK_EVERY) {
            mLookedAt = frame;
            mLive = mSession.answers(lift());
        }
        return mLive;
    }

    // Counts the fights and their ends, and holds a decided fight to its bound; false at a failure.
    bool followFights(int64_t frame) {
        const game::Sysinfo& sys = *mSession.sysinfo();
        const bool inFight = sys.battleView;
        if (inFight && !mInFight) ++mFights;
        mInFight = inFight;
        const game::fight::Outcome outcome = sys.battle ? sys.battle->complete : game::fight::Outcome::None;
        if (outcome != mOutcome && outcome == game::fight::Outcome::Won) ++mWon;
        if (outcome != mOutcome && outcome == game::fight::Outcome::Lost) ++mLost;
        mOutcome = outcome;
        if (sys.gaveUp && !mGaveUp) ++mGivenUp;
        mGaveUp = sys.gaveUp;

        const game::BattleRecord* fight = mSession.fight();
        if (!fight || !game::decided(*fight) || mSession.ending()) {
            mDecidedAt = -1;
            return true;
        }
        if (mDecidedAt < 0) {
            mDecidedAt = frame;
            mDecidedFrames = 0;
        }
        if (mSession.active() && !mSession.veiled()) ++mDecidedFrames;
        if (mDecidedFrames <= FIGHT_END_FRAMES) return true;
        return fail("frame " + std::to_string(frame) + ": the fight decided at frame " + std::to_string(mDecidedAt) +
                    " has neither gone back to the level map nor ended the level");
    }

    Session& mSession;
    std::string mScript;
    std::set<int64_t> mInputFrames;
    // The trial's input not yet handed to the host, by frame, in the order given.
    std::multimap<int64_t, platform::NativeInput> mPending;
    // The fingers' and the mouse's input by frame, in the order given.
    std::multimap<int64_t, platform::NativeInput> mPointer;
    int64_t mLast = 0;
    int64_t mDeadSince = -1;
    int64_t mLookedAt = -1000;
    bool mLive = false;
    int64_t mMapFrames = 0, mFightFrames = 0;
    int64_t mFights = 0, mWon = 0, mLost = 0, mGivenUp = 0;
    bool mInFight = false, mGaveUp = false;
    game::fight::Outcome mOutcome = game::fight::Outcome::None;
    int64_t mDecidedAt = -1, mDecidedFrames = 0;
    std::string mWhat;
};

// The player: picks plausible input from what is on the screen.
class Player {
public:
    Player(Session& session, Watch& watch, const Trial& trial)
        : mSession(session),
          mWatch(watch),
          mDice(trial.seed),
          mHeight(trial.height),
          mStageHeight(trial.height),
          mLimit(trial.frames) {}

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
        // In a fight the monkey mostly fights, as a player would, and mostly closes a panel that
        // has come over it.
        if (mSession.fight() && !mSession.veiled() && mDice.chance(0.75)) return fightAction(at) + mDice.between(0, 30);
        if (mSession.fight() && mSession.veiled() && mDice.chance(0.5))
            for (const Control& c : buttons)
                for (const char* back : {"close", "bookback", "bagback", "heroinfoback"})
                    if (c.button == mSession.world()->img().get<lumen::Button>(back)) return tap(at, near(c.bounds)) + pause();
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
        return oneOf(!mFresh.empty() && mDice.chance(0.5) ? mFresh : all).bounds;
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
        // Braced: the column is drawn before the row.
        return cellPoint(game::Cell{mDice.between(0, game::COLUMNS - 1),
                                    mDice.between(0, mSession.world()->sysinfo().rows - 1)});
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

    // ---- In a fight ----

    // What a player does in a fight: an attack or a move on a marked cell, the skill, a potion, a
    // monster tapped, giving up, or a wait for the next control to light up.
    int64_t fightAction(int64_t f) {
        // The area attack is what its hero is for: used often, and its button watched for its
        // next use.
        const game::BattleRecord* fight = mSession.fight();
        if (fight && fight->acting >= 0 && fight->acting < game::PARTY_PLACES &&
            fight->heroes[static_cast<size_t>(fight->acting)].id == 2 && mDice.chance(0.4)) {
            if (!waitUntil(tap(f, centreOf("skill")))) return mSession.frame();
            return pounce();
        }
        const int32_t roll = mDice.between(1, 1000);
        if (roll <= 600)
            if (const std::optional<Point> cell = markedCell()) return tap(f, *cell);
        if (roll <= 700) return tap(f, centreOf("skill"));
        if (roll <= 760) return drinkPotion(f);
        if (roll <= 800) return tap(f, monsterCell());
        if (roll <= 805) return giveUp(f);
        return pounce();
    }

    // A cell the acting hero's reach marks: mostly an attack where there is one, else mostly the
    // move nearest to a monster, as a player goes for the fight; none without marks.
    std::optional<Point> markedCell() {
        const game::Sysinfo& sys = *mSession.sysinfo();
        const lumen::Texture* attack = sys.mapAtlas->getTexture("atk").get();
        std::vector<game::Cell> moves, attacks;
        for (int32_t k = 0; k < game::COLUMNS * sys.rows; ++k) {
            auto* tile = mSession.world()->img().get<lumen::Image>("chooseland" + std::to_string(k));
            if (!tile || !tile->visible()) continue;
            (tile->texture() == attack ? attacks : moves).push_back(game::Cell::fromIndex(k));
        }
        if (!attacks.empty() && (moves.empty() || mDice.chance(0.8))) return cellPoint(oneOf(attacks));
        if (moves.empty()) return std::nullopt;
        // The hero's own cell is the first move: the turn ends there.
        if (mDice.chance(0.2)) return cellPoint(moves.front());
        const game::BattleRecord* fight = mSession.fight();
        if (!fight || !mDice.chance(0.7)) return cellPoint(oneOf(moves));
        auto distance = [&](game::Cell c) {
            int32_t best = 1000;
            for (const game::MonsterRecord& m : fight->monsters)
                if (m.hp > 0) best = std::min(best, std::abs(m.cell.x - c.x) + std::abs(m.cell.y - c.y));
            return best;
        };
        return cellPoint(*std::min_element(moves.begin(), moves.end(),
                                           [&](game::Cell a, game::Cell b) { return distance(a) < distance(b); }));
    }
    // One of a list that is not empty, each as likely.
    template <class T>
    const T& oneOf(const std::vector<T>& all) {
        return all[static_cast<size_t>(mDice.between(0, static_cast<int32_t>(all.size()) - 1))];
    }
    // Where a tap names cell c of the grid.
    Point cellPoint(game::Cell c) const {
        const game::Sysinfo& sys = *mSession.sysinfo();
        return {(c.x + 0.5) * 91 * sys.scale, (sys.gridTop + (c.y + 1.5) * 91) * sys.scale};
    }
    // The cell of a monster still standing, or of any.
    Point monsterCell() {
        const game::BattleRecord* fight = mSession.fight();
        std::vector<game::Cell> cells;
        if (fight)
            for (const game::MonsterRecord& m : fight->monsters)
                if (m.hp > 0 || cells.empty()) cells.push_back(m.cell);
        if (cells.empty()) return onGrid();
        return cellPoint(oneOf(cells));
    }
    // The bag opened, a potion picked and used, and the bag mostly closed again.
    int64_t drinkPotion(int64_t f) {
        if (!waitUntil(tap(f, centreOf("bag")) + 35)) return mSession.frame();
        std::vector<Point> filled;
        for (int32_t i = 0; i < game::BAG_PLACES; ++i)
            if (auto* place = mSession.world()->img().get<lumen::Image>("thing" + std::to_string(i));
                place && place->visible())
                filled.push_back(centre(*place));
        if (!filled.empty()) {
            if (!waitUntil(tap(mSession.frame() + 1, oneOf(filled)) + mDice.between(1, 6))) return mSession.frame();
        }
        int64_t end = tap(mSession.frame() + 1, centreOf("baguse"));
        if (mDice.chance(0.6) && waitUntil(end + mDice.between(5, 40))) end = tap(mSession.frame() + 1, centreOf("bagback"));
        return end;
    }
    // The settings panel opened and "give up" pressed; the panel is left for what comes next.
    int64_t giveUp(int64_t f) {
        if (!waitUntil(tap(f, centreOf("setting")) + 45)) return mSession.frame();
        return tap(mSession.frame() + 1, centreOf("fail"));
    }
    // Waits, frame by frame, for a control to light up or the fight to be decided, and taps at once
    // or a little later: the moments a control changes hands.
    int64_t pounce() {
        const int64_t delay = mDice.chance(0.3) ? mDice.between(0, 3) : mDice.between(4, 60);
        auto decidedNow = [this] {
            const game::BattleRecord* fight = mSession.fight();
            return fight && game::decided(*fight);
        };
        const bool wasDecided = decidedNow();
        std::set<const lumen::Button*> before;
        for (const Control& c : mSession.buttons()) before.insert(c.button);
        for (int32_t k = mDice.between(20, 120); k > 0; --k) {
            if (!waitUntil(mSession.frame() + 1)) return mSession.frame();
            if (!wasDecided && decidedNow()) return fightEnds();
            const std::vector<Control> now = mSession.buttons();
            for (const Control& c : now) {
                if (before.count(c.button)) continue;
                if (!waitUntil(mSession.frame() + delay)) return mSession.frame();
                return tap(mSession.frame() + 1, near(c.bounds));
            }
            before.clear();
            for (const Control& c : now) before.insert(c.button);
        }
        return mSession.frame();
    }
    // The fight has just been decided: a few quick actions while it ends, each right after the last.
    int64_t fightEnds() {
        int64_t end = mSession.frame();
        for (int32_t k = mDice.between(1, 4); k > 0; --k) {
            if (!waitUntil(end + mDice.between(0, 40))) return mSession.frame();
            const int64_t f = mSession.frame() + 1;
            switch (mDice.between(0, 4)) {
                case 0: end = tap(f, centreOf("skill")); break;
                case 1: end = drinkPotion(f); break;
                case 2: end = giveUp(f); break;
                case 3: end = tap(f, monsterCell()); break;
                default: {
                    const std::vector<Control> buttons = mSession.buttons();
                    end = tap(f, buttons.empty() ? anywhere() : near(pick(buttons)));
                }
            }
        }
        return end;
    }

    // Runs the game to the frame (not past the trial's end); false when the run has failed or ended.
    bool waitUntil(int64_t frame) {
        return mWatch.runTo(std::min(frame, mLimit)) && mSession.frame() < mLimit;
    }
    Point centre(lumen::DisplayObject& o) const {
        const Rectangle r = o.getBounds(mSession.stage());
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    // The centre of a screen element by name; anywhere when there is none.
    Point centreOf(const char* key) {
        lumen::DisplayObject* o = mSession.world() ? mSession.world()->img().get<lumen::DisplayObject>(key) : nullptr;
        return o ? centre(*o) : anywhere();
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
    int64_t mLimit;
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
    watch.reached(trial.start);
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
