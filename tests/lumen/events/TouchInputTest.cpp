// Native input scripted on the headless host, through the framework root's frame loop, into touch
// events and buttons.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumen/display/Button.h"
#include "lumen/display/Quad.h"
#include "lumen/display/Sprite.h"
#include "lumen/events/TouchEvent.h"
#include "lumen/events/TouchProcessor.h"
#include "lumen/textures/Texture.h"
#include "platform/runtime/Capabilities.h"
#include "platform/gpu/GpuContext.h"
#include "support/LumenFixture.h"

using namespace lumen;
using platform::Callback;
using platform::FocusInput;
using platform::KeyInput;
using platform::makeRef;
using platform::MouseInput;
using platform::NativeInput;
using platform::Ref;
using Strings = std::vector<std::string>;

namespace {

class Scene : public Sprite {};

// A 320 × 480 stage (native pixels are stage points) with two 100 × 100 quads, "a" at (0, 0) and
// "b" at (200, 0). Listeners log "n name:phase" with n counting the events of a frame and the
// phase that of the event's touch on the listening object ("-" for none).
struct App {
    testsupport::HeadlessLumen app{{.rootClass = RootClass::of<Scene>()}};
    Ref<Quad> a = makeRef<Quad>(100, 100);
    Ref<Quad> b = makeRef<Quad>(100, 100);
    std::vector<Ref<TouchEvent>> events;
    Strings lines;

    App() {
        a->setName("a");
        b->setName("b");
        b->setX(200);
        app.stage().setName("stage");
        Scene* scene = app.root<Scene>();
        scene->addChild(a);
        scene->addChild(b);
        for (DisplayObject* o : {(DisplayObject*)a.get(), (DisplayObject*)b.get(), (DisplayObject*)&app.stage()})
            listen(*o);
    }
    void listen(DisplayObject& o) {
        o.addEventListener(TouchEvent::TOUCH, Callback([this, &o](TouchEvent* e) {
                               if (events.empty() || events.back().get() != e) events.emplace_back(e);
                               Touch* t = e->getTouch(&o);
                               lines.push_back(std::to_string(events.size()) + " " + o.name() + ":" +
                                               (t ? t->phase() : "-"));
                           }));
    }
    // The inputs arrive just before the next frame, which runs.
    Strings frame(const std::vector<NativeInput>& inputs = {}) {
        for (const NativeInput& input : inputs) app.host.queueInput(app.host.frame() + 1, input);
        events.clear();
        lines.clear();
        app.step();
        return lines;
    }
};

}  // namespace

TEST(TouchInput, MouseSamplesBecomeOneEventPerBatch) {
    App s;
    EXPECT_EQ(s.frame({MouseInput{"mouseMove", 50, 50}}), (Strings{"1 a:hover", "1 stage:hover"}));
    // The hover moves on: "a" hears it first, without its touch; the stage hears it once.
    EXPECT_EQ(s.frame({MouseInput{"mouseMove", 250, 50}}), (Strings{"1 a:-", "1 stage:hover", "1 b:hover"}));

    // Press, drag and release in one frame: a batch each, then the hover that follows the release.
    EXPECT_EQ(s.frame({MouseInput{"mouseDown", 250, 50}, MouseInput{"mouseMove", 290, 50},
                       MouseInput{"mouseUp", 290, 50}}),
              (Strings{"1 b:began", "1 stage:began", "2 b:moved", "2 stage:moved", "3 b:ended", "3 stage:ended",
                       "4 b:hover", "4 stage:hover"}));
    EXPECT_EQ(s.frame(), Strings{});

    // Leaving the stage through the top: "b" loses the hover, nothing holds the touch any more.
    EXPECT_EQ(s.frame({MouseInput{"mouseLeave"}}), (Strings{"1 b:-", "1 stage:-"}));
    EXPECT_EQ(s.app.lumen->touchProcessor()->numCurrentTouches(), 1);
    EXPECT_EQ(s.frame({MouseInput{"mouseMove", 50, 50}}), (Strings{"1 a:hover", "1 stage:hover"}));
}

TEST(TouchInput, QuickCloseTapsCountUp) {
    App s;
    std::vector<int32_t> counts;
    s.app.stage().addEventListener(TouchEvent::TOUCH, Callback([&](TouchEvent* e) {
                                       if (Touch* t = e->getTouch(&s.app.stage(), TouchPhase::BEGAN))
                                           counts.push_back(t->tapCount());
                                   }));
    auto tap = [&](double x) { s.frame({MouseInput{"mouseDown", x, 50}, MouseInput{"mouseUp", x, 50}}); };
    tap(50);
    tap(60);
    s.app.step();
    tap(70);
    s.app.step(30);  // half a second
    tap(70);
    tap(150);
    EXPECT_EQ(counts, (std::vector<int32_t>{1, 2, 3, 1, 1}));
}

TEST(TouchInput, DeactivationCancelsThePressedMouse) {
    App s;
    std::vector<bool> shift;
    s.app.stage().addEventListener(TouchEvent::TOUCH, Callback([&](TouchEvent* e) { shift.push_back(e->shiftKey()); }));
    EXPECT_EQ(s.frame({KeyInput{"keyDown", 16}, MouseInput{"mouseDown", 50, 50}}), (Strings{"1 a:began", "1 stage:began"}));

    bool cancelled = false;
    s.a->addEventListener(TouchEvent::TOUCH, Callback([&](TouchEvent* e) { cancelled = e->getTouch(s.a.get())->cancelled(); }));
    // The move queued before the deactivation is dropped with it.
    EXPECT_EQ(s.frame({MouseInput{"mouseMove", 60, 50}, FocusInput{false}}), (Strings{"1 a:ended", "1 stage:ended"}));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(shift, (std::vector<bool>{true, true}));
    EXPECT_EQ(s.app.lumen->touchProcessor()->numCurrentTouches(), 0);
    EXPECT_EQ(s.frame(), Strings{});
}

TEST(TouchInput, ButtonTriggersOnTapOnly) {
    App s;
    auto button = makeRef<Button>(Texture::fromColor(100, 40, 0xFF3366CC));
    button->setX(100);
    button->setY(200);
    auto menu = makeRef<Sprite>();
    menu->addChild(button);
    s.app.root<Scene>()->addChild(menu);
    int triggered = 0;
    menu->addEventListener(Event::TRIGGERED, Callback([&] { ++triggered; }));

    s.frame({MouseInput{"mouseDown", 150, 220}});
    EXPECT_EQ(button->state(), ButtonState::DOWN);
    s.frame({MouseInput{"mouseUp", 150, 220}});
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(button->state(), ButtonState::OVER);  // the mouse still hovers over it
    EXPECT_EQ(platform::Mouse::cursor(), "button");

    // Dragged beyond 50 points from its right edge (x 200), it lets go and triggers nothing.
    s.frame({MouseInput{"mouseDown", 150, 220}});
    s.frame({MouseInput{"mouseMove", 260, 220}});
    EXPECT_EQ(button->state(), ButtonState::UP);
    s.frame({MouseInput{"mouseUp", 260, 220}});
    EXPECT_EQ(triggered, 1);

    button->setEnabled(false);
    s.frame({MouseInput{"mouseDown", 150, 220}, MouseInput{"mouseUp", 150, 220}});
    EXPECT_EQ(button->state(), ButtonState::DISABLED);
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(platform::Mouse::cursor(), "auto");
}
