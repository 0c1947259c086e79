// The screen tour: the real game, launched headless on the committed assets, is played by taps to
// every screen and panel, in both editions and at both screen heights. At every stop the display
// tree is checked as a player meets it — the controls that take a tap neither overlap one another
// nor leave the screen, the words of a caption are neither covered nor printed over other words,
// and every image shows a frame of an atlas — and a screenshot is written to
// screenshots/tour/ under the tests' build folder (build/release/tests/screenshots/tour/). Each
// launch and each restart stops at the loading screen first: its one picture serves both editions,
// so the screen may show no writing at all.
//
// With GLOAMREACH_GALLERY naming a folder, the tour also writes the gallery there: a few stops of
// the shorter screen in both editions at half size (the README's screens, docs/screens/).
//
// One launch per screen height plays four legs, switching the language in the settings between
// them (the switch restarts the game, which then continues the run the tour has stored):
//   1. English: the start screen and its panels, the level pages and the hero choice; then a run on
//      a small map: the map and each of its panels, the shrine, a fight with a skill used, won,
//      and the exit: the victory panel;
//   2. Chinese: the same, ending by giving the fight up: the defeat panel;
//   3. English: a run without food: the defeat panel;
//   4. Chinese: a run beside the exit: the victory panel.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "devodeVuder/factories/LumenFactory.h"
#include "game/battle/fight.h"
#include "game/play/GP.h"
#include "game/rules/Data.h"
#include "game/settings/Settings.h"
#include "game/shell/World.h"
#include "lumen/core/Lumen.h"
#include "lumen/display/Button.h"
#include "lumen/display/Image.h"
#include "lumen/display/Stage.h"
#include "lumen/textures/SubTexture.h"
#include "lumen/textures/TextureAtlas.h"
#include "platform/image/ImageCodec.h"
#include "platform/runtime/Random.h"
#include "platform/network/UrlMonitor.h"
#include "platform/data/Xml.h"
#include "support/LaunchFixture.h"

using platform::Rectangle;
using platform::Ref;
using testsupport::Launch;
using testsupport::TempDataDir;

namespace {

const std::filesystem::path SOURCE = GLOAMREACH_SOURCE_DIR;

// --- what the committed atlases hold --------------------------------------------------------

// One atlas file: its sheet, its frames by name, and which frames carry words.
struct AtlasFile {
    Ref<platform::BitmapData> sheet;
    std::map<std::string, Rectangle> regions;
    std::set<std::string> captioned;
};

// Frames whose words are labels printed on a panel or bar the layout lays counters and buttons
// on: the ground others stand on, not a caption that may not be covered.
const std::set<std::string> GROUNDS = {"battle09", "battle40", "battle34", "battle20"};

AtlasFile readAtlasFile(const std::string& file, const std::string& kind) {
    AtlasFile a;
    a.sheet = platform::loadImageFile((SOURCE / "res" / (file + ".png")).string());
    std::ifstream xml(SOURCE / "res" / (file + ".xml"));
    std::stringstream text;
    text << xml.rdbuf();
    // The document outlives the loop: a range's inner temporaries do not.
    const Ref<platform::Xml> doc = platform::Xml::parse(text.str());
    for (platform::XmlElement e : doc->root().children("SubTexture"))
        a.regions[std::string(e.attribute("name"))] = {std::stod(std::string(e.attribute("x"))),
                                                       std::stod(std::string(e.attribute("y"))),
                                                       std::stod(std::string(e.attribute("width"))),
                                                       std::stod(std::string(e.attribute("height")))};
    std::ifstream list(SOURCE / "tools/assetgen/frames.txt");
    for (std::string line; std::getline(list, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f;
        std::stringstream s(line);
        for (std::string part; std::getline(s, part, '|');) f.push_back(part);
        if (f.size() > 4 && f[0] == kind && f[4] != "N" && !GROUNDS.count(f[1])) a.captioned.insert(f[1]);
    }
    return a;
}

// --- the display tree as the player meets it --------------------------------------------------

// One drawn thing of the tree: an image, or a button taken whole.
struct Drawn {
    lumen::DisplayObject* object = nullptr;
    std::string frame;              // the atlas frame shown; empty for an armature's picture
    const AtlasFile* atlas = nullptr;
    Rectangle bounds;               // on the stage
    bool button = false;
    bool flipped = false;
    // A glow of the lamps' light layer, which may fade out past the screen's edge, or a half of the
    // battle curtain, which is tall enough to close the taller screen too.
    bool overflows = false;
};

bool overlaps(const Rectangle& a, const Rectangle& b, double* area = nullptr) {
    const double w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const double h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    if (area) *area = w > 0 && h > 0 ? w * h : 0;
    return w > 0.01 && h > 0.01;
}

std::string describe(const Drawn& d) {
    std::ostringstream s;
    s << (d.frame.empty() ? "a picture" : "\"" + d.frame + "\"") << " at (" << d.bounds.x << ", " << d.bounds.y << ", "
      << d.bounds.width << " x " << d.bounds.height << ")";
    return s.str();
}

// --- writing on a picture ------------------------------------------------------------------------

// A patch of one colour on a picture (4-connected pixels within a small distance of its first
// pixel's colour), by its bounds and size.
struct Patch {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    int pixels = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// The rows of writing a picture shows, each as the bounds of its marks. A mark is a patch of
// letter size drawn as strokes, thin for its size (a dot, a bar or a panel is a blob, not a mark);
// writing is three or more marks side by side on one band, each close to the next, of which at
// least three differ in shape — an ornament repeats one shape, words hardly ever do. That holds for
// Latin letters and Chinese characters alike, in any font, and asks nothing of how the picture was
// made.
std::vector<Rectangle> writingOn(const platform::BitmapData& picture) {
    const int w = picture.width(), h = picture.height();
    auto alike = [](uint32_t a, uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 24) return false;
        return true;
    };
    std::vector<int> patchOf(size_t(w) * size_t(h), -1);
    std::vector<Patch> marks;
    std::vector<int> pending, members;
    for (int start = 0; start < w * h; ++start) {
        if (patchOf[size_t(start)] >= 0) continue;
        const uint32_t colour = picture.getPixel32(start % w, start / w);
        Patch p{start % w, start / w, start % w + 1, start / w + 1, 0};
        members.clear();
        pending.assign(1, start);
        patchOf[size_t(start)] = start;
        while (!pending.empty()) {
            const int i = pending.back();
            pending.pop_back();
            members.push_back(i);
            const int x = i % w, y = i / w;
            p.left = std::min(p.left, x), p.right = std::max(p.right, x + 1);
            p.top = std::min(p.top, y), p.bottom = std::max(p.bottom, y + 1);
            for (const auto& [nx, ny] : {std::pair{x - 1, y}, std::pair{x + 1, y}, std::pair{x, y - 1}, std::pair{x, y + 1}}) {
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                const int n = ny * w + nx;
                if (patchOf[size_t(n)] >= 0 || !alike(colour, picture.getPixel32(nx, ny))) continue;
                patchOf[size_t(n)] = start;
                pending.push_back(n);
            }
        }
        p.pixels = int(members.size());
        if (p.height() < 8 || p.height() > 80 || p.width() > 2 * p.height() || p.pixels < 12) continue;
        // Its thickness: twice the most steps (in the eight directions) that any of its pixels lies
        // from the nearest pixel outside it.
        const int bw = p.width() + 2, bh = p.height() + 2;
        std::vector<int> depth(size_t(bw) * size_t(bh), 0);
        for (const int i : members) depth[size_t((i / w - p.top + 1) * bw + i % w - p.left + 1)] = 1 << 20;
        for (int pass = 0; pass < 2; ++pass)
            for (int k = 0; k < bw * bh; ++k) {
                const int at = pass == 0 ? k : bw * bh - 1 - k, x = at % bw, y = at / bw, d = pass == 0 ? -1 : 1;
                if (!depth[size_t(at)]) continue;
                for (const auto& [dx, dy] : {std::pair{d, 0}, std::pair{-1, d}, std::pair{0, d}, std::pair{1, d}})
                    if (x + dx >= 0 && x + dx < bw && y + dy >= 0 && y + dy < bh)
                        depth[size_t(at)] = std::min(depth[size_t(at)], depth[size_t((y + dy) * bw + x + dx)] + 1);
            }
        const int thickness = 2 * *std::max_element(depth.begin(), depth.end());
        if (3 * thickness <= p.height()) marks.push_back(p);
    }

    std::sort(marks.begin(), marks.end(), [](const Patch& a, const Patch& b) { return a.left < b.left; });
    auto sameShape = [](const Patch& a, const Patch& b) {
        return std::abs(a.width() - b.width()) <= 1 && std::abs(a.height() - b.height()) <= 1 &&
               std::abs(a.pixels - b.pixels) * 20 <= std::max(a.pixels, b.pixels);
    };
    std::vector<Rectangle> rows;
    std::vector<bool> used(marks.size(), false);
    for (size_t first = 0; first < marks.size(); ++first) {
        if (used[first]) continue;
        std::vector<size_t> row{first};
        for (size_t j = first + 1; j < marks.size(); ++j) {
            const Patch& a = marks[row.back()];
            const Patch& b = marks[j];
            if (b.left - a.right > std::max(a.height(), b.height())) break;
            const int band = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
            const bool beside = b.left >= a.right - std::min(a.width(), b.width()) / 5;
            if (beside && 2 * band >= std::min(a.height(), b.height())) row.push_back(j);
        }
        std::vector<const Patch*> shapes;
        for (const size_t k : row)
            if (std::none_of(shapes.begin(), shapes.end(), [&](const Patch* s) { return sameShape(*s, marks[k]); }))
                shapes.push_back(&marks[k]);
        if (row.size() < 3 || shapes.size() < 3) continue;
        Rectangle bounds(marks[row.front()].left, marks[row.front()].top, 0, 0);
        int right = 0, bottom = 0;
        for (const size_t k : row) {
            used[k] = true;
            bounds.y = std::min(bounds.y, double(marks[k].top));
            right = std::max(right, marks[k].right), bottom = std::max(bottom, marks[k].bottom);
        }
        bounds.width = right - bounds.x;
        bounds.height = bottom - bounds.y;
        rows.push_back(bounds);
    }
    return rows;
}

// --- the tour ----------------------------------------------------------------------------------

// A small map around the party at (3, 3): a monster to the left, the shrine to the right and the
// exit above (the key is found); rooms nowhere else.
game::RunRecord tourRun(int32_t rows, int32_t food = 60) {
    game::RunRecord run;
    run.food = food;
    run.level = 4;
    run.keyFound = true;
    run.party = {1, 2, 3, 4, 5};
    game::LevelMap& m = run.map;
    m.topWall.fill("10a");
    m.topWall[1] = m.topWall[5] = "12a";
    const size_t cells = static_cast<size_t>(7 * rows);
    m.rooms.assign(cells, -1);
    m.objects.assign(cells, std::nullopt);
    m.walked.assign(cells, 0);
    m.revealed.assign(cells, 0);
    auto room = [&](int32_t x, int32_t y, int32_t piece, std::optional<int32_t> object) {
        const size_t i = static_cast<size_t>(x + 7 * y);
        m.rooms[i] = piece;
        m.objects[i] = object;
    };
    room(3, 3, 12, game::ObjectCode::START);  // left, right and up
    room(2, 3, 3, game::ObjectCode::MONSTER);
    room(4, 3, 2, game::ObjectCode::RANDOM_EVENT);
    room(3, 2, 1, game::ObjectCode::EXIT);
    m.party = {3, 3};
    m.walked[3 + 7 * 3] = m.revealed[3 + 7 * 3] = 1;
    return run;
}

// Heroes strong enough to clear a room in one turn, gold to spend and a bag with something in it.
game::SaveRecord tourSave() {
    game::SaveRecord s;
    s.gold = 2345;
    s.unlocked.fill(true);
    s.highestLevel = 20;
    s.partyPlaces = 5;
    s.pendingEvent = 0;  // the shrine's box holds gold
    for (game::HeroRecord& h : s.heroes) {
        h.attackUps = 18;
        h.apUps = 12;
        h.hpUps = 10;
        h.hp = h.maxHp();
        h.ap = h.fullAp();
    }
    s.bag[0] = 1;
    s.bag[1] = 7;
    s.bag[2] = 12;
    return s;
}

struct TourOptions {
    int32_t height = 960;
};

class Tour {
public:
    explicit Tour(TourOptions o)
        : mHeight(o.height),
          mShots(std::filesystem::path(GLOAMREACH_SCREENSHOTS) / "tour"),
          mRandom(std::make_unique<platform::SeededRandom>(20141207)),
          mPreviousProbe(platform::UrlMonitor::setProbe(std::make_unique<platform::FixedProbe>(true))) {
        std::filesystem::create_directories(mShots);
        // A player who has been here before: the daily gift is due, a run is stored.
        auto so = game::openSettings();
        so->data().set(game::settings::DATAGET, true);
        so->flush();
        game::Data::writeSave(tourSave());
        game::Data::writeRun(tourRun(rowsFor(o.height)));
        launch = std::make_unique<Launch>(testsupport::LaunchOptions{
            .width = 640, .height = o.height, .language = "en", .assets = SOURCE.string()});
        untilStarted();
    }
    ~Tour() {
        launch.reset();
        platform::UrlMonitor::setProbe(std::move(mPreviousProbe));
    }

    static int32_t rowsFor(int32_t height) { return game::Sysinfo::rowsFor(640, height); }

    // The running root scene; null while the framework starts.
    game::World* worldOrNull() const {
        lumen::Lumen* framework = launch->main->worldstage();
        return framework ? dynamic_cast<game::World*>(framework->root()) : nullptr;
    }
    game::World& world() const { return *worldOrNull(); }
    game::Sysinfo& sys() const { return world().sysinfo(); }
    game::Img& img() const { return world().img(); }
    lumen::Sprite& layer(const std::string& key) const { return world().spArr().at(key); }
    const std::string& language() const { return sys().language; }

    // Frames of the game. Between stops and taps the root scene is hidden, so that the software
    // renderer has nothing to draw; the game runs every frame just the same (it never looks at its
    // root's visibility), and a stop draws its frame in full.
    void run(int64_t frames) {
        if (game::World* w = worldOrNull()) w->setVisible(false);
        launch->run(frames);
    }
    // One frame drawn and open to touches.
    void runShown() {
        if (game::World* w = worldOrNull()) w->setVisible(true);
        launch->run(1);
    }
    // Runs until the condition holds, at most the given frames; whether it came to hold.
    bool runUntil(const std::function<bool()>& done, int64_t frames = 2000) {
        for (int64_t k = 0; k < frames; ++k) {
            if (done()) return true;
            run(1);
        }
        return done();
    }

    // A tap: pressed on one frame, lifted on the next.
    void tapAt(platform::Point p) {
        launch->host.queueInput(launch->host.frame() + 1, platform::MouseInput{"mouseDown", p.x, p.y});
        runShown();
        launch->host.queueInput(launch->host.frame() + 1, platform::MouseInput{"mouseUp", p.x, p.y});
        runShown();
    }
    void tap(const std::string& key, int64_t settle = 45) {
        lumen::DisplayObject& e = img().at(key);
        const Rectangle r = e.getBounds(stage());
        ASSERT_TRUE(e.visible()) << key << " is hidden";
        tapAt({r.x + r.width / 2, r.y + r.height / 2});
        run(settle);
    }
    // A tap on a cell of the level or battle grid.
    void tapCell(game::Cell c, int64_t settle = 45) {
        const double s = sys().scale;
        tapAt({(c.x + 0.5) * 91 * s, (sys().gridTop + (c.y + 1.5) * 91) * s});
        run(settle);
    }

    // The loading screen, once its picture is up on the backdrop. One picture serves both
    // editions, so it shows no writing at all: no Latin letters in the Chinese edition, nor
    // Chinese in the English one.
    void loadingStop() {
        ASSERT_TRUE(runUntil([&] {
            lumen::Sprite* backdrop = worldOrNull() ? world().spArr().get("bgstage") : nullptr;
            return backdrop && backdrop->visible() && backdrop->numChildren() >= 2;
        }, 600)) << "the loading screen came up";
        SCOPED_TRACE(label("loading"));
        runShown();
        Ref<platform::BitmapData> frame = launch->host.presentedFrame();
        ASSERT_TRUE(frame);
        for (const Rectangle& r : writingOn(*frame))
            ADD_FAILURE() << "the loading screen shows writing at (" << r.x << ", " << r.y << ", " << r.width << " x "
                          << r.height << ")";
        platform::savePNG(*frame, (mShots / (label("loading") + ".png")).string());
        ++mStops;
    }

    // The start screen is up, after the loading screen: the loading layer has faded.
    void untilStarted() {
        loadingStop();
        ASSERT_TRUE(runUntil([&] {
            return worldOrNull() && world().phase() == game::World::Phase::Running && !layer("bgstage").visible() &&
                   world().startmenu();
        }, 1500));
        run(5);
    }

    // Switches the language through the start menu's settings, after storing the run the next
    // leg continues; the game restarts in the other edition.
    void switchLanguage(const game::RunRecord& next, int32_t pendingEvent = 0) {
        game::SaveRecord save = game::Data::readSave();
        save.pendingEvent = pendingEvent;
        save.levelPage = 0;
        game::Data::writeSave(save);
        game::Data::writeRun(next);
        // Today's gift was taken: the next edition finds yesterday's.
        auto so = game::openSettings();
        so->data().set(game::settings::OLDDATA, platform::Value::newArray({2014, 12, 7}));
        so->flush();
        const std::string before = language();
        tap("menusetting");
        tap("language", 2);
        ASSERT_TRUE(runUntil([&] { return worldOrNull() && sys().language != before; }, 60));
        untilStarted();
    }

    // Plays the acting hero's turns until the fight is over: attack what is marked, else step
    // towards the nearest living monster.
    void winTheFight() {
        game::fight& battle = *sys().battle;
        for (int32_t guard = 0; guard < 60 && sys().battleView; ++guard) {
            if (!runUntil([&] { return !sys().battleView || (battle.canwalk && img().at<lumen::Button>("skill").enabled()); }, 600)) break;
            if (!sys().battleView) break;
            const game::BattleRecord& b = *sys().battleRecord;
            const game::Cell at = b.heroes[static_cast<size_t>(b.acting)].cell;
            game::Cell choice = at;
            int32_t best = 1000;
            for (int32_t i = 0; i < 7 * sys().rows; ++i) {
                auto* tile = img().get<lumen::Image>("chooseland" + std::to_string(i));
                if (!tile || !tile->visible()) continue;
                const game::Cell c = game::Cell::fromIndex(i);
                if (tile->texture() == sys().mapAtlas->getTexture("atk").get()) {
                    choice = c;
                    break;
                }
                for (const game::MonsterRecord& m : b.monsters) {
                    const int32_t d = std::abs(m.cell.x - c.x) + std::abs(m.cell.y - c.y);
                    if (m.hp > 0 && d < best) best = d, choice = c;
                }
            }
            tapCell(choice, 2);
        }
        ASSERT_TRUE(runUntil([&] { return !sys().battleView && layer("Bmapstage").visible(); }, 1200));
        run(60);
    }

    // --- a stop: the checks and the screenshot ---

    void stop(const std::string& name) {
        SCOPED_TRACE(label(name));
        runShown();
        const std::vector<Drawn> drawn = drawnNow();
        const std::vector<const Drawn*> live = liveOf(drawn);
        checkControls(live);
        checkCaptions(live);
        checkInside(live);
        Ref<platform::BitmapData> frame = launch->host.presentedFrame();
        ASSERT_TRUE(frame);
        platform::savePNG(*frame, (mShots / (label(name) + ".png")).string());
        ++mStops;
        const char* gallery = std::getenv("GLOAMREACH_GALLERY");
        if (gallery && *gallery && mHeight == 960 && GALLERY.count(name) && !mInGallery.count(language() + name)) {
            mInGallery.insert(language() + name);
            platform::savePNG(*halfSize(*frame), (std::filesystem::path(gallery) / (language() + "-" + name + ".png")).string());
        }
    }
    int32_t stops() const { return mStops; }

    std::unique_ptr<Launch> launch;

private:
    lumen::Stage* stage() const { return launch->main->worldstage()->stage(); }

    std::string label(const std::string& name) const {
        char number[16];
        std::snprintf(number, sizeof number, "%02d", mStops + 1);
        return std::to_string(mHeight) + "-" + language() + "-" + number + "-" + name;
    }

    const AtlasFile& atlasFile(const std::string& file, const std::string& kind) {
        auto it = mAtlasFiles.find(file);
        if (it == mAtlasFiles.end()) it = mAtlasFiles.emplace(file, readAtlasFile(file, kind)).first;
        return it->second;
    }

    // The frame of a screen atlas a texture is, with its file; empty when it is none of them.
    std::pair<std::string, const AtlasFile*> frameOf(lumen::Texture* texture) {
        const std::string edition = language() == "chn" ? "CN" : "EN";
        struct Source {
            lumen::TextureAtlas* atlas;
            std::string file, kind;
        };
        for (const Source& s : {Source{sys().titleAtlas, "tittle" + edition, "title"}, Source{sys().mapAtlas, "map", "map"},
                                Source{sys().battleAtlas, "battle" + edition, "battle"}}) {
            if (texture->root() != s.atlas->texture()->root()) continue;
            for (const std::string& name : s.atlas->getNames())
                if (s.atlas->getTexture(name).get() == texture) return {name, &atlasFile(s.file, s.kind)};
            return {"", nullptr};
        }
        return {"", nullptr};
    }

    bool skeletonPicture(lumen::Texture* texture) const {
        for (devodeVuder::LumenFactory* f : {sys().humanFactory, sys().overlayFactory})
            for (const char* name : {"human", "Overlay"})
                if (auto* atlas = dynamic_cast<lumen::TextureAtlas*>(f->getTextureAtlas(name)))
                    if (texture->root() == atlas->texture()->root()) return true;
        return false;
    }

    // Everything shown, in drawing order, with the frame it shows. An image that shows no frame of
    // an atlas fails the stop.
    std::vector<Drawn> drawnNow() {
        std::vector<Drawn> out;
        lumen::DisplayObject* lights = &layer("mobbmStage");
        lumen::DisplayObject* curtain = &layer("fightstage");
        std::function<void(lumen::DisplayObject&, bool, bool)> walk = [&](lumen::DisplayObject& o, bool flipped, bool overflows) {
            if (!o.visible() || o.alpha() <= 0) return;
            overflows = overflows || &o == lights || &o == curtain;
            flipped = flipped != (o.scaleX() < 0 || o.scaleY() < 0);
            auto* button = dynamic_cast<lumen::Button*>(&o);
            auto* image = dynamic_cast<lumen::Image*>(&o);
            if (button || image) {
                Drawn d{&o, "", nullptr, o.getBounds(stage()), button != nullptr, flipped, overflows};
                lumen::Texture* texture = button ? button->upState() : image->texture();
                if (!texture) {
                    ADD_FAILURE() << "an image without a texture at " << describe(d);
                    return;
                }
                std::tie(d.frame, d.atlas) = frameOf(texture);
                if (!d.atlas && !skeletonPicture(texture)) ADD_FAILURE() << "an image shows no frame of an atlas: " << describe(d);
                // Nothing of it on the screen: a panel parked below it.
                if (d.bounds.y >= sys().height || d.bounds.y + d.bounds.height <= 0) return;
                out.push_back(d);
                return;
            }
            if (auto* container = dynamic_cast<lumen::DisplayObjectContainer*>(&o))
                for (int32_t i = 0; i < container->numChildren(); ++i) walk(*container->getChildAt(i), flipped, overflows);
        };
        walk(*stage(), false, false);
        return out;
    }

    // What the player can reach: what larger images drawn later do not lie over whole (a dimmer, a
    // panel's ground, the two halves of the closed curtain).
    static std::vector<const Drawn*> liveOf(const std::vector<Drawn>& drawn) {
        std::vector<const Drawn*> live;
        for (size_t i = 0; i < drawn.size(); ++i) {
            const Rectangle& r = drawn[i].bounds;
            const double area = r.width * r.height;
            bool covered = true;
            for (int k = 0; k < 25 && covered; ++k) {
                const double x = r.x + r.width * (k % 5 + 0.5) / 5, y = r.y + r.height * (k / 5 + 0.5) / 5;
                bool under = false;
                for (size_t j = i + 1; j < drawn.size() && !under; ++j) {
                    const Rectangle& c = drawn[j].bounds;
                    under = !drawn[j].button && c.width * c.height > area + 1 && x >= c.x && x <= c.x + c.width && y >= c.y &&
                            y <= c.y + c.height;
                }
                covered = under;
            }
            if (!covered) live.push_back(&drawn[i]);
        }
        return live;
    }

    // The places the game tests taps against by their rectangles, besides its buttons.
    bool tapArea(const Drawn& d) const {
        for (const char* prefix : {"level", "choose", "use", "shopthing", "thing", "herobg"})
            for (int k = 0; k < 15; ++k)
                if (img().get(prefix + std::to_string(k)) == d.object) return true;
        return false;
    }

    void checkControls(const std::vector<const Drawn*>& live) {
        std::vector<const Drawn*> controls;
        for (const Drawn* d : live)
            if (d->button || tapArea(*d)) controls.push_back(d);
        for (size_t i = 0; i < controls.size(); ++i) {
            const Rectangle& r = controls[i]->bounds;
            EXPECT_TRUE(r.x >= -0.01 && r.y >= -0.01 && r.x + r.width <= sys().width + 0.01 && r.y + r.height <= sys().height + 0.01)
                << "a control leaves the screen: " << describe(*controls[i]);
            for (size_t j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(overlaps(r, controls[j]->bounds))
                    << "two controls overlap: " << describe(*controls[i]) << " and " << describe(*controls[j]);
        }
    }

    // Whether a drawn frame has ink (a pixel that is not nearly transparent) at a stage point; a
    // flipped image or a picture of no screen atlas counts as ink all over.
    static bool inkAt(const Drawn& d, double x, double y) {
        if (!d.atlas || d.flipped) return true;
        const Rectangle& region = d.atlas->regions.at(d.frame);
        const int u = static_cast<int>((x - d.bounds.x) / d.bounds.width * region.width);
        const int v = static_cast<int>((y - d.bounds.y) / d.bounds.height * region.height);
        if (u < 0 || v < 0 || u >= region.width || v >= region.height) return false;
        return (d.atlas->sheet->getPixel32(static_cast<int>(region.x) + u, static_cast<int>(region.y) + v) >> 24) > 40;
    }

    static bool inksMeet(const Drawn& a, const Drawn& b) {
        double area = 0;
        if (!overlaps(a.bounds, b.bounds, &area)) return false;
        const double x0 = std::max(a.bounds.x, b.bounds.x), x1 = std::min(a.bounds.x + a.bounds.width, b.bounds.x + b.bounds.width);
        const double y0 = std::max(a.bounds.y, b.bounds.y), y1 = std::min(a.bounds.y + a.bounds.height, b.bounds.y + b.bounds.height);
        for (double y = std::floor(y0) + 0.5; y < y1; ++y)
            for (double x = std::floor(x0) + 0.5; x < x1; ++x)
                if (x > x0 && y > y0 && inkAt(a, x, y) && inkAt(b, x, y)) return true;
        return false;
    }

    // A caption's words are covered by nothing drawn after them, and lie over no other caption.
    void checkCaptions(const std::vector<const Drawn*>& live) {
        for (size_t i = 0; i < live.size(); ++i) {
            const Drawn& a = *live[i];
            if (!a.atlas || !a.atlas->captioned.count(a.frame)) continue;
            for (size_t j = 0; j < live.size(); ++j) {
                const Drawn& b = *live[j];
                const bool bCaption = b.atlas && b.atlas->captioned.count(b.frame);
                if (j == i || (j < i && !bCaption) || !b.atlas) continue;
                if (j < i && bCaption) continue;  // each pair of captions once
                EXPECT_FALSE(inksMeet(a, b)) << "the words of " << describe(a) << " meet " << describe(b);
            }
        }
    }

    // Every control and the ink of every frame lies on the screen (a dimmer or backdrop larger than
    // the screen is meant to reach past it).
    void checkInside(const std::vector<const Drawn*>& live) {
        for (const Drawn* d : live) {
            if (d->overflows || d->bounds.width > sys().width + 1 || d->bounds.height > sys().height + 1) continue;
            const Rectangle& r = d->bounds;
            if (r.x >= -0.01 && r.y >= -0.01 && r.x + r.width <= sys().width + 0.01 && r.y + r.height <= sys().height + 0.01) continue;
            bool ink = false;
            for (double y = std::floor(r.y) + 0.5; y < r.y + r.height && !ink; ++y)
                for (double x = std::floor(r.x) + 0.5; x < r.x + r.width && !ink; ++x)
                    if ((x < 0 || y < 0 || x > sys().width || y > sys().height) && x > r.x && y > r.y) ink = inkAt(*d, x, y);
            EXPECT_FALSE(ink) << describe(*d) << " reaches past the screen's edge";
        }
    }

    static inline const std::set<std::string> GALLERY = {"start", "hero-choice", "map", "book-monster", "bag",
                                                          "shrine", "battle", "victory"};

    // Each pixel the mean of a square of four.
    static Ref<platform::BitmapData> halfSize(const platform::BitmapData& full) {
        auto half = platform::makeRef<platform::BitmapData>(full.width() / 2, full.height() / 2, false, 0xFF000000u);
        for (int y = 0; y < half->height(); ++y)
            for (int x = 0; x < half->width(); ++x) {
                uint32_t sum[4] = {};
                for (int k = 0; k < 4; ++k) {
                    const uint32_t p = full.getPixel32(2 * x + k % 2, 2 * y + k / 2);
                    for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
                }
                uint32_t out = 0;
                for (int c = 0; c < 4; ++c) out |= ((sum[c] + 2) / 4) << (8 * c);
                half->setPixel32(x, y, out);
            }
        return half;
    }

    int32_t mHeight;
    std::set<std::string> mInGallery;
    std::filesystem::path mShots;
    platform::RandomScope mRandom;  // the same fights every time
    std::unique_ptr<platform::UrlMonitor::Probe> mPreviousProbe;
    std::map<std::string, AtlasFile> mAtlasFiles;
    int32_t mStops = 0;
};

// The start menu: the start screen, the daily gift, the settings, two level pages and the hero
// choice with a hero in the party, a card chosen and a slot's price offered.
void menus(Tour& t) {
    t.stop("start");
    ASSERT_TRUE(t.img().at("everyaward").visible()) << "the daily gift is due";
    t.tap("everyaward");
    t.stop("daily-gift");
    t.tap("everyawardbox", 75);
    t.stop("daily-gift-opened");
    t.tap("yes");
    t.tap("menusetting");
    t.stop("settings");
    t.tap("menusetingclose");
    t.tap("newgame");
    t.stop("levels");
    t.tap("levelright", 10);
    t.stop("levels-next-page");
    t.tap("level0");  // the first level of the page
    t.tap("use0", 3);
    t.tap("use0", 3);
    t.tap("use2", 3);
    t.stop("hero-choice");
    t.tap("chooseheroback");
    t.tap("levelback");
}

// The map of the stored run and its panels, the shrine and a fight with a skill used.
void mapAndPanels(Tour& t) {
    t.tap("continuegame", 90);
    t.stop("map");
    t.tap("setting");
    t.stop("map-settings");
    t.tap("book");
    t.stop("book-guide");
    t.tap("bookright", 5);
    t.tap("bookright", 10);
    t.stop("book-monster");
    t.tap("bookback", 50);
    t.tap("close");
    t.tap("bag");
    t.tap("shopthing0", 5);
    t.stop("shop");
    t.tap("thing2", 5);
    t.stop("bag");
    t.tap("shopthing9", 50);
    t.stop("free-gold-wait");
    ASSERT_TRUE(t.runUntil([&] { return t.img().at("adbox").visible(); }, 500));
    t.run(5);
    t.stop("free-gold");
    t.tap("adbox", 75);
    t.tap("adyes");
    t.tap("bagback");
    t.tap("atkinfo");
    t.stop("heroes");
    t.tap("heroinfoback");
    t.tapCell({4, 3}, 60);
    t.stop("shrine");
    t.tap("getrndthing", 40);
    t.stop("shrine-outcome");
    t.tap("rndthingevent", 75);
    t.tap("rndthingyes");
    t.tapCell({3, 3}, 30);
    t.tapCell({2, 3}, 2);
    // The curtain closes in 0.5 s and stays closed for 46 frames while the fight is set up.
    ASSERT_TRUE(t.runUntil([&] { return t.layer("fightstage").visible(); }, 60));
    t.run(50);
    t.stop("battle-curtain");
    ASSERT_TRUE(t.runUntil([&] { return t.sys().battleView && t.sys().battle->canwalk; }, 1200));
    t.run(30);
    t.stop("battle");
    t.tap("skill", 8);
    t.stop("battle-skill");
    t.run(40);
}

// A panel has come in (its entrance takes 0.6 s) and its buttons work.
void untilPanel(Tour& t, const std::string& panel) {
    ASSERT_TRUE(t.runUntil([&] { return t.layer(panel).visible(); }, 600));
    t.run(45);
}

// The ending panel once the gold of a box has landed, then back to the level choice.
void ending(Tour& t, const std::string& name) {
    untilPanel(t, "endingstage");
    t.stop(name);
    t.tap("endingbox1", 75);
    // The play screen fades out, the level choice comes in and a new start menu takes it over.
    t.tap("endingyes", 150);
    t.tap("levelback");
}

void playTheTour(int32_t height) {
    TempDataDir dir;
    Tour t({.height = height});
    const int32_t rows = Tour::rowsFor(height);

    ASSERT_EQ(t.language(), "eng");
    menus(t);
    mapAndPanels(t);
    t.winTheFight();
    t.tapCell({3, 3}, 30);
    t.tapCell({3, 2}, 2);
    ending(t, "victory");

    t.switchLanguage(tourRun(rows));
    ASSERT_EQ(t.language(), "chn");
    menus(t);
    mapAndPanels(t);
    t.tap("setting");
    t.stop("battle-settings");
    t.tap("fail", 2);
    ending(t, "defeat");

    t.switchLanguage(tourRun(rows, 0));
    ASSERT_EQ(t.language(), "eng");
    t.tap("continuegame", 90);
    t.tapCell({3, 3}, 2);
    ending(t, "defeat");

    t.switchLanguage(tourRun(rows));
    ASSERT_EQ(t.language(), "chn");
    t.tap("continuegame", 90);
    t.tapCell({3, 2}, 2);
    ending(t, "victory");
    EXPECT_EQ(t.stops(), 51) << "the tour reached every stop";
}

}  // namespace

TEST(ScreenTour, EveryScreenIsCleanInBothEditionsOnTheShorterScreen) { playTheTour(960); }

TEST(ScreenTour, EveryScreenIsCleanInBothEditionsOnTheTallerScreen) { playTheTour(1136); }

