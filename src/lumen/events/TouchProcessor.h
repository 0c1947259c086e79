#pragma once
// Turns native mouse and touch samples into framework touches and "touch" events.
//
// The framework root owns one processor for its stage and drives it through four entry points:
//   enqueue(id, phase, x, y, …)  for every native mouse or touch event, already in stage points
//                                (the mouse is id 0; "mouseMove" is "moved" while the button is
//                                down, else "hover");
//   enqueueMouseLeftStage()      when the native stage reports that the mouse left it;
//   advanceTime(seconds)         once per frame, before the "enterFrame" broadcast and the juggler;
//   dispose()                    when the root goes away.
// The processor itself follows the shift and ctrl keys through the stage's "keyDown"/"keyUp"
// events, and cancels every touch that is down when the application is deactivated.
//
// Each advanceTime drains the queue in batches: a batch applies at most one sample per touch id,
// hit-tests the touches that hover or began, and sends one event along the chains of the touches
// it changed. Without samples there is no batch and no event.
//
// Not re-entrant: advanceTime, cancelTouches and processTouches must not be called from a touch
// listener.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "lumen/events/Touch.h"
#include "lumen/events/TouchEvent.h"
#include "platform/native/NativeEventDispatcher.h"
#include "platform/core/Object.h"

namespace lumen {

class DisplayObject;
class KeyboardEvent;
class Stage;
class TouchMarker;

class TouchProcessor : public platform::Object {
public:
    // NullReferenceError for a null stage.
    explicit TouchProcessor(const platform::Ref<Stage>& stage);
    ~TouchProcessor() override;

    // Detaches from the stage's keys and the application's deactivation, and disposes the marker.
    virtual void dispose();
    // Adds the seconds to the processor's clock and processes every queued sample.
    virtual void advanceTime(double passedTime);
    // Queues a sample in stage coordinates; phase is a TouchPhase name.
    virtual void enqueue(int32_t touchID, std::string_view phase, double globalX, double globalY,
                         double pressure = 1.0, double width = 1.0, double height = 1.0);
    // Queues a hover of a hovering mouse just outside the nearest stage edge, so that the object
    // under it loses the hover in the next batch.
    virtual void enqueueMouseLeftStage();
    // Ends every touch that is down (phase "ended", cancelled), dispatches that, and forgets all
    // current touches and queued samples.
    virtual void cancelTouches();

    // The mouse acts as two fingers while ctrl is held: the second one (id 1) is mirrored around a
    // centre, which moves along while shift is held too.
    bool simulateMultitouch() const noexcept { return mTouchMarker != nullptr; }
    virtual void setSimulateMultitouch(bool value);
    // Seconds and stage points within which a new touch counts as a further tap of an earlier one.
    double multitapTime() const noexcept { return mMultitapTime; }
    virtual void setMultitapTime(double value) { mMultitapTime = value; }
    double multitapDistance() const noexcept { return mMultitapDistance; }
    virtual void setMultitapDistance(double value) { mMultitapDistance = value; }
    // Where hit tests start; the stage at first.
    DisplayObject* root() const noexcept { return mRoot.get(); }
    virtual void setRoot(DisplayObject* value);
    Stage* stage() const noexcept { return mStage.get(); }
    int32_t numCurrentTouches() const noexcept { return static_cast<int32_t>(mCurrentTouches->items.size()); }

protected:
    // One queued sample: the values given to enqueue.
    struct QueueEntry {
        int32_t touchID;
        std::string phase;
        double globalX, globalY;
        double pressure = 1.0, width = 1.0, height = 1.0;
    };

    // Hit tests and dispatch for one batch of updated touches.
    virtual void processTouches(const std::vector<platform::Ref<Touch>>& touches, bool shiftDown, bool ctrlDown);

    // Newest first.
    std::deque<QueueEntry> mQueue;
    // Every touch that is down or hovering, in order of first report; the data of every event.
    platform::Ref<TouchList> mCurrentTouches;

private:
    Touch* createOrUpdateTouch(const QueueEntry& entry);
    void updateTapCount(Touch& touch);
    void addCurrentTouch(const platform::Ref<Touch>& touch);
    Touch* getCurrentTouch(int32_t touchID) const;
    static bool containsTouchWithID(const std::vector<platform::Ref<Touch>>& touches, int32_t touchID);
    void onKey(KeyboardEvent* event);
    void monitorInterruptions(bool enable);
    void onInterruption();

    platform::Ref<Stage> mStage;
    platform::Ref<DisplayObject> mRoot;
    double mElapsedTime = 0;
    platform::Ref<TouchMarker> mTouchMarker;
    // Copies of the touches that began lately, for tap counting.
    std::vector<platform::Ref<Touch>> mLastTaps;
    bool mShiftDown = false;
    bool mCtrlDown = false;
    double mMultitapTime = 0.3;
    double mMultitapDistance = 25;
    // The touches of the running batch; kept to reuse its storage.
    std::vector<platform::Ref<Touch>> mUpdatedTouches;
    platform::ScopedConnection mDeactivateConnection;
    bool mKeysAttached = false;
};

}  // namespace lumen
