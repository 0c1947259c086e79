/*
 * Turns queued pointer samples into touches and sends them to the display tree. enqueue only
 * stores samples; advanceTime later takes them out in batches, updates the current touches, and
 * has processTouches find targets and dispatch one event per batch. The list of current touches is
 * shared with those events, so ended touches are removed only after dispatch. Key events from the
 * stage keep the shift and ctrl state, which goes into the events and steers the simulated second
 * finger. dispose detaches the listeners.
 */
#include "lumen/events/TouchProcessor.h"

#include <algorithm>

#include "lumen/display/DisplayObject.h"
#include "lumen/display/Stage.h"
#include "lumen/events/KeyboardEvent.h"
#include "lumen/events/TouchMarker.h"
#include "lumen/events/TouchPhase.h"
#include "platform/core/Error.h"
#include "platform/native/NativeApplication.h"

namespace lumen {

using platform::KeepAlive;
using platform::Listener;
using platform::Point;
using platform::Ref;

namespace {
constexpr uint32_t KEY_COMMAND = 15;
constexpr uint32_t KEY_SHIFT = 16;
constexpr uint32_t KEY_CTRL = 17;
}  // namespace

TouchProcessor::TouchProcessor(const Ref<Stage>& stage)
    : mCurrentTouches(platform::makeRef<TouchList>()), mStage(stage), mRoot(stage) {
    // A null stage throws here, before it is used to add listeners.
    platform::deref(stage, "stage");
    mStage->addEventListener(KeyboardEvent::KEY_DOWN, Listener(this, &TouchProcessor::onKey));
    mStage->addEventListener(KeyboardEvent::KEY_UP, Listener(this, &TouchProcessor::onKey));
    mKeysAttached = true;
    monitorInterruptions(true);
}

TouchProcessor::~TouchProcessor() {
    // The stage's listeners point back at this processor.
    if (mKeysAttached) {
        mStage->removeEventListener(KeyboardEvent::KEY_DOWN, Listener(this, &TouchProcessor::onKey));
        mStage->removeEventListener(KeyboardEvent::KEY_UP, Listener(this, &TouchProcessor::onKey));
    }
}

void TouchProcessor::dispose() {
    monitorInterruptions(false);
    mStage->removeEventListener(KeyboardEvent::KEY_DOWN, Listener(this, &TouchProcessor::onKey));
    mStage->removeEventListener(KeyboardEvent::KEY_UP, Listener(this, &TouchProcessor::onKey));
    // Tells the destructor that the key listeners are already gone.
    mKeysAttached = false;
    if (mTouchMarker) mTouchMarker->dispose();
}

void TouchProcessor::advanceTime(double passedTime) {
    // Listeners run during this call and may drop the last outside Ref to the processor.
    KeepAlive holdThis(this);
    // All samples handled in this call get this same time as their timestamp, however many batches
    // they take.
    mElapsedTime += passedTime;
    mUpdatedTouches.clear();

    // A tap exactly multitapTime old still counts.
    for (size_t i = mLastTaps.size(); i-- > 0;)
        if (mElapsedTime - mLastTaps[i]->timestamp() > mMultitapTime)
            mLastTaps.erase(mLastTaps.begin() + static_cast<std::ptrdiff_t>(i));

    // Queued as 0 began, 1 began, 0 moved, the samples make two batches: first both touches begin,
    // then touch 0 moves while touch 1 is stationary. Listeners thus hear every phase, even when a
    // press and release arrive within one frame.
    while (!mQueue.empty()) {
        for (const Ref<Touch>& touch : mCurrentTouches->items)
            if (touch->phase() == TouchPhase::BEGAN || touch->phase() == TouchPhase::MOVED)
                touch->setPhase(TouchPhase::STATIONARY);

        // One sample per touch id; a later sample of the same id waits for the next batch.
        while (!mQueue.empty() && !containsTouchWithID(mUpdatedTouches, mQueue.back().touchID)) {
            // Taken out before pop_back destroys the queue's element.
            const QueueEntry entry = std::move(mQueue.back());
            mQueue.pop_back();
            mUpdatedTouches.emplace_back(createOrUpdateTouch(entry));
        }

        // Runs after the whole batch is applied, so a listener sees the new state of all its
        // touches at once.
        processTouches(mUpdatedTouches, mShiftDown, mCtrlDown);

        // Ended touches go only now that listeners have heard of them, and before the next batch,
        // so that a new press with the same id starts a fresh Touch. Walking backwards keeps the
        // remaining indices valid while erasing.
        auto& current = mCurrentTouches->items;
        for (size_t i = current.size(); i-- > 0;)
            if (current[i]->phase() == TouchPhase::ENDED) current.erase(current.begin() + static_cast<std::ptrdiff_t>(i));

        mUpdatedTouches.clear();
    }
}

void TouchProcessor::processTouches(const std::vector<Ref<Touch>>& touches, bool shiftDown, bool ctrlDown) {
    KeepAlive holdThis(this);
    // What a touch hovered over before this batch. The chain is a copy, because setTarget rebuilds
    // the touch's own.
    struct HoverRecord {
        Ref<Touch> touch;
        Ref<DisplayObject> target;
        std::vector<Ref<EventDispatcher>> bubbleChain;
    };
    std::vector<HoverRecord> hovering;  // allocates only when a touch hovers over something

    // One event serves the whole batch and remembers whom it reached, so an ancestor shared by the
    // old and the new hover target hears it once.
    auto event = platform::makeRef<TouchEvent>(TouchEvent::TOUCH, mCurrentTouches, shiftDown, ctrlDown, true);

    // All targets are settled before the first listener runs, since listeners can query every
    // touch through the event. Where the hit test finds nothing the target is null, and
    // dispatchEvent then sends nothing for that touch.
    for (size_t i = 0; i < touches.size(); ++i) {
        Touch& touch = *touches[i];
        const bool hover = touch.phase() == TouchPhase::HOVER;
        if (hover && touch.target())
            hovering.push_back({Ref<Touch>(&touch), Ref<DisplayObject>(touch.target()), touch.bubbleChain()});
        // Other phases keep the target they began on: a moving finger stays with what it pressed.
        if (hover || touch.phase() == TouchPhase::BEGAN)
            touch.setTarget(platform::deref(mRoot, "root").hitTest(Point(touch.globalX(), touch.globalY()), true));
    }

    // The objects that lost a hover hear the event first.
    for (const HoverRecord& record : hovering)
        if (record.touch->target() != record.target.get()) event->dispatch(record.bubbleChain);

    // Touches are held by index: a listener cannot change this list, but stays harmless if it does.
    for (size_t i = 0; i < touches.size(); ++i) {
        const Ref<Touch> touch = touches[i];
        touch->dispatchEvent(*event);
    }
}

void TouchProcessor::enqueue(int32_t touchID, std::string_view phase, double globalX, double globalY, double pressure,
                             double width, double height) {
    // Samples enter at the front and advanceTime takes them from the back, so the oldest is
    // handled first.
    mQueue.push_front({touchID, std::string(phase), globalX, globalY, pressure, width, height});

    // With ctrl held, the mouse drives the mock finger as well.
    if (mCtrlDown && mTouchMarker && touchID == 0) {
        // The marker must move before its mock position is read for the second sample. Shift
        // carries the centre along, so both fingers move in parallel instead of mirrored.
        mTouchMarker->moveMarker(globalX, globalY, mShiftDown);
        mQueue.push_front({1, std::string(phase), mTouchMarker->mockX(), mTouchMarker->mockY()});
    }
}

void TouchProcessor::enqueueMouseLeftStage() {
    Touch* mouse = getCurrentTouch(0);
    // A pressed mouse is left alone, so a drag can go on outside the stage.
    if (!mouse || mouse->phase() != TouchPhase::HOVER) return;

    const double stageWidth = mStage->stageWidth();
    const double stageHeight = mStage->stageHeight();
    const double x = mouse->globalX();
    const double y = mouse->globalY();
    const double left = x;
    const double right = stageWidth - x;
    const double top = y;
    const double bottom = stageHeight - y;
    // On a 320 by 480 stage with the mouse at (300, 200), the distances are 300, 20, 200 and 280.
    // The right edge is nearest, so the hover is queued at (321, 200).
    const double nearest = std::min(std::min(left, right), std::min(top, bottom));

    double exitX, exitY;
    // Comparing doubles with == works because nearest is one of these four values unchanged. On a
    // tie the order left, right, top, bottom decides.
    if (nearest == left) {
        exitX = -1;
        exitY = y;
    } else if (nearest == right) {
        exitX = stageWidth + 1;
        exitY = y;
    } else if (nearest == top) {
        exitX = x;
        exitY = -1;
    } else {
        exitX = x;
        exitY = stageHeight + 1;
    }
    enqueue(0, TouchPhase::HOVER, exitX, exitY);
}

// Ends the touches that are down and tells listeners at once, without waiting for advanceTime.
// Afterwards no touch is left, hovering ones included.
void TouchProcessor::cancelTouches() {
    KeepAlive holdThis(this);
    auto& current = mCurrentTouches->items;
    if (!current.empty()) {
        // Hovering touches stay as they are.
        for (const Ref<Touch>& touch : current) {
            const std::string& phase = touch->phase();
            if (phase == TouchPhase::BEGAN || phase == TouchPhase::MOVED || phase == TouchPhase::STATIONARY) {
                touch->setPhase(TouchPhase::ENDED);
                touch->setCancelled(true);
            }
        }
        processTouches(current, mShiftDown, mCtrlDown);
    }
    // Cleared after dispatch, so listeners could still find the cancelled touches in the event.
    // Queued samples go too: a leftover move would create a new touch that never began and so has
    // no target.
    current.clear();
    mQueue.clear();
}

void TouchProcessor::setSimulateMultitouch(bool value) {
    if (value == simulateMultitouch()) return;
    if (value) {
        mTouchMarker = platform::makeRef<TouchMarker>();
        // Hidden until onKey sees ctrl or command change.
        mTouchMarker->setVisible(false);
        mStage->addChild(mTouchMarker);
    } else {
        const Ref<TouchMarker> marker = std::move(mTouchMarker);
        // The local Ref keeps the marker alive until its removal is complete.
        marker->removeFromParent(true);
    }
}

// Takes effect at the next hit test; touches already down keep their target. With a null root, the
// next touch that begins or hovers throws NullReferenceError.
void TouchProcessor::setRoot(DisplayObject* value) { mRoot = Ref<DisplayObject>(value); }

Touch* TouchProcessor::createOrUpdateTouch(const QueueEntry& entry) {
    Touch* touch = getCurrentTouch(entry.touchID);
    if (!touch) {
        auto fresh = platform::makeRef<Touch>(entry.touchID);
        // The current list owns the new touch from here on, which keeps the raw pointer valid
        // after fresh goes out of scope.
        addCurrentTouch(fresh);
        touch = fresh.get();
    }
    // x and y first, so that the old position becomes the previous one.
    touch->setGlobalX(entry.globalX);
    touch->setGlobalY(entry.globalY);
    touch->setPhase(entry.phase);
    touch->setTimestamp(mElapsedTime);
    touch->setPressure(entry.pressure);
    touch->setWidth(entry.width);
    touch->setHeight(entry.height);
    // Comes last because updateTapCount compares the new position and stores a copy with its
    // timestamp.
    if (entry.phase == TouchPhase::BEGAN) updateTapCount(*touch);
    return touch;
}

// Continues the count of the first remembered tap close enough to this one, or starts at 1.
// advanceTime has already dropped the taps that are too old, so only distance is checked here.
void TouchProcessor::updateTapCount(Touch& touch) {
    const double maxSqDist = mMultitapDistance * mMultitapDistance;
    size_t nearby = mLastTaps.size();
    for (size_t i = 0; i < mLastTaps.size(); ++i) {
        const Touch& tap = *mLastTaps[i];
        const double dx = tap.globalX() - touch.globalX();
        const double dy = tap.globalY() - touch.globalY();
        // Squared distances avoid a square root. With a limit of 25, a tap 10 away on both axes
        // gives 200 against 625 and counts as near.
        if (dx * dx + dy * dy <= maxSqDist) {
            nearby = i;
            break;
        }
    }
    if (nearby < mLastTaps.size()) {
        touch.setTapCount(mLastTaps[nearby]->tapCount() + 1);
        // The new tap replaces the one it continues, so a third tap is measured in time and
        // distance from the second, not the first.
        mLastTaps.erase(mLastTaps.begin() + static_cast<std::ptrdiff_t>(nearby));
    } else {
        touch.setTapCount(1);
    }
    // A clone, because the live touch moves on while the record must keep the place and time of
    // the press.
    mLastTaps.push_back(touch.clone());
}

void TouchProcessor::addCurrentTouch(const Ref<Touch>& touch) {
    auto& current = mCurrentTouches->items;
    // Keeps ids unique in the list, which getCurrentTouch relies on when it returns the first
    // match.
    for (size_t i = current.size(); i-- > 0;)
        if (current[i]->id() == touch->id()) current.erase(current.begin() + static_cast<std::ptrdiff_t>(i));
    current.push_back(touch);
}

Touch* TouchProcessor::getCurrentTouch(int32_t touchID) const {
    for (const Ref<Touch>& touch : mCurrentTouches->items)
        if (touch->id() == touchID) return touch.get();
    return nullptr;
}

bool TouchProcessor::containsTouchWithID(const std::vector<Ref<Touch>>& touches, int32_t touchID) {
    for (const Ref<Touch>& touch : touches)
        if (touch->id() == touchID) return true;
    return false;
}

void TouchProcessor::onKey(KeyboardEvent* event) {
    if (!event) return;
    const uint32_t keyCode = event->keyCode();
    const bool down = event->type() == KeyboardEvent::KEY_DOWN;
    if (keyCode == KEY_CTRL || keyCode == KEY_COMMAND) {
        const bool wasCtrlDown = mCtrlDown;
        mCtrlDown = down;
        // A held key may repeat its key-down event; only a real change goes on, so the mock finger
        // does not begin twice.
        if (!mTouchMarker || wasCtrlDown == mCtrlDown) return;

        mTouchMarker->setVisible(mCtrlDown);
        // Each press or release puts the centre back in the middle of the stage. On a 400 by 300
        // stage with the mouse at (150, 100), the mock marker then lands at (250, 200).
        mTouchMarker->moveCenter(mStage->stageWidth() * 0.5, mStage->stageHeight() * 0.5);

        Touch* mouse = getCurrentTouch(0);
        Touch* mock = getCurrentTouch(1);
        if (mouse) mTouchMarker->moveMarker(mouse->globalX(), mouse->globalY());

        if (wasCtrlDown && mock && mock->phase() != TouchPhase::ENDED) {
            // The mock finger lifts with the key.
            mQueue.push_front({1, TouchPhase::ENDED, mock->globalX(), mock->globalY()});
        } else if (mCtrlDown && mouse) {
            // The mock finger joins in the mouse's state. If the mouse is down it starts with
            // began, whatever the mouse's own phase, because only a beginning or hovering touch is
            // given a target.
            const bool up = mouse->phase() == TouchPhase::HOVER || mouse->phase() == TouchPhase::ENDED;
            mQueue.push_front({1, up ? TouchPhase::HOVER : TouchPhase::BEGAN, mTouchMarker->mockX(),
                               mTouchMarker->mockY()});
        }
    } else if (keyCode == KEY_SHIFT) {
        // Shift adds no sample; it changes how the next enqueue moves the marker and is reported
        // in later events.
        mShiftDown = down;
    }
}

void TouchProcessor::monitorInterruptions(bool enable) {
    // Without an application object the processor just gets no deactivation notice.
    try {
        if (enable)
            mDeactivateConnection = platform::NativeApplication::nativeApplication().addEventListener(
                platform::NativeEvent::DEACTIVATE, Listener(this, &TouchProcessor::onInterruption));
        else
            mDeactivateConnection.disconnect();
    } catch (const std::exception&) {
    }
}

// The release of a finger may go unheard while the application is inactive, so touches are ended
// now.
void TouchProcessor::onInterruption() { cancelTouches(); }

}  // namespace lumen
