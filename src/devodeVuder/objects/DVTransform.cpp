/*
 * Combines transforms in two ways. The add and minus pair works component by component and ignores
 * how a parent's rotation or scale moves its child, while divParent inverts the parent's matrix to
 * find the local position.
 */
#include "devodeVuder/objects/DVTransform.h"

#include <cmath>

#include "devodeVuder/utils/TransformUtil.h"
#include "platform/core/Numbers.h"

namespace devodeVuder {

void DVTransform::add(const DVTransform& t) noexcept {
    x += t.x;
    y += t.y;
    skewX += t.skewX;
    skewY += t.skewY;
    scaleX *= t.scaleX;
    scaleY *= t.scaleY;
}

// Undoes add of the same transform, up to rounding, as long as no scale is zero.
void DVTransform::minus(const DVTransform& t) noexcept {
    x -= t.x;
    y -= t.y;
    skewX -= t.skewX;
    skewY -= t.skewY;
    scaleX /= t.scaleX;
    scaleY /= t.scaleY;
}

DVTransform DVTransform::divParent(const DVTransform& transform, bool createNew) noexcept {
    platform::Matrix m;
    TransformUtil::transformToMatrix(transform, m);
    double dx = x - m.tx;
    double dy = y - m.ty;
    // Determinant of the parent's 2x2 part, whose inverse is applied to the offset from the
    // parent's origin. With a = d = 2, b = c = 0, tx = 10 and x = 14, the offset 4 becomes 4 * 2 /
    // 4 = 2.
    double det = m.a * m.d - m.c * m.b;
    DVTransform result;
    result.x = (dx * m.d - dy * m.c) / det;
    result.y = (dy * m.a - dx * m.b) / det;
    result.scaleX = scaleX / transform.scaleX;
    result.scaleY = scaleY / transform.scaleY;
    result.skewX = skewX - transform.skewX;
    result.skewY = skewY - transform.skewY;
    // Written only after the last read, so the parent may even be this same object.
    if (!createNew) *this = result;
    return result;
}

void DVTransform::normalizeRotation() noexcept {
    skewX = TransformUtil::normalizeRotation(skewX);
    skewY = TransformUtil::normalizeRotation(skewY);
}

std::string DVTransform::toString() const {
    using platform::numberToString;
    return "x:" + numberToString(x) + " y:" + numberToString(y) + " skewX:" + numberToString(skewX) +
           " skewY:" + numberToString(skewY) + " scaleX:" + numberToString(scaleX) + " scaleY:" + numberToString(scaleY);
}

}  // namespace devodeVuder
