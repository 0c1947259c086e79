/*
 * Checks the SDL layer at two levels. The input tests feed hand-made SDL events straight to an
 * InputTranslator and compare the platform input that comes back, or see that none does. The host
 * tests build an SdlHost on SDL's dummy video driver, push events into SDL's queue or draw on the
 * stage, and call step() to play a frame. They then read the outcome from listeners, from the
 * stage's sizes and from the window's pixels.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/runtime/Capabilities.h"
#include "platform/runtime/Completions.h"
#include "platform/native/NativeShape.h"
#include "platform/core/Trace.h"
#include "platform/audio/sdl/MixerAudio.h"
#include "platform/gpu/GpuContext.h"
#include "platform/gpu/GpuStage.h"
#include "platform/host/KeyCodes.h"
#include "platform/host/sdl/SdlHost.h"

using namespace platform;

namespace {
// Tests never open a real window: SDL's dummy video driver stands in for the display.
struct DummyVideo {
    // SDL reads this variable when its video starts, so a DummyVideo must be constructed before
    // the host. Declared first in a test, it is also destroyed last, after the host has gone. A
    // value set earlier is overwritten, and afterwards the variable is removed, not restored.
    DummyVideo() { setenv("SDL_VIDEODRIVER", "dummy", 1); }
    ~DummyVideo() { unsetenv("SDL_VIDEODRIVER"); }
};

// The ID ties the event to the host's own window. The data fields matter only for events that
// carry values, such as a size change's width and height.
SDL_Event windowEvent(SDL_Window* window, Uint8 what, int data1 = 0, int data2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(window);
    e.window.event = what;
    e.window.data1 = data1;
    e.window.data2 = data2;
    return e;
}

SDL_Event keyEvent(Uint32 type, SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    return e;
}
}  // namespace

TEST(SdlInput, KeysMapToPlatformCodes) {
    struct Case {
        SDL_Keycode key;
        Uint16 mod;
        uint32_t code, charCode, location;
    };
    // The key code stays the same whatever the modifiers; only the character follows them. Caps
    // Lock and Shift cancel out, so Q with both gives 'q'. Shifted digits and signs follow the US
    // layout: 7 gives '&' and slash gives '?'. The keypad's 5 gives its digit even without Num
    // Lock in the modifiers, and the location alone tells the keypad's Enter from the main one.
    const Case cases[] = {
        {SDLK_a, KMOD_NONE, keys::A, 'a', 0},
        {SDLK_z, KMOD_LSHIFT, keys::A + 25, 'Z', 0},
        {SDLK_q, KMOD_CAPS, keys::A + 16, 'Q', 0},
        {SDLK_q, KMOD_CAPS | KMOD_SHIFT, keys::A + 16, 'q', 0},
        {SDLK_7, KMOD_NONE, 55, '7', 0},
        {SDLK_7, KMOD_SHIFT, 55, '&', 0},
        {SDLK_RETURN, KMOD_NONE, keys::ENTER, 13, 0},
        {SDLK_KP_ENTER, KMOD_NONE, keys::ENTER, 13, keys::LOCATION_NUM_PAD},
        {SDLK_ESCAPE, KMOD_NONE, keys::ESCAPE, 27, 0},
        {SDLK_BACKSPACE, KMOD_NONE, keys::BACKSPACE, 8, 0},
        {SDLK_LEFT, KMOD_NONE, 37, 0, 0},
        {SDLK_DOWN, KMOD_NONE, 40, 0, 0},
        {SDLK_F12, KMOD_NONE, 123, 0, 0},
        {SDLK_KP_5, KMOD_NONE, 101, '5', keys::LOCATION_NUM_PAD},
        {SDLK_RSHIFT, KMOD_RSHIFT, keys::SHIFT, 0, keys::LOCATION_RIGHT},
        {SDLK_LCTRL, KMOD_LCTRL, keys::CONTROL, 0, keys::LOCATION_LEFT},
        {SDLK_SLASH, KMOD_SHIFT, keys::SLASH, '?', 0},
    };
    sdl::InputTranslator translator;
    for (const Case& c : cases) {
        auto input = translator.translate(keyEvent(SDL_KEYDOWN, c.key, c.mod));
        // An assertion that ends the test, since the std::get below needs a value that holds a
        // KeyInput.
        ASSERT_TRUE(input && std::holds_alternative<KeyInput>(*input)) << c.key;
        const auto& k = std::get<KeyInput>(*input);
        EXPECT_EQ(k.type, "keyDown");
        EXPECT_EQ(k.keyCode, c.code) << c.key;
        EXPECT_EQ(k.charCode, c.charCode) << c.key;
        EXPECT_EQ(k.keyLocation, c.location) << c.key;
    }
    // A key without a platform code yields no input at all, not one with code 0.
    EXPECT_FALSE(translator.translate(keyEvent(SDL_KEYDOWN, SDLK_MENU)));
}

TEST(SdlInput, FingersGetSmallIdsAndTheTouchMouseIsIgnored) {
    sdl::InputTranslator translator;
    // SDL gives finger positions as fractions of the window, so the translator needs the stage's
    // size to turn them into pixels: 0.5 of 640 is 320 and 0.25 of 960 is 240.
    translator.setStageSize(640, 960);
    auto finger = [&](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 7;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        auto input = translator.translate(e);
        const auto& t = std::get<TouchInput>(*input);
        return t.type + " " + std::to_string(t.id) + " " + std::to_string(int(t.x)) + "," + std::to_string(int(t.y));
    };
    // The order of these calls matters, as the translator remembers which fingers are down. Finger
    // 9001 takes id 0 and 42 takes 1. Lifting 9001 still reports id 0, then frees it; 42 keeps its
    // 1, and the new finger 5 gets the lowest free id, 0.
    EXPECT_EQ(finger(SDL_FINGERDOWN, 9001, 0.5f, 0.25f), "touchBegin 0 320,240");
    EXPECT_EQ(finger(SDL_FINGERDOWN, 42, 0, 1), "touchBegin 1 0,960");
    EXPECT_EQ(finger(SDL_FINGERUP, 9001, 0.5f, 0.25f), "touchEnd 0 320,240");
    EXPECT_EQ(finger(SDL_FINGERMOTION, 42, 0.25f, 0.5f), "touchMove 1 160,480");
    EXPECT_EQ(finger(SDL_FINGERDOWN, 5, 0, 0), "touchBegin 0 0,0");

    // SDL also makes mouse events out of touches and marks them with this mouse ID. Letting them
    // through would report one tap twice, as a touch and as a click. The second half shows that a
    // real mouse's right button gives no input either.
    SDL_Event touchMouse{};
    touchMouse.type = SDL_MOUSEBUTTONDOWN;
    touchMouse.button.which = SDL_TOUCH_MOUSEID;
    touchMouse.button.button = SDL_BUTTON_LEFT;
    EXPECT_FALSE(translator.translate(touchMouse));
    touchMouse.button.which = 0;
    touchMouse.button.button = SDL_BUTTON_RIGHT;
    EXPECT_FALSE(translator.translate(touchMouse));
}

TEST(SdlHost, WindowInputBecomesNativeEvents) {
    DummyVideo video;
    SdlHost host({.width = 320, .height = 480}, {.hidden = true, .audio = false});
    EXPECT_EQ(host.stage().stageWidth(), 320);
    EXPECT_EQ(host.stage().fullScreenHeight(), 480);

    std::vector<std::string> log;
    // Declared after the host and the log, so the connections are destroyed before the two objects
    // their callbacks hold by reference.
    std::vector<ScopedConnection> connections;
    auto on = [&](NativeEventDispatcher& d, const char* type) {
        // Each line starts with the frame number, which shows the step an event arrived in as well
        // as its order. Coordinates and key codes are added only for events of those classes;
        // mouseLeave is logged without any.
        connections.push_back(d.addEventListener(type, Callback([&log, &host](NativeEvent* e) {
            std::string line = std::to_string(host.frame()) + " " + e->type();
            if (auto* m = dynamic_cast<NativeMouseEvent*>(e))
                line += " " + std::to_string(int(m->stageX())) + "," + std::to_string(int(m->stageY()));
            if (auto* k = dynamic_cast<NativeKeyboardEvent*>(e))
                line += " " + std::to_string(k->keyCode()) + "/" + std::to_string(k->charCode());
            log.push_back(line);
        })));
    };
    for (const char* type : {"mouseDown", "mouseUp", "mouseMove", "mouseLeave", "keyDown", "keyUp", "resize", "enterFrame"})
        on(host.stage(), type);
    on(host.application(), "deactivate");
    on(host.application(), "activate");

    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 10;
    down.button.y = 20;
    SDL_PushEvent(&down);
    SDL_Event key = keyEvent(SDL_KEYDOWN, SDLK_b, KMOD_SHIFT);
    SDL_PushEvent(&key);
    host.queueInput(1, MouseInput{"mouseUp", 11, 21});  // scripted input comes after the window's
    host.step();

    // Losing focus and then being minimized must deactivate the application once, not twice, and
    // restoring the window activates it again. SDL_PushEvent copies the event, so the loop's
    // variable may go.
    for (SDL_Event e : {windowEvent(host.window(), SDL_WINDOWEVENT_FOCUS_LOST),
                        windowEvent(host.window(), SDL_WINDOWEVENT_MINIMIZED),
                        windowEvent(host.window(), SDL_WINDOWEVENT_RESTORED),
                        windowEvent(host.window(), SDL_WINDOWEVENT_LEAVE)})
        SDL_PushEvent(&e);
    host.step();
    EXPECT_FALSE(host.quitting());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // The quit waits in the queue until run() takes it. One more frame is still played, the third,
    // with its enterFrame after the deactivation.
    EXPECT_EQ(host.run(), 1);
    EXPECT_TRUE(host.quitting());

    // Closing the window deactivates the application before the end, so that what it keeps on
    // deactivation is kept; nothing the window sent after the close reaches it.
    EXPECT_EQ(log, (std::vector<std::string>{"1 mouseDown 10,20", "1 keyDown 66/66", "1 mouseUp 11,21", "1 enterFrame",
                                             "2 deactivate", "2 activate", "2 mouseLeave", "2 enterFrame",
                                             "3 deactivate", "3 enterFrame"}));
    EXPECT_FALSE(host.application().isActive());

    // The window's new size is the stage's; a window event that changes no size tells nothing.
    log.clear();
    // No event is pushed by hand here; the step has to pick up the new size by itself. Frames go
    // on counting from 4, as step() still works after the quit.
    SDL_SetWindowSize(host.window(), 200, 300);
    host.step();
    SDL_Event same = windowEvent(host.window(), SDL_WINDOWEVENT_SIZE_CHANGED, 200, 300);
    SDL_PushEvent(&same);
    host.step();
    EXPECT_EQ(log, (std::vector<std::string>{"4 resize", "4 enterFrame", "5 enterFrame"}));
    EXPECT_EQ(host.stage().stageWidth(), 200);
    EXPECT_EQ(host.stage().stageHeight(), 300);
    EXPECT_EQ(host.stage().fullScreenWidth(), 320) << "the size the application was laid out for stays";
    EXPECT_EQ(host.windowFrame()->width(), 200);
}

TEST(SdlHost, AWindowTooLargeForTheDisplayOpensScaledDownWithItsShape) {
    DummyVideo video;  // a display of 1024 × 768
    // The height is what limits the window: 768 / 960 is 0.8, and 640 × 0.8 gives 512. The stage
    // takes the reduced size, while the full-screen size keeps the 640 × 960 asked for.
    SdlHost host({.width = 640, .height = 960}, {.hidden = true, .audio = false});
    int w = 0, h = 0;
    SDL_GetWindowSize(host.window(), &w, &h);
    EXPECT_EQ(w, 512);
    EXPECT_EQ(h, 768);
    EXPECT_EQ(host.stage().stageWidth(), 512);
    EXPECT_EQ(host.stage().stageHeight(), 768);
    EXPECT_EQ(host.stage().fullScreenWidth(), 640);
    EXPECT_EQ(host.stage().fullScreenHeight(), 960);
    EXPECT_EQ(host.stage().contentsScaleFactor(), 1.0);
    EXPECT_TRUE(SDL_GetWindowFlags(host.window()) & SDL_WINDOW_RESIZABLE);

    // The mouse counts in the window's points, the stage in its pixels: here the same.
    std::vector<std::string> seen;
    ScopedConnection down = host.stage().addEventListener("mouseDown", Callback([&](NativeMouseEvent* e) {
        seen.push_back(std::to_string(int(e->stageX())) + "," + std::to_string(int(e->stageY())));
    }));
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    // A point near the far corner of the 512 × 768 window. Were it scaled to the size asked for,
    // it would arrive as 625,875.
    press.button.x = 500;
    press.button.y = 700;
    SDL_PushEvent(&press);
    host.step();
    EXPECT_EQ(seen, (std::vector<std::string>{"500,700"}));
}

TEST(SdlHost, AMachineWithoutSoundSaysSoInOneLine) {
    DummyVideo video;
    TraceCapture trace;
    // Catches what libraries print to stderr themselves, past the trace that TraceCapture
    // collects.
    testing::internal::CaptureStderr();
    bool sounding = false;
    {
        // Audio is left at its default here, unlike in the other host tests. The inner scope ends
        // the host before stderr is read, so output from its shutdown counts too.
        SdlHost host({.width = 32, .height = 32}, {.hidden = true});
        sounding = dynamic_cast<audio::MixerAudio*>(&audio::backend()) != nullptr;
    }
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed.find("ALSA"), std::string::npos) << printed;
    // Either outcome is valid, depending on the machine: with a mixer the trace stays empty,
    // without one it holds a single line. Only the start of that line is compared, so the rest may
    // vary.
    if (sounding) {
        EXPECT_TRUE(trace.lines().empty());
    } else {
        ASSERT_EQ(trace.lines().size(), 1u);
        EXPECT_EQ(trace.lines()[0].rfind("Sounds stay silent: no sound device", 0), 0u) << trace.lines()[0];
    }
}

TEST(SdlHost, ShowsPresentedFramesWithTheOverlayOnTop) {
    DummyVideo video;
    SdlHost host({.width = 16, .height = 8, .color = 0x000080}, {.hidden = true, .audio = false});
    ASSERT_NE(host.backend(), nullptr);
    ASSERT_EQ(host.stage().gpuStages().size(), 1u);
    EXPECT_EQ(host.windowFrame(), nullptr);
    host.step();
    EXPECT_EQ(host.windowFrame()->getPixel32(0, 0), 0xFF000080u) << "the stage colour before anything is drawn";

    GpuStage& gpuStage = *host.stage().gpuStages()[0];
    // Puts the GPU stage over the right half of the 16-pixel window: its 8 × 8 back buffer covers
    // columns 8 to 15, so column 7 keeps the stage colour.
    gpuStage.setX(8);
    gpuStage.requestGpuContext("auto", "baseline");
    ScopedConnection draw = host.stage().addEventListener("enterFrame", Callback([&] {
        GpuContext* context = gpuStage.gpuContext();
        // The context is requested, not returned, so a frame may come before it exists; that frame
        // draws nothing.
        if (!context) return;
        context->configureBackBuffer(8, 8, 0);
        context->clear(1, 0, 0, 1);
        context->present();
    }));
    host.step();
    Ref<BitmapData> shown = host.windowFrame();
    EXPECT_EQ(shown->getPixel32(7, 0), 0xFF000080u);
    EXPECT_EQ(shown->getPixel32(8, 0), 0xFFFF0000u);
    EXPECT_EQ(host.presentedFrame()->width(), 16) << "the whole window, as screenshots show it";

    auto box = makeRef<NativeShape>();
    box->graphics().beginFill(0xFFFFFF, 0.5);
    // With the shape at x = 2 this covers columns 2 to 13 and rows 0 to 3, across both the bare
    // stage and the GPU picture. Half white over 0x000080 gives 0x8080C0, and over red 0xFF8080;
    // row 4 stays plain red.
    box->graphics().drawRect(0, 0, 12, 4);
    box->setX(2);
    host.stage().addChild(box);
    host.step();
    shown = host.windowFrame();
    EXPECT_EQ(shown->getPixel32(1, 0), 0xFF000080u);
    EXPECT_EQ(shown->getPixel32(2, 0), 0xFF8080C0u);
    EXPECT_EQ(shown->getPixel32(13, 3), 0xFFFF8080u);
    EXPECT_EQ(shown->getPixel32(13, 4), 0xFFFF0000u);
    EXPECT_EQ(host.presentedFrame()->getPixel32(9, 0), 0xFFFF0000u) << "the overlay is not part of the presented frame";
}
