// The view kit's part of walking the level map: the party marker, opening rooms, the events of the
// cells and the little flights of icons to the head-up display.

#include <array>

#include "game/rules/Data.h"
#include "game/view/Frames.h"
#include "game/view/MotionAndListeners.h"
#include "game/view/Loadingstage.h"
#include "game/view/effect.h"
#include "lumen/display/Button.h"
#include "lumen/display/Image.h"
#include "lumen/display/Sprite.h"
#include "lumen/textures/TextureAtlas.h"
#include "platform/Trace.h"

using platform::makeRef;
using platform::Ref;

namespace game {

namespace {

// Turns moves on the level map into rule calls and the animations that show their results.
// changewalk slides the party marker, renewBmap opens the cells next to the party, and getevent
// handles the object on a cell, returning an event code for monsters, the boss and an unlocked
// exit. The rules are called first and the pictures follow; several counters are refreshed only
// when a flying icon lands. Tween callbacks hold references to their images and to the kit, so
// these outlive the call that started them.
const std::string GET = "res/sound/get.mp3";

// The cells a room piece leads to, in the order they are opened; T pieces without the lower or the
// upper side take left and right first.
std::vector<Step> stepsOf(int32_t piece) {
    constexpr Step U = Step::Up, D = Step::Down, L = Step::Left, R = Step::Right;
    switch (piece) {
        case 0: return {U};
        case 1: return {D};
        case 2: return {L};
        case 3: return {R};
        case 4: return {U, D};
        case 5: return {L, R};
        case 6: return {U, L};
        case 7: return {U, R};
        case 8: return {D, L};
        case 9: return {D, R};
        case 10: return {U, D, L};
        case 11: return {U, D, R};
        case 12: return {L, R, U};
        case 13: return {L, R, D};
        case 14: return {U, D, L, R};
        // An unlisted piece leads nowhere, so renewBmap opens nothing and returns an empty list.
        default: return {};
    }
}

// A new image of the battle-atlas frame, at the layout scale, placed at (x, y) pixels.
Ref<lumen::Image> newImage(const Sysinfo& sysinfo, const std::string& frame, double x, double y) {
    auto image = makeRef<lumen::Image>(battleAtlasOf(sysinfo).getTexture(frame));
    image->setScaleX(sysinfo.scale);
    image->setScaleY(sysinfo.scale);
    image->setX(x);
    image->setY(y);
    return image;
}

// The caller must hold its own reference, because removal may drop the one the parent had and
// dispose() still needs the object.
void takeAway(lumen::DisplayObject& image) {
    image.removeFromParent();
    image.dispose();
}

}  // namespace

// The marker is placed by cell and then scaled: column 2 with a cell size of 80 and a scale of 2
// gives x = (160 + 1.5) * 2 = 323. Without a marker in the scene nothing happens.
void effect::changewalk(Sysinfo& sysinfo, SpArr& spArr) {
    lumen::Sprite* marker = spArr.get("Bstart");
    if (!marker) return;
    const Cell c = runOf(sysinfo).map.party;
    const double s = sysinfo.scale, cell = sysinfo.cellSize;
    tweenTo(*marker, 0.3, "linear",
            {{"x", (c.x * cell + 1.5) * s}, {"y", (sysinfo.gridTop + (c.y + 1) * cell - 10) * s}});
}

// Returns the neighbouring cells that the party's room piece leads to, including those opened
// earlier. Only cells not yet walked go through the rules and lose their fog.
std::vector<Cell> effect::renewBmap(SpArr& /*spArr*/, Sysinfo& sysinfo, Img& img) {
    Data& rules = platform::deref(sysinfo.rules, "the rules");
    // Copied, not referenced, since load() in the loop may replace the run this cell comes from.
    const Cell c = runOf(sysinfo).map.party;
    const int32_t piece = runOf(sysinfo).map.hasCell(c.index()) ? runOf(sysinfo).map.rooms[static_cast<size_t>(c.index())]
                                                                 : RoomCode::NONE;
    std::vector<Cell> out;
    for (Step step : stepsOf(piece)) {
        const Cell n = moved(c, step);
        // A piece at the border may point off the map; such a step is dropped before its index is
        // used.
        if (n.x < 0 || n.x >= COLUMNS || n.y < 0 || n.y >= sysinfo.rows) continue;
        const int32_t i = n.index();
        const std::string k = std::to_string(i);
        out.push_back(n);
        if (!runOf(sysinfo).map.walked.at(static_cast<size_t>(i))) {
            rules.openwalk(n.x, n.y);
            // Brings the run copy up to date after openwalk, so that the map read below includes
            // what was just opened.
            load(sysinfo);
            if (lumen::DisplayObject* fog = img.get("black" + k)) {
                // Keeps the fog image alive until the fade ends, when it is hidden but stays in
                // img.
                Ref<lumen::DisplayObject> hold(fog);
                tweenTo(*fog, 0.5, "easeInBack", {{"alpha", 0}}, [hold] { hold->setVisible(false); });
            }
        }
        const LevelMap& map = runOf(sysinfo).map;
        const std::optional<int32_t> object = map.objects.at(static_cast<size_t>(i));
        lumen::DisplayObject* thing = img.get("Bthing" + k);
        // The start cell has no object to reveal. Testing for an image that is still hidden makes
        // the fade run once, so a later call does not restart it.
        if (map.revealed.at(static_cast<size_t>(i)) && object && *object != ObjectCode::START && thing &&
            !thing->visible()) {
            thing->setVisible(true);
            thing->setAlpha(0);
            tweenTo(*thing, 0.5, "easeInBack", {{"alpha", 1}});
        }
    }
    return out;
}

// Returns what the caller has to start next; pickups are dealt with here and give EVENT_NONE. An
// empty n means that there is no object and does nothing.
int32_t effect::getevent(SpArr& spArr, Sysinfo& sysinfo, Img& img, std::optional<int32_t> n, int32_t x, int32_t y) {
    if (!n) return EVENT_NONE;
    Data& rules = platform::deref(sysinfo.rules, "the rules");
    Loadingstage& loader = platform::deref(sysinfo.loader, "the loader");
    // Cells are numbered row by row: x = 2, y = 3 is 2 + 3 * COLUMNS.
    const int32_t cell = x + COLUMNS * y;
    const double s = sysinfo.scale, c = sysinfo.cellSize, t = sysinfo.gridTop;
    const std::string thingKey = "Bthing" + std::to_string(cell);
    auto message = [&](const std::string& frame) {
        showMessage(spArr, sysinfo, {.frame = frame, .x = "center", .y = "center", .fadeFrames = 1, .stayFrames = 60,
                                     .yPerFrame = -2});
    };
    const ScreenContext screen{spArr, sysinfo, img};
    // Captured by the callbacks below, so the kit lives until the last flight has landed.
    Ref<effect> self(this);
    // The image of the object on the cell, when the map shows one.
    lumen::DisplayObject* thing = img.get(thingKey);

    switch (*n) {
        case ObjectCode::KEY: {
            loader.PlaySound(GET);
            message("battle41");
            // The rules record the key at once, but the run copy and the display are refreshed
            // only when the flying key lands.
            rules.getkey(cell);
            Ref<lumen::Image> key = newImage(sysinfo, "battle38", (x * c + 1.5 + 21.5) * s, (t + (y + 1) * c + 21.5) * s);
            layers(spArr).ui->addChild(key);
            tweenTo(*key, 1.0, "easeInBack", {{"x", 465 * s}, {"y", -5 * s}}, [self, key, screen] {
                takeAway(*key);
                self->load(screen.sysinfo);
                self->changeBmapnum(screen.spArr, screen.sysinfo, screen.img);
            });
            if (thing) {
                Ref<lumen::DisplayObject> hold(thing);
                tweenTo(*thing, 0.4, "linear", {{"alpha", 0}}, [hold, screen, thingKey] {
                    takeAway(*hold);
                    // Only when the key still holds this image: a map drawn since has its own.
                    if (screen.img.get(thingKey) == hold.get()) screen.img.set(thingKey, nullptr);
                });
            }
            return EVENT_NONE;
        }
        // Clears the mark of an earlier retreat before the new fight is reported.
        case ObjectCode::MONSTER: sysinfo.gaveUp = false; return EVENT_MONSTER;
        case ObjectCode::BOSS: sysinfo.gaveUp = false; return EVENT_BOSS;
        case ObjectCode::CHEST: {
            loader.PlaySound(GET);
            const int32_t aa = rules.getbox(cell);
            // Lays a "map2" image over the chest that fades out while the chest's own image fades
            // in with its new frame, which gives a cross-fade.
            changeBthing(spArr, sysinfo, img, x, y, "map2");
            // Gives null both for a missing object and for one that is not an Image; then there is
            // nothing to animate, though the rules have already been asked for the contents.
            auto* image = dynamic_cast<lumen::Image*>(thing);
            if (!image) return EVENT_NONE;
            Ref<lumen::Image> B(image);
            B->setAlpha(0);
            showFrame(*B, battleAtlasOf(sysinfo).getTexture("map8"));
            tweenTo(*B, 0.5, "easeInBack", {{"alpha", 1}}, [self, B, aa, screen] {
                const double k = screen.sysinfo.scale;
                if (aa <= 0) return;  // nothing was in it for the rules
                // Codes below GOLD_5, and REVIVE wherever it lies, are items that fly to the bag.
                // What is left is gold and flies to the counter.
                if (aa == ItemCode::REVIVE || aa < ItemCode::GOLD_5) {
                    const lumen::DisplayObject& G = *self->play(screen.img, screen.sysinfo).bag;
                    self->getthing(screen.spArr, screen.sysinfo, screen.img, "potion" + std::to_string(aa),
                                   B->x() - 12.5 * k, B->y() - 8.5 * k, G.x() - 9.5 * k, G.y() + 10.5 * k, 2);
                    return;
                }
                self->getthing(screen.spArr, screen.sysinfo, screen.img, "battle26", B->x() + 29.5 * k,
                               B->y() + 29.5 * k, 338 * k, 3 * k, 2);
                // Any gold code other than GOLD_5 and GOLD_10 gets the third message.
                const char* amount = aa == ItemCode::GOLD_5 ? "battle44" : aa == ItemCode::GOLD_10 ? "battle45" : "battle46";
                self->showMessage(screen.spArr, screen.sysinfo,
                                  {.frame = amount, .x = "center", .y = "center", .fadeFrames = 1, .stayFrames = 60,
                                   .yPerFrame = -2});
                // The copy is read again only when the coin lands: this sees the gold before the chest.
                if (screen.sysinfo.save.gold >= 1000) self->gamecenterupgrade(screen.spArr, screen.sysinfo);
            });
            return EVENT_NONE;
        }
        case ObjectCode::EXIT:
            // Without the key the exit only shows a refusal and the party stays on the level.
            if (runOf(sysinfo).keyFound) {
                loader.PlaySound("res/sound/unlock.mp3");
                return EVENT_EXIT;
            }
            refuse(spArr, sysinfo, "battle42");
            return EVENT_NONE;
        case ObjectCode::FULL_HEAL:
            loader.PlaySound(GET);
            rules.getfullhp(cell);
            if (thing) showFrame(*thing, battleAtlasOf(sysinfo).getTexture("map9"));
            message("battle48");
            sysinfo.save = Data::readSave();
            // Nothing flies here, so the save and the run are read again straight away instead of
            // in a landing callback.
            load(sysinfo);
            return EVENT_NONE;
        case ObjectCode::FOOD: {
            loader.PlaySound(GET);
            rules.getfood(cell);
            if (thing) showFrame(*thing, battleAtlasOf(sysinfo).getTexture("map10"));
            message("battle47");
            if (thing)
                getthing(spArr, sysinfo, img, "battle37", thing->x() + 29.5 * s, thing->y() + 29.5 * s, 218 * s, 3 * s, 2);
            return EVENT_NONE;
        }
        case ObjectCode::RANDOM_EVENT: getrnd(spArr, sysinfo, img, x, y); return EVENT_NONE;
        default: return EVENT_NONE;
    }
}

// Adds a passing image to cell (x, y) that fades out and removes itself; the cell's own image is
// not touched.
void effect::changeBthing(SpArr& spArr, Sysinfo& sysinfo, Img& /*img*/, int32_t x, int32_t y, const std::string& n) {
    const double s = sysinfo.scale, c = sysinfo.cellSize;
    Ref<lumen::Image> J = newImage(sysinfo, n, (x * c + 1.5) * s, (sysinfo.gridTop + (y + 1) * c) * s);
    lumen::Sprite& layer = *layers(spArr).levelMap;
    layer.addChild(J);
    // The party marker stays on top of the new image.
    if (lumen::Sprite* marker = spArr.get("Bstart"); marker && marker->parent() == &layer)
        layer.setChildIndex(marker, layer.numChildren() - 1);
    tweenTo(*J, 0.5, "easeInBack", {{"alpha", 0}}, [J] { takeAway(*J); });
}

// Flies an icon from (x0, y0) to (x1, y1), both in pixels already scaled. n picks when the bag is
// redrawn: 0 before the flight, 1 or 2 on landing, where 2 also shows the selection frame and
// enables the use button.
void effect::getthing(SpArr& spArr, Sysinfo& sysinfo, Img& img, const std::string& name, double x0, double y0,
                      double x1, double y1, int32_t n) {
    if (n == 0) renewbag(sysinfo, img, false);
    Ref<lumen::Image> I = newImage(sysinfo, name, x0, y0);
    layers(spArr).ui->addChild(I);
    Ref<effect> self(this);
    const ScreenContext screen{spArr, sysinfo, img};
    tweenTo(*I, 1.0, "easeInBack", {{"x", x1}, {"y", y1}}, [self, I, screen, n] {
        if (n == 2)
            self->renewbag(screen.sysinfo, screen.img, false, true);
        else if (n == 1)
            self->renewbag(screen.sysinfo, screen.img, false);
        // Save and run are both read again before the counters are written, so these show the
        // stored values and not a sum worked out here.
        screen.sysinfo.save = Data::readSave();
        self->load(screen.sysinfo);
        const int32_t gold = screen.sysinfo.save.gold;
        const PlayElements& e = self->play(screen.img, screen.sysinfo);
        self->point(*e.gold, gold);
        // The level may have ended while the image flew.
        if (screen.sysinfo.run) self->point(*e.food, screen.sysinfo.run->food);
        self->point(*e.gold3, gold);
        if (screen.sysinfo.run) self->point(*e.food3, screen.sysinfo.run->food);
        // Last, once the counters have changed, so the icon vanishes as the new numbers appear.
        takeAway(*I);
    });
}

}  // namespace game
