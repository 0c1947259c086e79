#pragma once
// A key frame. Positions and durations are whole milliseconds.

#include <string>

#include "devodeVuder/objects/CurveData.h"
#include "platform/core/Object.h"

namespace devodeVuder {

class Frame : public platform::Object {
public:
    std::string qualifiedClassName() const override { return "devodeVuder.objects::Frame"; }
    // The curve stays attached.
    virtual void dispose() noexcept {}

    // From the start of the timeline.
    int32_t position = 0;
    // Until the next key frame.
    int32_t duration = 0;
    // An animation to play, a frame event and a sound, raised when the frame is reached.
    std::string action;
    std::string event;
    std::string sound;
    // Shapes the tween that starts at this frame; null for none.
    platform::Ref<CurveData> curve;
};

}  // namespace devodeVuder
