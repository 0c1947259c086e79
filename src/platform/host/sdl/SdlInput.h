#pragma once
// Turns the window system's events (SDL) into native input: the mouse and fingers in stage pixels,
// keys as the platform's key codes (KeyCodes.h), focus, minimise and restore, resizes, and the
// pointer leaving the window.

#include <SDL2/SDL.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/host/NativeInput.h"

namespace platform::sdl {

// The platform key code of a window-system key; 0 for keys it has none for.
uint32_t keyCodeOf(SDL_Keycode key);
// Standard, left, right or number pad (KeyCodes.h).
uint32_t keyLocationOf(SDL_Keycode key);

class InputTranslator {
public:
    // Window points to stage pixels: the stage's size over the window's.
    void setScale(double x, double y) noexcept {
        mScaleX = x;
        mScaleY = y;
    }
    // The stage's size in pixels, for finger positions (which come as fractions of the window).
    void setStageSize(int width, int height) noexcept {
        mStageWidth = width;
        mStageHeight = height;
    }

    // The input an event stands for; nothing for events that carry none (the mouse that a
    // touch screen makes up for its fingers, buttons other than the left one, unknown keys, …).
    // A resize comes with the new size in window points; the caller turns it into stage pixels.
    std::optional<NativeInput> translate(const SDL_Event& event);

private:
    int32_t fingerId(SDL_FingerID finger, bool ends);

    double mScaleX = 1, mScaleY = 1;
    int mStageWidth = 1, mStageHeight = 1;
    // The fingers down, by the small id each was given (the first free one).
    std::vector<std::optional<SDL_FingerID>> mFingers;
};

}  // namespace platform::sdl
