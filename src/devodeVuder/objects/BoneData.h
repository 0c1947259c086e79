#pragma once
#include <string>

#include "devodeVuder/objects/DVTransform.h"
#include "platform/core/Object.h"

namespace devodeVuder {

class BoneData : public platform::Object {
public:
    std::string qualifiedClassName() const override { return "devodeVuder.objects::BoneData"; }
    // Its transforms are plain values; nothing to release.
    void dispose() noexcept {}

    std::string name;
    // Empty for a root bone.
    std::string parent;
    double length = 0;
    // In armature space, as global data gives it.
    DVTransform global;
    // Relative to the parent bone.
    DVTransform transform;
    bool inheritScale = false;
    bool inheritRotation = true;
};

}  // namespace devodeVuder
