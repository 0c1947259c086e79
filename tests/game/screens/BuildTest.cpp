/*
 * Checks how Build sets up the screen: the tree of layers made by its constructor, and the images,
 * buttons and digit counters added to it afterwards. A caller names a frame, a layer and a
 * position; the layer decides the atlas, the frame's size times the layout scale decides the
 * place, and the result is filed under a key. The tests add elements through ImgAdd, Buildnum,
 * buildCounter or addRows, then fetch them by key from the shared sprite and image tables. A layer
 * has to exist before anything is added to it, otherwise the call logs a line and makes nothing.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/screens/Build.h"
#include "game/view/ScreenFixture.h"
#include "game/view/effect.h"
#include "lumen/display/Button.h"
#include "lumen/display/Image.h"

using game::Build;
using game::LayoutRow;
using game::Pos;
using game::Sysinfo;
using lumen::Button;
using lumen::Image;
using testsupport::ScreenFixture;

namespace {

// Gives each test a fresh screen of 768 × 1024 with the layer tree already built. The effect kit
// is handed to sys before Build is constructed, and that order should be kept.
class BuildTest : public ::testing::Test {
protected:
    explicit BuildTest(testsupport::ScreenFixtureOptions o = {.width = 768, .height = 1024}) : f(o) {
        f.sys->kit = kit.get();
        build = platform::makeRef<Build>(*f.sp, *f.img, *f.sys);
    }
    lumen::Sprite& layer(const char* key) { return f.sp->at(key); }
    Image& image(const std::string& key) { return f.img->at<Image>(key); }

    // Members are initialised in this order, so f and kit are ready when the constructor body uses
    // them. kit.get() passes on a bare pointer; the reference held here keeps the effect alive
    // during the test.
    ScreenFixture f;
    platform::Ref<game::effect> kit = platform::makeRef<game::effect>();
    platform::Ref<Build> build;
};

}  // namespace

TEST_F(BuildTest, BuildsTheLayerTreeInOrderWithBothBuildersCounted) {
    // The count is already 2 when the constructor returns, so tests can add elements at once
    // without waiting for the tree.
    EXPECT_EQ(build->bulidcomplete, 2);
    EXPECT_DOUBLE_EQ(layer("stage").alpha(), 0.99999);

    // Children of each layer, in drawing order.
    const std::map<std::string, std::vector<std::string>> tree = {
        {"stage", {"totgamestage", "menustage"}},
        {"totgamestage", {"Smapstage", "Bmapstage", "PeopleStage", "BlendModeStage", "uistage", "topstage"}},
        {"Smapstage", {"Smaplandstage"}},
        {"BlendModeStage", {"mobbmStage"}},
        {"uistage", {"hitstage", "Smaplanduistage", "Bmaplanduistage", "heroinfostage", "bagpackstage"}},
        {"topstage", {"adgoldstage", "endingstage", "rndthingstage", "fightstage", "bookstage", "settingstage"}},
        {"rndthingstage", {"rndthingstage0", "rndthingstage1"}},
        {"fightstage", {"fightstage0", "fightstage1"}},
        {"menustage", {"startstage", "levelstage", "chooseherostage", "everyawardstage", "menusettingstage"}},
    };
    for (const auto& [parent, children] : tree) {
        // Starting from -1 lets the first child sit at index 0. The comparison is about order and
        // not exact places, so a layer may gain other children in between without failing here.
        int32_t previous = -1;
        for (const std::string& child : children) {
            lumen::Sprite& c = layer(child.c_str());
            EXPECT_EQ(c.parent(), &layer(parent.c_str())) << child;
            const int32_t index = layer(parent.c_str()).getChildIndex(&c);
            EXPECT_GT(index, previous) << child << " comes after its elder sibling in " << parent;
            previous = index;
        }
    }
    for (const char* hidden : {"totgamestage", "adgoldstage", "endingstage", "rndthingstage", "rndthingstage0",
                               "rndthingstage1", "fightstage", "bookstage", "settingstage", "levelstage",
                               "chooseherostage", "everyawardstage", "menusettingstage"})
        EXPECT_FALSE(layer(hidden).visible()) << hidden;
    // visible() is a layer's own flag: fightstage0 is on although its parent fightstage is off, so
    // showing the parent is enough to bring it up.
    for (const char* shown : {"Smapstage", "uistage", "topstage", "fightstage0", "menustage", "startstage"})
        EXPECT_TRUE(layer(shown).visible()) << shown;
    // The two panels wait just below the screen.
    EXPECT_DOUBLE_EQ(layer("heroinfostage").y(), 1024);
    EXPECT_DOUBLE_EQ(layer("bagpackstage").y(), 1024);
    EXPECT_DOUBLE_EQ(layer("topstage").y(), 0);
}

TEST_F(BuildTest, AnElementTakesTheAtlasOfItsLayer) {
    const std::map<std::string, lumen::TextureAtlas*> atlasOf = {
        {"Smaplandstage", f.map.get()},      {"uistage", f.battle.get()},       {"Smaplanduistage", f.battle.get()},
        {"Bmaplanduistage", f.battle.get()}, {"bagpackstage", f.battle.get()},  {"heroinfostage", f.battle.get()},
        {"Bmapstage", f.battle.get()},       {"topstage", f.title.get()},       {"menustage", f.title.get()},
        {"startstage", f.title.get()},       {"PeopleStage", f.title.get()},    {"settingstage", f.title.get()}};
    for (const auto& [name, atlas] : atlasOf) {
        // The prefix and layer name give each element its own key. All three atlases have a "logo"
        // frame, so comparing the texture pointer tells which atlas was used.
        build->ImgAdd("on" + name, "logo", name, 0, 0);
        EXPECT_EQ(image("on" + name).texture(), atlas->getTexture("logo").get()) << name;
        EXPECT_EQ(image("on" + name).parent(), &layer(name.c_str()));
    }
}

// At 768 × 1024 the layout scale is 1.2; "logo" is 100 × 40, "image08" 64 × 160.
TEST_F(BuildTest, ElementsAreScaledThenPlacedWithTheirScaledSize) {
    // The logo becomes 120 × 48, so x is (768 - 120) / 2 = 324. The offset in "center-150" is
    // scaled as well: y is 488 - 150 × 1.2 = 308.
    build->ImgAdd("logo", "logo", "startstage", "center", "center-150");
    EXPECT_DOUBLE_EQ(image("logo").scaleX(), 1.2);
    EXPECT_DOUBLE_EQ(image("logo").x(), (768 - 120) * 0.5);
    EXPECT_DOUBLE_EQ(image("logo").y(), (1024 - 48) * 0.5 - 180);

    build->ImgAdd("bgffff", "image08", "startstage", "center", "center");
    // This key has a scale of its own that makes the 64-wide frame 64 × 12 = 768, the full screen
    // width. The height becomes 1920, so centring puts y at -448.
    EXPECT_DOUBLE_EQ(image("bgffff").scaleY(), 12);
    EXPECT_DOUBLE_EQ(image("bgffff").x(), 0);
    EXPECT_DOUBLE_EQ(image("bgffff").y(), (1024 - 1920) * 0.5);

    // The arrows' own scale wins, and their "right" position uses the reduced width.
    build->ImgAdd("levelright", "logo", "levelstage", "right100", "center350", true);
    Button& right = f.img->at<Button>("levelright");
    EXPECT_DOUBLE_EQ(right.scaleX(), 0.84);
    // The width counts at 0.84, which gives 84, but the margin of 100 still uses the layout scale
    // and gives 120: 768 - 84 - 120 = 564.
    EXPECT_DOUBLE_EQ(right.x(), 768 - 84 - 120);
    build->ImgAdd("levelleft", "image08", "levelstage", 100, "center350", true);
    EXPECT_DOUBLE_EQ(f.img->at<Button>("levelleft").scaleY(), 0.84);
    EXPECT_DOUBLE_EQ(f.img->at<Button>("levelleft").x(), 120);

    // Placed against the whole screen, whatever the layer's own offset.
    build->ImgAdd("heroinfobg", "box", "heroinfostage", "center", "bottom");
    EXPECT_DOUBLE_EQ(image("heroinfobg").y(), 1024 - 108 * 1.2);
    // Inside its layer the box sits at 1024 - 129.6 = 894.4. The layer itself waits at y 1024, so
    // on the stage the box is at 1918.4 until the panel is moved up.
    EXPECT_DOUBLE_EQ(image("heroinfobg").getBounds(&layer("stage")).y, 2 * 1024 - 108 * 1.2);
}

TEST_F(BuildTest, ButtonsHiddenElementsAndKeysBuiltTwice) {
    build->ImgAdd("newgame", "box", "startstage", 145, "center80", true);
    EXPECT_NE(f.img->get<Button>("newgame"), nullptr);
    // A typed get returns null when the key holds another kind of element, so callers must ask for
    // a button as a Button.
    EXPECT_EQ(f.img->get<Image>("newgame"), nullptr);

    lumen::Sprite& startstage = layer("startstage");
    build->ImgAdd("yes", "box", "startstage", "center", "center350", true, false);
    EXPECT_FALSE(f.img->at("yes").visible());
    // The hidden element is still appended as the last child, so it keeps its place in the drawing
    // order for when it is shown.
    EXPECT_EQ(startstage.getChildIndex(&f.img->at("yes")), startstage.numChildren() - 1);

    // The first element of a key stays on screen when a second one takes the key.
    build->ImgAdd("titleup", "logo", "Smaplanduistage", "center", 0);
    // The pointer must be taken before the second ImgAdd, because afterwards the key leads to the
    // new image. The old one can then be reached through its layer, but no longer by key.
    Image* first = &image("titleup");
    build->ImgAdd("titleup", "msg", "Bmaplanduistage", "center", 0);
    EXPECT_EQ(image("titleup").texture(), f.battle->getTexture("msg").get());
    EXPECT_EQ(first->parent(), &layer("Smaplanduistage"));
}

TEST_F(BuildTest, AMissingFrameOrLayerIsLoggedAndMakesNothing) {
    const int32_t before = layer("startstage").numChildren();
    // Clears what building the tree may have logged, so the messages found below come from the
    // three calls that follow.
    f.app.trace.clear();
    build->ImgAdd("ghost", "nosuchframe", "startstage", 0, 0);
    build->ImgAdd("lost", "logo", "nosuchlayer", 0, 0);
    build->buildCounter({*f.sp, *f.sys, *f.img}, {.name = "nowhere", .digits = 2, .layer = "nosuchlayer"});
    EXPECT_FALSE(f.img->has("ghost"));
    EXPECT_FALSE(f.img->has("lost"));
    EXPECT_FALSE(f.sp->has("nowhere"));
    EXPECT_EQ(layer("startstage").numChildren(), before);
    EXPECT_TRUE(f.app.trace.contains("no frame \"nosuchframe\" in the title atlas for \"ghost\""));
    EXPECT_TRUE(f.app.trace.contains("no layer \"nosuchlayer\""));
}

TEST_F(BuildTest, CountersAreRowsOfZerosFromTheAtlasOfTheirSlot) {
    // Three digits, 16 units apart, at x 58; the suffix "s" picks the frame "num0s". The atlas is
    // named by its slot here and not derived from the layer as in ImgAdd.
    build->Buildnum(*f.sp, *f.sys, *f.img, "getgold", 3, "everyawardstage", 16, 58, "center140", "s",
                    Sysinfo::TITLE_ATLAS);
    lumen::Sprite& counter = f.sp->at("getgold");
    EXPECT_EQ(counter.parent(), &layer("everyawardstage"));
    EXPECT_DOUBLE_EQ(counter.x(), 58 * 1.2);
    // The digit frame is 23 high, 27.6 after scaling, so y is 498.2 + 168 = 666.2.
    EXPECT_DOUBLE_EQ(counter.y(), (1024 - 23 * 1.2) * 0.5 + 140 * 1.2);
    const auto& digits = f.img->digitsAt("getgold");
    ASSERT_EQ(digits.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(digits[i]->texture(), f.title->getTexture("num0s").get());
        // Each digit carries the scale itself, so its step inside the counter is multiplied too:
        // 0, 19.2 and 38.4.
        EXPECT_DOUBLE_EQ(digits[i]->x(), i * 16 * 1.2);
        EXPECT_DOUBLE_EQ(digits[i]->y(), 0);
        EXPECT_DOUBLE_EQ(digits[i]->scaleX(), 1.2);
        EXPECT_EQ(digits[i]->parent(), &counter);
    }
}

TEST_F(BuildTest, TableRowsBuildInOrder) {
    std::vector<std::string> seen;
    // The panel's row must come first, since the later rows name it as their layer. The step runs
    // at its own turn and sees three children. seen is read right after the call, so addRows has
    // to run its rows before it returns.
    build->addRows({
        LayoutRow::layer("panel", "topstage", false, 50),
        LayoutRow::image("panelbg", "box", "panel", "center", "bottom"),
        LayoutRow::counter("panelgold", 2, "w", "panel", 320, "center140", Sysinfo::BATTLE_ATLAS, false),
        LayoutRow::button("panelyes", "logo", "panel", "right5", "bottom5"),
        LayoutRow::step([&](Build& b) {
            for (int32_t i = 0; i < b.spArr().at("panel").numChildren(); ++i) {
                lumen::DisplayObject* child = b.spArr().at("panel").getChildAt(i);
                // A counter is neither Image nor Button but a sprite holding its digits, hence the
                // last choice.
                seen.push_back(dynamic_cast<Image*>(child) ? "image" : dynamic_cast<Button*>(child) ? "button" : "sprite");
            }
        }),
    });
    lumen::Sprite& panel = layer("panel");
    EXPECT_FALSE(panel.visible());
    // A layer's y is taken in screen pixels: 50 stays 50 and is not multiplied by 1.2 as element
    // positions are.
    EXPECT_DOUBLE_EQ(panel.y(), 50);
    EXPECT_EQ(seen, (std::vector<std::string>{"image", "sprite", "button"}));
    // A "w" counter: 13 units between digits, its sprite hidden, digits from the battle atlas.
    EXPECT_FALSE(f.sp->at("panelgold").visible());
    EXPECT_DOUBLE_EQ(f.img->digitsAt("panelgold")[1]->x(), 13 * 1.2);
    EXPECT_EQ(f.img->digitsAt("panelgold")[0]->texture(), f.battle->getTexture("num0w").get());
}
