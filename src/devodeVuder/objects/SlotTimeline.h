#pragma once
#include <string>

#include "devodeVuder/objects/SlotFrame.h"
#include "devodeVuder/objects/Timeline.h"

namespace devodeVuder {

// The timeline of one slot; its frames are SlotFrames.
class SlotTimeline : public Timeline {
public:
    std::string qualifiedClassName() const override { return "devodeVuder.objects::SlotTimeline"; }

    SlotFrame& frameAt(size_t i) const;

    std::string name;
    // Set once post-processing has made the frames' draw orders relative.
    bool transformed = false;
    double offset = 0;
};

}  // namespace devodeVuder
