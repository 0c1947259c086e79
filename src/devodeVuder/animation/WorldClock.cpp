/*
 * Steps a list of animatables by one scaled time slice and closes gaps in the list as it goes.
 * Removal only empties an entry and leaves it in place, so indices stay valid while objects run;
 * the next step drops the empty entries. The stepping flag blocks nested steps and makes clear()
 * empty the entries instead of shrinking the list.
 */
#include "devodeVuder/animation/WorldClock.h"

#include <cmath>

#include "platform/runtime/Clock.h"

using platform::makeRef;
using platform::Ref;

namespace devodeVuder {

namespace {
double runtimeSeconds() { return platform::clock().nowMs() * 0.001; }
}  // namespace

WorldClock* WorldClock::clock() {
    static Ref<WorldClock> shared = makeRef<WorldClock>();
    return shared.get();
}

WorldClock::WorldClock(double time, double timeScale)
    : _time(time >= 0 ? time : runtimeSeconds()), _timeScale(std::isnan(timeScale) ? 1 : timeScale) {}

void WorldClock::setTimeScale(double value) noexcept { _timeScale = std::isnan(value) || value < 0 ? 1 : value; }

bool WorldClock::contains(const IAnimatable* animatable) const noexcept {
    if (!animatable) return false;
    for (const Entry& entry : _animatableList)
        if (entry.animatable == animatable) return true;
    return false;
}

void WorldClock::add(IAnimatable* animatable) {
    if (!animatable || contains(animatable)) return;
    _animatableList.push_back({animatable, Ref<platform::Object>(dynamic_cast<platform::Object*>(animatable))});
}

void WorldClock::remove(const IAnimatable* animatable) noexcept {
    if (!animatable) return;
    for (Entry& entry : _animatableList)
        if (entry.animatable == animatable) {
            entry = Entry();
            return;
        }
}

void WorldClock::clear() noexcept {
    if (_stepping) {
        for (Entry& entry : _animatableList) entry = Entry();
        return;
    }
    _animatableList.clear();
}

void WorldClock::advanceTime(double passedTime) {
    if (_stepping) return;
    // The unscaled clock time is the reference: at 10 s with the runtime at 10.5, 0.5 s passes and
    // the clock then stands at 10.5. Only the time handed to the objects is scaled.
    if (passedTime < 0) passedTime = runtimeSeconds() - _time;
    _time += passedTime;
    // Fixed before anything runs, so entries appended during this step are not reached by the
    // loop.
    const size_t count = _animatableList.size();
    if (count == 0) return;

    platform::KeepAlive keep(this);
    _stepping = true;
    const double scaledTime = passedTime * _timeScale;
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!_animatableList[i].animatable) continue;
        // The entry moves before its object runs, so a removal from inside finds it in its final
        // place: of A, empty, C, the last goes to index 1 and kept ends at 2.
        if (kept != i) {
            _animatableList[kept] = std::move(_animatableList[i]);
            _animatableList[i] = Entry();
        }
        // The entry may be emptied (or the list grow) while the object runs.
        Ref<platform::Object> owner = _animatableList[kept].owner;
        IAnimatable* animatable = _animatableList[kept].animatable;
        animatable->advanceTime(scaledTime);
        ++kept;
    }
    _stepping = false;

    if (kept != count) {
        // Entries added during the step move down behind the kept ones, in their order.
        size_t next = kept;
        for (size_t i = count; i < _animatableList.size(); ++i) _animatableList[next++] = std::move(_animatableList[i]);
        _animatableList.resize(next);
    }
}

}  // namespace devodeVuder
