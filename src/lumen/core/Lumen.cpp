/*
 * Connects a native stage, a GPU stage and a display tree, and drives them frame by frame. The
 * constructor hooks up native events and either requests a GPU context or adopts an existing one;
 * the context leads to initialize, which sets up graphics first and the root object second. A
 * started instance with its own context then advances touches, stage and juggler on each native
 * frame event and draws the tree, while touch, key and resize events are translated for it. Data
 * tied to a GPU stage, such as programs, sits in a table outside the instances. Without a valid
 * context, advancing and drawing do nothing.
 */
#include "lumen/core/Lumen.h"

#include <algorithm>
#include <cmath>

#include "lumen/Version.h"
#include "lumen/display/DisplayObject.h"
#include "lumen/display/Stage.h"
#include "lumen/events/KeyboardEvent.h"
#include "lumen/events/ResizeEvent.h"
#include "lumen/events/TouchPhase.h"
#include "lumen/events/TouchProcessor.h"
#include "lumen/utils/SystemUtil.h"
#include "platform/runtime/Capabilities.h"
#include "platform/runtime/Clock.h"
#include "platform/core/Error.h"
#include "platform/native/NativeEvent.h"
#include "platform/native/NativeShape.h"
#include "platform/native/NativeText.h"
#include "platform/core/Numbers.h"
#include "platform/runtime/Timers.h"
#include "platform/core/Trace.h"
#include "platform/gpu/GpuContext.h"
#include "platform/gpu/GpuStage.h"
#include "platform/gpu/Program3D.h"

namespace lumen {

using platform::Callback;
using platform::GpuContext;
using platform::GpuStage;
using platform::NativeEvent;
using platform::Rectangle;
using platform::Ref;
using platform::Value;

const std::string Lumen::VERSION = lumen::VERSION;
// Listed in the order they are tried. requestGpuContext works on a copy, since entries are removed
// as they are used.
const std::vector<std::string> Lumen::AUTO_PROFILES = {"standardExtended", "standard", "standardConstrained",
                                                       "baselineExtended", "baseline", "baselineConstrained"};

namespace {

// The data of each GPU stage, which outlives contexts and instances; an entry goes with its stage.
struct ContextDataEntry {
    // Weak, so the table does not keep a GPU stage alive; dataFor sweeps out expired entries.
    platform::WeakRef<GpuStage> stage;
    Ref<ContextData> data;
};

std::vector<ContextDataEntry>& contextDataEntries() {
    // Built at the first call, so it does not depend on the order in which other static objects
    // are set up.
    static std::vector<ContextDataEntry> entries;
    return entries;
}

// Finds the data of a GPU stage or makes it. The data sits behind a Ref, so the returned reference
// survives growth of the table, but a later call with fresh replaces the object it refers to.
ContextData& dataFor(GpuStage* stage, bool fresh) {
    auto& entries = contextDataEntries();
    for (ContextDataEntry& e : entries) {
        if (e.stage.get() != stage) continue;
        if (fresh) e.data = platform::makeRef<ContextData>();
        return *e.data;
    }
    // Swept when a stage without an entry turns up, which is also the moment the table would grow.
    std::erase_if(entries, [](const ContextDataEntry& e) { return e.stage.expired(); });
    entries.push_back({platform::WeakRef<GpuStage>(stage), platform::makeRef<ContextData>()});
    return *entries.back().data;
}

double clockSeconds() { return platform::getTimer() / 1000.0; }

// Rethrows the stored exception to learn its type. Anything that is neither a platform error nor a
// standard exception gets a fixed text.
std::string messageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const platform::Error& e) {
        return e.message();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

}  // namespace

// --- ContextData ---

Value ContextData::get(std::string_view key) const {
    // A missing key gives an empty Value, just like a key stored with one; has tells the two
    // apart.
    auto it = mValues.find(key);
    return it == mValues.end() ? Value() : it->second;
}

void ContextData::set(std::string_view key, Value value) {
    // Searching with the view first means a string is built just for a new key.
    auto it = mValues.find(key);
    if (it == mValues.end())
        mValues.emplace(std::string(key), std::move(value));
    else
        it->second = std::move(value);
}

bool ContextData::has(std::string_view key) const { return mValues.find(key) != mValues.end(); }

// --- construction ---

Lumen::Lumen(RootClass rootClass, const Ref<platform::NativeStage>& stage, std::optional<Rectangle> viewPort,
             Ref<GpuStage> gpuStage, std::string renderMode, const Value& profile) {
    // Checked before the instance is registered anywhere, so throwing here leaves nothing to undo.
    if (!stage) throw platform::ArgumentError("Stage must not be null");
    // Without a viewport the whole native stage is used.
    if (!viewPort) viewPort = Rectangle(0, 0, stage->stageWidth(), stage->stageHeight());
    if (!gpuStage) {
        // A native stage here starts without drawing surfaces; the first one is made on demand.
        if (stage->gpuStages().empty()) stage->addGpuStage(platform::makeRef<GpuStage>());
        gpuStage = stage->gpuStages().front();
    }

    SystemUtil::initialize();
    // No destructor runs for an object whose constructor throws, so the catch block below has to
    // take back this entry and the current instance by hand.
    sAll.push_back(this);
    makeCurrent();

    try {
        mRootClass = std::move(rootClass);
        mViewPort = *viewPort;
        mPreviousViewPort = Rectangle();
        mGpuStage = gpuStage;
        mStage = platform::makeRef<Stage>(platform::toInt32(mViewPort.width), platform::toInt32(mViewPort.height),
                                          stage->color());
        mNativeOverlay = platform::makeRef<platform::NativeSprite>();
        stage->addChild(mNativeOverlay);
        mNativeStage = stage;
        mNativeStageContentScaleFactor = 1.0;
        mTouchProcessor = platform::makeRef<TouchProcessor>(mStage);
        mJuggler = platform::makeRef<Juggler>();
        mLastFrameTimestamp = clockSeconds();
        mSupport = platform::makeRef<RenderSupport>();

        // A new instance starts with empty data, even when an earlier one on the same GPU stage
        // left some behind.
        dataFor(mGpuStage.get(), true);

        stage->setScaleMode("noScale");
        stage->setAlign("TL");

        const Callback touch(this, &Lumen::onTouch);
        // The connections are collected in one list, which dispose empties before it takes
        // anything else apart.
        for (const std::string& type : touchEventTypes()) mNativeConnections.emplace_back(stage->addEventListener(type, touch));
        mNativeConnections.emplace_back(stage->addEventListener(NativeEvent::ENTER_FRAME, Callback(this, &Lumen::onEnterFrame)));
        const Callback key(this, &Lumen::onKey);
        mNativeConnections.emplace_back(stage->addEventListener(platform::NativeKeyboardEvent::KEY_DOWN, key));
        mNativeConnections.emplace_back(stage->addEventListener(platform::NativeKeyboardEvent::KEY_UP, key));
        mNativeConnections.emplace_back(stage->addEventListener(NativeEvent::RESIZE, Callback(this, &Lumen::onResize)));
        mNativeConnections.emplace_back(
            stage->addEventListener(NativeEvent::MOUSE_LEAVE, Callback(this, &Lumen::onMouseLeave)));
        // The request's own listeners are added with 100 against 10 here. They come first and can
        // stop an event that merely calls for the next profile.
        mContextCreatedConnection =
            mGpuStage->addEventListener(GpuStage::GPU_CONTEXT_CREATE, Callback(this, &Lumen::onContextCreated), 10);
        mErrorConnection = mGpuStage->addEventListener(GpuStage::ERROR, Callback(this, &Lumen::onGpuStageError), 10);

        GpuContext* existing = mGpuStage->gpuContext();
        // A context whose driver reads as disposed counts as none, and a new one is requested.
        if (existing && existing->driverInfo() != GpuContext::DISPOSED) {
            // A shared context already has its profile, so a list or "auto" leaves nothing to
            // choose from.
            if (profile.isArray() || (profile.isString() && profile.string() == "auto"))
                throw platform::ArgumentError("When sharing the gpuContext, the actual profile has to be supplied");
            // The context's own answer wins; the supplied profile fills in when the context
            // reports an empty one.
            mProfile = existing->profile().empty() ? profile.toString() : existing->profile();
            mShareContext = true;
            // Runs from a timer, so the constructor returns first and its caller can add listeners
            // for the context and root events.
            platform::setTimeout(mLifeline, Callback([this] { initialize(); }), 1);
        } else {
            if (!SystemUtil::supportsDepthAndStencil())
                platform::trace(
                    "[Lumen] Mask support requires 'depthAndStencil' to be enabled in the application descriptor.");
            mShareContext = false;
            requestGpuContext(renderMode, profile);
        }
    } catch (...) {
        // The half-made instance never reaches its owner: nothing may keep pointing at it.
        if (mNativeOverlay && mNativeOverlay->parent()) mNativeOverlay->parent()->removeChild(mNativeOverlay.get());
        std::erase(sAll, this);
        if (sCurrent == this) detachFromCurrent();
        throw;
    }
}

// Repeats the part of dispose that removes pointers to this instance, for one destroyed without
// it. After dispose these steps find nothing left to remove.
Lumen::~Lumen() {
    std::erase(sAll, this);
    if (sCurrent == this) detachFromCurrent();
    if (mNativeOverlay && mNativeOverlay->parent()) mNativeOverlay->parent()->removeChild(mNativeOverlay.get());
}

// sCurrent and the RenderHost pointer are changed as a pair, here and in makeCurrent, so that both
// name the same instance.
void Lumen::detachFromCurrent() noexcept {
    sCurrent = nullptr;
    RenderHost::setCurrent(nullptr);
}

// --- the context request ---

void Lumen::requestGpuContext(const std::string& renderMode, const Value& profile) {
    // Brings the three accepted forms to one ordered list: "auto" becomes AUTO_PROFILES, another
    // string a single entry, and an array keeps its order.
    std::vector<std::string> profiles;
    if (profile.isString() && profile.string() == "auto") {
        profiles = AUTO_PROFILES;
    } else if (profile.isString()) {
        profiles.push_back(profile.string());
    } else if (profile.isArray()) {
        for (const Value& p : profile.array().items) profiles.push_back(p.toString());
    } else {
        throw platform::ArgumentError("Profile must be of type 'String' or 'Array'");
    }

    mRequest.renderMode = renderMode;
    mRequest.profiles = std::move(profiles);
    // Both listeners are in place before the first request goes out, so an answer cannot arrive
    // unheard.
    mRequest.created = mGpuStage->addEventListener(GpuStage::GPU_CONTEXT_CREATE,
                                                   Callback(this, &Lumen::onRequestContextCreated), 100);
    mRequest.error = mGpuStage->addEventListener(GpuStage::ERROR, Callback(this, &Lumen::onRequestError), 100);
    requestNextProfile(false);
}

// Moves the first waiting profile to inFlight and requests it. With "auto" the first call asks for
// "standardExtended" and leaves five in the list. What remains there decides whether a failure
// leads to another try or ends the request.
void Lumen::requestNextProfile(bool fromTimer) {
    if (mRequest.profiles.empty()) return;
    mRequest.inFlight = mRequest.profiles.front();
    mRequest.profiles.erase(mRequest.profiles.begin());
    try {
        mGpuStage->requestGpuContext(mRequest.renderMode, mRequest.inFlight);
    } catch (...) {
        // A throw is not final while profiles remain; the next one is tried instead.
        if (!mRequest.profiles.empty()) {
            retryRequestLater();
            return;
        }
        finishRequest();
        // The first request runs inside the constructor, whose caller sees the error. A retry runs
        // from a timer where nobody would: the instance says so itself instead of waiting forever.
        if (!fromTimer) throw;
        stopWithFatalError(messageOf(std::current_exception()));
    }
}

void Lumen::retryRequestLater() {
    // The timer lets the current event or call finish before the next request begins.
    platform::setTimeout(mLifeline, Callback([this] { requestNextProfile(true); }), 1);
}

void Lumen::finishRequest() {
    mRequest.created.disconnect();
    mRequest.error.disconnect();
}

// Accepts the new context or turns it down. In "auto" mode a software driver is refused while
// other profiles are left; for the last profile it is accepted, since drawing in software beats
// not drawing.
void Lumen::onRequestContextCreated(NativeEvent* event) {
    GpuContext* created = mGpuStage->gpuContext();
    if (mRequest.renderMode == "auto" && !mRequest.profiles.empty() && created &&
        created->driverInfo().find("Software") != std::string::npos) {
        onRequestError(event);
        return;
    }
    // Has to be stored before onContextCreated sees the same event, because updateViewPort reads
    // mProfile when it sets up the back buffer.
    mProfile = mRequest.inFlight;
    finishRequest();
}

void Lumen::onRequestError(NativeEvent* event) {
    if (!mRequest.profiles.empty()) {
        // Keeps the event from the listeners of lower priority: a refused context must not reach
        // initialize, and a failed try must not show the fatal error. With no profile left the
        // event passes on to them.
        event->stopImmediatePropagation();
        retryRequestLater();
    } else {
        finishRequest();
    }
}

// --- context life ---

void Lumen::onContextCreated(NativeEvent* event) {
    // Listeners called further down may let go of the last reference to the instance; this holds
    // it until the method returns.
    platform::KeepAlive keep(this);
    // A context already stored means this one replaces a lost one. That is an error unless
    // sHandleLostContext allows it; otherwise initialize runs again for the new context.
    if (!sHandleLostContext && mContext) {
        event->stopImmediatePropagation();
        stopWithFatalError("The application lost the device context!");
        platform::trace("[Lumen] Enable 'Lumen.handleLostContext' to avoid this error.");
    } else {
        initialize();
    }
}

void Lumen::onGpuStageError(NativeEvent* event) {
    // An event of another class leaves this null, and the message then shows the event's type in
    // place of a text.
    auto* error = dynamic_cast<platform::NativeErrorEvent*>(event);
    std::string message;
    if (error && error->errorID() == 3702)
        message = std::string("GpuContext not available! Possible reasons: wrong ") +
                  (platform::Capabilities::playerType() == "Desktop" ? "renderMode" : "wmode") +
                  " or missing device support.";
    else
        message = "GpuStage error: " + (error ? error->text() : event->type());
    stopWithFatalError(message);
}

// Runs for the first context and again for each one that replaces it. Graphics come before the
// root, whose construction may already need the context. The timestamp is taken last, so that
// setup time does not count as part of the next frame.
void Lumen::initialize() {
    makeCurrent();
    initializeGraphicsAPI();
    initializeRoot();
    mTouchProcessor->setSimulateMultitouch(mSimulateMultitouch);
    mLastFrameTimestamp = clockSeconds();
}

void Lumen::initializeGraphicsAPI() {
    mContext = Ref<GpuContext>(mGpuStage->gpuContext());
    mContext->setEnableErrorChecking(mEnableErrorChecking);
    // Programs of an earlier context are gone with it; their users register them again.
    contextData().setPrograms({});
    platform::trace("[Lumen] Initialization complete.");
    platform::trace("[Lumen] Display Driver:", mContext->driverInfo());
    // Forced, because a new context needs its back buffer configured even when the viewport has
    // not changed.
    updateViewPort(true);
    // Sent last, so listeners find an empty program table and a configured back buffer. Resize
    // events held back by onResize go out here as well.
    dispatchEventWith(Event::GPU_CONTEXT_CREATE, false, Value(mContext));
}

void Lumen::initializeRoot() {
    // After a lost context the root already exists and stays; a missing root class is caught up on
    // by setRootClass.
    if (mRoot || !mRootClass) return;
    Ref<DisplayObject> root = platform::refCast<DisplayObject>(mRootClass.create());
    if (!root) throw platform::Error("Invalid root class: " + mRootClass.toString());
    mRoot = root;
    // Index 0 puts the root beneath whatever is already on the stage.
    mStage->addChildAt(mRoot, 0);
    dispatchEventWith(Event::ROOT_CREATED, false, Value(mRoot));
}

bool Lumen::contextValid() const {
    // Asked several times a frame: no driver text is made for it (its "Disposed" means no device).
    return mContext && mContext->valid();
}

// --- life cycle ---

void Lumen::start() {
    mStarted = mRendering = true;
    // Time spent stopped is not passed on: the next step is measured from here.
    mLastFrameTimestamp = clockSeconds();
}

// Without suspendRendering the frames are still drawn while time stands still, as onEnterFrame
// then calls render in place of nextFrame.
void Lumen::stop(bool suspendRendering) {
    mStarted = false;
    mRendering = !suspendRendering;
}

void Lumen::makeCurrent() {
    sCurrent = this;
    RenderHost::setCurrent(this);
}

// Stops the native events first, so none arrives while the parts are taken down, and disposes the
// display tree before the context it may hold resources of. A shared context is left alone,
// because it belongs to someone else. The local reference keeps the instance alive until the end.
void Lumen::dispose() {
    platform::KeepAlive keep(this);
    stop(true);

    mNativeConnections.clear();
    if (mNativeOverlay && mNativeOverlay->parent() == mNativeStage.get()) mNativeStage->removeChild(mNativeOverlay.get());
    mContextCreatedConnection.disconnect();
    mErrorConnection.disconnect();

    if (mStage) mStage->dispose();
    if (mSupport) mSupport->dispose();
    if (mTouchProcessor) mTouchProcessor->dispose();
    if (sCurrent == this) detachFromCurrent();
    // Without recreation: nobody draws here any more.
    if (mContext && !mShareContext) mContext->dispose(false);
    std::erase(sAll, this);
}

// Covers the stage with a dark sheet and a centred message, made of native objects because the GPU
// may not be available. Sizes are in stage units: on a stage 400 wide the text is 300 wide and
// starts at 50.
void Lumen::stopWithFatalError(const std::string& message) {
    const double width = mStage->stageWidth();
    const double height = mStage->stageHeight();

    auto background = platform::makeRef<platform::NativeShape>();
    background->graphics().beginFill(0x000000, 0.8);
    background->graphics().drawRect(0, 0, width, height);
    background->graphics().endFill();

    platform::NativeTextFormat format;
    format.font = "Verdana";
    format.size = 14;
    format.color = 0xFFFFFF;
    format.align = "center";
    auto textField = platform::makeRef<platform::NativeTextField>();
    textField->setDefaultTextFormat(format);
    textField->setWordWrap(true);
    textField->setWidth(width * 0.75);
    textField->setAutoSize("center");
    textField->setText(message);
    // The position follows the text, because the height depends on how the text wraps.
    textField->setX((width - textField->width()) * 0.5);
    textField->setY((height - textField->height()) * 0.5);
    textField->setBackground(true);
    textField->setBackgroundColor(0x550000);

    // The overlay carries the scale of the viewport, so it is brought up to date before the
    // message goes in.
    updateNativeOverlay();
    mNativeOverlay->addChild(background);
    mNativeOverlay->addChild(textField);

    // Stopped before the event goes out, so listeners find the instance at rest.
    stop(true);
    platform::trace("[Lumen]", message);
    dispatchEventWith(Event::FATAL_ERROR, false, Value(message));
}

// --- the frame ---

void Lumen::onEnterFrame() {
    platform::KeepAlive keep(this);
    // With a shared context nothing is drawn from here. Its owner decides when to draw, and render
    // leaves clearing and presenting to that owner.
    if (!mShareContext) {
        if (mStarted)
            nextFrame();
        else if (mRendering)
            render();
    }
    updateNativeOverlay();
}

void Lumen::nextFrame() {
    const double now = clockSeconds();
    double passedTime = now - mLastFrameTimestamp;
    // Stored before the step is adjusted or the context is tested, so time cut off or spent
    // without a context is not made up for later.
    mLastFrameTimestamp = now;
    // After a stall of five seconds the animations move on by one second and do not jump.
    if (passedTime > 1.0) passedTime = 1.0;
    if (passedTime < 0) {
        // The clock wrapped. A frame rate of 0 would make the step infinite.
        const double rate = mNativeStage->frameRate();
        // At 30 frames a second the step is 1/30. The finite test also turns away an infinite
        // rate, which would give a step of 0.
        passedTime = 1.0 / (rate > 0 && std::isfinite(rate) ? rate : 60.0);
    }
    // Advancing first means the picture shows the state of this frame and not the previous one.
    advanceTime(passedTime);
    render();
}

void Lumen::advanceTime(double passedTime) {
    if (!contextValid()) return;
    platform::KeepAlive keep(this);
    makeCurrent();
    // Listeners may replace the processor or let go of the instance's parts meanwhile.
    Ref<TouchProcessor> touchProcessor = mTouchProcessor;
    Ref<Stage> stage = mStage;
    Ref<Juggler> juggler = mJuggler;
    // Touches come first, so what their listeners change or start can take effect in the same
    // frame; the juggler's animations run last.
    touchProcessor->advanceTime(passedTime);
    stage->advanceTime(passedTime);
    juggler->advanceTime(passedTime);
}

void Lumen::render() {
    if (!contextValid()) return;
    // A zero-sized viewport or stage has no pixels and would make the projection infinite.
    if (!(mViewPort.width > 0 && mViewPort.height > 0 && mStage->stageWidth() > 0 && mStage->stageHeight() > 0))
        return;
    platform::KeepAlive keep(this);
    makeCurrent();
    // The RENDER listeners below thus find the back buffer matching the current viewport.
    updateViewPort();
    dispatchEventWith(Event::RENDER);
    // Asked again because a RENDER listener may have disposed the instance or lost the context.
    if (!contextValid()) return;

    // Viewport units per stage unit: a viewport 640 wide showing a stage 320 wide gives 2.
    const double scaleX = mViewPort.width / mStage->stageWidth();
    const double scaleY = mViewPort.height / mStage->stageHeight();
    // Held locally so the parts outlive the drawing, whatever is released while the tree is
    // rendered.
    Ref<GpuContext> context = mContext;
    Ref<RenderSupport> support = mSupport;
    Ref<Stage> stage = mStage;
    // With the depth test out of play, drawing order decides what covers what. Culling is off
    // because a mirrored object turns its triangles around and would vanish.
    context->setDepthTest(false, "always");
    context->setCulling("none");

    support->nextFrame();
    support->setStencilReferenceValue(0);
    support->setRenderTarget(nullptr);
    // A viewport reaching past the native stage's left or top edge keeps its visible part in place.
    const platform::Vector3D camera = stage->cameraPosition();
    // The projection takes stage units. With x at -100, a width of 640 and a scale of 2, it starts
    // at 50 and spans 270, as the clipped width is 540.
    support->setProjectionMatrix(mViewPort.x < 0 ? -mViewPort.x / scaleX : 0.0,
                                 mViewPort.y < 0 ? -mViewPort.y / scaleY : 0.0, mClippedViewPort.width / scaleX,
                                 mClippedViewPort.height / scaleY, stage->stageWidth(), stage->stageHeight(), &camera);
    // Comes after the render target is set back, so the back buffer is what gets cleared. A shared
    // context keeps what its owner has already drawn.
    if (!mShareContext) RenderSupport::clear(stage->color(), 1.0);

    stage->render(*support, 1.0);
    // Finishes the last open batch; it must come before the draw count is read and the frame is
    // presented.
    support->finishQuadBatch();

    if (mStatsDisplay && lumen_internal::StatsHooks::setDrawCount)
        lumen_internal::StatsHooks::setDrawCount(*mStatsDisplay, support->drawCount());
    if (!mShareContext) context->present();
}

// render calls this every frame, so an unchanged viewport returns at once. forceUpdate is for
// changes the comparison cannot see, such as a new context or another antialiasing value.
void Lumen::updateViewPort(bool forceUpdate) {
    if (!forceUpdate && mPreviousViewPort.width == mViewPort.width && mPreviousViewPort.height == mViewPort.height &&
        mPreviousViewPort.x == mViewPort.x && mPreviousViewPort.y == mViewPort.y)
        return;
    // The numbers are copied, so the next call notices a viewport that was altered in place.
    mPreviousViewPort.setTo(mViewPort.x, mViewPort.y, mViewPort.width, mViewPort.height);
    mClippedViewPort =
        mViewPort.intersection(Rectangle(0, 0, mNativeStage->stageWidth(), mNativeStage->stageHeight()));
    // The back buffer of a shared context is its owner's affair. The clipped viewport is still
    // needed for the projection and has been updated above.
    if (mShareContext) return;

    // A small buffer first, so that moving the GPU stage never leaves it outside the native stage.
    if (mProfile == "baselineConstrained") configureBackBuffer(32, 32, mAntiAliasing, true);
    mGpuStage->setX(mClippedViewPort.x);
    mGpuStage->setY(mClippedViewPort.y);
    configureBackBuffer(platform::toInt32(mClippedViewPort.width), platform::toInt32(mClippedViewPort.height),
                        mAntiAliasing, true, mSupportHighResolutions);

    const std::optional<double> nativeScale = mNativeStage->contentsScaleFactor();
    // Stays at 1 unless high resolutions are wanted and the native stage reports a factor.
    mNativeStageContentScaleFactor = mSupportHighResolutions && nativeScale ? *nativeScale : 1.0;
}

void Lumen::configureBackBuffer(int32_t width, int32_t height, int32_t antiAlias, bool enableDepthAndStencil,
                                bool wantsBestResolution) {
    // Depth and stencil are left out where the system lacks them, even though both callers ask for
    // them.
    enableDepthAndStencil = enableDepthAndStencil && SystemUtil::supportsDepthAndStencil();
    mContext->configureBackBuffer(width, height, antiAlias, enableDepthAndStencil, wantsBestResolution);
}

// Gives native children of the overlay the coordinates of the stage: a child at x appears at the
// viewport's x plus x times the scale.
void Lumen::updateNativeOverlay() {
    mNativeOverlay->setX(mViewPort.x);
    mNativeOverlay->setY(mViewPort.y);
    mNativeOverlay->setScaleX(mViewPort.width / mStage->stageWidth());
    mNativeOverlay->setScaleY(mViewPort.height / mStage->stageHeight());
}

// --- native input ---

std::vector<std::string> Lumen::touchEventTypes() const {
    std::vector<std::string> types;
    if (multitouchEnabled()) {
        types.push_back(platform::NativeTouchEvent::TOUCH_BEGIN);
        types.push_back(platform::NativeTouchEvent::TOUCH_MOVE);
        types.push_back(platform::NativeTouchEvent::TOUCH_END);
    }
    // With multitouch and a cursor both kinds are registered. onTouch then drops the primary
    // finger, so it is not counted twice.
    if (!multitouchEnabled() || platform::Mouse::supportsCursor()) {
        types.push_back(platform::NativeMouseEvent::MOUSE_DOWN);
        types.push_back(platform::NativeMouseEvent::MOUSE_MOVE);
        types.push_back(platform::NativeMouseEvent::MOUSE_UP);
    }
    return types;
}

void Lumen::onTouch(NativeEvent* event) {
    if (!mStarted) return;
    platform::KeepAlive keep(this);

    // A mouse keeps these defaults: touch ID 0, with pressure and size 1.
    double globalX, globalY, pressure = 1.0, width = 1.0, height = 1.0;
    int32_t touchID = 0;
    const std::string& type = event->type();
    if (auto* mouse = dynamic_cast<platform::NativeMouseEvent*>(event)) {
        globalX = mouse->stageX();
        globalY = mouse->stageY();
        // The button state is remembered because a mouse move becomes MOVED or HOVER depending on
        // it.
        if (type == platform::NativeMouseEvent::MOUSE_DOWN)
            mLeftMouseDown = true;
        else if (type == platform::NativeMouseEvent::MOUSE_UP)
            mLeftMouseDown = false;
    } else if (auto* touch = dynamic_cast<platform::NativeTouchEvent*>(event)) {
        // With a cursor, the primary finger also arrives as the mouse.
        if (platform::Mouse::supportsCursor() && touch->isPrimaryTouchPoint()) return;
        globalX = touch->stageX();
        globalY = touch->stageY();
        touchID = touch->touchPointID();
        pressure = touch->pressure();
        width = touch->sizeX();
        height = touch->sizeY();
    } else {
        return;
    }

    std::string_view phase;
    if (type == platform::NativeTouchEvent::TOUCH_BEGIN || type == platform::NativeMouseEvent::MOUSE_DOWN)
        phase = TouchPhase::BEGAN;
    else if (type == platform::NativeTouchEvent::TOUCH_MOVE)
        phase = TouchPhase::MOVED;
    else if (type == platform::NativeTouchEvent::TOUCH_END || type == platform::NativeMouseEvent::MOUSE_UP)
        phase = TouchPhase::ENDED;
    else if (type == platform::NativeMouseEvent::MOUSE_MOVE)
        phase = mLeftMouseDown ? TouchPhase::MOVED : TouchPhase::HOVER;
    else
        return;

    // A zero-sized viewport would put every touch at an infinite position.
    if (!(mViewPort.width != 0 && mViewPort.height != 0)) return;
    // Maps native to stage coordinates. On a stage 320 wide in a viewport at x 100 and 640 wide, a
    // touch at 420 lands at 320 * 320 / 640 = 160.
    const double x = mStage->stageWidth() * (globalX - mViewPort.x) / mViewPort.width;
    const double y = mStage->stageHeight() * (globalY - mViewPort.y) / mViewPort.height;

    Ref<TouchProcessor> touchProcessor = mTouchProcessor;
    // Touches are queued here; the processor is advanced with the frame, in advanceTime.
    touchProcessor->enqueue(touchID, phase, x, y, pressure, width, height);
    // Objects under the cursor see it hover again at once.
    if (type == platform::NativeMouseEvent::MOUSE_UP && platform::Mouse::supportsCursor())
        touchProcessor->enqueue(touchID, TouchPhase::HOVER, x, y);
}

void Lumen::onMouseLeave() { mTouchProcessor->enqueueMouseLeftStage(); }

void Lumen::onKey(NativeEvent* event) {
    if (!mStarted) return;
    auto* native = dynamic_cast<platform::NativeKeyboardEvent*>(event);
    if (!native) return;
    platform::KeepAlive keep(this);
    // Translates the native key event into one for the display tree, with the same type, codes and
    // modifier keys.
    auto keyEvent = platform::makeRef<KeyboardEvent>(native->type(), native->charCode(), native->keyCode(),
                                                     native->keyLocation(), native->ctrlKey(), native->altKey(),
                                                     native->shiftKey());
    makeCurrent();
    Ref<Stage> stage = mStage;
    stage->broadcastEvent(keyEvent.get());
    // Passes a listener's veto back, so the platform skips its default reaction as well.
    if (keyEvent->isDefaultPrevented()) native->preventDefault();
}

void Lumen::onResize(NativeEvent* event) {
    auto* nativeStage = dynamic_cast<platform::NativeStage*>(event->target());
    if (!nativeStage) return;
    const int32_t width = nativeStage->stageWidth();
    const int32_t height = nativeStage->stageHeight();

    // The size is the one of the native event, also when the dispatch waits for a new context.
    const Callback dispatchResize = Callback::withSelf([this, width, height](const Callback& self) {
        platform::KeepAlive keep(this);
        makeCurrent();
        removeEventListener(Event::GPU_CONTEXT_CREATE, self);
        Ref<Stage> stage = mStage;
        stage->dispatchEvent(platform::makeRef<ResizeEvent>(Event::RESIZE, width, height).get());
    });
    if (contextValid())
        dispatchResize();
    else
        addEventListener(Event::GPU_CONTEXT_CREATE, dispatchResize);
}

// --- program registry ---

platform::Program3D* Lumen::registerProgram(std::string_view name, const platform::ByteArray& vertexShader,
                                            const platform::ByteArray& fragmentShader) {
    // A program already under this name is disposed first, so pointers to it from earlier calls
    // must not be used after this one.
    deleteProgram(name);
    Ref<platform::Program3D> program = platform::deref(mContext, "context").createProgram();
    program->upload(vertexShader, fragmentShader);
    // The registry keeps the program; the caller gets a plain pointer that lasts until the name is
    // deleted or registered again, or the context is replaced.
    return (programs()[std::string(name)] = program).get();
}

platform::Program3D* Lumen::registerProgramFromSource(std::string_view name, const std::string& vertexShader,
                                                      const std::string& fragmentShader) {
    // Replaces an earlier program just as registerProgram does, but leaves creation and upload to
    // the assembler.
    deleteProgram(name);
    Ref<platform::Program3D> program = RenderSupport::assembleShader(vertexShader, fragmentShader);
    return (programs()[std::string(name)] = program).get();
}

void Lumen::deleteProgram(std::string_view name) {
    ContextData::Programs& registry = programs();
    auto it = registry.find(name);
    if (it == registry.end() || !it->second) return;
    // This reference keeps the program alive once its entry is gone, so that dispose can still be
    // called on it. Erasing first means the registry does not offer a disposed program.
    Ref<platform::Program3D> program = it->second;
    registry.erase(it);
    program->dispose();
}

platform::Program3D* Lumen::getProgram(std::string_view name) {
    ContextData::Programs& registry = programs();
    auto it = registry.find(name);
    // An unknown name gives null.
    return it == registry.end() ? nullptr : it->second.get();
}

bool Lumen::hasProgram(std::string_view name) { return programs().find(name) != programs().end(); }

// --- properties ---

ContextData& Lumen::contextData() const { return dataFor(mGpuStage.get(), false); }

// Null when no instance is current.
Juggler* Lumen::currentJuggler() noexcept { return sCurrent ? sCurrent->juggler() : nullptr; }

void Lumen::setHandleLostContext(bool value) {
    if (sCurrent)
        throw platform::IllegalOperationError("'handleLostContext' must be set before Lumen instance is created");
    sHandleLostContext = value;
}

bool Lumen::multitouchEnabled() { return platform::Multitouch::inputMode() == platform::Multitouch::TOUCH_POINT; }

void Lumen::setMultitouchEnabled(bool value) {
    // The constructor picks its touch event types once, so a later change would not reach an
    // instance that is already listening.
    if (sCurrent)
        throw platform::IllegalOperationError("'multitouchEnabled' must be set before Lumen instance is created");
    platform::Multitouch::setInputMode(value ? platform::Multitouch::TOUCH_POINT : platform::Multitouch::NONE);
}

int32_t Lumen::backBufferWidth() const { return platform::toInt32(mClippedViewPort.width); }
int32_t Lumen::backBufferHeight() const { return platform::toInt32(mClippedViewPort.height); }
double Lumen::backBufferPixelsPerPoint() const { return platform::toInt32(mNativeStageContentScaleFactor); }

// Pixels per stage unit: a viewport 640 wide with a native factor of 2 and a stage 320 wide gives
// 4.
double Lumen::contentScaleFactor() const {
    return mViewPort.width * mNativeStageContentScaleFactor / mStage->stageWidth();
}

void Lumen::setSimulateMultitouch(bool value) {
    mSimulateMultitouch = value;
    // Before there is a context the value is just stored; initialize hands it to the processor.
    if (mContext) mTouchProcessor->setSimulateMultitouch(value);
}

void Lumen::setEnableErrorChecking(bool value) {
    mEnableErrorChecking = value;
    // Likewise applied at once or, without a context, by initializeGraphicsAPI.
    if (mContext) mContext->setEnableErrorChecking(value);
}

void Lumen::setAntiAliasing(int32_t value) {
    if (mAntiAliasing == value) return;
    mAntiAliasing = value;
    // The back buffer must be set up again although the viewport is the same. Without a valid
    // context the stored value is used when the next one arrives.
    if (contextValid()) updateViewPort(true);
}

void Lumen::setSupportHighResolutions(bool value) {
    if (mSupportHighResolutions == value) return;
    mSupportHighResolutions = value;
    if (contextValid()) updateViewPort(true);
}

void Lumen::setTouchProcessor(const Ref<TouchProcessor>& value) {
    // Setting the same processor must stop here, or the one still in use would be disposed.
    if (value == mTouchProcessor) return;
    if (mTouchProcessor) mTouchProcessor->dispose();
    mTouchProcessor = value;
}

void Lumen::setRootClass(RootClass value) {
    if (mRootClass && mRoot) throw platform::Error("Root class may not change after root has been instantiated");
    // The first class set stays: another one is ignored before the root exists and refused
    // afterwards.
    if (mRootClass) return;
    mRootClass = std::move(value);
    // The context came first and initialize found no class, so the root is made now.
    if (mContext) initializeRoot();
}

// Having a parent counts as shown, so a display that other code has removed reads as hidden.
bool Lumen::showStats() const { return mStatsDisplay && mStatsDisplay->parent(); }

void Lumen::setShowStats(bool value) {
    // Past this test, hiding implies that the display exists and has a parent, so it needs no null
    // check.
    if (value == showStats()) return;
    if (!value)
        mStatsDisplay->removeFromParent();
    else if (mStatsDisplay)
        mStage->addChild(mStatsDisplay);
    else
        showStatsAt();
}

// Shows the statistics box at an edge or in the centre. Called before there is a context, it waits
// once for the root and then calls itself with copies of the alignment words, because the views
// may not last that long.
void Lumen::showStatsAt(std::string_view hAlign, std::string_view vAlign, double scale) {
    if (!mContext) {
        // Once there is a context and a root.
        addEventListener(Event::ROOT_CREATED, Callback::withSelf([this, h = std::string(hAlign), v = std::string(vAlign),
                                                                  scale](const Callback& self) {
                             removeEventListener(Event::ROOT_CREATED, self);
                             showStatsAt(h, v, scale);
                         }));
        return;
    }
    if (!mStatsDisplay) {
        // Without a create hook there is no display to show, and the call ends quietly.
        if (!lumen_internal::StatsHooks::create) return;
        mStatsDisplay = lumen_internal::StatsHooks::create();
        mStatsDisplay->setTouchable(false);
    }
    mStage->addChild(mStatsDisplay);
    // Scaled before it is measured, since the width and height read below place the box. At the
    // right edge of a stage 320 wide, a box 60 wide goes to 260; an unknown alignment word centres
    // it.
    mStatsDisplay->setScaleX(scale);
    mStatsDisplay->setScaleY(scale);

    const double stageWidth = mStage->stageWidth();
    const double stageHeight = mStage->stageHeight();
    const double boxWidth = mStatsDisplay->width();
    const double boxHeight = mStatsDisplay->height();
    if (hAlign == "left")
        mStatsDisplay->setX(0);
    else if (hAlign == "right")
        mStatsDisplay->setX(stageWidth - boxWidth);
    else
        mStatsDisplay->setX(platform::toInt32((stageWidth - boxWidth) * 0.5));
    if (vAlign == "top")
        mStatsDisplay->setY(0);
    else if (vAlign == "bottom")
        mStatsDisplay->setY(stageHeight - boxHeight);
    else
        mStatsDisplay->setY(platform::toInt32((stageHeight - boxHeight) * 0.5));
}

}  // namespace lumen
