/*
 * Turns SDL events into native input. translate() is the way in and picks its branch by event
 * type. Key events go through keyCodeOf() and keyLocationOf(), which keep no state, and finger
 * events through fingerId(), which keeps a table of the fingers that are down. Mouse positions
 * depend on the scale and finger positions on the stage size, so both have to be set again after a
 * resize and before the next event is translated.
 */
#include "platform/host/sdl/SdlInput.h"

#include <algorithm>

#include "platform/host/KeyCodes.h"

namespace platform::sdl {

// Runs of neighbouring keys are mapped by their distance from the first one, so 'c' gives keys::A
// + 2; the remaining keys go through the switch. A result of 0 makes translate() drop the event.
uint32_t keyCodeOf(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return keys::A + static_cast<uint32_t>(key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return keys::NUMBER_0 + static_cast<uint32_t>(key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return keys::F1 + static_cast<uint32_t>(key - SDLK_F1);
    // SDL does not number F13 right after F12, so this run needs its own test. F14 gives F1 + 12 +
    // 1.
    if (key >= SDLK_F13 && key <= SDLK_F15) return keys::F1 + 12 + static_cast<uint32_t>(key - SDLK_F13);
    // In SDL's numbering the keypad's 0 follows its 9, so this run starts at 1 and the 0 has its
    // own case below.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return keys::NUMPAD_0 + 1 + static_cast<uint32_t>(key - SDLK_KP_1);
    switch (key) {
        case SDLK_BACKSPACE: return keys::BACKSPACE;
        case SDLK_TAB: return keys::TAB;
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER: return keys::ENTER;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return keys::SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return keys::CONTROL;
        case SDLK_LALT:
        case SDLK_RALT: return keys::ALTERNATE;
        case SDLK_PAUSE: return keys::PAUSE;
        case SDLK_CAPSLOCK: return keys::CAPS_LOCK;
        case SDLK_ESCAPE: return keys::ESCAPE;
        case SDLK_SPACE: return keys::SPACE;
        case SDLK_PAGEUP: return keys::PAGE_UP;
        case SDLK_PAGEDOWN: return keys::PAGE_DOWN;
        case SDLK_END: return keys::END;
        case SDLK_HOME: return keys::HOME;
        case SDLK_LEFT: return keys::LEFT;
        case SDLK_UP: return keys::UP;
        case SDLK_RIGHT: return keys::RIGHT;
        case SDLK_DOWN: return keys::DOWN;
        case SDLK_INSERT: return keys::INSERT;
        case SDLK_DELETE: return keys::DELETE;
        case SDLK_KP_0: return keys::NUMPAD_0;
        case SDLK_KP_MULTIPLY: return keys::NUMPAD_MULTIPLY;
        case SDLK_KP_PLUS: return keys::NUMPAD_ADD;
        case SDLK_KP_MINUS: return keys::NUMPAD_SUBTRACT;
        case SDLK_KP_PERIOD: return keys::NUMPAD_DECIMAL;
        case SDLK_KP_DIVIDE: return keys::NUMPAD_DIVIDE;
        case SDLK_NUMLOCKCLEAR: return keys::NUM_LOCK;
        case SDLK_SEMICOLON: return keys::SEMICOLON;
        case SDLK_EQUALS: return keys::EQUAL;
        case SDLK_COMMA: return keys::COMMA;
        case SDLK_MINUS: return keys::MINUS;
        case SDLK_PERIOD: return keys::PERIOD;
        case SDLK_SLASH: return keys::SLASH;
        case SDLK_BACKQUOTE: return keys::BACKQUOTE;
        case SDLK_LEFTBRACKET: return keys::LEFTBRACKET;
        case SDLK_BACKSLASH: return keys::BACKSLASH;
        case SDLK_RIGHTBRACKET: return keys::RIGHTBRACKET;
        case SDLK_QUOTE: return keys::QUOTE;
        default: return 0;
    }
}

// Tells apart keys that keyCodeOf() folds into one code, such as the two shifts or the main and
// keypad Enter. A keypad key added there needs an entry here too, or it reports the standard
// location.
uint32_t keyLocationOf(SDL_Keycode key) {
    switch (key) {
        case SDLK_LSHIFT:
        case SDLK_LCTRL:
        case SDLK_LALT: return keys::LOCATION_LEFT;
        case SDLK_RSHIFT:
        case SDLK_RCTRL:
        case SDLK_RALT: return keys::LOCATION_RIGHT;
        case SDLK_KP_ENTER:
        case SDLK_KP_0:
        case SDLK_KP_MULTIPLY:
        case SDLK_KP_PLUS:
        case SDLK_KP_MINUS:
        case SDLK_KP_PERIOD:
        case SDLK_KP_DIVIDE:
        case SDLK_NUMLOCKCLEAR: return keys::LOCATION_NUM_PAD;
        default: return key >= SDLK_KP_1 && key <= SDLK_KP_9 ? keys::LOCATION_NUM_PAD : keys::LOCATION_STANDARD;
    }
}

// The id is the finger's index in mFingers. With fingers 0 and 1 down, lifting the first empties
// slot 0 and the next new finger takes 0, while the other keeps 1. Slots are emptied but not
// erased, since erasing one would shift the ids of fingers still down.
int32_t InputTranslator::fingerId(SDL_FingerID finger, bool ends) {
    auto it = std::find(mFingers.begin(), mFingers.end(), std::optional<SDL_FingerID>(finger));
    if (it == mFingers.end()) {
        // A finger first seen in a move or an end (it went down before the window had the focus)
        // gets an id as well, so that its events still pair up.
        it = std::find(mFingers.begin(), mFingers.end(), std::nullopt);
        // Growing the vector can move its storage, so the iterator that insert() returns replaces
        // the old one.
        if (it == mFingers.end()) it = mFingers.insert(it, std::nullopt);
        *it = finger;
    }
    // The id is taken before the slot is freed, so the ending event still carries the id its
    // finger had.
    const auto id = static_cast<int32_t>(it - mFingers.begin());
    if (ends) *it = std::nullopt;
    return id;
}

std::optional<NativeInput> InputTranslator::translate(const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // A touch screen also reports its fingers as a mouse; the fingers come on their own.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return std::nullopt;
            // SDL gives window points. With a scale of 2, x = 100 becomes stage pixel 200.
            return MouseInput{event.type == SDL_MOUSEBUTTONDOWN ? "mouseDown" : "mouseUp", event.button.x * mScaleX,
                              event.button.y * mScaleY};
        }
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) return std::nullopt;
            return MouseInput{"mouseMove", event.motion.x * mScaleX, event.motion.y * mScaleY};
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL can also make up touches from the mouse. The mouse events arrive by themselves,
            // so these would double them.
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) return std::nullopt;
            const bool begins = event.type == SDL_FINGERDOWN;
            const bool ends = event.type == SDL_FINGERUP;
            TouchInput t;
            t.type = begins ? "touchBegin" : ends ? "touchEnd" : "touchMove";
            // This call changes the finger table, so it must run once for each finger event.
            t.id = fingerId(event.tfinger.fingerId, ends);
            // Finger positions are fractions of the window: 0.25 on a stage 640 pixels wide gives
            // 160.
            t.x = static_cast<double>(event.tfinger.x) * mStageWidth;
            t.y = static_cast<double>(event.tfinger.y) * mStageHeight;
            // Devices without pressure report 0 or 1; a finger that is down presses.
            t.pressure = event.tfinger.pressure > 0 ? static_cast<double>(event.tfinger.pressure) : 1.0;
            return t;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Keysym& sym = event.key.keysym;
            const uint32_t code = keyCodeOf(sym.sym);
            if (code == 0) return std::nullopt;
            KeyInput k;
            k.type = event.type == SDL_KEYDOWN ? "keyDown" : "keyUp";
            k.keyCode = code;
            k.shiftKey = (sym.mod & KMOD_SHIFT) != 0;
            k.ctrlKey = (sym.mod & KMOD_CTRL) != 0;
            k.altKey = (sym.mod & KMOD_ALT) != 0;
            k.keyLocation = keyLocationOf(sym.sym);
            // Caps lock turns letters to upper case, as shift does; shift with caps lock back.
            const bool letter = code >= keys::A && code <= keys::A + 25;
            const bool caps = letter && (sym.mod & KMOD_CAPS) != 0;
            // The comparison works as an exclusive or: shift or caps lock alone gives the shifted
            // character, both together the plain one. For keys other than letters caps is false,
            // so just shift counts.
            k.charCode = keys::charCodeOf(code, k.shiftKey != caps);
            return k;
        }
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                // Minimising may bring both a minimised and a focus-lost event, so two equal
                // FocusInputs can follow each other.
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED: return FocusInput{true};
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED: return FocusInput{false};
                case SDL_WINDOWEVENT_LEAVE: return MouseInput{"mouseLeave"};
                // SDL sends this event for resizes by the user and by the program alike.
                // SDL_WINDOWEVENT_RESIZED falls to the default, so a resize by the user is not
                // told twice.
                case SDL_WINDOWEVENT_SIZE_CHANGED: return ResizeInput{event.window.data1, event.window.data2};
                default: return std::nullopt;
            }
        default: return std::nullopt;
    }
}

}  // namespace platform::sdl
