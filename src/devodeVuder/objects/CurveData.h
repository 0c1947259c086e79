#pragma once
// A cubic Bezier easing curve from (0, 0) to (1, 1) through two control points. It is sampled
// once per change of its points and then evaluated by linear interpolation between (0, 0), the
// 19 samples and (1, 1), without allocating: it runs every frame of a tween.

#include <array>
#include <vector>

#include "platform/core/Object.h"
#include "platform/geom/Point.h"

namespace devodeVuder {

class CurveData : public platform::Object {
public:
    static constexpr int32_t SamplingTimes = 20;
    static constexpr double SamplingStep = 0.05;

    std::string qualifiedClassName() const override { return "devodeVuder.objects::CurveData"; }

    const std::vector<platform::Point>& pointList() const noexcept { return _pointList; }
    void setPointList(std::vector<platform::Point> points) {
        _pointList = std::move(points);
        _dataChanged = true;
    }
    // The two control points; the null-reference error when not set.
    const platform::Point& point1() const;
    const platform::Point& point2() const;
    // False only for the straight line (control points (0, 0) and (1, 1)).
    bool isCurve() const;

    void refreshSampling();
    // The eased value of a progress 0..1. Samples that coincide in x give a non-finite value.
    double getValueByProgress(double progress);

    // Samples at the parameters 0.05, 0.10, ... 0.95.
    const std::array<platform::Point, SamplingTimes - 1>& sampling() const noexcept { return _sampling; }

private:
    void bezierCurve(double t, platform::Point& outputPoint) const;

    bool _dataChanged = false;
    std::vector<platform::Point> _pointList;
    std::array<platform::Point, SamplingTimes - 1> _sampling{};
};

}  // namespace devodeVuder
