// The start menu's layout, built from the committed atlases: the order of the menu's layers, the
// places of the hero panel and the level arrows, the numbers the level counters start with, and
// the switch faces taken from the settings at build time.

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
using platform::Value;

namespace {

// A screen 768 × 1024 (layout scale 1.2) built after the settings were written.
class StartMenuLayout {
public:
    // The pairs are written before Build is constructed, because it reads them only then. With no
    // pairs the menu is built from settings without stored values.
    explicit StartMenuLayout(const std::vector<std::pair<std::string, Value>>& settings = {})
        : f({.width = 768, .height = 1024}) {
        auto so = game::openSettings();
        for (const auto& [key, value] : settings) so->data().set(key, value);
        atlases.install(*f.sys);
        f.sys->kit = kit.get();
        build = platform::makeRef<Build>(*f.sp, *f.img, *f.sys);
    }
    DisplayObject& element(const std::string& key) { return f.img->at(key); }
    lumen::Texture* face(const std::string& key) { return f.img->at<Button>(key).upState(); }
    lumen::Texture* title(const std::string& name) { return atlases.title->getTexture(name).get(); }
    // Reads a counter back as text by comparing each digit's texture with num0 to num9, in both
    // the "s" and "w" sets of both atlases. A digit that matches none adds nothing, so the text
    // comes out short and the comparison fails.
    std::string counter(const std::string& name) {
        std::string text;
        for (const auto& digit : f.img->digitsAt(name))
            for (char c = '0'; c <= '9'; ++c)
                for (const char* set : {"s", "w"})
                    for (lumen::TextureAtlas* atlas : {atlases.title.get(), atlases.battle.get()})
                        if (digit->texture() == atlas->getTexture(std::string("num") + c + set).get()) text += c;
        return text;
    }

    // The framework inside the fixture must exist before the atlases are loaded and must outlive
    // them, so the fixture stays the first member.
    testsupport::ScreenFixture f;
    testsupport::ResAtlases atlases;
    platform::Ref<game::effect> kit = platform::makeRef<game::effect>();
    platform::Ref<Build> build;
};

}  // namespace

TEST(StartMenuLayout, TheMenuIsBuiltInOrderWithTheLevelsNumberedOneToFifteen) {
    StartMenuLayout m;
    // The message is evaluated only when the check fails, and then the trace holds at least one
    // line, so front() has something to return.
    EXPECT_FALSE(m.f.app.trace.contains("no frame")) << m.f.app.trace.lines().front();
    // The dimmer lies above the start screen and below every panel.
    lumen::Sprite& menu = m.f.sp->at("menustage");
    const std::vector<DisplayObject*> order = {&m.f.sp->at("startstage"),      &m.element("bg"),
                                               &m.f.sp->at("levelstage"),      &m.f.sp->at("chooseherostage"),
                                               &m.f.sp->at("everyawardstage"), &m.f.sp->at("menusettingstage")};
    // The count is asserted first: it catches an extra layer and keeps getChildAt within range.
    ASSERT_EQ(menu.numChildren(), static_cast<int32_t>(order.size()));
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(menu.getChildAt(static_cast<int32_t>(i)), order[i]) << i;
    EXPECT_FALSE(m.element("bg").visible());

    for (int32_t k = 0; k < 15; ++k) {
        // Keys count from 0 and the shown numbers from 1, padded to two digits: levelnum0 shows
        // 01, levelnum8 shows 09 and levelnum9 shows 10.
        const std::string expected = (k < 9 ? "0" : "") + std::to_string(k + 1);
        EXPECT_EQ(m.counter("levelnum" + std::to_string(k)), expected);
    }
    // The zeros also fix the width of the counters: five digits for menugold and two for getgold.
    EXPECT_EQ(m.counter("menugold"), "00000");
    EXPECT_EQ(m.counter("getgold"), "00");
    EXPECT_FALSE(m.f.sp->at("getgold").visible());
    EXPECT_FALSE(m.element("yes").visible());
}

TEST(StartMenuLayout, PartyPlacesCardsAndArrowsSitWhereTheScreensLookForThem) {
    StartMenuLayout m;
    const double s = 1.2;
    for (int32_t k = 0; k < 6; ++k) {
        const std::string n = std::to_string(k);
        // A step of 101.8 units from a margin of 20 puts use5 at (509 + 20) * 1.2 = 634.8 pixels.
        EXPECT_NEAR(m.element("use" + n).x(), (101.8 * k + 20) * s, 1e-9);
        EXPECT_EQ(m.element("usehero" + n).x(), m.element("use" + n).x());
        EXPECT_EQ(m.element("usehero" + n).y(), m.element("use" + n).y());
        // There are six "use" places but only five "choose" cards, so the last round stops here;
        // the checks after the loop confirm that no sixth card exists.
        if (k == 5) continue;
        EXPECT_NEAR(m.element("choose" + n).x(), (121 * k + 20) * s, 1e-9);
        // The hero stands 12.5 units, or 15 pixels, to the right of its card's left edge.
        EXPECT_NEAR(m.element("choosehero" + n).x() - m.element("choose" + n).x(), 12.5 * s, 1e-9);
    }
    EXPECT_FALSE(m.f.img->has("choose5"));
    EXPECT_FALSE(m.f.img->has("choosehero5"));

    // The arrows' outer edges are 100 units from the screen's edges, at their reduced size.
    DisplayObject& left = m.element("levelleft");
    DisplayObject& right = m.element("levelright");
    // The arrows are drawn at 0.7 of the layout scale, 0.84 here. The left one starts at 120
    // pixels and the right one must end at 768 - 120 = 648, so its x depends on its reduced width.
    EXPECT_DOUBLE_EQ(left.scaleX(), 0.7 * s);
    EXPECT_DOUBLE_EQ(left.x(), 100 * s);
    EXPECT_NEAR(right.x() + right.width(), 768 - 100 * s, 1e-9);
    EXPECT_DOUBLE_EQ(right.y(), left.y());
}

TEST(StartMenuLayout, SwitchFacesShowTheSettingsAtBuildTime) {
    struct Case {
        // Value rather than bool or string, so that a setting can also be left without a value.
        Value chn, soundoff, othersoundoff;
        const char *language, *music, *effects;
    };
    // Empty values give the same faces as "eng" with both sounds on. The last case turns off only
    // the effects, so each sound switch is seen to follow its own setting.
    const Case cases[] = {{Value(), Value(), Value(), "button12", "button10", "button07"},
                          {Value("chn"), Value(true), Value(true), "button13", "button09", "button08"},
                          {Value("eng"), Value(false), Value(true), "button12", "button10", "button08"}};
    for (const Case& c : cases) {
        StartMenuLayout m({{game::settings::CHN, c.chn},
                           {game::settings::SOUNDOFF, c.soundoff},
                           {game::settings::OTHERSOUNDOFF, c.othersoundoff}});
        EXPECT_EQ(m.face("language"), m.title(c.language));
        EXPECT_EQ(m.face("menusetingsound"), m.title(c.music));
        EXPECT_EQ(m.face("menusetingeffect"), m.title(c.effects));
    }
}
