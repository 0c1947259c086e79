#pragma once
#include "devodeVuder/objects/DVTransform.h"
#include "devodeVuder/objects/Frame.h"
#include "platform/geom/Point.h"

namespace devodeVuder {

// A bone key frame.
class TransformFrame : public Frame {
public:
    std::string qualifiedClassName() const override { return "devodeVuder.objects::TransformFrame"; }

    // NaN: no tween (unless there is a curve); 10 and 0: linear; others: MathUtil.getEaseValue.
    double tweenEasing = 10;
    // Extra full turns of the tween toward the next frame; the sign gives the direction.
    int32_t tweenRotate = 0;
    bool tweenScale = false;
    bool visible = true;
    // In armature space (global data).
    DVTransform global;
    // Relative to the bone's own transform.
    DVTransform transform;
    platform::Point pivot;
    // Added to the change of the scales over the tween.
    platform::Point scaleOffset;
};

}  // namespace devodeVuder
