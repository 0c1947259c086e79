#pragma once
// A sequence of key frames laid end to end; durations in whole milliseconds.

#include <string>
#include <vector>

#include "devodeVuder/objects/Frame.h"
#include "platform/core/Object.h"

namespace devodeVuder {

class Timeline : public platform::Object {
public:
    std::string qualifiedClassName() const override { return "devodeVuder.objects::Timeline"; }

    const std::vector<platform::Ref<Frame>>& frameList() const noexcept { return _frameList; }
    // ArgumentError (empty message) for null or a frame already in the list.
    void addFrame(const platform::Ref<Frame>& frame);
    // Disposes the frames, last to first, and empties the list.
    virtual void dispose() noexcept;

    int32_t duration = 0;
    // For a bone or slot timeline: the animation's progress is divided by it; for an animation:
    // its default play-time scale.
    double scale = 1;

private:
    std::vector<platform::Ref<Frame>> _frameList;
};

}  // namespace devodeVuder
