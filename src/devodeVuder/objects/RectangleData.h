/*
 * Makes the shared area fields a concrete type that reports its own class name.
 */
#pragma once
#include "devodeVuder/objects/IAreaData.h"

namespace devodeVuder {

class RectangleData : public AreaFields {
public:
    std::string qualifiedClassName() const override { return "devodeVuder.objects::RectangleData"; }
};

}  // namespace devodeVuder
