#pragma once
// What the timelines of both armature families share about the tween toward the next key frame:
// the difference between two bone key frames, whether a difference moves anything, and the
// progress through a tween shaped by a curve and then an easing.
//
// Internal to the animation classes.

#include "devodeVuder/objects/CurveData.h"
#include "devodeVuder/objects/DVTransform.h"
#include "devodeVuder/objects/TransformFrame.h"
#include "platform/geom/ColorTransform.h"

namespace devodeVuder::detail {

// A difference that moves something: NaN moves nothing.
inline bool moves(double difference) noexcept { return difference != 0 && difference == difference; }
// Some of the six values moves.
bool moves(const DVTransform& difference) noexcept;
// Some of the eight values moves.
bool moves(const platform::ColorTransform& difference) noexcept;

// next's transform minus current's into difference, the scales with next's scale offset added,
// the angles the shorter way round and, when the tween wraps round to the first key frame
// (toFirstFrame), taken into one turn as well.
void keyFrameDifference(const TransformFrame& current, const TransformFrame& next, bool toFirstFrame,
                        DVTransform& difference) noexcept;

// The progress through a tween shaped by its curve and then by its easing (each when it has one).
double curveThenEase(double progress, CurveData* tweenCurve, double tweenEasing);

}  // namespace devodeVuder::detail
