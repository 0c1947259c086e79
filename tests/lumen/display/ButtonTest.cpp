/*
 * Exercises a button from two sides. Some tests set states, textures and options directly and read
 * the result from the sprite and image inside the button; the others send touch samples through a
 * processor attached to a stage. Scene builds that small tree and runs one frame per sample, so a
 * test reads as a list of phases and positions, each followed by the expected state or trigger
 * count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumen/display/Button.h"
#include "lumen/display/Image.h"
#include "lumen/display/Sprite.h"
#include "lumen/display/Stage.h"
#include "lumen/events/TouchEvent.h"
#include "lumen/events/TouchProcessor.h"
#include "lumen/textures/Texture.h"
#include "platform/runtime/Capabilities.h"

using namespace lumen;
using platform::Callback;
using platform::makeRef;
using platform::Ref;

namespace {

// A texture of a given size in points and nothing else: buttons only measure and swap textures.
class SizedTexture : public Texture {
public:
    SizedTexture(double w, double h) : mW(w), mH(h) {}
    double width() const override { return mW; }
    double height() const override { return mH; }
    double nativeWidth() const override { return mW; }
    double nativeHeight() const override { return mH; }

private:
    double mW, mH;
};

// The default size matters to the tests: the offsets of a scaled button and the edges in Scene are
// worked out from 100 × 40.
Ref<Texture> texture(double w = 100, double h = 40) { return makeRef<SizedTexture>(w, h); }

// Goes from the button to its first child, the content sprite, and on to that sprite's first
// child. The casts are to references, so a different structure throws std::bad_cast instead of
// giving null.
Image& body(Button& button) {
    auto& contents = dynamic_cast<Sprite&>(*button.getChildAt(0));
    return dynamic_cast<Image&>(*contents.getChildAt(0));
}

Sprite& contents(Button& button) { return dynamic_cast<Sprite&>(*button.getChildAt(0)); }

// A 100 × 40 button at (200, 300) inside a "menu" sprite on an 800 × 600 stage, driven through a
// touch processor. "triggered" is counted on the menu (it bubbles).
struct Scene {
    Ref<Stage> stage = makeRef<Stage>(800, 600);
    Ref<Sprite> menu = makeRef<Sprite>();
    Ref<Button> button = makeRef<Button>(texture());
    // Members are initialised in the order of their declaration, so the stage has to stand above
    // the processor that is built from it.
    Ref<TouchProcessor> processor = makeRef<TouchProcessor>(stage);
    int triggered = 0;

    Scene() {
        button->setX(200);
        button->setY(300);
        menu->addChild(button);
        stage->addChild(menu);
        // The callback holds a pointer to this Scene, so a Scene must not be copied or moved while
        // the menu can still send events.
        menu->addEventListener(Event::TRIGGERED, Callback([this] { ++triggered; }));
    }
    // The destructor body runs before the members are released, so the processor is disposed while
    // the stage still exists.
    ~Scene() { processor->dispose(); }

    // One sample, one frame.
    void input(const std::string& phase, double x, double y) {
        // Each sample passes the same first argument, 0, so a BEGAN, MOVED and ENDED sequence
        // belongs to one touch.
        processor->enqueue(0, phase, x, y);
        processor->advanceTime(1.0 / 60);
    }
};

}  // namespace

TEST(Button, DefaultsFollowTheGivenTextures) {
    EXPECT_THROW(
        {
            try {
                Button(Ref<Texture>());
            } catch (const platform::ArgumentError& e) {
                EXPECT_STREQ(e.what(), "Texture 'upState' cannot be null");
                // Thrown on so that the surrounding EXPECT_THROW still sees it; the inner catch is
                // there to check the text as well as the type.
                throw;
            }
        },
        platform::ArgumentError);

    auto plain = makeRef<Button>(texture());
    // With just an up texture the button shows its states by shrinking to 0.9 when down and fading
    // to 0.5 when disabled.
    EXPECT_EQ(plain->scaleWhenDown(), 0.9);
    EXPECT_EQ(plain->alphaWhenDisabled(), 0.5);
    EXPECT_EQ(plain->scaleWhenOver(), 1.0);
    EXPECT_EQ(plain->alphaWhenDown(), 1.0);
    EXPECT_EQ(plain->state(), ButtonState::UP);
    EXPECT_TRUE(plain->useHandCursor() && plain->enabled() && plain->touchGroup());
    EXPECT_EQ(plain->text(), "");
    EXPECT_EQ(plain->textBounds(), platform::Rectangle(0, 0, 100, 40));

    // Textures in the third and fifth place turn off the shrinking and the fading: both defaults
    // become 1.0.
    auto full = makeRef<Button>(texture(), "", texture(), nullptr, texture());
    EXPECT_EQ(full->scaleWhenDown(), 1.0);
    EXPECT_EQ(full->alphaWhenDisabled(), 1.0);
}

TEST(Button, StatesScaleAndFadeTheContent) {
    auto button = makeRef<Button>(texture(100, 40));
    Sprite& c = contents(*button);
    button->setState(ButtonState::DOWN);
    // The content shrinks about its centre: at 0.9 it is 90 × 36, so it moves by (100 - 90) / 2 =
    // 5 and (40 - 36) / 2 = 2.
    EXPECT_NEAR(c.x(), 5, 1e-12);
    EXPECT_NEAR(c.y(), 2, 1e-12);
    EXPECT_EQ(c.scaleX(), 0.9);
    EXPECT_EQ(c.scaleY(), 0.9);
    button->setState(ButtonState::UP);
    EXPECT_EQ(c.x(), 0);
    EXPECT_EQ(c.scaleX(), 1);

    button->setScaleWhenOver(1.1);
    button->setState(ButtonState::OVER);
    // Growing works the same way with the sign turned round: (100 - 110) / 2 = -5.
    EXPECT_NEAR(c.x(), -5, 1e-12);
    EXPECT_EQ(c.alpha(), 1);
    // Disabling must also undo the scale of the OVER state, not just apply its own alpha.
    button->setEnabled(false);
    EXPECT_EQ(button->state(), ButtonState::DISABLED);
    EXPECT_EQ(c.alpha(), 0.5);
    EXPECT_EQ(c.scaleX(), 1);

    // An unknown state is refused before anything changes.
    try {
        button->setState("pressed");
        ADD_FAILURE() << "no error";
    } catch (const platform::ArgumentError& e) {
        EXPECT_STREQ(e.what(), "Invalid button state: pressed");
    }
    EXPECT_EQ(button->state(), ButtonState::DISABLED);
    EXPECT_EQ(c.alpha(), 0.5);

    // Enabling goes to UP, not back to the OVER state that was showing before the button was
    // disabled.
    button->setEnabled(true);
    EXPECT_EQ(button->state(), ButtonState::UP);
    EXPECT_EQ(c.alpha(), 1);
}

TEST(Button, StateTexturesShowInTheBodySize) {
    auto up = texture(100, 40);
    auto button = makeRef<Button>(up);
    Image& image = body(*button);
    auto big = texture(200, 80);

    button->setState(ButtonState::DOWN);
    // The button is already down when it gets the texture, so the setter itself has to refresh the
    // image.
    button->setDownState(big);
    EXPECT_EQ(image.texture(), big.get());
    EXPECT_EQ(image.width(), 100);  // squeezed into the up texture's size
    // Null is allowed for this state and means falling back to the up texture; for the up state
    // itself, null is refused further down.
    button->setDownState(nullptr);
    EXPECT_EQ(image.texture(), up.get());

    // A new up texture shows in every state without a texture of its own.
    auto other = texture(100, 40);
    button->setUpState(other);
    EXPECT_EQ(image.texture(), other.get());
    EXPECT_THROW(button->setUpState(nullptr), platform::ArgumentError);
    // The refused null must leave the previous texture in place.
    EXPECT_EQ(button->upState(), other.get());
    button->setDisabledState(big);
    button->setEnabled(false);
    EXPECT_EQ(image.texture(), big.get());

    // The size is taken from the texture now showing, the 200 × 80 one of the disabled state,
    // although the up texture is 100 wide.
    button->readjustSize();
    EXPECT_EQ(button->width(), 200);

    Sprite* overlay = button->overlay();
    contents(*button).addChild(makeRef<Sprite>());
    // Asking again returns the same sprite and lifts it back above the child that was added in
    // between.
    EXPECT_EQ(button->overlay(), overlay);
    EXPECT_EQ(contents(*button).getChildAt(-1), overlay);
}

TEST(Button, TapTriggersAndDraggingAwayReleases) {
    Scene s;
    // The button covers x 200 to 300 and y 300 to 340, so this point is well inside.
    s.input(TouchPhase::BEGAN, 250, 320);
    EXPECT_EQ(s.button->state(), ButtonState::DOWN);
    s.input(TouchPhase::ENDED, 250, 320);
    EXPECT_EQ(s.button->state(), ButtonState::UP);
    EXPECT_EQ(s.triggered, 1);

    // The right edge is at x 300: 60 points beyond it releases, 50 beyond it is still too far
    // (the edge of the trigger area is outside), back within it presses again.
    struct Step {
        std::string phase;
        double x;
        std::string state;
    };
    const Step steps[] = {
        {TouchPhase::BEGAN, 290, ButtonState::DOWN}, {TouchPhase::MOVED, 360, ButtonState::UP},
        {TouchPhase::MOVED, 350, ButtonState::UP},   {TouchPhase::MOVED, 349, ButtonState::DOWN},
        {TouchPhase::ENDED, 349, ButtonState::UP},
    };
    // The steps share one touch and build on each other, so their order matters.
    for (const Step& step : steps) {
        s.input(step.phase, step.x, 320);
        EXPECT_EQ(s.button->state(), step.state) << step.phase << " at " << step.x;
    }
    // The touch ended at 349, 49 points right of the body, but with the button down again, so it
    // counts as the second trigger.
    EXPECT_EQ(s.triggered, 2);

    // Ended far away: released on the way, nothing triggered.
    s.input(TouchPhase::BEGAN, 250, 320);
    s.input(TouchPhase::MOVED, 500, 320);
    s.input(TouchPhase::ENDED, 500, 320);
    EXPECT_EQ(s.triggered, 2);
}

TEST(Button, CancelledAndDisabledTouchesDoNotTrigger) {
    Scene s;
    s.input(TouchPhase::BEGAN, 250, 320);
    // The state is read with no further frame, so cancelling has to release the button at once.
    s.processor->cancelTouches();
    EXPECT_EQ(s.button->state(), ButtonState::UP);
    EXPECT_EQ(s.triggered, 0);

    s.input(TouchPhase::BEGAN, 250, 320);
    // Disabled in the middle of a touch: neither the end of that touch nor a whole new tap may
    // bring the button back to UP or trigger it.
    s.button->setEnabled(false);
    EXPECT_EQ(s.button->state(), ButtonState::DISABLED);
    s.input(TouchPhase::ENDED, 250, 320);
    s.input(TouchPhase::BEGAN, 250, 320);
    s.input(TouchPhase::ENDED, 250, 320);
    EXPECT_EQ(s.button->state(), ButtonState::DISABLED);
    EXPECT_EQ(s.triggered, 0);
}

TEST(Button, HoverShowsOverAndTheHandCursor) {
    Scene s;
    // The cursor is shared by the process, so it gets a known value before the test compares
    // against it.
    platform::Mouse::setCursor("auto");
    s.input(TouchPhase::HOVER, 250, 320);
    EXPECT_EQ(s.button->state(), ButtonState::OVER);
    EXPECT_EQ(platform::Mouse::cursor(), "button");
    s.input(TouchPhase::HOVER, 600, 320);
    EXPECT_EQ(s.button->state(), ButtonState::UP);
    EXPECT_EQ(platform::Mouse::cursor(), "auto");

    // This switches off just the cursor change; hovering still leads to the OVER state.
    s.button->setUseHandCursor(false);
    s.input(TouchPhase::HOVER, 250, 320);
    EXPECT_EQ(s.button->state(), ButtonState::OVER);
    EXPECT_EQ(platform::Mouse::cursor(), "auto");
}
