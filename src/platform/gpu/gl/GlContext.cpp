// Making GL contexts: headless through EGL (Mesa's surfaceless platform, else an EGL device, else
// the default display), or the window host's; and keeping track of the current one.

#include <dlfcn.h>
#include <epoxy/egl.h>

#include <cmath>
#include <cstring>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/gpu/gl/GlInternal.h"

namespace platform::gpu::gl {

namespace {

// The GL context that makeCurrent() switched to last, shared by all GlContext objects so that
// repeated calls cost little. A context comes from createHeadless() or forSurface(), which set its
// EGL handles or its surface, make it current and then run initialise(), since that step already
// calls GL. Afterwards GL work starts with makeCurrent(), or with makeCurrentIfAlive() in
// destructors. The pointer owns nothing and is cleared when its context is destroyed or found gone
// with its window.
GlContext* sCurrent = nullptr;

// Compares whole space-separated names, because a plain substring search would also accept a
// longer name that merely starts with the one wanted. A null list, which EGL returns when a query
// fails, counts as having no extensions.
bool hasExtension(const char* list, std::string_view name) {
    if (!list) return false;
    std::string_view rest(list);
    while (!rest.empty()) {
        const size_t end = rest.find(' ');
        if (rest.substr(0, end) == name) return true;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return false;
}

// The libraries epoxy loads on demand: epoxy aborts the process when one is missing, so look first.
bool librariesPresent(std::string& why) {
    // The handles are never closed, so the libraries stay loaded for epoxy's own lookup.
    if (!dlopen("libEGL.so.1", RTLD_LAZY | RTLD_GLOBAL)) {
        why = "libEGL.so.1 is not installed";
        return false;
    }
    // Either library will do; the second is tried only when the first cannot be loaded.
    if (!dlopen("libOpenGL.so.0", RTLD_LAZY | RTLD_GLOBAL) && !dlopen("libGL.so.1", RTLD_LAZY | RTLD_GLOBAL)) {
        why = "neither libOpenGL.so.0 nor libGL.so.1 is installed";
        return false;
    }
    return true;
}

// The outcome of one search for a display: without a display, why says what was missing and the
// flags stay false.
struct Display {
    EGLDisplay display = EGL_NO_DISPLAY;
    std::string why;  // when there is none
    bool surfaceless = false;
    bool configless = false;
    bool robustness = false;
};

// EGL 1.4 is the least that can bind desktop OpenGL. Versions 1.4, 1.5 and 2.0 pass, 1.3 does not;
// a missing display fails before eglInitialize is reached.
bool initialise(EGLDisplay d) {
    EGLint major = 0, minor = 0;
    return d != EGL_NO_DISPLAY && eglInitialize(d, &major, &minor) && (major > 1 || minor >= 4);
}

// The process's one headless display, initialised on first use and kept.
const Display& headlessDisplay() {
    // Runs once per process, and a failure is kept as well: later calls get the same reason
    // without a new search.
    static const Display display = [] {
        Display r;
        if (!librariesPresent(r.why)) return r;
        // Asking without a display gives the client extensions. Where EGL does not support that
        // the answer is null, both platform attempts are skipped, and the default display is
        // tried.
        const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (hasExtension(client, "EGL_EXT_platform_base")) {
            if (hasExtension(client, "EGL_MESA_platform_surfaceless")) {
                EGLDisplay d = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
                if (initialise(d)) r.display = d;
            }
            if (r.display == EGL_NO_DISPLAY && hasExtension(client, "EGL_EXT_platform_device")) {
                // Up to eight devices are looked at, and the first whose display initialises is
                // taken.
                EGLDeviceEXT devices[8];
                EGLint count = 0;
                if (eglQueryDevicesEXT(8, devices, &count))
                    for (EGLint i = 0; i < count && r.display == EGL_NO_DISPLAY; ++i) {
                        EGLDisplay d = eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
                        if (initialise(d)) r.display = d;
                    }
            }
        }
        if (r.display == EGL_NO_DISPLAY) {
            EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
            if (initialise(d)) r.display = d;
        }
        if (r.display == EGL_NO_DISPLAY) {
            r.why = "no EGL display could be initialised (EGL 1.4 or later)";
            return r;
        }
        // These are the extensions of the display itself, which can only be asked for once it is
        // initialised.
        const char* ext = eglQueryString(r.display, EGL_EXTENSIONS);
        r.surfaceless = hasExtension(ext, "EGL_KHR_surfaceless_context");
        r.configless = hasExtension(ext, "EGL_KHR_no_config_context") || hasExtension(ext, "EGL_MESA_configless_context");
        r.robustness = hasExtension(ext, "EGL_EXT_create_context_robustness");
        return r;
    }();
    return display;
}

// glGetString returns null on an error, and a std::string must not be built from null.
std::string glString(GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return s ? s : "";
}

// What tells sampler states apart for GL (the bias is the program's: it computes the level).
uint32_t samplerKey(const SamplerState& s) { return uint32_t(s.wrap) | uint32_t(s.mip) << 4 | uint32_t(s.filter) << 8; }

}  // namespace

// Failures found here return null with why filled in. Until the GlContext owns the EGL handles
// each early return has to release them itself; from then on dropping the shared pointer does it.
std::shared_ptr<GlContext> GlContext::createHeadless(std::string& why) {
    const Display& d = headlessDisplay();
    if (d.display == EGL_NO_DISPLAY) {
        why = d.why;
        return nullptr;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        why = "the EGL display offers no desktop OpenGL";
        return nullptr;
    }
    // Going without a configuration takes both extensions: where surfaceless contexts are missing,
    // the pbuffer made below needs a configuration even if the context does not.
    EGLConfig config = EGL_NO_CONFIG_KHR;
    if (!d.configless || !d.surfaceless) {
        const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                     EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
        EGLint count = 0;
        if (!eglChooseConfig(d.display, attributes, &config, 1, &count) || count < 1) {
            why = "the EGL display has no OpenGL configuration";
            return nullptr;
        }
    }
    const EGLint core[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
                           EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT};
    EGLContext context = EGL_NO_CONTEXT;
    bool robust = false;
    // A context that reports resets is tried first. If the driver refuses it, the plain attempt
    // below still runs and robust stays false, so present() never asks for a reset status.
    if (d.robustness) {
        // The six entries of core, one more name and value, and the closing EGL_NONE make nine.
        EGLint attributes[std::size(core) + 3];
        std::memcpy(attributes, core, sizeof core);
        attributes[std::size(core)] = EGL_CONTEXT_OPENGL_RESET_NOTIFICATION_STRATEGY;
        attributes[std::size(core) + 1] = EGL_LOSE_CONTEXT_ON_RESET;
        attributes[std::size(core) + 2] = EGL_NONE;
        context = eglCreateContext(d.display, config, EGL_NO_CONTEXT, attributes);
        robust = context != EGL_NO_CONTEXT;
    }
    if (context == EGL_NO_CONTEXT) {
        EGLint attributes[std::size(core) + 1];
        std::memcpy(attributes, core, sizeof core);
        attributes[std::size(core)] = EGL_NONE;
        context = eglCreateContext(d.display, config, EGL_NO_CONTEXT, attributes);
    }
    if (context == EGL_NO_CONTEXT) {
        why = "no OpenGL 3.3 core context could be created (EGL error " + std::to_string(eglGetError()) + ")";
        return nullptr;
    }
    EGLSurface surface = EGL_NO_SURFACE;
    // Without surfaceless support a context needs some surface to become current. One pixel is
    // enough, as the device draws into framebuffer objects of its own.
    if (!d.surfaceless) {
        const EGLint attributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        surface = eglCreatePbufferSurface(d.display, config, attributes);
        if (surface == EGL_NO_SURFACE) {
            eglDestroyContext(d.display, context);
            why = "no pbuffer surface could be created";
            return nullptr;
        }
    }
    std::shared_ptr<GlContext> c(new GlContext);
    c->mEglContext = context;
    c->mEglSurface = surface;
    c->mRobust = robust;
    c->makeCurrent();
    // epoxy gives the version as major times ten plus minor, so 33 is 3.3. It reads the current
    // context, hence makeCurrent() first.
    if (epoxy_gl_version() < 33) {
        why = "the OpenGL context is older than 3.3";
        return nullptr;
    }
    c->initialise();
    return c;
}

// Throws where createHeadless() returns null; GlBackend::context() turns the exception into its
// reason. The surface is borrowed, and before each use the context compares it with
// currentGlSurface() to learn whether the host still lives.
std::shared_ptr<GlContext> GlContext::forSurface(GlSurface& surface) {
    std::shared_ptr<GlContext> c(new GlContext);
    c->mSurface = &surface;
    c->makeCurrent();
    if (epoxy_gl_version() < 33) throw Error("The window's OpenGL context is older than 3.3");
    c->initialise();
    return c;
}

// Needs the context current. Reads the limits and features that the device later bases its choices
// on, and makes the objects that all draws share.
void GlContext::initialise() {
    mDescription = "OpenGL " + glString(GL_VERSION) + ", " + glString(GL_RENDERER);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &mMaxTextureSize);
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &mMaxTextureUnits);
    mS3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    mTextureStorage = epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_texture_storage");
    // A headless context knows from its creation whether it reports resets; a window's was made by
    // the host, so it has to be asked. The version test comes first because an older GL would
    // answer the query with an error.
    if (mSurface && (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_robustness"))) {
        GLint strategy = 0;
        glGetIntegerv(GL_RESET_NOTIFICATION_STRATEGY, &strategy);
        mRobust = strategy == GL_LOSE_CONTEXT_ON_RESET;
    }
    // A core profile draws only with a vertex array bound, so one serves every draw. The scratch
    // framebuffer is what GlTexture::materialize() clears levels through.
    glGenVertexArrays(1, &mVertexArray);
    glGenFramebuffers(1, &mScratchFramebuffer);
    checkGl("Creating the OpenGL context");
}

// When the window's host is gone its GL objects went with it, so no GL call is made for them.
GlContext::~GlContext() {
    if ((mEglContext || mSurface) && makeCurrentIfAlive()) {
        for (const auto& [key, sampler] : mSamplers) glDeleteSamplers(1, &sampler);
        if (mScratchFramebuffer) glDeleteFramebuffers(1, &mScratchFramebuffer);
        if (mVertexArray) glDeleteVertexArrays(1, &mVertexArray);
    }
    if (mEglContext) {
        const EGLDisplay d = headlessDisplay().display;
        // EGL puts off destroying a context or surface that is still current, so it is released
        // first.
        eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (mEglSurface) eglDestroySurface(d, mEglSurface);
        eglDestroyContext(d, mEglContext);
    }
    if (sCurrent == this) sCurrent = nullptr;
}

// For destructors, which must cope with a window that closed before them: false means there is
// nothing left to delete. A headless context has no host to lose.
bool GlContext::makeCurrentIfAlive() {
    if (mSurface && currentGlSurface() != mSurface) {
        if (sCurrent == this) sCurrent = nullptr;
        return false;
    }
    makeCurrent();
    return true;
}

// Cheap when the context is current already, so every entry point can call it without checking
// first.
void GlContext::makeCurrent() {
    if (mSurface && currentGlSurface() != mSurface) throw Error("The window's OpenGL context is gone with its host");
    // A host may make its window's context current behind the backend's back; EGL says for sure.
    if (sCurrent == this && (mSurface || eglGetCurrentContext() == mEglContext)) return;
    if (mSurface) mSurface->makeContextCurrent({.majorVersion = 3, .minorVersion = 3, .coreProfile = true});
    else if (!eglMakeCurrent(headlessDisplay().display, mEglSurface, mEglSurface, mEglContext))
        throw Error("The OpenGL context could not be made current (EGL error " + std::to_string(eglGetError()) + ")");
    // Set only after the switch succeeded; an exception above leaves it alone, and the next call
    // tries again.
    sCurrent = this;
}

// Samplers are made on first use and kept until the context goes, one for each combination of
// wrap, mip and filter. The context has to be current.
GLuint GlContext::sampler(const SamplerState& state) {
    const uint32_t key = samplerKey(state);
    auto it = mSamplers.find(key);
    if (it != mSamplers.end()) return it->second;
    GLuint s = 0;
    glGenSamplers(1, &s);
    const bool linear = state.filter == SamplerFilter::Linear;
    // Without mips the minifying filter is the plain one. With them it names both choices: a
    // linear filter with nearest mips becomes GL_LINEAR_MIPMAP_NEAREST. Magnifying never uses
    // mips.
    GLenum min = linear ? GL_LINEAR : GL_NEAREST;
    if (state.mip == SamplerMip::Nearest) min = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (state.mip == SamplerMip::Linear) min = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, GLint(min));
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    // The two mixed modes repeat along one axis only: RepeatUClampV repeats in u and clamps v to
    // the edge.
    const bool repeatU = state.wrap == SamplerWrap::Repeat || state.wrap == SamplerWrap::RepeatUClampV;
    const bool repeatV = state.wrap == SamplerWrap::Repeat || state.wrap == SamplerWrap::ClampURepeatV;
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, repeatU ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, repeatV ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    mSamplers.emplace(key, s);
    return s;
}

// GL keeps errors until they are asked for, so the one reported may stem from any call since the
// last check, not just from the step named in what.
void checkGl(const char* what) {
    const GLenum e = glGetError();
    if (e == GL_NO_ERROR) return;
    // GL can hold several error flags; the rest are emptied so that the next check does not blame
    // its own step for them.
    while (glGetError() != GL_NO_ERROR) {
    }
    throw Error(std::string(what) + " failed: " +
                (e == GL_OUT_OF_MEMORY ? std::string("out of GPU memory") : "GL error " + std::to_string(e)));
}

}  // namespace platform::gpu::gl
