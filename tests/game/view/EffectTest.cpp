/*
 * Checks the effect kit's counters, timed messages, copy of the stored run and achievement posts
 * by stepping frames by hand. Showing a message or starting the achievement check only sets up
 * work that later frames carry out, so the tests step the app before they look at layers or posts.
 * The kit works on the fixture's shared system object, which supplies the atlases, the save, the
 * run and the marks for busy messages. Achievements leave through a flag and an id in the
 * settings, which the test must clear after each post to see the next one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/view/ScreenFixture.h"
#include "game/rules/Data.h"
#include "game/settings/Settings.h"
#include "game/view/Loadingstage.h"
#include "game/view/effect.h"
#include "lumen/display/Image.h"
#include "platform/runtime/Random.h"
#include "platform/audio/SilentAudio.h"

using game::Data;
using game::Img;
using game::Pos;
using game::SaveRecord;
using game::Sysinfo;
using game::effect;
using lumen::Image;
using testsupport::ScreenFixture;

namespace {

// Adds the two layers that messages are shown on and links the system object to the rules and the
// kit. The links are plain pointers to members of this fixture; the kit is made by its member
// initialiser, so it exists before the constructor body stores its address.
class EffectTest : public ::testing::Test {
protected:
    EffectTest() {
        for (const char* name : {"uistage", "menustage"}) {
            auto layer = platform::makeRef<lumen::Sprite>();
            f.sp->set(name, layer);
            f.sp->at("stage").addChild(layer);
        }
        f.sys->rules = &data;
        f.sys->kit = kit.get();
    }
    // A counter of len digits of set "s" from the atlas of slot n.
    void counter(const std::string& name, int32_t len, int32_t n) {
        Img::Digits digits;
        // Each place needs an image of its own, since writing a digit changes that image's
        // texture.
        for (int32_t i = 0; i < len; ++i)
            digits.push_back(platform::makeRef<Image>(f.sys->atlas(n)->getTexture("num0s")));
        f.img->setDigits(name, digits);
    }
    // Reads a counter back by comparing each image's texture with the ten digits of one set in one
    // atlas. An image with a texture from another atlas or set adds no character, so a wrong
    // source shows up as a text that is too short.
    std::string shown(const std::string& name, lumen::TextureAtlas& atlas, const std::string& set = "s") {
        std::string text;
        for (const auto& digit : f.img->digitsAt(name))
            for (char c = '0'; c <= '9'; ++c)
                if (digit->texture() == atlas.getTexture(std::string("num") + c + set).get()) text += c;
        return text;
    }
    lumen::Sprite& layer(const char* key) { return f.sp->at(key); }

    ScreenFixture f;
    Data data;
    platform::Ref<effect> kit = platform::makeRef<effect>();
};

}  // namespace

TEST_F(EffectTest, PointWritesLeadingZerosAndKeepsTheLeadingDigits) {
    struct Case {
        double value;
        int32_t len;
        const char* shows;
    };
    // A value too long for its places loses its last digits, not its first: 1234 in three places
    // shows 123. Fractions are dropped, so 12.9 shows 012, and a negative value shows as zeros.
    const Case cases[] = {{5, 2, "05"}, {0, 3, "000"}, {1234, 3, "123"}, {90, 2, "90"},
                          {12.9, 3, "012"}, {-4, 2, "00"}, {99999, 5, "99999"}};
    for (const Case& c : cases) {
        counter("gold", c.len, Sysinfo::BATTLE_ATLAS);
        kit->point(c.value, *f.img, *f.sys, c.len, "gold");
        EXPECT_EQ(shown("gold", *f.battle), c.shows) << c.value;
    }
    // The atlas slot and the digit set are the caller's.
    counter("levelnum0", 2, Sysinfo::TITLE_ATLAS);
    // The counter starts out with digits of set "s", so the text read back in set "w" can only
    // come from this call.
    kit->point(7, *f.img, *f.sys, 2, "levelnum0", Sysinfo::TITLE_ATLAS, "w");
    EXPECT_EQ(shown("levelnum0", *f.title, "w"), "07");
    // Nothing is written for no places.
    kit->point(42, *f.img, *f.sys, 0, "levelnum0", Sysinfo::TITLE_ATLAS, "w");
    EXPECT_EQ(shown("levelnum0", *f.title, "w"), "07");
}

// hold 3, loset 0, showt 1: nothing for three frames, shown and faded to nothing on the fourth,
// removed on the fifth.
TEST_F(EffectTest, AMessageWaitsStaysFadesAndRemovesItself) {
    kit->hitImage(*f.sp, *f.sys, "msg", 100, 200, 1, 0, 3);
    lumen::Sprite& ui = layer("uistage");
    for (int frame = 1; frame <= 3; ++frame) {
        f.app.step();
        // The sprite joins the layer only when the wait is over; until then it is absent, not
        // merely invisible.
        EXPECT_EQ(ui.numChildren(), 0) << frame;
    }
    f.app.step();
    ASSERT_EQ(ui.numChildren(), 1);
    // With a single fade frame the whole fade happens in one step, so alpha falls from 1 to 0 in
    // the first frame that has the sprite.
    EXPECT_DOUBLE_EQ(ui.getChildAt(0)->alpha(), 0);
    f.app.step();
    EXPECT_EQ(ui.numChildren(), 0);
    // The message also takes its frame listener off the layer, so a finished message costs nothing
    // in later frames.
    EXPECT_FALSE(ui.hasEventListener("enterFrame"));
}

TEST_F(EffectTest, AMessageWithoutFadeFramesGoesRightAfterItsStay) {
    kit->showMessage(*f.sp, *f.sys, {.frame = "msg", .fadeFrames = 0, .stayFrames = 2});
    lumen::Sprite& ui = layer("uistage");
    // Both stay frames pass at full alpha. With no fade frames to follow, the third frame removes
    // the sprite.
    f.app.step(2);
    ASSERT_EQ(ui.numChildren(), 1);
    EXPECT_DOUBLE_EQ(ui.getChildAt(0)->alpha(), 1);
    f.app.step();
    EXPECT_EQ(ui.numChildren(), 0);
}

// "msg" is 40 × 20 at scale 1: its top-left corner lands on the point asked, and it grows about
// its centre.
TEST_F(EffectTest, APlacedMessageGrowsAboutItsCentreACentredOneFromItsCorner) {
    // No stay frames, so growth, drift and fade all act in the first frame.
    kit->showMessage(*f.sp, *f.sys,
                     {.frame = "msg", .x = 100, .y = 200, .fadeFrames = 10, .stayFrames = 0, .growPerFrame = 0.1,
                      .yPerFrame = -2});
    lumen::Sprite& ui = layer("uistage");
    f.app.step();
    lumen::DisplayObject& spr = *ui.getChildAt(0);
    platform::Rectangle b = spr.getBounds(&ui);
    // At scale 1.1 the picture is 44 × 22, which is 4 wider and 2 higher. Half of that goes to
    // each side, so the left edge is at 98 and the top at 199, and the drift of -2 lifts the top
    // to 197. The centre stays at 98 + 22 = 120 across.
    EXPECT_DOUBLE_EQ(b.x, 100 - 0.1 * 20);
    EXPECT_DOUBLE_EQ(b.y, 200 - 0.1 * 10 - 2);
    EXPECT_DOUBLE_EQ(b.x + b.width / 2, 120);
    // One of ten fade frames has passed, which leaves 1 - 1/10.
    EXPECT_DOUBLE_EQ(spr.alpha(), 0.9);

    kit->showMessage(*f.sp, *f.sys, {.frame = "msg", .x = "center", .y = "center", .fadeFrames = 1, .stayFrames = 60,
                                     .yPerFrame = -2});
    f.app.step();
    // Child 0 is still the first message, partway through its ten fade frames. The second is in
    // its stay, where the drift of -2 does not act yet, so it sits exactly at the middle: 300
    // across and 470 down.
    b = ui.getChildAt(1)->getBounds(&ui);
    EXPECT_DOUBLE_EQ(b.x, (640 - 40) / 2.0);
    EXPECT_DOUBLE_EQ(b.y, (960 - 20) / 2.0);
}

TEST_F(EffectTest, MessagesTakeTheAtlasOfTheirLayer) {
    kit->hitImage(*f.sp, *f.sys, "msg", 0, 0, 1, 1, 0, 0, 0, 0, 1, "menustage");
    // Without a layer argument the message goes to "uistage".
    kit->hitImage(*f.sp, *f.sys, "msg", 0, 0, 1, 1);
    f.app.step();
    auto frameOn = [&](const char* on) {
        // A message is a sprite on the layer with the image as its child, so the texture is found
        // two levels down.
        auto* spr = dynamic_cast<lumen::Sprite*>(layer(on).getChildAt(0));
        return dynamic_cast<Image*>(spr->getChildAt(0))->texture();
    };
    // Both atlases have a frame named "msg", so only the identity of the texture tells which one
    // was used.
    EXPECT_EQ(frameOn("menustage"), f.title->getTexture("msg").get());
    EXPECT_EQ(frameOn("uistage"), f.battle->getTexture("msg").get());
}

TEST_F(EffectTest, TheLowFoodWarningShowsOnceAtATimeOthersOverlap) {
    // A loader with the sound effects in, and the fixture's atlases back in their slots.
    platform::audio::AudioScope audio(std::make_unique<platform::audio::SilentAudio>());
    f.loadFactories();
    auto loader = platform::makeRef<game::Loadingstage>(*f.img, *f.sys, *f.sp);
    // Loading advances with the frames. The limit of 60 keeps a loader that never finishes from
    // hanging the test; the assertion after the loop then fails instead.
    for (int i = 0; i < 60 && loader->loadingcom < game::Loadingstage::GROUPS; ++i) f.app.step();
    ASSERT_EQ(loader->loadingcom, game::Loadingstage::GROUPS);
    f.sys->titleAtlas = f.title.get();
    f.sys->battleAtlas = f.battle.get();
    f.sys->loader = loader.get();
    auto errorSounds = [] {
        size_t n = 0;
        // The cast holds because the audio scope above made the silent backend the current one.
        // Its log lists every kind of call, so only plays of the error sound are counted.
        for (const auto& e : static_cast<platform::audio::SilentAudio&>(platform::audio::backend()).log())
            n += e.what == "play" && e.file.ends_with("error.mp3");
        return n;
    };

    const effect::Message lowFood{.frame = "battle24", .x = "center", .y = "center", .fadeFrames = 1, .stayFrames = 2};
    effect::Message other = lowFood;
    other.frame = "msg";
    kit->showMessage(*f.sp, *f.sys, lowFood);
    kit->showMessage(*f.sp, *f.sys, lowFood);
    kit->showMessage(*f.sp, *f.sys, other);
    kit->showMessage(*f.sp, *f.sys, other);
    // The mark is set by the call itself, before any frame has run. That is how the second call
    // for "battle24" is turned away at once, and the sound has been played by then too.
    EXPECT_TRUE(f.sys->busy("battle24"));
    EXPECT_FALSE(f.sys->busy("msg"));
    EXPECT_EQ(errorSounds(), 1u);
    f.app.step();
    // One "battle24" and two "msg": the limit to a single copy does not apply to other frames.
    EXPECT_EQ(layer("uistage").numChildren(), 3);
    // Two stay frames and one fade frame make three frames on show, and the fourth removes the
    // sprites. One frame has already run, so three more are needed.
    f.app.step(3);
    EXPECT_EQ(layer("uistage").numChildren(), 0);
    EXPECT_FALSE(f.sys->busy("battle24"));
    // Removal cleared the busy mark, so the warning may appear and sound again.
    kit->showMessage(*f.sp, *f.sys, lowFood);
    f.app.step();
    EXPECT_EQ(layer("uistage").numChildren(), 1);
    EXPECT_EQ(errorSounds(), 2u);
}

TEST_F(EffectTest, AMessageOfAMissingFrameIsLoggedAndShowsNothing) {
    f.app.trace.clear();
    kit->showMessage(*f.sp, *f.sys, {.frame = "nosuchframe"});
    f.app.step();
    EXPECT_EQ(layer("uistage").numChildren(), 0);
    EXPECT_TRUE(f.app.trace.contains("no frame \"nosuchframe\""));
}

TEST_F(EffectTest, LoadCopiesTheStoredRunOrNone) {
    // Nothing has been stored yet, and loading must then leave the run empty.
    kit->load(*f.sys);
    EXPECT_FALSE(f.sys->run.has_value());
    platform::RandomScope random(std::make_unique<platform::SeededRandom>(3));
    // Starting a new game also stores the run, which is what the next load picks up.
    const auto run = data.NewGame({1, 2}, 4);
    kit->load(*f.sys);
    ASSERT_TRUE(f.sys->run.has_value());
    EXPECT_EQ(*f.sys->run, *run);
    // Changing the loaded run must not reach the stored one, so the food is read again from
    // storage and compared with the new game's.
    f.sys->run->food = 1;
    EXPECT_EQ(Data::readRun()->food, run->food);
}

namespace {

// What the main object would take from the mailbox in each of the next frames.
std::vector<std::pair<int, std::string>> postsOver(ScreenFixture& f, int frames,
                                                   const std::function<void(int)>& perFrame = {}) {
    auto so = game::openSettings();
    std::vector<std::pair<int, std::string>> posts;
    for (int frame = 1; frame <= frames; ++frame) {
        // Runs before the step, so a change made for frame 9 is already visible to the listeners
        // of frame 9.
        if (perFrame) perFrame(frame);
        f.app.step();
        if (game::flagOf(*so, game::settings::ACHIEUPDATA)) {
            posts.emplace_back(frame, so->data().get(game::settings::ACHIEID).toString());
            // Clearing the flag marks the post as taken. If it stayed set, the same post would be
            // counted again in every later frame.
            so->data().set(game::settings::ACHIEUPDATA, false);
        }
    }
    return posts;
}

}  // namespace

TEST_F(EffectTest, AchievementsArePostedFiveFramesApart) {
    using Posts = std::vector<std::pair<int, std::string>>;
    struct Case {
        const char* what;
        std::function<void(SaveRecord&)> save;
        Posts expected;
    };
    // Each achievement has its own frame after the call: 5 for all stages, 10 for gold, 15 for the
    // full-upgrade hero, 20 for all monsters. One that is not earned leaves its frame empty and
    // the later ones do not move up, so "rich" posts at 10 and not at 5.
    const Case cases[] = {
        {"nothing earned", [](SaveRecord&) {}, {}},
        {"rich", [](SaveRecord& s) { s.gold = 1000; s.highestLevel = 5; }, {{10, "Get1000GoldID"}}},
        {"every level", [](SaveRecord& s) { s.highestLevel = 90; }, {{5, "ClearAllStageID"}, {20, "FindAllMobsID"}}},
        {"three upgrades at the top",
         [](SaveRecord& s) { s.hero(3).attackUps = s.hero(3).defenceUps = s.hero(3).hpUps = 18; s.hero(3).apUps = 17; },
         {}},
        {"a super hero",
         [](SaveRecord& s) {
             // All four upgrades must stand at 18 on the same hero; the case before has one at 17
             // and posts nothing. Level 13 is enough for the monsters, while level 5 in "rich" is
             // not.
             s.hero(3).attackUps = s.hero(3).defenceUps = s.hero(3).hpUps = s.hero(3).apUps = 18;
             s.highestLevel = 13;
         },
         {{15, "SuperHeroID"}, {20, "FindAllMobsID"}}},
    };
    for (const Case& c : cases) {
        f.sys->save = SaveRecord();
        c.save(f.sys->save);
        kit->gamecenterupgrade(*f.sp, *f.sys);
        // 25 frames reach past the last slot at 20, so the listener has had time to remove itself
        // before the check below.
        EXPECT_EQ(postsOver(f, 25), c.expected) << c.what;
        EXPECT_FALSE(layer("stage").hasEventListener("enterFrame")) << c.what;
    }
}

// Gold reads the save copy of its frame; the full-upgrade test reads the save at the call.
TEST_F(EffectTest, AchievementConditionsAreReadWhenTheyAreDue) {
    f.sys->save = SaveRecord();
    kit->gamecenterupgrade(*f.sp, *f.sys);
    const auto posts = postsOver(f, 20, [&](int frame) {
        // Frame 9 lies before both slots. The gold is seen at frame 10, but the upgrades come too
        // late for the test made at the call, so nothing is posted at frame 15.
        if (frame == 9) {
            f.sys->save.gold = 1500;
            for (auto* ups : {&f.sys->save.hero(1).attackUps, &f.sys->save.hero(1).defenceUps,
                              &f.sys->save.hero(1).hpUps, &f.sys->save.hero(1).apUps})
                *ups = 18;
        }
    });
    EXPECT_EQ(posts, (std::vector<std::pair<int, std::string>>{{10, "Get1000GoldID"}}));
}

TEST_F(EffectTest, NoAchievementCheckWithoutGameCenter) {
    // With this setting at 1 the call must not even add its listener. The gold of 5000 would
    // otherwise earn a post at frame 10, so the empty result comes from the setting.
    game::openSettings()->data().set(game::settings::GC, 1);
    f.sys->save.gold = 5000;
    kit->gamecenterupgrade(*f.sp, *f.sys);
    EXPECT_FALSE(layer("stage").hasEventListener("enterFrame"));
    EXPECT_TRUE(postsOver(f, 20).empty());
}
