#pragma once
// What a node of either armature family inherits from its parent bone.
//
// Internal to the node classes.

#include "devodeVuder/objects/DVTransform.h"
#include "platform/geom/Matrix.h"

namespace devodeVuder::detail {

// None (both null) or a transform and its matrix.
struct ParentTransform {
    const DVTransform* parentGlobalTransform = nullptr;
    const platform::Matrix* parentGlobalTransformMatrix = nullptr;
};

// parent without the parts a node does not inherit (translation 0, scales 1, angles 0), and its
// matrix. Both live in storage that every node shares: each fill is used up before the next node
// asks.
ParentTransform inheritedTransform(const DVTransform& parent, bool inheritTranslation, bool inheritRotation,
                                   bool inheritScale);

}  // namespace devodeVuder::detail
