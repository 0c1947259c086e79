#pragma once
#include "devodeVuder/animation/IAnimatable.h"
#include "platform/core/Object.h"

namespace devodeVuder {

class IArmature : public IAnimatable {
public:
    // The armature's animation controller.
    virtual platform::Object* getAnimation() = 0;
    virtual void resetAnimation() = 0;
};

}  // namespace devodeVuder
