#include "platform/host/Host.h"

#include <algorithm>
#include <cmath>

#include "platform/Capabilities.h"
#include "platform/Clock.h"
#include "platform/Completions.h"
#include "platform/ImageCodec.h"
#include "platform/NativeGuard.h"
#include "platform/ScopeExit.h"
#include "platform/Sound.h"
#include "platform/Timers.h"
#include "platform/Trace.h"
#include "platform/gpu/GpuStage.h"
#include "platform/gpu/gl/GlBackend.h"
#include "platform/gpu/soft/SoftBackend.h"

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
}

Host::~Host() {
    stopAllSounds();
    TimerQueue::instance().clear();
    CompletionQueue::instance().clear();
    NativeApplication::install(std::move(mPreviousApplication));
}

double Host::frameRate() const noexcept {
    // A rate of 0 would make every frame infinitely long.
    const double rate = mStage->frameRate();
    return rate > 0 && std::isfinite(rate) ? rate : 60;
}

void Host::broadcast(NativeEvent* event) {
    // The listeners are collected first: what a listener adds or removes counts from the next one.
    // A broadcast inside a broadcast collects into a list of its own.
    std::vector<Ref<NativeDisplayObject>> nested;
    std::vector<Ref<NativeDisplayObject>>& list = mScratch.empty() ? mScratch : nested;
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

Ref<BitmapData> Host::presentedFrame() const {
    if (mFrameSource) return mFrameSource();
    if (mStage->gpuStages().empty()) return nullptr;
    gpu::Backend* backend = mStage->gpuStages().front()->backend();
    if (auto* soft = dynamic_cast<gpu::soft::SoftBackend*>(backend)) return soft->presentedFrame();
    if (auto* gl = dynamic_cast<gpu::gl::GlBackend*>(backend)) return gl->presentedFrame();
    return nullptr;
}

void Host::runFrame() {
    ++mFrame;
    deliverWindowInput();

    // Input queued during delivery for this frame waits for the next one.
    const auto end = mInputs.upper_bound(mFrame);
    std::multimap<int64_t, NativeInput> due;
    due.insert(std::make_move_iterator(mInputs.begin()), std::make_move_iterator(end));
    mInputs.erase(mInputs.begin(), end);
    for (const auto& [frame, input] : due) deliver(input);

    runTimersAndCompletions();
    dispatchEnterFrame();

    const auto shotsEnd = mScreenshots.upper_bound(mFrame);
    if (mScreenshots.begin() == shotsEnd) return;
    std::vector<std::string> paths;
    for (auto it = mScreenshots.begin(); it != shotsEnd; ++it) paths.push_back(it->second);
    mScreenshots.erase(mScreenshots.begin(), shotsEnd);
    Ref<BitmapData> shot;
    runNativeEvent([&] { shot = presentedFrame(); });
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
                mStage->setStageSize(in.width, in.height);
                runNativeEvent([&] { mStage->dispatchEvent(makeRef<NativeEvent>(NativeEvent::RESIZE).get()); });
            } else {
                if (mApplication->isActive() == in.gained) return;
                runNativeEvent([&] { mApplication->setActive(in.gained); });
                broadcast(makeRef<NativeEvent>(in.gained ? NativeEvent::ACTIVATE : NativeEvent::DEACTIVATE).get());
            }
        },
        input);
}

void Host::deliverMouse(const MouseInput& in) {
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
        if (mTouchesDown.empty()) mPrimaryTouch = in.id;
        mTouchesDown.push_back(in.id);
    }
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

}  // namespace platform
