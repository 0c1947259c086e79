#pragma once
// What a window host hands the OpenGL backend: the window's GL context and a way to show a frame.
//
// The host creates the window and its context: OpenGL 3.3 core profile or later, double-buffered;
// the backend needs no depth or stencil bits of the window (it draws into framebuffer objects of
// its own and copies the finished frame into the window). The host then installs the backend
// with gpu::useRenderer("gl", window) before the GPU stages are made.
//
// All calls come from the main thread. The backend calls makeCurrent() before its first GL call
// and whenever another context was made current by the backend since; a host that makes a
// context of its own current must call gl::GlWindow::contextChanged() afterwards. present() of a
// GPU context draws the back buffer into the window's default framebuffer (at the stage's x and
// y, the rest black) and then calls swapBuffers(); a host that draws an overlay over the frame
// does it inside swapBuffers(), before swapping. The backend sets every GL state it relies on
// again after swapBuffers() returns.
//
// With SDL2:
//   struct SdlGlWindow final : gl::GlWindow {
//       SDL_Window* window; SDL_GLContext context;
//       void makeCurrent() override { SDL_GL_MakeCurrent(window, context); }
//       void swapBuffers() override { SDL_GL_SwapWindow(window); }
//       void drawableSize(int& w, int& h) override { SDL_GL_GetDrawableSize(window, &w, &h); }
//   };

namespace platform::gpu::gl {

class GlWindow {
public:
    virtual ~GlWindow() = default;
    // Makes the window's context current on the calling thread.
    virtual void makeCurrent() = 0;
    // Shows what was drawn into the default framebuffer.
    virtual void swapBuffers() = 0;
    // The default framebuffer's size in pixels.
    virtual void drawableSize(int& width, int& height) = 0;

    // Tells the backend that some other context was made current, so that it makes the window's
    // current again before its next GL call.
    static void contextChanged();
};

}  // namespace platform::gpu::gl
