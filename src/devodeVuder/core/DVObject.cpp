/*
 * Works out a node's global transform and matrix from its own pose and its parent bone.
 * updateGlobal() lets the subclass hook calculateRelativeParentTransform() run first, then asks
 * calculateParentTransform() what the parent passes on, folds that into _global and rebuilds the
 * matrix last.
 */
#include "devodeVuder/core/DVObject.h"

#include "devodeVuder/Bone.h"
#include "devodeVuder/utils/TransformUtil.h"

namespace devodeVuder {

void DVObject::dispose() {
    userData = nullptr;
    _armature = nullptr;
    _parent = nullptr;
}

DVObject::ParentTransform DVObject::calculateParentTransform() const {
    if (!_parent || !(inheritTranslation || inheritRotation || inheritScale)) return {};
    const DVTransform& forChild = *_parent->_globalTransformForChild;
    // With all three parts inherited, the result points at the parent's own transform and matrix,
    // with no copy made.
    if (inheritTranslation && inheritRotation && inheritScale)
        return {&forChild, _parent->_globalTransformMatrixForChild};
    return detail::inheritedTransform(forChild, inheritTranslation, inheritRotation, inheritScale);
}

DVObject::ParentTransform DVObject::updateGlobal() {
    calculateRelativeParentTransform();
    ParentTransform pair = calculateParentTransform();
    if (pair.parentGlobalTransform) {
        const platform::Matrix& m = *pair.parentGlobalTransformMatrix;
        const DVTransform& p = *pair.parentGlobalTransform;
        // Both coordinates are read before either is written, because the y line needs the old x.
        // With a = d = 0, b = 1, c = -1, tx = 10 and ty = 0, the point (2, 3) becomes (7, 2).
        const double x = _global.x, y = _global.y;
        _global.x = m.tx + x * m.a + y * m.c;
        _global.y = m.ty + y * m.d + x * m.b;
        if (inheritRotation) {
            _global.skewX += p.skewX;
            _global.skewY += p.skewY;
        }
        if (inheritScale) {
            _global.scaleX *= p.scaleX;
            _global.scaleY *= p.scaleY;
        }
    }
    TransformUtil::transformToMatrix(_global, _globalTransformMatrix);
    return pair;
}

}  // namespace devodeVuder
