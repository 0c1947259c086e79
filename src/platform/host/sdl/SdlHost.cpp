#include "platform/host/sdl/SdlHost.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

#include "platform/runtime/Capabilities.h"
#include "platform/runtime/Completions.h"
#include "platform/runtime/Workers.h"
#include "platform/core/Error.h"
#include "platform/runtime/NativeGuard.h"
#include "platform/core/ScopeExit.h"
#include "platform/core/Trace.h"
#include "platform/audio/sdl/MixerAudio.h"
#include "platform/gpu/GpuStage.h"
#include "platform/host/StopSignal.h"

namespace platform {

namespace {

std::string sdlError(const std::string& what) { return what + ": " + SDL_GetError(); }

SDL_SystemCursor systemCursorFor(const std::string& name) {
    if (name == "button" || name == "hand") return SDL_SYSTEM_CURSOR_HAND;
    if (name == "ibeam") return SDL_SYSTEM_CURSOR_IBEAM;
    return SDL_SYSTEM_CURSOR_ARROW;
}

// A premultiplied back-buffer pixel as the window shows it: over black, opaque.
inline uint32_t opaque(uint32_t premultiplied) { return 0xFF000000u | (premultiplied & 0xFFFFFF); }

// Opaque 0xFFRRGGBB pixels, row 0 at the top, as a bitmap.
Ref<BitmapData> bitmapOf(const std::vector<uint32_t>& pixels, int width, int height) {
    auto bitmap = makeRef<BitmapData>(width, height, false, 0xFF000000u);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) bitmap->setPixel32(x, y, pixels[size_t(y) * size_t(width) + size_t(x)]);
    return bitmap;
}

// Why the video driver SDL started cannot show a window; "" when it can. SDL falls back on its
// offscreen driver where no display answers, and a run there would show nothing for ever.
std::string whyNoDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver ? driver : "";
    if (name != "offscreen" && name != "dummy" && name != "evdev") return {};
    const std::string why = "no display to show a window on: ";
    if (const char* asked = SDL_getenv("SDL_VIDEODRIVER"); asked && *asked)
        return why + "SDL_VIDEODRIVER=" + asked + " picks a video driver that shows nothing";
    const std::string found = "SDL found only its \"" + name + "\" video driver, which shows nothing";
    const char* x11 = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland)) return why + "DISPLAY and WAYLAND_DISPLAY are unset, and " + found;
    std::string tried;
    if (x11 && *x11) tried = "DISPLAY=" + std::string(x11);
    if (wayland && *wayland) tried += (tried.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") + wayland;
    return why + tried + " cannot be opened, and " + found;
}

}  // namespace

SdlHost::SdlHost(const Options& options, const Window& window)
    : Host(options), mClockScope(mClock), mRenderer(window.renderer) {
    // A touch screen's fingers arrive as fingers only, the mouse as the mouse only: the host makes
    // the primary finger drive the mouse events itself.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The screen saver follows the application's idle mode, not the mere presence of a window.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw NoDisplayError(sdlError("no display to show a window on: SDL's video cannot start"));
    ScopeExit failed([this] {
        if (mWindow) return;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    });
    if (!window.hidden)
        if (const std::string why = whyNoDisplay(); !why.empty()) throw NoDisplayError(why);

    // Made hidden: it shows once it has the size that fits the display.
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (mRenderer == Renderer::Gl) {
        flags |= SDL_WINDOW_OPENGL;
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    }
    SDL_Window* made = SDL_CreateWindow(window.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        options.width, options.height, flags);
    if (!made) throw Error(sdlError("Cannot open a window"));
    if (mRenderer == Renderer::Soft) {
        mSdlRenderer = SDL_CreateRenderer(made, -1, 0);
        if (!mSdlRenderer) {
            const std::string reason = sdlError("Cannot draw in the window");
            SDL_DestroyWindow(made);
            throw Error(reason);
        }
    }
    mWindow = made;
    mLaidOutWidth = options.width;
    mLaidOutHeight = options.height;
    fitToDisplay();
    if (!window.hidden) {
        SDL_ShowWindow(mWindow);
        // Only a window on screen learns the frame the window manager gives it, and maybe only a
        // moment later: the first second's frames look again.
        fitToDisplay();
        mFitFrames = 60;
    }

    // The application lays itself out for the size asked for, whatever size the window took.
    stage().setFullScreenSize(options.width, options.height);
    followWindowSize();
    mToldWidth = stage().stageWidth();
    mToldHeight = stage().stageHeight();

    // Loading the cursor's theme is slow: done as the window opens, not in the first frame.
    applyCursor();

    if (mRenderer == Renderer::Soft) {
        // A renderer's first present is by far its slowest: the driver makes its shaders and the
        // window's buffers then. Made here, with the frame of the stage's colour, it is not the
        // first frame's.
        putFrame(mFrame.data());
        mBackend = gpu::defaultBackend();
        mBackend->setPresentSink(
            [this](const uint32_t* pixels, int width, int height, int x, int y) { receive(pixels, width, height, x, y); });
        stage().addGpuStage(makeRef<GpuStage>(mBackend));
        // Screenshots show the whole window, as with OpenGL: the bars beside a viewport that does
        // not fill it, and the native overlay where it lies on the window.
        setFrameSource([this]() -> Ref<BitmapData> {
            return mSoftPresented ? bitmapOf(mFrame, mWidth, mHeight) : nullptr;
        });
    } else {
        mPreviousSurface = setCurrentGlSurface(this);
        setFrameSource([this] { return readGlFrame(); });
        startGl();
    }

    if (window.audio) {
        try {
            auto mixer = std::make_unique<audio::MixerAudio>();
            mPreviousAudio = audio::setBackend(std::move(mixer));
            mAudio = true;
        } catch (const Error& e) {
            trace("Sounds stay silent:", e.message());
        }
    }
    // Frames go on while files decode; their results come in when they are ready. The threads
    // that decode them are made now: made in the frame that starts the loads, they waited there
    // for the decoders already filling memory.
    CompletionQueue::instance().setWaitsForWork(false);
    Workers::instance().prestart(std::max(4u, std::thread::hardware_concurrency()));
}

SdlHost::SdlHost(const Options& options) : SdlHost(options, Window{}) {}

SdlHost::~SdlHost() {
    CompletionQueue::instance().setWaitsForWork(true);
    if (mAudio) audio::setBackend(std::move(mPreviousAudio));
    if (mBackend) mBackend->setPresentSink({});
    if (mRenderer == Renderer::Gl) setCurrentGlSurface(mPreviousSurface);
    for (SDL_Cursor* c : mCursors)
        if (c) SDL_FreeCursor(c);
    if (mTexture) SDL_DestroyTexture(mTexture);
    if (mSdlRenderer) SDL_DestroyRenderer(mSdlRenderer);
    if (mGlContext) SDL_GL_DeleteContext(mGlContext);
    SDL_DestroyWindow(mWindow);
    SDL_EnableScreenSaver();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// The context is made as the window opens, and its first frame shown, black. A software driver
// sets up its compilers on first use and builds the code of every clear, copy, program and draw
// when it first meets it: done here, while the window opens, that no longer falls into the game's
// first frames (the first frame with the device took 130–180 ms, the next one 25–75 ms more to
// compile the first program and 10–60 ms for its first draw). A context that cannot be made now is
// left for the device's request, which says why.
void SdlHost::startGl() {
    try {
        makeContextCurrent({});
    } catch (const Error&) {
        return;
    }
    // A first program: the driver's shader compiler sets itself up on the first it compiles.
    const char* vertex = "#version 330 core\nlayout(location = 0) in vec4 p;\nvoid main() { gl_Position = p; }\n";
    const char* fragment =
        "#version 330 core\nuniform sampler2D s;\nout vec4 c;\nvoid main() { c = texture(s, vec2(0.5)); }\n";
    const GLuint program = glCreateProgram();
    for (const auto& [type, source] : {std::pair{GL_VERTEX_SHADER, vertex}, {GL_FRAGMENT_SHADER, fragment}}) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glLinkProgram(program);

    const int width = std::max(1, drawableWidth()), height = std::max(1, drawableHeight());
    GLuint color = 0, framebuffer = 0;
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    // A first draw, as the device draws: a texture sampled, premultiplied colour blended over. Its
    // texel is clear, so the frame stays black.
    GLuint texture = 0, buffer = 0, vertices = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const uint32_t clear = 0;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &clear);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glGenVertexArrays(1, &vertices);
    glBindVertexArray(vertices);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const float corners[] = {-1, -1, 0, 1, 3, -1, 0, 1, -1, 3, 0, 1};  // one triangle over the frame
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);
    glUseProgram(program);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDisable(GL_BLEND);
    glUseProgram(0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteBuffers(1, &buffer);
    glDeleteVertexArrays(1, &vertices);
    glDeleteTextures(1, &texture);
    glDeleteProgram(program);

    // The window's frame is made as every frame's is: cleared, and a picture copied into it with
    // its rows turned over (a copy that keeps them is a plain copy, built apart).
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glBlitFramebuffer(0, 0, width, height, 0, height, width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &color);
    SDL_GL_SwapWindow(mWindow);
}

// --- GlSurface ---

void SdlHost::makeContextCurrent(const ContextAttributes& attributes) {
    if (!mGlContext) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, attributes.majorVersion);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, attributes.minorVersion);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                            attributes.coreProfile ? SDL_GL_CONTEXT_PROFILE_CORE : SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        mGlContext = SDL_GL_CreateContext(mWindow);
        if (!mGlContext) throw Error(sdlError("Cannot make an OpenGL context"));
        // The host paces the frames itself.
        SDL_GL_SetSwapInterval(0);
    }
    if (SDL_GL_MakeCurrent(mWindow, mGlContext) != 0) throw Error(sdlError("Cannot use the OpenGL context"));
}

void SdlHost::drawableSize(int& width, int& height) const {
    width = height = 0;
    if (mSdlRenderer) SDL_GetRendererOutputSize(mSdlRenderer, &width, &height);
    else if (mRenderer == Renderer::Gl) SDL_GL_GetDrawableSize(mWindow, &width, &height);
    else SDL_GetWindowSize(mWindow, &width, &height);
}

int SdlHost::drawableWidth() const {
    int w, h;
    drawableSize(w, h);
    return w;
}

int SdlHost::drawableHeight() const {
    int w, h;
    drawableSize(w, h);
    return h;
}

// --- the loop ---

int64_t SdlHost::run(int64_t maxFrames) {
    using Ms = std::chrono::duration<double, std::milli>;
    const int64_t first = frame();
    double next = mClock.nowMs();
    while (!mQuit && !stopSignal() && (maxFrames <= 0 || frame() - first < maxFrames)) {
        step();
        const double duration = frameDurationMs();
        next += duration;
        const double now = mClock.nowMs();
        if (now - next > duration) next = now;
        else if (next > now && !mQuit) std::this_thread::sleep_for(Ms(next - now));
    }
    return frame() - first;
}

void SdlHost::step() {
    if (mStepping) throw IllegalOperationError("A frame cannot be run from inside a frame");
    mStepping = true;
    ScopeExit done([&] { mStepping = false; });
    mGlPresented = false;
    if (mFitFrames > 0) {
        --mFitFrames;
        fitToDisplay();
    }
    runFrame();
    applyCursor();
    applyIdleMode();
    show();
}

void SdlHost::deliverWindowInput() {
    mInput.setStageSize(stage().stageWidth(), stage().stageHeight());
    SDL_Event event;
    bool closed = false;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT && !closed) {
            // Closing the window ends the application as a phone ends one: it leaves the
            // foreground first, so whatever it keeps when deactivated is kept.
            deliver(FocusInput{false});
            mQuit = closed = true;
        }
        // Input after that is not the application's any more. (The queue is still read to its
        // end: SDL marks where a round of polling ends, and a round left half read would hide
        // the next frame's events.)
        if (closed) continue;
        std::optional<NativeInput> input = mInput.translate(event);
        if (!input) continue;
        if (auto* resize = std::get_if<ResizeInput>(&*input)) {
            followWindowSize();
            // A resize says the stage has a new size, which a window event need not mean.
            if (stage().stageWidth() == mToldWidth && stage().stageHeight() == mToldHeight) continue;
            mToldWidth = stage().stageWidth();
            mToldHeight = stage().stageHeight();
            *resize = {mToldWidth, mToldHeight};
        }
        deliver(*input);
    }
}

void SdlHost::followWindowSize() {
    int w = 0, h = 0;
    SDL_GetWindowSize(mWindow, &w, &h);
    const int pixelsWide = drawableWidth(), pixelsHigh = drawableHeight();
    resizeBuffers(pixelsWide, pixelsHigh);
    // The stage counts the window's pixels; the window system counts the mouse in points, which
    // are larger on a high-density display.
    const double density = w > 0 ? double(mWidth) / w : 1;
    mInput.setScale(density, h > 0 ? double(mHeight) / h : 1);
    mInput.setStageSize(mWidth, mHeight);
    stage().setContentsScaleFactor(density);
    stage().setStageSize(mWidth, mHeight);
}

void SdlHost::fitToDisplay() {
    const int display = SDL_GetWindowDisplayIndex(mWindow);
    SDL_Rect usable{};
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w < 1 || usable.h < 1) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(mWindow, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
    const double width = mLaidOutWidth, height = mLaidOutHeight;
    const double scale = std::min({1.0, (usable.w - left - right) / width, (usable.h - top - bottom) / height});
    const int fittedWidth = std::max(1, int(std::floor(width * scale)));
    const int fittedHeight = std::max(1, int(std::floor(height * scale)));
    int w = 0, h = 0;
    SDL_GetWindowSize(mWindow, &w, &h);
    // Only ever smaller: a window the player has made smaller still is theirs.
    if (w <= fittedWidth && h <= fittedHeight) return;
    SDL_SetWindowSize(mWindow, fittedWidth, fittedHeight);
    SDL_SetWindowPosition(mWindow, usable.x + left + (usable.w - left - right - fittedWidth) / 2,
                          usable.y + top + (usable.h - top - bottom - fittedHeight) / 2);
}

void SdlHost::resizeBuffers(int width, int height) {
    if (width == mWidth && height == mHeight) return;
    mWidth = std::max(width, 1);
    mHeight = std::max(height, 1);
    if (mRenderer != Renderer::Soft) return;
    mFrame.assign(size_t(mWidth) * size_t(mHeight), 0xFF000000u | stage().color());
    if (mTexture) SDL_DestroyTexture(mTexture);
    mTexture = SDL_CreateTexture(mSdlRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, mWidth, mHeight);
}

void SdlHost::receive(const uint32_t* pixels, int width, int height, int x, int y) {
    mSoftPresented = true;
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + width, mWidth), bottom = std::min(y + height, mHeight);
    for (int row = top; row < bottom; ++row) {
        const uint32_t* src = pixels + size_t(row - y) * size_t(width) + size_t(left - x);
        uint32_t* dst = mFrame.data() + size_t(row) * size_t(mWidth) + size_t(left);
        for (int col = left; col < right; ++col) *dst++ = opaque(*src++);
    }
}

void SdlHost::applyCursor() {
    const std::string& name = Mouse::cursor();
    if (name == mCursor) return;
    mCursor = name;
    const SDL_SystemCursor id = systemCursorFor(name);
    if (mCursors.empty()) mCursors.assign(SDL_NUM_SYSTEM_CURSORS, nullptr);
    if (!mCursors[id]) mCursors[id] = SDL_CreateSystemCursor(id);
    if (mCursors[id]) SDL_SetCursor(mCursors[id]);
}

void SdlHost::applyIdleMode() {
    const std::string& mode = application().systemIdleMode();
    if (mode == mIdleMode) return;
    mIdleMode = mode;
    if (mode == "keepAwake") SDL_DisableScreenSaver();
    else SDL_EnableScreenSaver();
}

void SdlHost::show() {
    if (mRenderer == Renderer::Gl) {
        showGl();
        return;
    }
    mShownOverlay = OverlayPainter::hasContent(stage());
    const uint32_t* pixels = mFrame.data();
    if (mShownOverlay) {
        mShown = mFrame;
        mOverlay.paint(stage(), mShown.data(), mWidth, mHeight);
        pixels = mShown.data();
    }
    mFrameShown = true;
    putFrame(pixels);
}

void SdlHost::putFrame(const uint32_t* pixels) {
    if (mTexture) SDL_UpdateTexture(mTexture, nullptr, pixels, mWidth * 4);
    SDL_RenderClear(mSdlRenderer);
    if (mTexture) SDL_RenderCopy(mSdlRenderer, mTexture, nullptr, nullptr);
    SDL_RenderPresent(mSdlRenderer);
}

Ref<BitmapData> SdlHost::windowFrame() const {
    if (mRenderer != Renderer::Soft || !mFrameShown) return nullptr;
    return bitmapOf(mShownOverlay ? mShown : mFrame, mWidth, mHeight);
}

// --- OpenGL ---

namespace {
// Saves the GL state the overlay touches and puts it back.
struct SavedGlState {
    GLint readFramebuffer = 0, drawFramebuffer = 0, readBuffer = 0, texture = 0, activeTexture = 0;
    GLint packAlignment = 0, unpackAlignment = 0, packRowLength = 0, unpackRowLength = 0;
    GLint packBuffer = 0, unpackBuffer = 0;
    GLboolean scissor = GL_FALSE;

    SavedGlState() {
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
        glGetIntegerv(GL_PACK_ROW_LENGTH, &packRowLength);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &unpackRowLength);
        glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
        glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
        scissor = glIsEnabled(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glGetIntegerv(GL_READ_BUFFER, &readBuffer);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glDisable(GL_SCISSOR_TEST);
    }
    ~SavedGlState() {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(static_cast<GLenum>(readBuffer));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        glActiveTexture(static_cast<GLenum>(activeTexture));
        glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
        glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
        glPixelStorei(GL_PACK_ROW_LENGTH, packRowLength);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, unpackRowLength);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer));
        if (scissor) glEnable(GL_SCISSOR_TEST);
    }
};
}  // namespace

std::vector<uint32_t> SdlHost::readFramebuffer(int width, int height) const {
    std::vector<uint32_t> rgba(size_t(width) * size_t(height));
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL rows run bottom up, bytes R, G, B, A.
    std::vector<uint32_t> out(rgba.size());
    for (int y = 0; y < height; ++y) {
        const auto* src = reinterpret_cast<const uint8_t*>(rgba.data() + size_t(height - 1 - y) * size_t(width));
        uint32_t* dst = out.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x, src += 4) dst[x] = 0xFF000000u | uint32_t(src[0]) << 16 | uint32_t(src[1]) << 8 | src[2];
    }
    return out;
}

Ref<BitmapData> SdlHost::readGlFrame() const {
    if (!mGlContext || !mGlPresented) return nullptr;
    const int width = drawableWidth(), height = drawableHeight();
    if (width < 1 || height < 1) return nullptr;
    SavedGlState saved;
    return bitmapOf(readFramebuffer(width, height), width, height);
}

void SdlHost::showGl() {
    if (!mGlContext) return;
    if (SDL_GL_MakeCurrent(mWindow, mGlContext) != 0) return;
    if (OverlayPainter::hasContent(stage())) {
        // Rare (the fatal-error box): the frame comes back to the CPU, gets the overlay and goes
        // back through a texture, with no shader of the host's own.
        const int width = drawableWidth(), height = drawableHeight();
        SavedGlState saved;
        std::vector<uint32_t> pixels = readFramebuffer(width, height);
        mOverlay.paint(stage(), pixels.data(), width, height);
        std::vector<uint32_t> rgba(pixels.size());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t p = pixels[size_t(height - 1 - y) * size_t(width) + size_t(x)];
                auto* d = reinterpret_cast<uint8_t*>(&rgba[size_t(y) * size_t(width) + size_t(x)]);
                d[0] = uint8_t(p >> 16);
                d[1] = uint8_t(p >> 8);
                d[2] = uint8_t(p);
                d[3] = 0xFF;
            }
        GLuint texture = 0, framebuffer = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &texture);
    }
    SDL_GL_SwapWindow(mWindow);
}

}  // namespace platform
