/*
 * Evaluates an easing curve from a table instead of solving the cubic on each call. Replacing the
 * points only marks the table stale; the next evaluation rebuilds it, then interpolates between
 * neighbouring samples.
 */
#include "devodeVuder/objects/CurveData.h"

#include <cmath>

#include "platform/core/Error.h"

namespace devodeVuder {

const platform::Point& CurveData::point1() const {
    if (_pointList.empty()) throw platform::NullReferenceError("CurveData.point1");
    return _pointList[0];
}

const platform::Point& CurveData::point2() const {
    if (_pointList.size() < 2) throw platform::NullReferenceError("CurveData.point2");
    return _pointList[1];
}

bool CurveData::isCurve() const {
    return !(point1().x == 0 && point1().y == 0 && point2().x == 1 && point2().y == 1);
}

// The end points (0, 0) and (1, 1) are built in: the first adds nothing and the second leaves the
// bare t cubed. With control points (0, 0) and (1, 1), t = 0.5 gives 0.375 + 0.125 = 0.5.
void CurveData::bezierCurve(double t, platform::Point& out) const {
    const platform::Point& p1 = point1();
    const platform::Point& p2 = point2();
    double u = 1 - t;
    double t3 = std::pow(t, 3);
    out.x = 3 * p1.x * t * u * u + 3 * p2.x * t * t * u + t3;
    out.y = 3 * p1.y * t * u * u + 3 * p2.y * t * t * u + t3;
}

void CurveData::refreshSampling() {
    for (size_t i = 0; i < _sampling.size(); ++i) bezierCurve(SamplingStep * double(i + 1), _sampling[i]);
    // Cleared last, so that a missing control point, which throws above, leaves the table stale
    // and the next call throws again.
    _dataChanged = false;
}

double CurveData::getValueByProgress(double progress) {
    if (_dataChanged) refreshSampling();
    for (size_t i = 0; i < _sampling.size(); ++i) {
        const platform::Point& p = _sampling[i];
        if (p.x >= progress) {
            // No sample precedes the first one, so the segment starts at (0, 0).
            if (i == 0) return p.y * progress / p.x;
            const platform::Point& q = _sampling[i - 1];
            return q.y + (p.y - q.y) * (progress - q.x) / (p.x - q.x);
        }
    }
    // Progress lies beyond the last sample, at t = 0.95, so the segment ends at (1, 1).
    const platform::Point& p = _sampling.back();
    return p.y + (1 - p.y) * (progress - p.x) / (1 - p.x);
}

}  // namespace devodeVuder
