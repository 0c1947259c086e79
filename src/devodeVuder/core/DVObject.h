#pragma once
// The common base of bones and slots: a named node with a parent bone and an owning armature, and
// the transforms from which its global transform and matrix are computed in every step.

#include <string>

#include "devodeVuder/core/Internal.h"
#include "devodeVuder/core/ParentTransform.h"
#include "devodeVuder/objects/DVTransform.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/geom/Matrix.h"

namespace devodeVuder {

class DVObject : public platform::Object {
public:
    std::string qualifiedClassName() const override { return "devodeVuder.core::DVObject"; }

    // The computed global transform (in the armature's space).
    virtual const DVTransform& global() const { return _global; }
    // The bind pose relative to the parent bone.
    const DVTransform& origin() const noexcept { return _origin; }
    // The user's adjustment, applied on top of the pose.
    DVTransform& offset() noexcept { return _offset; }
    const platform::Matrix& globalTransformMatrix() const noexcept { return _globalTransformMatrix; }

    bool visible() const noexcept { return _visible; }
    virtual void setVisible(bool value) { _visible = value; }
    Armature* armature() const noexcept { return _armature; }
    Bone* parent() const noexcept { return _parent; }

    virtual void dispose();

    std::string name;
    platform::Value userData;
    bool inheritRotation = true;
    bool inheritScale = true;
    bool inheritTranslation = true;

protected:
    DEVODEVUDER_INTERNAL_FRIENDS_OF(DVObject);

    DVObject() = default;

    // What a node inherits from its parent: none (both null) or a transform and its matrix.
    using ParentTransform = detail::ParentTransform;

    virtual void setArmature(Armature* value) { _armature = value; }
    virtual void setParent(Bone* value) { _parent = value; }
    virtual void calculateRelativeParentTransform() {}
    ParentTransform calculateParentTransform() const;
    virtual ParentTransform updateGlobal();

    DVTransform _global;
    platform::Matrix _globalTransformMatrix;
    DVTransform _origin;
    DVTransform _offset;
    bool _visible = true;
    Armature* _armature = nullptr;
    Bone* _parent = nullptr;
};

}  // namespace devodeVuder
