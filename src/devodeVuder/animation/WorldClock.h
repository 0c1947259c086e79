#pragma once
// Advances a list of animatable objects together, once per frame, with the real time since its
// previous step (or a given time), scaled by its own time scale. WorldClock::clock() is the shared
// one the game advances every frame.
//
// Objects may add and remove entries (their own included) during a step: a removed entry is
// emptied in place and the list closes up in the next step; an added one runs from the next step.

#include <string>
#include <vector>

#include "devodeVuder/animation/IAnimatable.h"
#include "devodeVuder/core/Internal.h"
#include "platform/core/Object.h"

namespace devodeVuder {

class WorldClock : public platform::Object, public IAnimatable {
public:
    // The shared clock, made on first use with the runtime clock's time and time scale 1.
    static WorldClock* clock();

    // A time that is not ≥ 0 takes the runtime clock's; a NaN time scale gives 1.
    explicit WorldClock(double time = -1, double timeScale = 1);
    std::string qualifiedClassName() const override { return "devodeVuder.animation::WorldClock"; }

    // Seconds.
    double time() const noexcept { return _time; }
    double timeScale() const noexcept { return _timeScale; }
    // NaN or a negative value gives 1.
    void setTimeScale(double value) noexcept;

    bool contains(const IAnimatable* animatable) const noexcept;
    // Nothing for null or an object already registered. The clock keeps the object alive while
    // it is registered.
    void add(IAnimatable* animatable);
    void remove(const IAnimatable* animatable) noexcept;
    // Called during a step, it empties the entries in place.
    void clear() noexcept;
    // A negative time measures the time since the previous step. A step started from inside a
    // step of the same clock does nothing.
    void advanceTime(double passedTime) override;

private:
    struct Entry {
        IAnimatable* animatable = nullptr;
        platform::Ref<platform::Object> owner;
    };
    std::vector<Entry> _animatableList;
    double _time;
    double _timeScale;
    bool _stepping = false;
};

}  // namespace devodeVuder
