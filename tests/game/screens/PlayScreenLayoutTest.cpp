// The play screen's layout, built from the committed atlases: the grid for both heights, the order
// of the layers' children, where the panels' elements go, the curtain and the switch faces.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/screens/Build.h"
#include "game/screens/ResAtlases.h"
#include "game/settings/Settings.h"
#include "game/view/ScreenFixture.h"
#include "game/view/effect.h"
#include "lumen/display/Button.h"
#include "lumen/display/Image.h"

using game::Build;
using lumen::Button;
using lumen::DisplayObject;
using lumen::Image;
using testsupport::ScreenFixture;

namespace {

// Runs Build once over a screen fixture and lets a test look at the result by key: layers through
// the fixture's sprites, elements through its images, and from there the texture or the child
// list.
class PlayScreenLayout {
public:
    // Build picks the switch faces and the frames while it is constructed, so the two settings,
    // the atlas pointers and the kit must all be in place before makeRef. The settings are opened
    // in the body, after the fixture exists.
    explicit PlayScreenLayout(testsupport::ScreenFixtureOptions o, bool soundoff = false, bool othersoundoff = false)
        : f(o) {
        auto so = game::openSettings();
        so->data().set(game::settings::SOUNDOFF, soundoff);
        so->data().set(game::settings::OTHERSOUNDOFF, othersoundoff);
        atlases.install(*f.sys);
        f.sys->kit = kit.get();
        build = platform::makeRef<Build>(*f.sp, *f.img, *f.sys);
    }
    lumen::Sprite& layer(const std::string& key) { return f.sp->at(key); }
    DisplayObject& element(const std::string& key) { return f.img->at(key); }
    // The frame an image or a button shows.
    lumen::Texture* frame(const std::string& key) {
        // A button is tried first because its picture is its up state; a key that holds no button
        // is then read as an image.
        if (auto* b = f.img->get<Button>(key)) return b->upState();
        return f.img->at<Image>(key).texture();
    }
    // Index 0 is the child at the back, so the order of the result is the drawing order.
    std::vector<DisplayObject*> children(const std::string& key) {
        std::vector<DisplayObject*> out;
        for (int32_t i = 0; i < layer(key).numChildren(); ++i) out.push_back(layer(key).getChildAt(i));
        return out;
    }

    // The fixture is declared first because loading the atlases needs a live framework.
    // Destruction runs the other way: the build goes first, then the atlases that Sysinfo points
    // to, and the fixture last.
    ScreenFixture f;
    testsupport::ResAtlases atlases;
    platform::Ref<game::effect> kit = platform::makeRef<game::effect>();
    platform::Ref<Build> build;
};

}  // namespace

TEST(PlayScreenLayout, TheGridHasAWallAPairOfTilesPerCellAndAWallBelow) {
    struct Case {
        int32_t width, height, rows;
    };
    // The shorter screen has room for 7 rows and the taller one for 9, so formulas that depend on
    // the row count are tried with two values.
    for (const Case& c : {Case{768, 1024, 7}, Case{640, 1136, 9}}) {
        PlayScreenLayout p({.width = c.width, .height = c.height});
        // Every frame the table names is in its atlas.
        EXPECT_FALSE(p.f.app.trace.contains("no frame")) << p.f.app.trace.lines().front();
        const double s = p.f.sys->scale, G = p.f.sys->gridTop;
        ASSERT_EQ(p.f.sys->rows, c.rows);
        const std::vector<DisplayObject*> tiles = p.children("Smaplandstage");
        // With 7 columns this is 7 + 98 + 7 = 112 children for 7 rows and 7 + 126 + 7 = 140 for 9.
        // It is an ASSERT because the indexes below would run past the end of a shorter list.
        ASSERT_EQ(tiles.size(), static_cast<size_t>(7 + 2 * 7 * c.rows + 7));
        for (int32_t col = 0; col < 7; ++col) {
            EXPECT_EQ(tiles[col], &p.element("topwall" + std::to_string(col)));
            EXPECT_DOUBLE_EQ(tiles[col]->y(), G * s);
            for (int32_t r = 0; r < c.rows; ++r) {
                // Keys count along the rows while the children are added down the columns. With 7
                // rows, column 2 and row 3 give key 23, but the pair starts at 7 + 2 * (3 + 14) =
                // 41.
                const std::string k = std::to_string(col + 7 * r);
                const size_t at = 7 + 2 * static_cast<size_t>(r + c.rows * col);
                ASSERT_EQ(tiles[at], &p.element("smapland" + k)) << k;
                ASSERT_EQ(tiles[at + 1], &p.element("chooseland" + k)) << k;
                EXPECT_FALSE(tiles[at + 1]->visible());
                EXPECT_EQ(p.frame("chooseland" + k), p.atlases.map->getTexture("move").get());
                EXPECT_DOUBLE_EQ(tiles[at]->x(), (col * 91 + 1.5) * s);
                // The top wall takes the first step of 91 units below gridTop, so row 0 starts one
                // step down and row r at r + 1.
                EXPECT_DOUBLE_EQ(tiles[at]->y(), (G + (r + 1) * 91) * s);
            }
            DisplayObject& down = p.element("downwall" + std::to_string(col));
            // The bottom walls come after the last pair, from index 105 with 7 rows and from 133
            // with 9.
            EXPECT_EQ(tiles[7 + 2 * 7 * static_cast<size_t>(c.rows) + col], &down);
            EXPECT_DOUBLE_EQ(down.y(), (G + (c.rows + 1) * 91) * s);
        }
        // The first number past the grid, 49 or 63, must not exist.
        EXPECT_FALSE(p.f.img->has("smapland" + std::to_string(7 * c.rows)));
    }
}

TEST(PlayScreenLayout, LayersHoldTheirChildrenInBuildOrder) {
    PlayScreenLayout p({.width = 768, .height = 1024});
    // Layers and elements are kept under separate keys, so a name is looked up among the sprites
    // first and among the images only if no sprite has it.
    auto is = [&](const std::string& key) -> DisplayObject* {
        if (lumen::Sprite* s = p.f.sp->get(key)) return s;
        return &p.element(key);
    };
    const std::vector<std::pair<std::string, std::vector<std::string>>> order = {
        {"uistage",
         {"hitstage", "Smaplanduistage", "Bmaplanduistage", "setting", "titledowm", "tip", "skilltip", "skill", "bag",
          "atkinfo", "heroinfostage", "bagpackstage"}},
        {"topstage",
         {"settingbg", "adgoldstage", "endingstage", "rndthingstage", "fightstage", "bookstage", "settingstage"}},
        {"Bmaplanduistage", {"titleup", "floor", "food3", "gold3", "step", "key"}},
        {"rndthingstage", {"rndthinggoldbg", "rndthinglogo", "rndthinglogo2", "rndthinggold", "rndthingfood",
                           "rndthingstage0", "rndthingstage1"}},
    };
    for (const auto& [parent, keys] : order) {
        std::vector<DisplayObject*> expected;
        for (const std::string& k : keys) expected.push_back(is(k));
        // Whole lists of pointers are compared, so a missing, an extra or a swapped child fails,
        // not just a wrong first one.
        EXPECT_EQ(p.children(parent), expected) << parent;
    }
    // The level map's title took the key; the battle's title still shows in its own display.
    EXPECT_EQ(p.frame("titleup"), p.atlases.battle->getTexture("battle40").get());
    // This image can only be reached by its position, since looking up "titleup" now gives the
    // other title.
    auto* battleTitle = dynamic_cast<Image*>(p.layer("Smaplanduistage").getChildAt(0));
    ASSERT_NE(battleTitle, nullptr);
    EXPECT_EQ(battleTitle->texture(), p.atlases.battle->getTexture("battle09").get());
    // Pips follow their upgrade button.
    lumen::Sprite& hero = p.layer("heroinfostage");
    // One button and its 18 pips fill 19 places: pip 0 is at up1 + 1, pip 17 at up1 + 18, and the
    // next button at up1 + 19.
    const int32_t up1 = hero.getChildIndex(&p.element("heroup1"));
    EXPECT_EQ(hero.getChildAt(up1 + 1), &p.element("heroup1tip0"));
    EXPECT_EQ(hero.getChildAt(up1 + 18), &p.element("heroup1tip17"));
    EXPECT_EQ(hero.getChildAt(up1 + 19), &p.element("heroup2"));
    EXPECT_TRUE(p.f.img->get<Button>("endinglevel"));
    // The numbering has a gap here: shopthing9 exists and is placed in the next test.
    EXPECT_FALSE(p.f.img->has("shopthing8"));
}

// At 768 × 1024 the scale is 1.2; elements are placed with their own scaled size.
TEST(PlayScreenLayout, PanelElementsArePlacedAgainstTheWholeScreen) {
    PlayScreenLayout p({.width = 768, .height = 1024});
    // The scale is the width over the 640 units of the design: 768 / 640 = 1.2.
    const double s = 1.2, W = 768, H = 1024;
    enum class Y { Bottom, Center, Top };
    struct Case {
        const char* key;
        const char* frame;
        bool title;  // from the title atlas, else the battle atlas
        double x;    // design units, or −1: centred
        Y form;
        double y;    // design units: a margin from the bottom, an offset from centre, or from the top
    };
    const Case cases[] = {
        {"shopthing0", "potion1", false, 14, Y::Bottom, 621.5},  {"shopthing5", "potion4", false, 14, Y::Bottom, 506.5},
        {"shopthing9", "potion11", false, 510, Y::Bottom, 506.5}, {"shopthing3", "potion12", false, 386, Y::Bottom, 621.5},
        {"thing0", "potion2", false, 14, Y::Bottom, 314.5},       {"thing14", "potion2", false, 510, Y::Bottom, 84.5},
        {"heroup0tip0", "button24", false, 172, Y::Bottom, 276},  {"heroup1tip0", "button24", false, 459, Y::Bottom, 276},
        {"heroup3tip17", "button24", false, 595, Y::Bottom, 236}, {"heroup2", "button22", false, 338, Y::Bottom, 125},
        {"herobg4", "button32", false, 510, Y::Bottom, 330},      {"key", "battle39", false, 465, Y::Top, -5},
        {"skill", "skill5s", false, 5, Y::Bottom, 5},             {"endingbox0", "rnd0", true, 120, Y::Center, 70},
        {"bookleft", "button76", true, 157, Y::Center, 140},      {"rndthinglogo2", "map6", true, -1, Y::Center, -150},
    };
    for (const Case& c : cases) {
        DisplayObject& e = p.element(c.key);
        lumen::TextureAtlas& atlas = c.title ? *p.atlases.title : *p.atlases.battle;
        EXPECT_EQ(p.frame(c.key), atlas.getTexture(c.frame).get()) << c.key;
        // An x of -1 stands for centring by the element's own width; other values are scaled, so
        // 510 units become 612 pixels.
        EXPECT_DOUBLE_EQ(e.x(), c.x < 0 ? (W - e.width()) * 0.5 : c.x * s) << c.key;
        // The height is already scaled, so only the design offset is multiplied. For thing14 the
        // bottom margin is 84.5 * 1.2 = 101.4 pixels; for bookleft the offset from the centre is
        // 140 * 1.2 = 168; for key the top is -5 * 1.2 = -6.
        const double y = c.form == Y::Bottom   ? H - e.height() - c.y * s
                         : c.form == Y::Center ? (H - e.height()) * 0.5 + c.y * s
                                               : c.y * s;
        EXPECT_DOUBLE_EQ(e.y(), y) << c.key;
    }
    // Parked panels lie a screen lower until their layer moves up.
    EXPECT_DOUBLE_EQ(p.element("thing14").getBounds(&p.layer("stage")).y, 2 * H - p.element("thing14").height() - 84.5 * s);

    // Counters: the panels' "w" counters are hidden through their sprites, with title-atlas digits.
    for (const char* hidden : {"adgetgold", "endinggetgold0", "endinggetgold2", "rndgold"}) {
        EXPECT_FALSE(p.f.sp->at(hidden).visible()) << hidden;
        const auto& digits = p.f.img->digitsAt(hidden);
        ASSERT_EQ(digits.size(), 2u);
        // Hiding is done on the sprite alone. The digits stay visible, so showing the sprite again
        // is enough to show the number.
        EXPECT_TRUE(digits[0]->visible());
        EXPECT_EQ(digits[0]->texture(), p.atlases.title->getTexture("num0w").get());
        EXPECT_DOUBLE_EQ(digits[1]->x(), 13 * s);
    }
    EXPECT_EQ(p.f.img->digitsAt("food3")[0]->texture(), p.atlases.battle->getTexture("num0s").get());
    EXPECT_EQ(p.f.img->digitsAt("bookpage")[0]->texture(), p.atlases.title->getTexture("num0s").get());
    // Counters are placed with a fixed digit height of 23 units: 1024 - 27.6 - 562.8 = 433.6 for
    // gold2, and (1024 - 27.6) / 2 - 142.8 = 355.4 for endinglevelnum.
    EXPECT_DOUBLE_EQ(p.f.sp->at("gold2").y(), H - 23 * s - 469 * s);
    EXPECT_DOUBLE_EQ(p.f.sp->at("endinglevelnum").y(), (H - 23 * s) * 0.5 - 119 * s);
}

TEST(PlayScreenLayout, TheCurtainHalvesMeetInTheMiddleMirrored) {
    PlayScreenLayout p({.width = 640, .height = 1136});
    const double H = 1136;
    const double h = p.element("fightup1").height();
    ASSERT_GT(h, 0);
    // The upper half ends at the middle, 568, and the lower half starts there, so neither a gap
    // nor an overlap is left.
    EXPECT_DOUBLE_EQ(p.layer("fightstage0").y(), H / 2 - h);
    EXPECT_DOUBLE_EQ(p.layer("fightstage1").y(), H / 2);
    DisplayObject& lower = p.element("fightup2");
    EXPECT_DOUBLE_EQ(lower.scaleY(), -1);
    // A scaleY of -1 draws the image upwards from its own y. The bounds in the layer show that it
    // was moved down to make up for this and again covers 0 to h.
    const platform::Rectangle band = lower.getBounds(&p.layer("fightstage1"));
    EXPECT_NEAR(band.y, 0, 1e-9);
    EXPECT_NEAR(band.height, h, 1e-9);
    // At a width of 640 the scale is 1, so pixels and design units are the same here.
    EXPECT_DOUBLE_EQ(p.element("fightup333").y(), 470);
}

TEST(PlayScreenLayout, SwitchFacesShowTheSettingsAtBuildTime) {
    struct Case {
        bool soundoff, othersoundoff;
        const char *music, *effects;
    };
    // The third case turns off only the music, which shows that the two faces do not follow one
    // shared setting.
    for (const Case& c : {Case{false, false, "button10", "button07"}, Case{true, true, "button09", "button08"},
                          Case{true, false, "button09", "button07"}}) {
        // The faces are chosen during construction, so each case needs a build of its own.
        PlayScreenLayout p({.width = 640, .height = 960}, c.soundoff, c.othersoundoff);
        EXPECT_EQ(p.frame("settingsound"), p.atlases.title->getTexture(c.music).get());
        EXPECT_EQ(p.frame("settingeffect"), p.atlases.title->getTexture(c.effects).get());
    }
}
