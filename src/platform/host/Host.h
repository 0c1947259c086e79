#pragma once
// What every host does, whatever drives it (a window and the real clock, or a script and a
// virtual clock): it owns the native stage and the application object, turns native input into
// native events, runs timers and completions, and sends "enterFrame" once per frame.
//
// Each native event — an input event, a timer, a completion, one object's "enterFrame" — runs on
// its own: what it throws is logged and the host goes on with the next.
//
// One frame, n (counted from 1), once the host's clock stands at the frame's time:
//   1. the window's own input (a window host), then the input queued for frame n (or for a frame
//      already run), in the order it was queued;
//   2. the timers due by then, then the pending completions;
//   3. "enterFrame" to every listening object of the native display list;
//   4. the screenshots asked for frame n: the frame presented by then, with the notices and other
//      native overlays painted over it, written as PNG files.
//
// The host is the notice board (Notice.h) and shows the system's messages (SystemMessage.h) while
// it lives: both are drawn over the stage in the player's language. Passing notices go when their
// time is up or at the player's next press, which the game does not see; a message stays until
// that press, and while it is open no input at all reaches the game.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/image/BitmapData.h"
#include "platform/native/NativeApplication.h"
#include "platform/native/NativeDisplay.h"
#include "platform/native/Notice.h"
#include "platform/native/SystemMessage.h"
#include "platform/host/NativeInput.h"

namespace platform {

class Host {
public:
    struct Options {
        int32_t width = 640;
        int32_t height = 960;
        double frameRate = 60;
        uint32_t color = 0x000000;
        bool supportsCursor = true;
    };

    // Installs a fresh application object and resets the input devices, timers and completions:
    // each host starts like a new process.
    explicit Host(const Options& options);
    virtual ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    NativeStage& stage() const noexcept { return *mStage; }
    const Ref<NativeStage>& stageRef() const noexcept { return mStage; }
    NativeApplication& application() const noexcept { return *mApplication; }

    // Turns one piece of input into native events on the stage (focus: on the application, then
    // on every display object that listens).
    void deliver(const NativeInput& input);
    // Runs the timers that are due on the platform clock, then the pending completions.
    void runTimersAndCompletions();
    // "enterFrame" to every object of the native display list that listens, parents first.
    void dispatchEnterFrame();

    // The stage's frame rate, or 60 when the stage's is not a positive number.
    double frameRate() const noexcept;
    // 1000 / frameRate(), in milliseconds.
    double frameDurationMs() const noexcept { return 1000.0 / frameRate(); }

    // Frames run so far, counting the one in progress (so inside frame n it is n).
    int64_t frame() const noexcept { return mFrame; }

    // Delivers the input just before the given frame's "enterFrame"; a frame already run means the
    // next one.
    void queueInput(int64_t frame, NativeInput input);
    size_t queuedInputs() const noexcept { return mInputs.size(); }

    // Writes the frame presented by the end of the given frame (after its "enterFrame") to a PNG
    // file. A screenshot that cannot be taken — nothing presented yet, a file that cannot be
    // written — is logged and listed in failedScreenshots().
    void scheduleScreenshot(int64_t frame, std::string path);
    size_t pendingScreenshots() const noexcept { return mScreenshots.size(); }
    const std::vector<std::string>& failedScreenshots() const noexcept { return mFailedScreenshots; }

    // Where presentedFrame() comes from. By default: the backend of the stage's first GPU stage,
    // when it has one.
    using FrameSource = std::function<Ref<BitmapData>()>;
    void setFrameSource(FrameSource source) { mFrameSource = std::move(source); }
    // The last frame presented, with straight alpha; null before the first one.
    Ref<BitmapData> presentedFrame() const;

    // The notices and messages on the stage now, oldest first, as the player reads them.
    std::vector<std::string> noticesOnStage() const;

protected:
    // One frame as described at the top, once the clock stands at its time.
    void runFrame();
    // A window host delivers the window's input here, first thing in the frame.
    virtual void deliverWindowInput() {}
    // Whether presentedFrame() already shows the native overlay (a window host that reads its
    // frames back from the window); otherwise screenshots paint it themselves.
    virtual bool framesShowOverlay() const { return false; }

private:
    void deliverMouse(const MouseInput& in);
    void deliverTouch(const TouchInput& in);
    void broadcast(NativeEvent* event);
    void post(const Notice& notice);
    void postMessage(const Words& title, const Words& text);
    // Drops the notices whose time is up; true when any went.
    bool expireNotices();
    // Whether the input only dismisses the passing notices (a press) or ends such a press.
    bool takenByNotices(const NativeInput& input);
    void showNotices();

    Ref<NativeStage> mStage;
    Ref<NativeApplication> mApplication;
    Ref<NativeApplication> mPreviousApplication;
    Ref<NativeEvent> mEnterFrameEvent;
    std::vector<Ref<NativeDisplayObject>> mScratch;
    std::vector<int32_t> mTouchesDown;
    std::optional<int32_t> mPrimaryTouch;
    int64_t mFrame = 0;
    std::multimap<int64_t, NativeInput> mInputs;
    std::multimap<int64_t, std::string> mScreenshots;
    std::vector<std::string> mFailedScreenshots;
    FrameSource mFrameSource;

    struct PostedNotice {
        Words text;
        double untilMs;      // infinity: lasting, or a message
        bool message = false;  // modal: stays until a press
    };
    std::vector<PostedNotice> mNotices;
    Ref<NativeSprite> mNoticeLayer;
    Language mNoticeLanguage = Language::English;  // the notices' layer was laid out in it
    NoticeBoard mPreviousBoard;
    SystemMessageHandler mPreviousMessages;
    bool mPressDismissedNotices = false;
    bool mGameHoldsMouse = false;  // the game saw a mouse press whose release has not come
    std::unique_ptr<class OverlayPainter> mScreenshotPainter;
};

}  // namespace platform
