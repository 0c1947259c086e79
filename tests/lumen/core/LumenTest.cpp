/*
 * Runs Lumen instances on a headless host with a software GPU backend and checks what shows from
 * outside: events, trace lines, the native overlay, drawn pixels and the backend's counters.
 * HeadlessLumen sets up host, backend and instance from its options, and step() moves them on by
 * whole host frames. A test that wants to see the start-up itself passes waitForContext = false,
 * attaches its listeners and only then steps. The current instance, the list of instances and the
 * lost-context and multitouch settings belong to the whole process, so a test relies on the one
 * before it having cleaned up. Helpers record what a backend, a juggler entry or a touch processor
 * was asked to do, and the assertions compare those logs.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lumen/core/Lumen.h"
#include "lumen/display/Image.h"
#include "lumen/display/Quad.h"
#include "lumen/display/Sprite.h"
#include "lumen/display/Stage.h"
#include "lumen/events/EnterFrameEvent.h"
#include "lumen/events/KeyboardEvent.h"
#include "lumen/events/ResizeEvent.h"
#include "lumen/events/Touch.h"
#include "lumen/events/TouchEvent.h"
#include "lumen/events/TouchProcessor.h"
#include "lumen/textures/Texture.h"
#include "platform/runtime/Capabilities.h"
#include "platform/native/NativeEvent.h"
#include "platform/native/NativeShape.h"
#include "platform/native/NativeText.h"
#include "platform/core/Numbers.h"
#include "platform/core/Trace.h"
#include "platform/gpu/GpuContext.h"
#include "platform/gpu/GpuTypes.h"
#include "support/ErrorMessage.h"
#include "support/LumenFixture.h"

using namespace lumen;
using platform::Callback;
using platform::makeRef;
using platform::Ref;
using platform::Value;
using testsupport::HeadlessLumen;
using testsupport::messageOf;
using Strings = std::vector<std::string>;

namespace {

// A type of its own, so that a cast to Scene tells a root made from this class from one made from
// plain Sprite.
class Scene : public Sprite {};
// Can be passed to RootClass::of, but is no DisplayObject, so making a root from it has to fail.
class NotADisplayObject : public platform::Object {};

// The software backend with a script of what each profile's request does, and a log of the
// profiles asked for (with the host frame of each request).
class ScriptedBackend : public platform::gpu::soft::SoftBackend {
public:
    // Context passes the request on unchanged, and so does a profile that has no entry in
    // outcomes.
    enum class Outcome { Context, Throw, ErrorEvent };
    std::map<std::string, Outcome> outcomes;
    Strings requested;

    // The profile is logged before anything can fail, so a request that throws still appears in
    // the list. The failure is armed just before the base class is called and so meets this very
    // request; the next profile gets its own outcome.
    void beginRequest(std::string_view renderMode, platform::Profile profile) override {
        const std::string name = platform::gpu::profileName(profile);
        requested.push_back(name);
        auto it = outcomes.find(name);
        if (it != outcomes.end() && it->second == Outcome::Throw) failNextRequest("No " + name + " here");
        if (it != outcomes.end() && it->second == Outcome::ErrorEvent) answerNextRequestWithError(3702, "refused");
        SoftBackend::beginRequest(renderMode, profile);
    }
};

// Counts how often and by how much it was advanced.
struct Animated : platform::Object, IAnimatable {
    // One entry per advanceTime() call, so the size tells how many frames reached the juggler.
    std::vector<double> steps;
    void advanceTime(double time) override { steps.push_back(time); }
};

// Records the framework events of an instance as "type" or "type:data".
struct LumenLog {
    Strings events;
    // The callbacks keep a pointer to this log, so it must stay in place for as long as one of the
    // listed events may still be sent.
    void listen(Lumen& lumen, const Strings& types) {
        for (const std::string& type : types)
            lumen.addEventListener(type, Callback([this](Event* e) {
                                       // Only string data is written out. A fatal error is logged
                                       // as "fatalError:" and its message, while an event that
                                       // carries an object, such as the new root, is logged by its
                                       // type alone.
                                       events.push_back(e->data().isString() ? e->type() + ":" + e->data().toString()
                                                                             : e->type());
                                   }));
    }
};

// The fatal-error box on the overlay: its message, or "" when there is none.
std::string fatalBoxText(const Lumen& lumen) {
    platform::NativeSprite* overlay = lumen.nativeOverlay();
    // The box consists of two children, the dark shape behind and the text field in front. Another
    // count, or other types at these places, reads as no box.
    if (overlay->numChildren() != 2) return "";
    auto* shape = dynamic_cast<platform::NativeShape*>(overlay->getChildAt(0));
    auto* text = dynamic_cast<platform::NativeTextField*>(overlay->getChildAt(1));
    if (!shape || !text) return "";
    return text->text();
}

// Builds the array form of the profile option, a list to try in order, as opposed to a single name
// or "auto".
Value profiles(std::initializer_list<Value> names) { return Value::newArray(names); }

}  // namespace

// Whether a context is accepted depends on the driver, the render mode and the profiles still left
// to try. A software context is passed over only if the render mode did not ask for software and
// another profile remains.
TEST(Lumen, ProfilesAreTriedInOrderUntilOneIsAccepted) {
    using O = ScriptedBackend::Outcome;
    struct Case {
        const char* name;
        Value profile;
        std::string renderMode;
        std::string driverInfo;
        // Names only the profiles that fail; the others get a context.
        std::map<std::string, O> outcomes;
        Strings requested;
        std::string accepted;
    };
    const std::string software = platform::gpu::soft::SoftBackend::DRIVER_INFO;
    // The first three cases differ only in driver and render mode. With the software driver under
    // "auto" the whole list is asked for and the last profile is kept. A hardware driver, or the
    // render mode "software", ends the search at its first entry, standardExtended.
    const std::vector<Case> cases = {
        {"auto rejects software contexts while profiles remain", Value("auto"), "auto", software, {},
         Lumen::AUTO_PROFILES, "baselineConstrained"},
        {"auto takes the first hardware context", Value("auto"), "auto", "Hardware test driver", {},
         {"standardExtended"}, "standardExtended"},
        {"a software render mode takes a software context", Value("auto"), "software", software, {},
         {"standardExtended"}, "standardExtended"},
        {"a single profile accepts a software context", Value("baselineConstrained"), "auto", software, {},
         {"baselineConstrained"}, "baselineConstrained"},
        {"a list goes on after a request that throws and one that fails",
         profiles({"standard", "baseline", "baselineConstrained"}), "auto", software,
         {{"standard", O::Throw}, {"baseline", O::ErrorEvent}}, {"standard", "baseline", "baselineConstrained"},
         "baselineConstrained"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto backend = makeRef<ScriptedBackend>();
        backend->setDriverInfo(c.driverInfo);
        backend->outcomes = c.outcomes;
        // Without waiting, the constructor returns before a context is announced, so the log below
        // is attached in time to see the event.
        HeadlessLumen app({.rootClass = RootClass::of<Scene>(),
                           .backend = backend,
                           .renderMode = c.renderMode,
                           .profile = c.profile,
                           .waitForContext = false});
        LumenLog log;
        log.listen(*app.lumen, {Event::GPU_CONTEXT_CREATE, Event::FATAL_ERROR});
        // Each retry waits for a 1 ms timer, which the host runs once per frame.
        app.step(8);
        EXPECT_EQ(backend->requested, c.requested);
        EXPECT_EQ(app.lumen->profile(), c.accepted);
        // One event in each case, even where several contexts were created: a context that is
        // passed over is not announced, and an earlier profile's failure is not reported as fatal.
        EXPECT_EQ(log.events, Strings{Event::GPU_CONTEXT_CREATE});
        EXPECT_TRUE(app.lumen->contextValid());
        EXPECT_EQ(app.lumen->context()->profile(), c.accepted);
        EXPECT_EQ(fatalBoxText(*app.lumen), "");
    }
}

// With no profile left, the failure becomes one FATAL_ERROR event, a trace line and the box on the
// overlay, all with the same message, and the instance ends up stopped and without a root.
TEST(Lumen, EveryProfileFailingShowsTheFatalBox) {
    using O = ScriptedBackend::Outcome;
    struct Case {
        const char* name;
        std::map<std::string, O> outcomes;
        // Decides the wording for error events: "Desktop" points to renderMode, "PlugIn" to wmode.
        // A request that throws brings its own text instead.
        std::string playerType;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"error events on a desktop", {{"baseline", O::ErrorEvent}, {"baselineConstrained", O::ErrorEvent}}, "Desktop",
         "GpuContext not available! Possible reasons: wrong renderMode or missing device support."},
        {"error events elsewhere", {{"baseline", O::ErrorEvent}, {"baselineConstrained", O::ErrorEvent}}, "PlugIn",
         "GpuContext not available! Possible reasons: wrong wmode or missing device support."},
        // The last request throws inside a timer, where nobody could catch it.
        {"a last request that throws", {{"baseline", O::ErrorEvent}, {"baselineConstrained", O::Throw}}, "Desktop",
         "No baselineConstrained here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Capabilities::Values caps;
        caps.playerType = c.playerType;
        // Declared before the instance and therefore destroyed after it, so the player type holds
        // for the instance's whole life.
        platform::CapabilitiesScope scope(caps);
        auto backend = makeRef<ScriptedBackend>();
        backend->outcomes = c.outcomes;
        HeadlessLumen app({.rootClass = RootClass::of<Scene>(),
                           .backend = backend,
                           .profile = profiles({"baseline", "baselineConstrained"}),
                           .waitForContext = false});
        LumenLog log;
        log.listen(*app.lumen, {Event::GPU_CONTEXT_CREATE, Event::FATAL_ERROR});
        platform::TraceCapture trace;
        app.step(5);
        EXPECT_EQ(backend->requested, (Strings{"baseline", "baselineConstrained"}));
        // GPU_CONTEXT_CREATE is listened for as well, so this single entry also shows that no
        // context was announced.
        EXPECT_EQ(log.events, Strings{"fatalError:" + c.message});
        EXPECT_EQ(fatalBoxText(*app.lumen), c.message);
        EXPECT_TRUE(trace.contains("[Lumen] " + c.message));
        EXPECT_FALSE(app.lumen->isStarted());
        EXPECT_EQ(app.lumen->root(), nullptr);
    }

    // The box covers the framework stage and centres the message on it, in stage points.
    auto backend = makeRef<ScriptedBackend>();
    backend->outcomes = {{"baselineConstrained", O::ErrorEvent}};
    // The window is 400 × 300 while the stage is set to 800 × 600 below. The two differ so that a
    // box laid out in window pixels would fail the checks on its rectangle and position.
    HeadlessLumen app({.width = 400, .height = 300, .backend = backend, .waitForContext = false});
    app.stage().setStageWidth(800);
    app.stage().setStageHeight(600);
    app.step();
    auto* shape = dynamic_cast<platform::NativeShape*>(app.lumen->nativeOverlay()->getChildAt(0));
    auto* text = dynamic_cast<platform::NativeTextField*>(app.lumen->nativeOverlay()->getChildAt(1));
    ASSERT_TRUE(shape && text);
    ASSERT_EQ(shape->graphics().filledRects().size(), 1u);
    const auto& fill = shape->graphics().filledRects()[0];
    EXPECT_EQ(fill.rect, platform::Rectangle(0, 0, 800, 600));
    EXPECT_EQ(fill.color, 0x000000u);
    EXPECT_DOUBLE_EQ(fill.alpha, 0.8);
    EXPECT_EQ(text->defaultTextFormat().font, "Verdana");
    EXPECT_EQ(text->defaultTextFormat().size, 14);
    EXPECT_EQ(text->defaultTextFormat().color, 0xFFFFFFu);
    EXPECT_EQ(text->defaultTextFormat().align, "center");
    EXPECT_TRUE(text->wordWrap());
    EXPECT_EQ(text->backgroundColor(), 0x550000u);
    EXPECT_DOUBLE_EQ(text->width(), 600);
    EXPECT_GT(text->height(), 14);
    // The field is 600 wide on a stage of 800, which leaves (800 - 600) / 2 = 100 on either side.
    // Its height depends on how the text wraps, so y is worked out from the measured height.
    EXPECT_DOUBLE_EQ(text->x(), 100);
    EXPECT_DOUBLE_EQ(text->y(), (600 - text->height()) / 2);
    // The 400 × 300 viewport shows the 800 × 600 stage at half size, and the overlay with it.
    EXPECT_DOUBLE_EQ(app.lumen->nativeOverlay()->scaleX(), 0.5);
}

// In a list with profiles left, a throwing request only moves the search on; here the error leaves
// the constructor and reaches the caller. By then the instance must be out of the static registry
// again, or current() would point to an object that was never finished.
TEST(Lumen, AFirstRequestThatThrowsLeavesNoInstanceBehind) {
    auto backend = makeRef<platform::gpu::soft::SoftBackend>();
    backend->failNextRequest("Out of devices");
    EXPECT_EQ(messageOf<platform::Error>([&] { HeadlessLumen app({.backend = backend}); }), "Out of devices");
    EXPECT_EQ(Lumen::current(), nullptr);
    EXPECT_TRUE(Lumen::all().empty());

    // A bare host, so that Lumen's constructor can be called directly with arguments it has to
    // refuse.
    platform::HeadlessHost host;
    struct Case {
        Value profile;
        std::string message;
    };
    // A number and null are neither a string nor an array, and both are refused with the same
    // message.
    for (const Case& c : {Case{Value(3), "Profile must be of type 'String' or 'Array'"},
                          Case{Value(nullptr), "Profile must be of type 'String' or 'Array'"}}) {
        EXPECT_EQ(messageOf<platform::ArgumentError>([&] {
                      makeRef<Lumen>(RootClass(), host.stageRef(), std::nullopt, nullptr, "auto", c.profile);
                  }),
                  c.message);
        // A refused constructor must leave nothing on the native stage, which also gives the next
        // case an empty one to start from.
        EXPECT_EQ(host.stage().numChildren(), 0);
    }
    EXPECT_EQ(messageOf<platform::ArgumentError>([&] { makeRef<Lumen>(RootClass(), nullptr); }),
              "Stage must not be null");
    EXPECT_EQ(Lumen::current(), nullptr);
}

// Follows the root from before the first context through a context loss, and ends with the error
// for changing the class afterwards.
TEST(Lumen, TheRootIsCreatedOnceAtIndexZero) {
    HeadlessLumen app({.rootClass = RootClass::of<Scene>(), .waitForContext = false});
    std::vector<DisplayObject*> created;
    // Attached before the first step, because the root is created during it and the event would be
    // missed later.
    app.lumen->addEventListener(Event::ROOT_CREATED,
                                Callback([&](Event* e) { created.push_back(e->data().refAs<DisplayObject>()); }));
    // Something put on the stage before the context exists stays above the root.
    auto early = makeRef<Sprite>();
    // Takes index 0 for now; the root is inserted below it and moves it to index 1.
    app.stage().addChild(early);
    EXPECT_EQ(app.lumen->root(), nullptr);

    app.step();
    ASSERT_NE(app.root<Scene>(), nullptr);
    EXPECT_EQ(created, std::vector<DisplayObject*>{app.lumen->root()});
    EXPECT_EQ(app.stage().getChildAt(0), app.lumen->root());
    EXPECT_EQ(app.stage().getChildAt(1), early.get());

    DisplayObject* root = app.lumen->root();
    app.loseContext();
    app.step(2);
    EXPECT_TRUE(app.lumen->contextValid());
    EXPECT_EQ(app.lumen->root(), root);
    // Still one entry after the second context, so the root was neither made again nor announced
    // again.
    EXPECT_EQ(created.size(), 1u);

    // The class is fixed once the root exists.
    EXPECT_EQ(messageOf<platform::Error>([&] { app.lumen->setRootClass(RootClass::of<Sprite>()); }),
              "Root class may not change after root has been instantiated");
}

// The options have already set Scene, so this second class is dropped without an error. Once the
// root exists, the same call throws instead.
TEST(Lumen, ARootClassSetBeforeTheContextStaysTheFirst) {
    HeadlessLumen app({.rootClass = RootClass::of<Scene>(), .waitForContext = false});
    app.lumen->setRootClass(RootClass::of<Sprite>());
    app.step();
    EXPECT_NE(app.root<Scene>(), nullptr);
}

// With a valid context and no class there is simply no root. setRootClass() then creates it inside
// the call, which is why an unsuitable class fails right there, in front of the caller.
TEST(Lumen, ARootClassSetLaterIsMadeAtOnceAndMustBeADisplayObject) {
    {
        HeadlessLumen app;
        EXPECT_EQ(app.lumen->root(), nullptr);
        app.lumen->setRootClass(RootClass::of<Scene>());
        EXPECT_NE(app.root<Scene>(), nullptr);
        EXPECT_EQ(app.stage().getChildAt(0), app.lumen->root());
    }
    HeadlessLumen app;
    EXPECT_EQ(messageOf<platform::Error>([&] { app.lumen->setRootClass(RootClass::of<NotADisplayObject>()); }),
              "Invalid root class: [class NotADisplayObject]");
    // The failed attempt must leave neither a root nor a child on the stage.
    EXPECT_EQ(app.lumen->root(), nullptr);
    EXPECT_EQ(app.stage().numChildren(), 0);
}

// Draws a scene, loses the context, lets a new one arrive and compares the two frames pixel by
// pixel. Along the way it separates what survives the loss (root, context data, textures that can
// refill themselves) from what must be registered again (programs).
TEST(Lumen, RecoversFromALostContext) {
    HeadlessLumen app({.width = 64, .height = 64, .color = 0x000080, .rootClass = RootClass::of<Scene>()});
    // A texture that refills itself, a coloured quad and a program of the caller's own.
    auto image = makeRef<Image>(Texture::fromColor(16, 16, 0xFF00FF00));
    image->setX(8);
    image->setY(8);
    auto quad = makeRef<Quad>(8, 8, 0xFF0000);
    quad->setX(40);
    app.root<Scene>()->addChild(image);
    app.root<Scene>()->addChild(quad);
    // Registered but used by no object, so no frame will bring it back after the loss. It tells
    // programs restored by drawing from programs that were merely kept.
    app.lumen->registerProgramFromSource("own", "m44 op, va0, vc0", "mov oc, fc0");
    ContextData* data = &app.lumen->contextData();
    data->set("other", Value("kept"));
    LumenLog log;
    // The root exists already, so a ROOT_CREATED entry in this log would mean that recovery had
    // made a second one.
    log.listen(*app.lumen, {Event::GPU_CONTEXT_CREATE, Event::ROOT_CREATED, Event::FATAL_ERROR});
    app.step();
    const Ref<platform::BitmapData> before = app.frame();
    ASSERT_TRUE(before);
    // The image covers 8 to 23 in both directions and the quad 40 to 47 by 0 to 7, so the three
    // points hit the image, the quad and the background. getPixel() leaves out alpha, hence
    // 0x00FF00 for the colour 0xFF00FF00.
    EXPECT_EQ(before->getPixel(12, 12), 0x00FF00u);
    EXPECT_EQ(before->getPixel(42, 2), 0xFF0000u);
    EXPECT_EQ(before->getPixel(60, 60), 0x000080u);
    const std::vector<std::string> programsBefore = [&] {
        std::vector<std::string> names;
        for (const auto& [name, program] : data->programs()) names.push_back(name);
        return names;
    }();
    // Holding the old context keeps its address from being used again; otherwise the comparison
    // with the new pointer could not be relied on.
    const Ref<platform::GpuContext> first(app.lumen->context());

    // Drops the lines of the first start, so that the trace below holds only what recovery writes.
    app.trace.clear();
    app.loseContext();
    EXPECT_FALSE(app.lumen->contextValid());
    // A frame without a context does nothing at all.
    const uint64_t presents = app.backend->stats().presents;
    // Sends only the frame event, since app.step() would also bring the new context.
    app.host.dispatchEnterFrame();
    EXPECT_EQ(app.backend->stats().presents, presents);

    // The new context starts with an empty registry; the frame registers again what it draws with.
    size_t programsAtRecovery = 99;
    // The counter starts at 99, so a later 0 shows both that the listener ran and that the
    // registry was empty at that moment.
    app.lumen->addEventListener(Event::GPU_CONTEXT_CREATE,
                                Callback([&] { programsAtRecovery = app.lumen->contextData().programs().size(); }));
    app.step();
    ASSERT_TRUE(app.lumen->contextValid());
    EXPECT_NE(app.lumen->context(), first.get());
    // Recovery is announced by this event alone: no new root and no fatal error.
    EXPECT_EQ(log.events, Strings{Event::GPU_CONTEXT_CREATE});
    EXPECT_EQ(app.trace.lines(), (Strings{"[Lumen] Initialization complete.",
                                          "[Lumen] Display Driver: " + platform::gpu::soft::SoftBackend::DRIVER_INFO}));
    EXPECT_EQ(programsAtRecovery, 0u);
    EXPECT_FALSE(app.lumen->hasProgram("own"));
    // The names that the first frame had drawn with must all be back and uploaded after one new
    // frame. "own" is skipped because nothing draws with it.
    for (const std::string& name : programsBefore) {
        if (name == "own") continue;
        ASSERT_TRUE(app.lumen->hasProgram(name)) << name;
        EXPECT_TRUE(app.lumen->getProgram(name)->uploaded());
    }
    // The data of the GPU stage survives, and the frame is drawn as before.
    EXPECT_EQ(&app.lumen->contextData(), data);
    EXPECT_EQ(data->get("other").toString(), "kept");
    // The single step both recovers and draws, which makes exactly one more present than before
    // the loss.
    EXPECT_EQ(app.backend->stats().presents, presents + 1);
    const Ref<platform::BitmapData> after = app.frame();
    // Compares alpha too. ASSERT ends the test at the first difference instead of reporting up to
    // 4096 pixels.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(after->getPixel32(x, y), before->getPixel32(x, y)) << x << "," << y;
}

// Here a lost context is final: no new one is announced, the instance stops and the box explains
// why. The setting comes in through the options because Lumen refuses to change it once an
// instance exists.
TEST(Lumen, ALostContextWithoutRecoveryStopsWithTheFatalBox) {
    HeadlessLumen app({.rootClass = RootClass::of<Scene>(), .handleLostContext = false});
    LumenLog log;
    log.listen(*app.lumen, {Event::GPU_CONTEXT_CREATE, Event::FATAL_ERROR});
    platform::TraceCapture trace;
    app.loseContext();
    app.step();
    // The entry is the only one, although GPU_CONTEXT_CREATE is listened for during the step after
    // the loss.
    EXPECT_EQ(log.events, Strings{"fatalError:The application lost the device context!"});
    EXPECT_EQ(fatalBoxText(*app.lumen), "The application lost the device context!");
    EXPECT_TRUE(trace.contains("[Lumen] Enable 'Lumen.handleLostContext' to avoid this error."));
    EXPECT_FALSE(app.lumen->isStarted());
}

// Separates advancing, meaning the juggler and ENTER_FRAME, from drawing. stop() ends only the
// first, stop(true) ends both, and start() brings both back.
TEST(Lumen, AStoppedInstanceKeepsDrawingUnlessRenderingIsSuspended) {
    HeadlessLumen app({.rootClass = RootClass::of<Scene>()});
    auto animated = makeRef<Animated>();
    app.lumen->juggler()->add(animated.get());
    int enterFrames = 0;
    app.root<Scene>()->addEventListener(Event::ENTER_FRAME, Callback([&] { ++enterFrames; }));

    struct Case {
        const char* name;
        std::function<void(Lumen&)> apply;
        bool advances;
        bool draws;
    };
    // The cases run in this order on one instance, each starting from the state the previous one
    // left. The last therefore shows that start() also lifts the suspension.
    const std::vector<Case> cases = {
        {"started", [](Lumen& l) { l.start(); }, true, true},
        {"stopped", [](Lumen& l) { l.stop(); }, false, true},
        {"stopped with rendering suspended", [](Lumen& l) { l.stop(true); }, false, false},
        {"started again", [](Lumen& l) { l.start(); }, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.apply(*app.lumen);
        // Reset after the change of state, so that only the three frames below are counted.
        animated->steps.clear();
        enterFrames = 0;
        const uint64_t presents = app.backend->stats().presents;
        app.step(3);
        EXPECT_EQ(animated->steps.size(), c.advances ? 3u : 0u);
        EXPECT_EQ(enterFrames, c.advances ? 3 : 0);
        EXPECT_EQ(app.backend->stats().presents - presents, c.draws ? 3u : 0u);
    }
}

// Moves the clock by hand and reads the time each frame reports, including steps that are too long
// or negative.
TEST(Lumen, TheTimeStepFollowsTheClock) {
    HeadlessLumen app({.frameRate = 50, .rootClass = RootClass::of<Scene>()});
    std::vector<double> passed;
    app.root<Scene>()->addEventListener(Event::ENTER_FRAME,
                                        Callback([&](EnterFrameEvent* e) { passed.push_back(e->passedTime()); }));
    struct Case {
        double advanceMs;
        double expected;
    };
    // A long pause counts as one second, and the next frame measures from its end; a clock that
    // goes back gives one frame of the native stage's rate.
    for (const Case& c : {Case{100, 0.1}, Case{2500, 1.0}, Case{20, 0.02}, Case{-500, 1.0 / 50}, Case{40, 0.04}}) {
        passed.clear();
        app.host.clock().advance(c.advanceMs);
        // Called directly, so that each case produces exactly one frame and one ENTER_FRAME event.
        app.lumen->nextFrame();
        ASSERT_EQ(passed.size(), 1u);
        // After the 2500 ms pause the next 20 ms give 0.02, so the 1.5 s cut off are not made up
        // later. After the clock went back 500 ms, 40 ms give 0.04, measured from the earlier time
        // and not from the old one.
        EXPECT_NEAR(passed[0], c.expected, 1e-9) << c.advanceMs;
    }
}

namespace {
// Records what the frame loop queues, as "id:phase@x,y".
class RecordingProcessor : public TouchProcessor {
public:
    using TouchProcessor::TouchProcessor;
    Strings log;
    // Does not call the base class, so the input is only written down and no touch is processed.
    void enqueue(int32_t touchID, std::string_view phase, double globalX, double globalY, double pressure,
                 double width, double height) override {
        std::string line = std::to_string(touchID) + ":" + std::string(phase) + "@" + platform::numberToString(globalX) +
                           "," + platform::numberToString(globalY);
        // Pressure and size are added only if one of them differs from 1, which keeps mouse
        // entries short: "0:began@0,0", but "8:began@100,50 0.5/4/6".
        if (pressure != 1.0 || width != 1.0 || height != 1.0)
            line += " " + platform::numberToString(pressure) + "/" + platform::numberToString(width) + "/" +
                    platform::numberToString(height);
        log.push_back(line);
    }
    void enqueueMouseLeftStage() override { log.push_back("left"); }
};
}  // namespace

// Feeds native input to the instance and reads what reaches the touch processor: the id, the phase
// and the position converted from native pixels to stage points.
TEST(Lumen, NativeInputReachesTheStageInStagePoints) {
    using platform::MouseInput;
    using platform::TouchInput;
    struct Case {
        const char* name;
        bool multitouch;
        // With a cursor, a release is followed by a hover at the same point, and under multitouch
        // the first finger is queued with the mouse's id 0. Without one, there is no such hover
        // and the finger keeps its own id.
        bool cursor;
        // The corner of the viewport is subtracted before scaling. With the viewport at (100, 50),
        // native (740, 530) becomes (640, 480), and at half scale the stage point (320, 240).
        platform::Rectangle viewPort;
        std::vector<platform::NativeInput> input;
        Strings queued;
    };
    const platform::Rectangle full(0, 0, 640, 480);
    const std::vector<Case> cases = {
        {"the mouse hovers, presses, drags and lets go", false, true, full,
         {MouseInput{"mouseMove", 320, 240}, MouseInput{"mouseDown", 320, 240}, MouseInput{"mouseMove", 330, 250},
          MouseInput{"mouseUp", 330, 250}, MouseInput{"mouseMove", 340, 250}},
         {"0:hover@160,120", "0:began@160,120", "0:moved@165,125", "0:ended@165,125", "0:hover@165,125",
          "0:hover@170,125"}},
        {"without a cursor a release hovers nowhere", false, false, full,
         {MouseInput{"mouseDown", 0, 0}, MouseInput{"mouseUp", 64, 48}}, {"0:began@0,0", "0:ended@32,24"}},
        {"a viewport away from the corner", false, true, platform::Rectangle(100, 50, 640, 480),
         {MouseInput{"mouseDown", 100, 50}, MouseInput{"mouseUp", 740, 530}},
         {"0:began@0,0", "0:ended@320,240", "0:hover@320,240"}},
        {"with a cursor the primary finger arrives as the mouse", true, true, full,
         {TouchInput{"touchBegin", 7, 100, 100}, TouchInput{"touchBegin", 8, 200, 100, 0.5, 4, 6},
          TouchInput{"touchEnd", 8, 210, 110}},
         {"0:began@50,50", "8:began@100,50 0.5/4/6", "8:ended@105,55"}},
        {"without a cursor every finger is a touch", true, false, full,
         {TouchInput{"touchBegin", 7, 100, 100}, TouchInput{"touchMove", 7, 120, 100}},
         {"7:began@50,50", "7:moved@60,50"}},
        {"the mouse leaves", false, true, full, {MouseInput{"mouseLeave"}}, {"left"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessLumen app({.width = 640,
                           .height = 480,
                           .viewPort = c.viewPort,
                           .multitouch = c.multitouch,
                           .supportsCursor = c.cursor});
        // Half the viewport in each direction, so one stage point equals two native pixels in all
        // the cases.
        app.stage().setStageWidth(320);
        app.stage().setStageHeight(240);
        auto processor = makeRef<RecordingProcessor>(Ref<Stage>(&app.stage()));
        // Swapped in before the first input, so the log is complete from the start.
        app.lumen->setTouchProcessor(processor);
        // deliver() hands the input over at once, so the log can be read without running a frame.
        for (const platform::NativeInput& in : c.input) app.host.deliver(in);
        EXPECT_EQ(processor->log, c.queued);
    }
}

// While running, keys reach the root and a listener can cancel the native event. After stop(),
// keys and mouse presses are dropped, but the mouse leaving still goes through.
TEST(Lumen, AStoppedInstanceDropsMouseAndKeysButNotTheMouseLeaving) {
    HeadlessLumen app({.rootClass = RootClass::of<Scene>()});
    auto processor = makeRef<RecordingProcessor>(Ref<Stage>(&app.stage()));
    app.lumen->setTouchProcessor(processor);
    Strings keys;
    app.root<Scene>()->addEventListener(KeyboardEvent::KEY_DOWN, Callback([&](KeyboardEvent* e) {
                                            keys.push_back(std::to_string(e->keyCode()));
                                            // Only key 27 is cancelled, so the two events below
                                            // must come back with different results.
                                            if (e->keyCode() == 27) e->preventDefault();
                                        }));

    // A listener's preventDefault reaches the native event.
    auto escape = makeRef<platform::NativeKeyboardEvent>("keyDown", 0, 27);
    auto letter = makeRef<platform::NativeKeyboardEvent>("keyDown", 97, 65, 0, false, false, true);
    // dispatchEvent() returns false once a listener has prevented the default, so the native side
    // can see what a framework listener decided.
    EXPECT_FALSE(app.host.stage().dispatchEvent(escape.get()));
    EXPECT_TRUE(app.host.stage().dispatchEvent(letter.get()));
    EXPECT_EQ(keys, (Strings{"27", "65"}));

    app.lumen->stop();
    app.host.deliver(platform::KeyInput{"keyDown", 66});
    app.host.deliver(platform::MouseInput{"mouseDown", 10, 10});
    app.host.deliver(platform::MouseInput{"mouseLeave"});
    EXPECT_EQ(keys.size(), 2u);
    // The press at (10, 10) left no entry; only the leaving did.
    EXPECT_EQ(processor->log, Strings{"left"});
}

// Uses the instance's own touch processor instead of a recording one, so the whole way from native
// input to a TouchEvent on the stage is covered. Native (320, 240) halves to the stage point (160,
// 120).
TEST(Lumen, ATouchFindsTheObjectUnderItInStagePoints) {
    HeadlessLumen app({.width = 640, .height = 480, .rootClass = RootClass::of<Scene>()});
    app.stage().setStageWidth(320);
    app.stage().setStageHeight(240);
    Strings touches;
    app.stage().addEventListener(TouchEvent::TOUCH, Callback([&](TouchEvent* e) {
                                     for (const Ref<Touch>& t : e->getTouches(&app.stage()))
                                         touches.push_back(t->phase() + "@" + platform::numberToString(t->globalX()) +
                                                           "," + platform::numberToString(t->globalY()));
                                 }));
    // Queued instead of delivered, so that the press arrives as part of the frame that step()
    // runs.
    app.host.queueInput(1, platform::MouseInput{"mouseDown", 320, 240});
    app.step();
    EXPECT_EQ(touches, Strings{"began@160,120"});
}

// With a valid context a resize is passed on at once. During a loss it is held back and sent when
// the new context is there.
TEST(Lumen, AResizeWhileTheContextIsLostWaitsForTheNewContext) {
    HeadlessLumen app;
    Strings sizes;
    app.stage().addEventListener(Event::RESIZE, Callback([&](ResizeEvent* e) {
                                     sizes.push_back(std::to_string(e->width()) + "x" + std::to_string(e->height()));
                                 }));
    app.host.deliver(platform::ResizeInput{500, 400});
    EXPECT_EQ(sizes, Strings{"500x400"});

    app.loseContext();
    // Nothing may be sent yet, because the context is gone; the next check still finds a single
    // entry.
    app.host.deliver(platform::ResizeInput{600, 300});
    // The event carries the size of its native event, whatever happens meanwhile.
    app.host.stage().setStageSize(700, 700);
    EXPECT_EQ(sizes, Strings{"500x400"});
    app.step();
    // It is 600x300, the size of the delivered event, and not the 700x700 that the native stage
    // has by now.
    EXPECT_EQ(sizes, (Strings{"500x400", "600x300"}));
    // Listeners decide what a resize changes; the framework changes nothing by itself.
    EXPECT_EQ(app.stage().stageWidth(), 320);
    EXPECT_EQ(app.lumen->viewPort(), platform::Rectangle(0, 0, 320, 480));
}

// Goes through the static accessors before, during and after the life of one instance. Without one
// they answer null, and 1.0 for the scale factor. The first checks hold only if no earlier test
// left an instance behind.
TEST(Lumen, ClassLevelAccessFollowsTheCurrentInstance) {
    EXPECT_EQ(Lumen::current(), nullptr);
    EXPECT_EQ(Lumen::currentJuggler(), nullptr);
    EXPECT_EQ(Lumen::currentContext(), nullptr);
    EXPECT_EQ(Lumen::currentContentScaleFactor(), 1.0);

    HeadlessLumen app;
    Lumen& lumen = *app.lumen;
    EXPECT_EQ(Lumen::current(), &lumen);
    EXPECT_EQ(Lumen::all(), std::vector<Lumen*>{&lumen});
    EXPECT_EQ(Lumen::currentJuggler(), lumen.juggler());
    EXPECT_EQ(Lumen::currentContext(), lumen.context());
    EXPECT_EQ(Lumen::currentContentScaleFactor(), 1.0);
    // Both settings are refused as soon as an instance exists, and the getters below show that a
    // refused call changed nothing.
    EXPECT_EQ(messageOf<platform::IllegalOperationError>([] { Lumen::setHandleLostContext(false); }),
              "'handleLostContext' must be set before Lumen instance is created");
    EXPECT_EQ(messageOf<platform::IllegalOperationError>([] { Lumen::setMultitouchEnabled(true); }),
              "'multitouchEnabled' must be set before Lumen instance is created");
    EXPECT_TRUE(Lumen::handlesLostContext());
    EXPECT_FALSE(Lumen::multitouchEnabled());

    // Keeps the context object alive past dispose(), so that its state can still be read at the
    // end.
    Ref<platform::GpuContext> context(lumen.context());
    lumen.dispose();
    EXPECT_FALSE(lumen.isStarted());
    EXPECT_EQ(Lumen::current(), nullptr);
    EXPECT_EQ(Lumen::currentJuggler(), nullptr);
    EXPECT_EQ(Lumen::currentContext(), nullptr);
    EXPECT_EQ(Lumen::currentContentScaleFactor(), 1.0);
    EXPECT_TRUE(Lumen::all().empty());
    EXPECT_EQ(app.host.stage().numChildren(), 0);
    // Disposed for good: no new context follows.
    app.step(2);
    EXPECT_EQ(context->driverInfo(), "Disposed");
    // The GPU stage still holds the old context after two more frames, so none was requested to
    // replace it.
    EXPECT_EQ(app.gpuStage->gpuContext(), context.get());
}

// A second instance is given the GPU stage of the first and uses its context. It has to be driven
// from outside, and it must leave clearing, presenting and disposing to the owner.
TEST(Lumen, AnInstanceCanDrawIntoAContextItShares) {
    HeadlessLumen owner;
    const std::string sharedError = "When sharing the gpuContext, the actual profile has to be supplied";
    // "auto" and even a list with one entry are refused, because the context exists already and
    // there is nothing to choose. Only a single profile name will do.
    for (const Value& profile : {Value("auto"), profiles({"baseline"})}) {
        EXPECT_EQ(messageOf<platform::ArgumentError>([&] {
                      makeRef<Lumen>(RootClass(), owner.host.stageRef(), std::nullopt, owner.gpuStage, "auto", profile);
                  }),
                  sharedError);
    }

    auto shared = makeRef<Lumen>(RootClass::of<Scene>(), owner.host.stageRef(), std::nullopt, owner.gpuStage);
    EXPECT_TRUE(shared->shareContext());
    // No profile was passed above; the default is a single name and so satisfies the rule.
    EXPECT_EQ(shared->profile(), "baselineConstrained");
    // It starts a moment later, as it would after a request.
    EXPECT_EQ(shared->root(), nullptr);
    // The owner's host runs the frame in which the shared instance creates its root.
    owner.step();
    ASSERT_NE(shared->root(), nullptr);
    EXPECT_EQ(shared->context(), owner.lumen->context());

    // The owner drives it: it neither steps on its own nor clears or presents.
    auto animated = makeRef<Animated>();
    shared->juggler()->add(animated.get());
    // start() does not make a shared instance step by itself: two host frames later its juggler
    // has still not been advanced.
    shared->start();
    owner.step(2);
    EXPECT_TRUE(animated->steps.empty());
    // Read only now, since the owner's own frames clear and present as well.
    const uint64_t presents = owner.backend->stats().presents;
    const uint64_t clears = owner.backend->stats().clears;
    // A frame called by hand advances the juggler once and leaves both counters of the backend as
    // they were.
    shared->nextFrame();
    EXPECT_EQ(animated->steps.size(), 1u);
    EXPECT_EQ(owner.backend->stats().presents, presents);
    EXPECT_EQ(owner.backend->stats().clears, clears);

    // Its dispose leaves the context to its owner.
    shared->dispose();
    EXPECT_TRUE(owner.lumen->contextValid());
}

// The back buffer covers only the part of the viewport that lies on the native stage, while the
// scale still follows the full viewport. Each change is checked through the size of the buffer and
// the place of a red marker.
TEST(Lumen, TheViewportIsClippedToTheNativeStageAndFollowedWhenChangedInPlace) {
    // The viewport runs from -100 to 540, so 100 of its 640 columns are cut off and 540 remain.
    HeadlessLumen app({.width = 640,
                       .height = 480,
                       .rootClass = RootClass::of<Scene>(),
                       .viewPort = platform::Rectangle(-100, 0, 640, 480)});
    auto marker = makeRef<Quad>(10, 10, 0xFF0000);
    // Stage point 100 lies at native -100 + 100 = 0, the first visible column.
    marker->setX(100);
    app.root<Scene>()->addChild(marker);
    app.step();
    // The visible part keeps its place: stage point 100 sits at the native stage's left edge.
    EXPECT_EQ(app.frame()->width(), 540);
    EXPECT_EQ(app.frame()->getPixel(0, 0), 0xFF0000u);
    EXPECT_EQ(app.frame()->getPixel(9, 9), 0xFF0000u);
    EXPECT_EQ(app.frame()->getPixel(10, 0), 0x000000u);
    EXPECT_EQ(app.lumen->backBufferWidth(), 540);
    EXPECT_EQ(app.lumen->context()->backBufferWidth(), 540);
    EXPECT_EQ(app.lumen->context()->backBufferHeight(), 480);
    EXPECT_EQ(app.gpuStage->x(), 0);
    EXPECT_EQ(app.lumen->contentScaleFactor(), 1.0);

    // viewPort() gives access to the rectangle itself, so no setter runs. The change is noticed
    // only in the next frame, and until then the context keeps its old width.
    app.lumen->viewPort().width = 320;
    EXPECT_EQ(app.lumen->context()->backBufferWidth(), 540);
    marker->setX(200);
    app.step();
    // The viewport now ends at -100 + 320 = 220, and only the part from 0 on is visible. The stage
    // is still 640 wide, so the scale becomes 320 / 640 = 0.5.
    EXPECT_EQ(app.lumen->context()->backBufferWidth(), 220);
    EXPECT_EQ(app.lumen->contentScaleFactor(), 0.5);
    // At half scale stage point 200 is at the left edge, and the marker 5 pixels wide.
    EXPECT_EQ(app.frame()->getPixel(4, 4), 0xFF0000u);
    EXPECT_EQ(app.frame()->getPixel(5, 4), 0x000000u);

    // A viewport inside the native stage moves the GPU stage there.
    app.lumen->setViewPort(platform::Rectangle(20, 30, 300, 200));
    app.step();
    EXPECT_EQ(app.gpuStage->x(), 20);
    EXPECT_EQ(app.gpuStage->y(), 30);
    // Lies fully inside the native stage, so nothing is clipped, and the GPU stage and the overlay
    // both move to its corner.
    EXPECT_EQ(app.lumen->context()->backBufferWidth(), 300);
    EXPECT_DOUBLE_EQ(app.lumen->nativeOverlay()->x(), 20);
}

// Asks for the box before there is a root, then checks its place, its scale, the counts it
// receives, and hiding and showing it.
TEST(Lumen, TheStatisticsBoxIsPlacedOnTheStageOnceThereIsARoot) {
    // A stand-in box of 50 × 25 points that records the draw counts it is given.
    static std::vector<int32_t> drawCounts;
    // The vector is static and would otherwise keep the counts of an earlier run in the same
    // process.
    drawCounts.clear();
    // Saves the process-wide hooks when it is created and puts them back when the test ends, even
    // if an ASSERT leaves early. It must be declared before the hooks are replaced, and before the
    // instance, which is then destroyed while the replacements still stand.
    struct Restore {
        decltype(lumen_internal::StatsHooks::create) create = lumen_internal::StatsHooks::create;
        decltype(lumen_internal::StatsHooks::setDrawCount) setDrawCount = lumen_internal::StatsHooks::setDrawCount;
        ~Restore() {
            lumen_internal::StatsHooks::create = create;
            lumen_internal::StatsHooks::setDrawCount = setDrawCount;
        }
    } restore;
    lumen_internal::StatsHooks::create = [] { return Ref<DisplayObject>(makeRef<Quad>(50, 25, 0)); };
    lumen_internal::StatsHooks::setDrawCount = [](DisplayObject&, int32_t count) { drawCounts.push_back(count); };

    HeadlessLumen app({.rootClass = RootClass::of<Scene>(), .waitForContext = false});
    app.lumen->showStatsAt("right", "bottom", 2);
    // The request is only remembered so far; the box appears with the root in the next step.
    EXPECT_FALSE(app.lumen->showStats());
    app.step();
    ASSERT_TRUE(app.lumen->showStats());
    Stage& stage = app.stage();
    // The last child is drawn on top, so the box lies above the root.
    DisplayObject* box = stage.getChildAt(stage.numChildren() - 1);
    EXPECT_EQ(stage.numChildren(), 2);
    // The box covers part of the stage but must not take touches away from what lies under it.
    EXPECT_FALSE(box->touchable());
    EXPECT_EQ(box->scaleX(), 2);
    // At scale 2 the box measures 100 × 50, which puts its corner at (220, 430) on the 320 × 480
    // stage.
    EXPECT_EQ(box->x(), 320 - 100);
    EXPECT_EQ(box->y(), 480 - 50);
    ASSERT_FALSE(drawCounts.empty());
    EXPECT_GT(drawCounts.back(), 0);

    app.lumen->setShowStats(false);
    EXPECT_EQ(box->parent(), nullptr);
    app.lumen->setShowStats(true);
    // The same object returns to the stage, so hiding takes the box off but does not throw it
    // away.
    EXPECT_EQ(box->parent(), &stage);
    app.lumen->showStatsAt("center", "middle");
    EXPECT_EQ(box->x(), 135);
    // Without a scale argument the box is back at 50 × 25. It is centred at (320 - 50) / 2 = 135,
    // and (480 - 25) / 2 = 227.5 is cut to 227.
    EXPECT_EQ(box->y(), 227);
}
