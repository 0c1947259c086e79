#pragma once
// What every host does, whatever drives it (a window and the real clock, or a script and a
// virtual clock): it owns the native stage and the application object, turns native input into
// native events, runs timers and completions, and sends "enterFrame" once per frame.
//
// Each native event — an input event, a timer, a completion, one object's "enterFrame" — runs on
// its own: what it throws is logged and the host goes on with the next.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/NativeApplication.h"
#include "platform/NativeDisplay.h"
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

private:
    void deliverMouse(const MouseInput& in);
    void deliverTouch(const TouchInput& in);
    void broadcast(NativeEvent* event);

    Ref<NativeStage> mStage;
    Ref<NativeApplication> mApplication;
    Ref<NativeApplication> mPreviousApplication;
    Ref<NativeEvent> mEnterFrameEvent;
    std::vector<Ref<NativeDisplayObject>> mScratch;
    std::vector<int32_t> mTouchesDown;
    std::optional<int32_t> mPrimaryTouch;
};

}  // namespace platform
