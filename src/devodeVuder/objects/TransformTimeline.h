#pragma once
#include <string>

#include "devodeVuder/objects/DVTransform.h"
#include "devodeVuder/objects/Timeline.h"
#include "devodeVuder/objects/TransformFrame.h"
#include "platform/geom/Point.h"

namespace devodeVuder {

// The timeline of one bone; its frames are TransformFrames.
class TransformTimeline : public Timeline {
public:
    std::string qualifiedClassName() const override { return "devodeVuder.objects::TransformTimeline"; }

    TransformFrame& frameAt(size_t i) const;

    std::string name;
    // Set once post-processing has converted the key frames.
    bool transformed = false;
    DVTransform originTransform;
    platform::Point originPivot;
    // Start offset, a fraction of the animation's length.
    double offset = 0;
};

}  // namespace devodeVuder
