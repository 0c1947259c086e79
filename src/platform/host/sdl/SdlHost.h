#pragma once
// The desktop host: a window (SDL2) on the real clock.
//
// The window opens at the size asked for, scaled down with its shape kept when that does not fit
// the usable area of the display (panels and the window's frame left out). The player may resize
// it. The native stage counts the window's pixels — on a high-density display more than the
// window's points, which its contentsScaleFactor tells — and follows every resize, while its
// full-screen size stays the size asked for: the size the application lays itself out for. The
// display framework's viewport then shows that layout whole in whatever the window is.
//
// Each frame (step) it takes the window's input — mouse, fingers, keys, focus, minimise and
// restore, resizes, the pointer leaving — and delivers it as native input (positions in the
// stage's pixels), runs the frame as Host describes (scripted input, timers and completions,
// "enterFrame", screenshots), then shows the frame in the window with the native overlay (the
// framework's fatal-error box, the notices and the system's messages) painted on top. Closing the
// window deactivates the application, then ends run().
// Sounds play through
// SDL2_mixer while it lives (silently, with one line in the log, when the machine has no sound
// device).
// It also shows the cursor the platform's Mouse.cursor names (a hand for "button" and "hand") and
// keeps the screen awake while the application's systemIdleMode is "keepAwake". run() paces the
// frames at the stage's frame rate until the window is closed.
//
// Two ways to draw:
//   Renderer::Soft — the host adds a GPU stage on the process's default backend
//     (gpu::defaultBackend(), the software one) to the native stage; each present() of its context
//     reaches the window through the backend's present sink.
//   Renderer::Gl — the window has an OpenGL context that a GL backend asks for through
//     currentGlSurface() (GlSurface.h); the host adds no GPU stage of its own.
//
//   gpu::setDefaultBackendFactory(makeSoftBackend);   // main() picks the backend first
//   SdlHost host({.width = 640, .height = 960});
//   auto lumen = makeRef<lumen::Lumen>(lumen::RootClass::of<Scene>(), host.stageRef());
//   lumen->start();
//   host.run();  // until the window closes

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/Clock.h"
#include "platform/core/Error.h"
#include "platform/audio/AudioBackend.h"
#include "platform/gpu/Device.h"
#include "platform/host/GlSurface.h"
#include "platform/host/Host.h"
#include "platform/host/OverlayPainter.h"
#include "platform/host/sdl/SdlInput.h"

namespace platform {

// No display to show a window on: SDL could start only a video driver that shows nothing (its
// offscreen, dummy or evdev one), as where DISPLAY and WAYLAND_DISPLAY are unset. The message
// names the cause; the program adds what to do instead.
PLATFORM_DECLARE_ERROR(NoDisplayError, Error);

class SdlHost : public Host, private GlSurface {
public:
    enum class Renderer { Soft, Gl };
    struct Window {
        std::string title = "Gloamreach";
        Renderer renderer = Renderer::Soft;
        // A hidden window may live on a video driver without a screen (tests stand SDL's dummy
        // driver in for the display); one to be shown needs a display (NoDisplayError).
        bool hidden = false;
        bool audio = true;  // false: sounds stay on the silent backend
    };

    // Error when the window (or, for Soft, its renderer) cannot be made; NoDisplayError at once
    // when it is to be shown and no display can show it.
    SdlHost(const Options& options, const Window& window);
    explicit SdlHost(const Options& options = {});
    ~SdlHost() override;

    // Runs frames at the stage's frame rate until the window is closed, quit() is called, a stop
    // signal arrives (StopSignal.h) or maxFrames have run (0: no limit). A frame that comes late is not made up for. Returns the
    // number of frames run.
    int64_t run(int64_t maxFrames = 0);
    // One frame now, without waiting. IllegalOperationError when called from inside a frame.
    void step();
    // Ends run() after the frame in progress.
    void quit() noexcept { mQuit = true; }
    bool quitting() const noexcept { return mQuit; }

    SDL_Window* window() const noexcept { return mWindow; }
    // Soft: the backend whose frames the window shows. Null with Gl.
    gpu::Backend* backend() const noexcept { return mBackend.get(); }
    // What the window showed at the end of the last frame (the frame and the overlay), opaque.
    // Soft only; null before the first frame and with Gl.
    Ref<BitmapData> windowFrame() const;

private:
    // GlSurface
    void makeContextCurrent(const ContextAttributes& attributes) override;
    int drawableWidth() const override;
    int drawableHeight() const override;
    void framePresented() override { mGlPresented = true; }
    void drawableSize(int& width, int& height) const;

    void deliverWindowInput() override;
    // The stage, the buffers and the pointer's scale take the window's size in pixels.
    void followWindowSize();
    // Scales the window down from the laid-out size, keeping the shape, until it fits the usable
    // area of its display with its frame, and centres it there; a window that fits stays.
    void fitToDisplay();
    void resizeBuffers(int width, int height);
    void receive(const uint32_t* pixels, int width, int height, int x, int y);
    void applyCursor();
    void applyIdleMode();
    void show();
    void startGl();
    // Soft: window-sized pixels to the window.
    void putFrame(const uint32_t* pixels);
    void showGl();
    Ref<BitmapData> readGlFrame() const;
    // Framebuffer 0 as opaque 0xFFRRGGBB pixels, row 0 at the top.
    std::vector<uint32_t> readFramebuffer(int width, int height) const;

    RealClock mClock;
    ClockScope mClockScope;
    Renderer mRenderer;
    SDL_Window* mWindow = nullptr;
    SDL_Renderer* mSdlRenderer = nullptr;
    SDL_Texture* mTexture = nullptr;
    SDL_GLContext mGlContext = nullptr;
    GlSurface* mPreviousSurface = nullptr;
    Ref<gpu::Backend> mBackend;
    sdl::InputTranslator mInput;
    OverlayPainter mOverlay;
    // Soft: the presented frame, window-sized; mShown adds the overlay when there is one.
    std::vector<uint32_t> mFrame, mShown;
    int mWidth = 0, mHeight = 0;
    int mLaidOutWidth = 0, mLaidOutHeight = 0;
    int mFitFrames = 0;  // frames left that check the window still fits
    // The stage size the last "resize" told (at first: the size it started with).
    int mToldWidth = 0, mToldHeight = 0;
    bool mShownOverlay = false;
    bool mFrameShown = false;
    bool mSoftPresented = false;
    bool mGlPresented = false;
    bool mQuit = false;
    bool mStepping = false;
    std::string mCursor;
    std::string mIdleMode;
    std::vector<SDL_Cursor*> mCursors;
    bool mAudio = false;
    std::unique_ptr<audio::AudioBackend> mPreviousAudio;
};

}  // namespace platform
