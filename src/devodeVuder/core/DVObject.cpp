#include "devodeVuder/core/DVObject.h"

#include "devodeVuder/Bone.h"
#include "devodeVuder/utils/TransformUtil.h"

namespace devodeVuder {

namespace {
// Shared by every node: each fill is used up before the next node asks.
DVTransform& tempParentGlobalTransform() {
    static DVTransform transform;
    return transform;
}
platform::Matrix& tempParentGlobalTransformMatrix() {
    static platform::Matrix matrix;
    return matrix;
}
}  // namespace

void DVObject::dispose() {
    userData = nullptr;
    _armature = nullptr;
    _parent = nullptr;
}

DVObject::ParentTransform DVObject::calculateParentTransform() const {
    if (!_parent || !(inheritTranslation || inheritRotation || inheritScale)) return {};
    const DVTransform& forChild = *_parent->_globalTransformForChild;
    if (inheritTranslation && inheritRotation && inheritScale)
        return {&forChild, _parent->_globalTransformMatrixForChild};
    DVTransform& transform = tempParentGlobalTransform();
    transform = forChild;
    if (!inheritTranslation) transform.x = transform.y = 0;
    if (!inheritScale) transform.scaleX = transform.scaleY = 1;
    if (!inheritRotation) transform.skewX = transform.skewY = 0;
    platform::Matrix& matrix = tempParentGlobalTransformMatrix();
    TransformUtil::transformToMatrix(transform, matrix);
    return {&transform, &matrix};
}

DVObject::ParentTransform DVObject::updateGlobal() {
    calculateRelativeParentTransform();
    ParentTransform pair = calculateParentTransform();
    if (pair.parentGlobalTransform) {
        const platform::Matrix& m = *pair.parentGlobalTransformMatrix;
        const DVTransform& p = *pair.parentGlobalTransform;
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
