#pragma once
// The OpenGL side of a desktop window, as a GL backend sees it.
//
// The window host owns the window and its one OpenGL context. While such a host lives,
// currentGlSurface() returns its surface, and a GL backend draws into the window instead of making
// a context of its own (without a surface, as in headless runs, the backend makes its own):
//
//   1. When it makes a device, the backend calls makeContextCurrent(attributes). The first call
//      creates the context with those attributes; later calls make the same context current again
//      and ignore them. (A host may make it as its window opens, with the default attributes,
//      which are the ones every backend here asks for.) When the system cannot make the context,
//      it throws Error with the reason (the backend turns that into a failed context request).
//   2. It draws into framebuffer 0, the window: drawableWidth() × drawableHeight() pixels, GL's
//      origin at the bottom left as usual. The window's pixel format is fixed when the window is
//      made: RGBA 8 bits each, double-buffered, 24-bit depth and 8-bit stencil.
//   3. In present() it leaves the finished frame in framebuffer 0 and calls framePresented(). It
//      never swaps: the host swaps once at the end of the frame, after it has drawn the native
//      overlay (the framework's fatal-error box) over the frame. The host saves and restores every
//      piece of GL state it touches for that.
//
// Everything happens on the main thread. The context lives as long as the host.
//
//   if (GlSurface* surface = currentGlSurface()) {
//       surface->makeContextCurrent({.majorVersion = 3, .minorVersion = 3, .coreProfile = true});
//       ... draw into framebuffer 0 ...
//       surface->framePresented();
//   }

namespace platform {

class GlSurface {
public:
    struct ContextAttributes {
        int majorVersion = 3;
        int minorVersion = 3;
        bool coreProfile = true;
    };

    virtual ~GlSurface() = default;

    virtual void makeContextCurrent(const ContextAttributes& attributes) = 0;
    // The size of framebuffer 0 in pixels; it follows the window.
    virtual int drawableWidth() const = 0;
    virtual int drawableHeight() const = 0;
    // Framebuffer 0 holds a new frame; the host shows it at the end of this frame.
    virtual void framePresented() = 0;
};

// The surface of the window host that lives now, or null.
GlSurface* currentGlSurface() noexcept;
// Host side: installs the surface (null: none); returns the previous one.
GlSurface* setCurrentGlSurface(GlSurface* surface) noexcept;

}  // namespace platform
