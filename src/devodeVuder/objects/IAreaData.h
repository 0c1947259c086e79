#pragma once
// Area records of the older formats.

#include <string>

#include "devodeVuder/objects/DVTransform.h"
#include "platform/core/Object.h"
#include "platform/geom/Point.h"

namespace devodeVuder {

class IAreaData {
public:
    virtual ~IAreaData() = default;
    virtual void dispose() = 0;
};

// The fields both area kinds share.
class AreaFields : public platform::Object, public IAreaData {
public:
    void dispose() override {}

    std::string name;
    double width = 0;
    double height = 0;
    DVTransform transform;
    platform::Point pivot;
};

}  // namespace devodeVuder
