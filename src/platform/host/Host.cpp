/*
 * Drives a native stage frame by frame and routes input, notices and screenshots through it. Each
 * piece of input first passes takenByNotices(), which may swallow it, and only then becomes events
 * on the stage or the application. Notices live in one list, and whenever that list, the stage
 * size or the language changes, showNotices() rebuilds their single layer from it. Mouse and touch
 * state is recorded as input is delivered, because the notice filter later needs to know which
 * presses the game has already seen. The timer queue, completion queue, notice board and message
 * handler are process-wide, so construction takes them over and destruction clears or restores
 * them.
 */
#include "platform/host/Host.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/runtime/Capabilities.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Completions.h"
#include "platform/image/ImageCodec.h"
#include "platform/runtime/NativeGuard.h"
#include "platform/native/NativeShape.h"
#include "platform/native/NativeText.h"
#include "platform/core/ScopeExit.h"
#include "platform/media/Sound.h"
#include "platform/runtime/Timers.h"
#include "platform/core/Trace.h"
#include "platform/gpu/GpuStage.h"
#include "platform/host/OverlayPainter.h"

namespace platform {

Host::Host(const Options& options)
    : mStage(makeRef<NativeStage>(options.width, options.height, options.frameRate, options.color)),
      mApplication(makeRef<NativeApplication>()),
      mEnterFrameEvent(makeRef<NativeEvent>(NativeEvent::ENTER_FRAME)) {
    mPreviousApplication = NativeApplication::install(mApplication);
    Multitouch::setInputMode(Multitouch::NONE);
    Mouse::setSupportsCursor(options.supportsCursor);
    Mouse::setCursor("auto");
    stopAllSounds();
    TimerQueue::instance().clear();
    CompletionQueue::instance().clear();
    // The lambdas capture this, so they must not outlive the host. The handlers they replace are
    // kept so that the destructor can put them back.
    mPreviousBoard = setNoticeBoard([this](const Notice& notice) { post(notice); });
    mPreviousMessages = setSystemMessageHandler([this](const Words& title, const Words& text) { postMessage(title, text); });
    clearFatalNotice();
    setPlayerLanguage(std::nullopt);
}

Host::~Host() {
    // The handlers go first, since they point into this object. The queues are emptied too, so
    // that no timer or completion left from this host runs under the next one.
    setSystemMessageHandler(std::move(mPreviousMessages));
    setNoticeBoard(std::move(mPreviousBoard));
    stopAllSounds();
    TimerQueue::instance().clear();
    CompletionQueue::instance().clear();
    NativeApplication::install(std::move(mPreviousApplication));
}

double Host::frameRate() const noexcept {
    // A rate of 0 would make every frame infinitely long.
    const double rate = mStage->frameRate();
    // NaN fails the comparison and infinity the second test, so both give 60 as well.
    // frameDurationMs() divides by this result and relies on it being positive and finite; at 60 a
    // frame lasts about 16.7 ms.
    return rate > 0 && std::isfinite(rate) ? rate : 60;
}

void Host::broadcast(NativeEvent* event) {
    // The listeners are collected first: what a listener adds or removes counts from the next one.
    // A broadcast inside a broadcast collects into a list of its own.
    std::vector<Ref<NativeDisplayObject>> nested;
    std::vector<Ref<NativeDisplayObject>>& list = mScratch.empty() ? mScratch : nested;
    // Clearing on every way out drops the references to the display objects, and leaves mScratch
    // empty so that the next outermost broadcast can use it again.
    ScopeExit clear([&] { list.clear(); });
    mStage->collectListeners(event->type(), list);
    for (size_t i = 0; i < list.size(); ++i) {
        Ref<NativeDisplayObject> target = list[i];
        runNativeEvent([&] { target->dispatchEvent(event); });
    }
}

void Host::dispatchEnterFrame() { broadcast(mEnterFrameEvent.get()); }

void Host::queueInput(int64_t frame, NativeInput input) { mInputs.emplace(frame, std::move(input)); }

void Host::scheduleScreenshot(int64_t frame, std::string path) { mScreenshots.emplace(frame, std::move(path)); }

// An installed frame source takes precedence over the GPU stages, even when it returns null.
Ref<BitmapData> Host::presentedFrame() const {
    if (mFrameSource) return mFrameSource();
    if (mStage->gpuStages().empty()) return nullptr;
    return mStage->gpuStages().front()->backend()->presentedFrame();
}

void Host::runFrame() {
    ++mFrame;
    // expireNotices() stands first so that it runs every frame whatever the language is. The
    // second test lays the notices out again when the player's language has changed since the
    // layer was built.
    if (expireNotices() || (!mNotices.empty() && playerLanguage() != mNoticeLanguage)) showNotices();
    deliverWindowInput();

    // Input queued during delivery for this frame waits for the next one.
    const auto end = mInputs.upper_bound(mFrame);
    std::multimap<int64_t, NativeInput> due;
    due.insert(std::make_move_iterator(mInputs.begin()), std::make_move_iterator(end));
    // The entries were moved into due and must leave the queue before delivery starts, because a
    // listener may call queueInput() while the loop runs.
    mInputs.erase(mInputs.begin(), end);
    for (const auto& [frame, input] : due) deliver(input);

    runTimersAndCompletions();
    dispatchEnterFrame();

    const auto shotsEnd = mScreenshots.upper_bound(mFrame);
    // Leaving here spares the frames without a screenshot the cost of fetching the presented
    // picture.
    if (mScreenshots.begin() == shotsEnd) return;
    std::vector<std::string> paths;
    for (auto it = mScreenshots.begin(); it != shotsEnd; ++it) paths.push_back(it->second);
    mScreenshots.erase(mScreenshots.begin(), shotsEnd);
    // One picture serves all the paths due now. If fetching it throws, shot stays null and each
    // path ends up in mFailedScreenshots.
    Ref<BitmapData> shot;
    runNativeEvent([&] { shot = presentedFrame(); });
    if (shot && !framesShowOverlay() && OverlayPainter::hasContent(*mStage)) {
        if (!mScreenshotPainter) mScreenshotPainter = std::make_unique<OverlayPainter>();
        const int width = shot->width(), height = shot->height();
        uint32_t* pixels = shot->pixels();
        // The overlay is painted onto an opaque picture: 0x80FF0000 becomes 0xFFFF0000, with the
        // colour bits untouched. A picture that gets no overlay keeps its own alpha.
        for (int i = 0; i < width * height; ++i) pixels[i] |= 0xFF000000u;
        mScreenshotPainter->paint(*mStage, pixels, width, height);
    }
    for (const std::string& path : paths) {
        const bool written = shot && runNativeEvent([&] { savePNG(*shot, path); });
        if (written) continue;
        if (!shot) trace("Screenshot", path, "not taken: no frame was presented by frame", mFrame);
        mFailedScreenshots.push_back(path);
    }
}

void Host::runTimersAndCompletions() {
    TimerQueue::instance().runDue(clock().nowMs());
    CompletionQueue::instance().runPending();
}

void Host::deliver(const NativeInput& input) {
    if (takenByNotices(input)) return;
    std::visit(
        [this](const auto& in) {
            using T = std::decay_t<decltype(in)>;
            if constexpr (std::is_same_v<T, MouseInput>) {
                deliverMouse(in);
            } else if constexpr (std::is_same_v<T, TouchInput>) {
                deliverTouch(in);
            } else if constexpr (std::is_same_v<T, KeyInput>) {
                runNativeEvent([&] {
                    mStage->dispatchEvent(makeRef<NativeKeyboardEvent>(in.type, in.charCode, in.keyCode, in.keyLocation,
                                                                       in.ctrlKey, in.altKey, in.shiftKey)
                                              .get());
                });
            } else if constexpr (std::is_same_v<T, ResizeInput>) {
                // The new size has to be set first, since showNotices() reads it from the stage
                // and RESIZE listeners expect to find it there.
                mStage->setStageSize(in.width, in.height);
                if (!mNotices.empty()) showNotices();  // laid out again for the new size
                runNativeEvent([&] { mStage->dispatchEvent(makeRef<NativeEvent>(NativeEvent::RESIZE).get()); });
            } else {
                // A repeated focus state is dropped, so listeners get ACTIVATE and DEACTIVATE only
                // on a real change. The state is switched before the broadcast, which runs even if
                // setActive() throws.
                if (mApplication->isActive() == in.gained) return;
                runNativeEvent([&] { mApplication->setActive(in.gained); });
                broadcast(makeRef<NativeEvent>(in.gained ? NativeEvent::ACTIVATE : NativeEvent::DEACTIVATE).get());
            }
        },
        input);
}

void Host::deliverMouse(const MouseInput& in) {
    // Recorded before the dispatch, so that if a listener opens a message during this very press,
    // takenByNotices() already knows the game is owed the release. Mouse input made from the
    // primary touch passes here as well.
    if (in.type == NativeMouseEvent::MOUSE_DOWN) mGameHoldsMouse = true;
    if (in.type == NativeMouseEvent::MOUSE_UP) mGameHoldsMouse = false;
    runNativeEvent([&] {
        if (in.type == NativeEvent::MOUSE_LEAVE)
            mStage->dispatchEvent(makeRef<NativeEvent>(NativeEvent::MOUSE_LEAVE).get());
        else
            mStage->dispatchEvent(makeRef<NativeMouseEvent>(in.type, in.x, in.y).get());
    });
}

void Host::deliverTouch(const TouchInput& in) {
    const bool begins = in.type == NativeTouchEvent::TOUCH_BEGIN;
    const bool ends = in.type == NativeTouchEvent::TOUCH_END;
    const bool known = std::find(mTouchesDown.begin(), mTouchesDown.end(), in.id) != mTouchesDown.end();
    if (begins && !known) {
        // Only a finger that lands while no other is down becomes primary. If 7 and then 9 land
        // and 7 lifts, 9 does not take over, and a finger 4 landing now is not primary either; all
        // must lift first.
        if (mTouchesDown.empty()) mPrimaryTouch = in.id;
        mTouchesDown.push_back(in.id);
    }
    // Worked out before the reset below, so the primary finger's own end still counts as primary
    // and produces the MOUSE_UP.
    const bool primary = mPrimaryTouch == in.id;
    if (ends) {
        mTouchesDown.erase(std::remove(mTouchesDown.begin(), mTouchesDown.end(), in.id), mTouchesDown.end());
        if (primary) mPrimaryTouch.reset();
    }

    if (Multitouch::inputMode() == Multitouch::TOUCH_POINT) {
        NativeTouchEvent::Point p;
        p.touchPointID = in.id;
        p.isPrimaryTouchPoint = primary;
        p.stageX = in.x;
        p.stageY = in.y;
        p.sizeX = in.sizeX;
        p.sizeY = in.sizeY;
        p.pressure = in.pressure;
        runNativeEvent([&] { mStage->dispatchEvent(makeRef<NativeTouchEvent>(in.type, p).get()); });
    }
    // The primary finger also drives the mouse, as on a touch screen; the others only exist as
    // touch points.
    if (!primary) return;
    const std::string& mouseType = begins ? NativeMouseEvent::MOUSE_DOWN
                                   : ends ? NativeMouseEvent::MOUSE_UP
                                          : NativeMouseEvent::MOUSE_MOVE;
    deliverMouse({mouseType, in.x, in.y});
}

// --- notices ---

void Host::post(const Notice& notice) {
    // A notice of 3 seconds posted at 10000 ms runs until 13000. Zero, negative, NaN or infinite
    // seconds mean it has no end; showNotices() treats such a notice as lasting, and a press does
    // not close it.
    const double until = notice.seconds > 0 && std::isfinite(notice.seconds)
                             ? clock().nowMs() + notice.seconds * 1000.0
                             : std::numeric_limits<double>::infinity();
    mNotices.push_back({notice.words(), until});
    showNotices();
}

void Host::postMessage(const Words& title, const Words& text) {
    mNotices.push_back({title + "\n\n" + text, std::numeric_limits<double>::infinity(), true});
    showNotices();
}

std::vector<std::string> Host::noticesOnStage() const {
    std::vector<std::string> texts;
    for (const PostedNotice& n : mNotices) texts.push_back(n.text.shown());
    return texts;
}

bool Host::expireNotices() {
    const double now = clock().nowMs();
    // An infinite end time is never reached by the clock, so lasting notices and messages stay
    // through this.
    return std::erase_if(mNotices, [&](const PostedNotice& n) { return n.untilMs <= now; }) > 0;
}

bool Host::takenByNotices(const NativeInput& input) {
    const auto* mouse = std::get_if<MouseInput>(&input);
    const auto* touch = std::get_if<TouchInput>(&input);
    const auto* key = std::get_if<KeyInput>(&input);
    const bool released = (mouse && mouse->type == NativeMouseEvent::MOUSE_UP) ||
                          (touch && touch->type == NativeTouchEvent::TOUCH_END);
    // The rest of a press that dismissed the notices is the notices' too: the game never sees a
    // release without its press.
    if (mPressDismissedNotices) {
        if (released) mPressDismissedNotices = false;
        return mouse || touch;
    }
    const bool pressed = (mouse && mouse->type == NativeMouseEvent::MOUSE_DOWN) ||
                         (touch && touch->type == NativeTouchEvent::TOUCH_BEGIN) ||
                         (key && key->type == NativeKeyboardEvent::KEY_DOWN);
    const bool messageOpen = std::any_of(mNotices.begin(), mNotices.end(), [](const PostedNotice& n) { return n.message; });
    if (!pressed) {
        // Without an open message, moves and releases go to the game. Resize and focus changes
        // pass even while one is open, because the stage and application must keep up with the
        // window.
        if (!messageOpen || !(mouse || touch || key)) return false;
        // A press the game saw before the message opened still ends there, so that nothing of
        // the game stays held down.
        const bool gameHeld = mouse ? mGameHoldsMouse
                                    : touch && std::find(mTouchesDown.begin(), mTouchesDown.end(), touch->id) !=
                                                   mTouchesDown.end();
        return !(released && gameHeld);
    }
    // One press closes all messages and timed notices together, while lasting ones remain. When
    // only lasting notices are up, the press is not taken and goes on to the game.
    const auto closes = [](const PostedNotice& n) { return n.message || std::isfinite(n.untilMs); };
    if (std::none_of(mNotices.begin(), mNotices.end(), closes)) return false;
    std::erase_if(mNotices, closes);
    // A mouse or touch press still has moves and a release to come, which the branch above
    // swallows; a key press starts no such sequence.
    mPressDismissedNotices = !key;
    showNotices();
    return true;
}

// Builds the layer from scratch each time instead of updating it. The old one is taken off the
// stage first, so at most one is shown, and adding the new one last puts it above what the stage
// holds at that moment.
void Host::showNotices() {
    if (mNoticeLayer) {
        if (mNoticeLayer->parent()) mNoticeLayer->parent()->removeChild(mNoticeLayer.get());
        mNoticeLayer = nullptr;
    }
    mNoticeLanguage = playerLanguage();
    if (mNotices.empty()) return;

    const double width = mStage->stageWidth(), height = mStage->stageHeight();
    const bool lasting = std::any_of(mNotices.begin(), mNotices.end(),
                                     [](const PostedNotice& n) { return !n.message && !std::isfinite(n.untilMs); });
    const bool message = std::any_of(mNotices.begin(), mNotices.end(), [](const PostedNotice& n) { return n.message; });
    std::string text;
    for (const PostedNotice& n : mNotices) text += (text.empty() ? "" : "\n\n") + n.text.in(mNoticeLanguage);
    // The hint to tap is left out when a lasting notice is shown without a message, since a press
    // would not clear the screen then.
    if (!lasting || message) text += "\n\n" + say(Say::TapToClose).in(mNoticeLanguage);

    mNoticeLayer = makeRef<NativeSprite>();
    if (lasting || message) {
        // The game cannot go on, or waits for the message: what it shows below is not the
        // player's to use now.
        auto shade = makeRef<NativeShape>();
        shade->graphics().beginFill(0x000000, lasting ? 0.7 : 0.5);
        shade->graphics().drawRect(0, 0, width, height);
        shade->graphics().endFill();
        mNoticeLayer->addChild(shade);
    }
    NativeTextFormat format;
    // DejaVu has no Chinese; the CJK face has the Latin of paths and numbers as well.
    format.font = mNoticeLanguage == Language::Chinese ? "Noto Sans CJK SC" : "DejaVu Sans";
    // Pixels are smaller on a high-density screen; the text should not be.
    const double density = std::max(1.0, mStage->contentsScaleFactor().value_or(1));
    // The size follows the stage width between limits scaled by density. At density 1, a width of
    // 640 gives 20, 320 gives 12 instead of 10, and 1280 gives 24 instead of 40.
    format.size = std::clamp(width / 32, 12 * density, 24 * density);
    format.color = 0xFFFFFF;
    format.align = "center";
    format.leading = 2;
    auto field = makeRef<NativeTextField>();
    field->setDefaultTextFormat(format);
    field->setWordWrap(true);
    field->setWidth(width * 0.85);
    field->setAutoSize("center");
    // Width, wrapping and format are set before the text, and the position is computed after it,
    // because the height depends on how the text wraps. On a stage 640 wide the field is 544 wide
    // and starts at x = 48.
    field->setText(text);
    field->setX((width - field->width()) * 0.5);
    // Lasting notices and messages sit in the middle; passing ones sit lower, leaving more of the
    // game visible. With a stage 960 high and a field 60 high, that is y = 450 or 720. Text taller
    // than the stage starts at the top edge, so its beginning stays readable.
    field->setY(std::max(0.0, (height - field->height()) * (lasting || message ? 0.5 : 0.8)));
    const double pad = format.size * 0.75;
    auto box = makeRef<NativeShape>();
    box->graphics().beginFill(lasting ? 0x5A1010 : 0x202838, 0.95);
    box->graphics().drawRect(field->x() - pad, field->y() - pad, field->width() + 2 * pad, field->height() + 2 * pad);
    box->graphics().endFill();
    // Children are drawn in the order they are added, so the box has to come after the shade and
    // before the text.
    mNoticeLayer->addChild(box);
    mNoticeLayer->addChild(field);
    mStage->addChild(mNoticeLayer);
}

}  // namespace platform
