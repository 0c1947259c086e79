#pragma once
// The root of the framework. One instance binds the native stage and one GPU stage to a framework
// Stage: it asks for a GPU context (trying profiles in turn), creates the application's root object
// once the context exists, recovers from lost contexts, and on every native "enterFrame" runs one
// frame: queued input becomes touch events, the stage broadcasts "enterFrame", the default juggler
// advances, the tree draws itself and the back buffer is presented.
//
// The instance that is current (the last one constructed, initialised, advanced or rendered) is
// how the rest of the framework reaches the context, the default juggler, the content scale and
// the per-GPU-stage data. Instances live in Refs; the one who made it keeps it.
//
//     auto lumen = makeRef<Lumen>(RootClass::of<World>(), host.stageRef());
//     lumen->start();
//
// Class-level and instance properties of the same name cannot share a C++ name: the class-level
// ones that follow the current instance are currentContext(), currentJuggler() and
// currentContentScaleFactor(), and the lost-context switch is handlesLostContext() /
// setHandleLostContext().

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumen/animation/Juggler.h"
#include "lumen/core/Internal.h"
#include "lumen/core/RenderHost.h"
#include "lumen/core/RenderSupport.h"
#include "lumen/events/EventDispatcher.h"
#include "lumen/textures/Texture.h"
#include "platform/data/ByteArray.h"
#include "platform/runtime/Completions.h"
#include "platform/geom/Geom.h"
#include "platform/native/NativeDisplay.h"
#include "platform/native/NativeEventDispatcher.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/gpu/Program3D.h"

namespace platform {
class GpuContext;
class GpuStage;
class NativeEvent;
}  // namespace platform

namespace lumen {

class DisplayObject;
class Stage;
class Texture;
class TouchProcessor;

// A class the framework instantiates without arguments: the application's root. Null (the
// default) is no class at all.
class RootClass {
public:
    RootClass() = default;
    // name: the class's text form, as "[class World]".
    RootClass(std::string name, std::function<platform::Ref<platform::Object>()> make)
        : mName(std::move(name)), mMake(std::move(make)) {}

    template <class T>
    static RootClass of() {
        std::string name = platform::demangledTypeName(typeid(T));
        const size_t colon = name.rfind("::");
        if (colon != std::string::npos) name.erase(0, colon + 2);
        return RootClass("[class " + name + "]", [] { return platform::Ref<platform::Object>(new T()); });
    }

    explicit operator bool() const noexcept { return static_cast<bool>(mMake); }
    platform::Ref<platform::Object> create() const { return mMake ? mMake() : nullptr; }
    const std::string& toString() const noexcept { return mName; }

private:
    std::string mName = "null";
    std::function<platform::Ref<platform::Object>()> mMake;
};

// What lives per GPU stage and so outlives a lost context: the program registry (renewed with each
// context), the render target of the instances drawing there, and entries of other parts of the
// framework by name.
class ContextData : public platform::Object {
public:
    using Programs = std::map<std::string, platform::Ref<platform::Program3D>, std::less<>>;

    Programs& programs() noexcept { return mPrograms; }
    void setPrograms(Programs programs) { mPrograms = std::move(programs); }

    Texture* renderTarget() const noexcept { return mRenderTarget.get(); }
    void setRenderTarget(const platform::Ref<Texture>& target) { mRenderTarget = target; }

    // Any other entry; undefined when absent.
    platform::Value get(std::string_view key) const;
    void set(std::string_view key, platform::Value value);
    bool has(std::string_view key) const;

private:
    Programs mPrograms;
    platform::Ref<Texture> mRenderTarget;
    std::map<std::string, platform::Value, std::less<>> mValues;
};

namespace lumen_internal {
// The statistics box (StatsDisplay.h): made by showStats and showStatsAt, told the draw count
// after every frame. Tests may put a stand-in here; without create there is nothing to show.
platform::Ref<DisplayObject> createStatsDisplay();
void setStatsDisplayDrawCount(DisplayObject& box, int32_t drawCount);
struct StatsHooks {
    static inline platform::Ref<DisplayObject> (*create)() = &createStatsDisplay;
    static inline void (*setDrawCount)(DisplayObject& box, int32_t drawCount) = &setStatsDisplayDrawCount;
};
}  // namespace lumen_internal

class Lumen : public EventDispatcher, public RenderHost {
public:
    static const std::string VERSION;
    static inline const std::string PROGRAM_DATA_NAME = "Lumen.programs";
    // The profiles "auto" tries, best first.
    static const std::vector<std::string> AUTO_PROFILES;

    // ArgumentError "Stage must not be null" without a native stage. A null viewport covers the
    // native stage; a null GPU stage is the native stage's first (one is added when it has none).
    // profile: a profile name, "auto", or an array of names tried in order.
    Lumen(RootClass rootClass, const platform::Ref<platform::NativeStage>& stage,
          std::optional<platform::Rectangle> viewPort = std::nullopt,
          platform::Ref<platform::GpuStage> gpuStage = nullptr, std::string renderMode = "auto",
          const platform::Value& profile = platform::Value("baselineConstrained"));
    ~Lumen() override;

    // --- class level ---
    static Lumen* current() noexcept { return sCurrent; }
    static const std::vector<Lumen*>& all() noexcept { return sAll; }
    // The current instance's juggler; null without a current instance.
    static Juggler* currentJuggler() noexcept;
    // Whether a lost context is recreated and recovered (else the instance stops with an error).
    // IllegalOperationError when set while an instance is current.
    static bool handlesLostContext() noexcept { return sHandleLostContext; }
    static void setHandleLostContext(bool value);
    // Whether the platform delivers touch points. IllegalOperationError when set while an instance
    // is current.
    static bool multitouchEnabled();
    static void setMultitouchEnabled(bool value);

    // --- life cycle ---
    virtual void dispose();
    // One frame: the time step from the platform clock, advanceTime, render. For hosts that drive
    // the loop themselves.
    virtual void nextFrame();
    // Input, the "enterFrame" broadcast and the default juggler; nothing without a valid context.
    virtual void advanceTime(double passedTime);
    // Draws the tree and presents it; nothing without a valid context.
    virtual void render();
    virtual void stopWithFatalError(const std::string& message);
    virtual void makeCurrent();
    virtual void start();
    virtual void stop(bool suspendRendering = false);
    bool isStarted() const noexcept { return mStarted; }

    // --- program registry of the context ---
    virtual platform::Program3D* registerProgram(std::string_view name, const platform::ByteArray& vertexShader,
                                                 const platform::ByteArray& fragmentShader);
    platform::Program3D* registerProgramFromSource(std::string_view name, const std::string& vertexShader,
                                                   const std::string& fragmentShader) override;
    virtual void deleteProgram(std::string_view name);
    platform::Program3D* getProgram(std::string_view name) override;
    virtual bool hasProgram(std::string_view name);

    // --- properties ---
    Juggler* juggler() const noexcept { return mJuggler.get(); }
    platform::GpuContext* context() const override { return mContext.get(); }
    ContextData& contextData() const;
    // The clipped viewport's size in pixels.
    int32_t backBufferWidth() const override;
    int32_t backBufferHeight() const override;
    double backBufferPixelsPerPoint() const override;

    bool simulateMultitouch() const noexcept { return mSimulateMultitouch; }
    virtual void setSimulateMultitouch(bool value);
    bool enableErrorChecking() const noexcept { return mEnableErrorChecking; }
    virtual void setEnableErrorChecking(bool value);
    int32_t antiAliasing() const noexcept { return mAntiAliasing; }
    virtual void setAntiAliasing(int32_t value);
    // Where the framework draws, in native stage pixels. The instance's own rectangle: a change
    // made in place applies at the next rendered frame.
    platform::Rectangle& viewPort() noexcept { return mViewPort; }
    virtual void setViewPort(const platform::Rectangle& value) { mViewPort = value; }
    // Back-buffer pixels per stage point.
    double contentScaleFactor() const override;
    platform::NativeSprite* nativeOverlay() const noexcept { return mNativeOverlay.get(); }
    bool showStats() const;
    virtual void setShowStats(bool value);
    virtual void showStatsAt(std::string_view hAlign = "left", std::string_view vAlign = "top", double scale = 1);
    Stage* stage() const override { return mStage.get(); }
    platform::GpuStage* gpuStage() const override { return mGpuStage.get(); }
    platform::NativeStage* nativeStage() const noexcept { return mNativeStage.get(); }
    DisplayObject* root() const noexcept { return mRoot.get(); }
    const RootClass& rootClass() const noexcept { return mRootClass; }
    // Error "Root class may not change after root has been instantiated" once the root exists.
    virtual void setRootClass(RootClass value);
    // Whether the context belongs to someone else, who clears and presents it.
    bool shareContext() const noexcept { return mShareContext; }
    virtual void setShareContext(bool value) { mShareContext = value; }
    // The profile of the context in use; empty until known.
    const std::string& profile() const override { return mProfile; }
    bool supportHighResolutions() const noexcept { return mSupportHighResolutions; }
    virtual void setSupportHighResolutions(bool value);
    TouchProcessor* touchProcessor() const noexcept { return mTouchProcessor.get(); }
    // Disposes the processor it replaces.
    virtual void setTouchProcessor(const platform::Ref<TouchProcessor>& value);
    // A context exists and is neither lost nor disposed.
    bool contextValid() const override;

    // What the renderer and textures reach through the current instance.
    bool handleLostContext() const override { return sHandleLostContext; }
    EventDispatcher& contextEvents() override { return *this; }
    // The render target of this GPU stage; null is the back buffer.
    Texture* renderTarget() const override { return contextData().renderTarget(); }
    void setRenderTarget(const platform::Ref<Texture>& target) override { contextData().setRenderTarget(target); }

private:
    friend struct lumen_internal::Access;

    void requestGpuContext(const std::string& renderMode, const platform::Value& profile);
    void requestNextProfile(bool fromTimer);
    void retryRequestLater();
    void finishRequest();
    void onRequestContextCreated(platform::NativeEvent* event);
    void onRequestError(platform::NativeEvent* event);

    void initialize();
    void initializeGraphicsAPI();
    void initializeRoot();
    void updateViewPort(bool forceUpdate = false);
    void configureBackBuffer(int32_t width, int32_t height, int32_t antiAlias, bool enableDepthAndStencil,
                             bool wantsBestResolution = false);
    void updateNativeOverlay();

    void onGpuStageError(platform::NativeEvent* event);
    void onContextCreated(platform::NativeEvent* event);
    void onEnterFrame();
    void onKey(platform::NativeEvent* event);
    void onResize(platform::NativeEvent* event);
    void onMouseLeave();
    void onTouch(platform::NativeEvent* event);
    std::vector<std::string> touchEventTypes() const;
    ContextData::Programs& programs() const { return contextData().programs(); }

    void detachFromCurrent() noexcept;

    platform::Ref<platform::GpuStage> mGpuStage;
    platform::Ref<Stage> mStage;
    RootClass mRootClass;
    platform::Ref<DisplayObject> mRoot;
    platform::Ref<Juggler> mJuggler;
    platform::Ref<RenderSupport> mSupport;
    platform::Ref<TouchProcessor> mTouchProcessor;
    int32_t mAntiAliasing = 0;
    bool mSimulateMultitouch = false;
    bool mEnableErrorChecking = false;
    double mLastFrameTimestamp = 0;
    bool mLeftMouseDown = false;
    platform::Ref<DisplayObject> mStatsDisplay;
    bool mShareContext = false;
    std::string mProfile;
    platform::Ref<platform::GpuContext> mContext;
    bool mStarted = false;
    bool mRendering = false;
    bool mSupportHighResolutions = false;
    platform::Rectangle mViewPort;
    platform::Rectangle mPreviousViewPort;
    platform::Rectangle mClippedViewPort;
    platform::Ref<platform::NativeStage> mNativeStage;
    platform::Ref<platform::NativeSprite> mNativeOverlay;
    double mNativeStageContentScaleFactor = 1.0;

    // The context request in progress: what is still to try and what was asked last.
    struct Request {
        std::string renderMode;
        std::vector<std::string> profiles;
        std::string inFlight;
        platform::ScopedConnection created;
        platform::ScopedConnection error;
    };
    Request mRequest;

    // Stand-ins for the original's weak listeners: they end with the instance or its dispose.
    std::vector<platform::ScopedConnection> mNativeConnections;
    platform::ScopedConnection mContextCreatedConnection;
    platform::ScopedConnection mErrorConnection;
    // Timers of this instance die with it.
    platform::Lifeline mLifeline;

    static inline Lumen* sCurrent = nullptr;
    static inline bool sHandleLostContext = true;
    static inline std::vector<Lumen*> sAll;
};

}  // namespace lumen
