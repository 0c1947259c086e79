/*
 * Derives a reduced parent transform for nodes that inherit only some of its parts. The dropped
 * parts are made neutral before the matrix is computed, so transform and matrix agree.
 */
#include "devodeVuder/core/ParentTransform.h"

#include "devodeVuder/utils/TransformUtil.h"

namespace devodeVuder::detail {

ParentTransform inheritedTransform(const DVTransform& parent, bool inheritTranslation, bool inheritRotation,
                                   bool inheritScale) {
    static DVTransform transform;
    static platform::Matrix matrix;
    // Works on a copy, so the parent bone's own transform stays as it was.
    transform = parent;
    if (!inheritTranslation) transform.x = transform.y = 0;
    if (!inheritScale) transform.scaleX = transform.scaleY = 1;
    if (!inheritRotation) transform.skewX = transform.skewY = 0;
    TransformUtil::transformToMatrix(transform, matrix);
    return {&transform, &matrix};
}

}  // namespace devodeVuder::detail
