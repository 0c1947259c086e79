/*
 * Holds a node's global transform and lets readers reach it through two pointers, which lead
 * either to the node's own objects or to a shared cache frame. Computing writes only to the own
 * objects and then points the readers there. Playing from a cache just moves the pointers and
 * copies no transform. A reference to the owning cache frame is held for as long as the pointers
 * lead into it.
 */
#include "devodeVuder/fast/FastDVObject.h"

#include "devodeVuder/cache/FrameCache.h"
#include "devodeVuder/fast/FastBone.h"
#include "devodeVuder/utils/TransformUtil.h"
#include "platform/core/Error.h"

namespace devodeVuder {

// The pointers start at the node's own members, so global() can be read before any update.
FastDVObject::FastDVObject() : _global(&_globalInitial), _globalTransformMatrix(&_globalTransformMatrixInitial) {}

FastDVObject::~FastDVObject() = default;

void FastDVObject::setFrameCache(FrameCache* cache) { _frameCache = platform::Ref<FrameCache>(cache); }

void FastDVObject::dispose() {
    userData = nullptr;
    _armature = nullptr;
    _parent = nullptr;
}

void FastDVObject::updateByCache() {
    const FrameCache& cache = platform::deref(_frameCache, "the node's frame cache");
    _global = cache.globalTransform;
    _globalTransformMatrix = cache.globalTransformMatrix;
    // Replaced last, so the previous frame is released only once nothing here points into it.
    _globalHolder = platform::Ref<FrameCache>(cache.holder());
}

void FastDVObject::useOwnGlobal() noexcept {
    _global = &ownGlobal();
    _globalTransformMatrix = &ownGlobalTransformMatrix();
    _globalHolder = nullptr;
}

void FastDVObject::switchTransformToBackup() {
    // Both backups are made together and only once. They hold default values until the next
    // updateGlobal fills them.
    if (!_globalBackup) {
        _globalBackup = std::make_unique<DVTransform>();
        _globalTransformMatrixBackup = std::make_unique<platform::Matrix>();
    }
    useOwnGlobal();
}

FastDVObject::ParentTransform FastDVObject::calculateParentTransform() const {
    if (!_parent || !(inheritTranslation || inheritRotation || inheritScale)) return {};
    // A fast bone hands its own global pair to its children.
    const DVTransform& parentGlobal = _parent->global();
    // The parent's own pair is handed on unless a part that is not inherited would have an effect.
    // With inheritScale off, a parent scale of 1 still shares the pair, while 2 needs one derived
    // without the scale.
    if ((!inheritTranslation && (parentGlobal.x != 0 || parentGlobal.y != 0)) ||
        (!inheritRotation && (parentGlobal.skewX != 0 || parentGlobal.skewY != 0)) ||
        (!inheritScale && (parentGlobal.scaleX != 1 || parentGlobal.scaleY != 1)))
        return detail::inheritedTransform(parentGlobal, inheritTranslation, inheritRotation, inheritScale);
    return {&parentGlobal, &_parent->globalTransformMatrix()};
}

FastDVObject::ParentTransform FastDVObject::updateGlobal() {
    // This must come first, since it overwrites the own global transform that is composed with the
    // parent below.
    calculateRelativeParentTransform();
    const ParentTransform pair = calculateParentTransform();
    DVTransform& global = ownGlobal();
    if (pair.parentGlobalTransform) {
        const platform::Matrix& m = *pair.parentGlobalTransformMatrix;
        const DVTransform& p = *pair.parentGlobalTransform;
        // Both are saved because global.x is overwritten before y is computed. With a = 0, b = 1,
        // c = -1, d = 0, tx = 100 and ty = 50, the point (10, 0) lands on (100, 60).
        const double x = global.x, y = global.y;
        global.x = m.a * x + m.c * y + m.tx;
        global.y = m.d * y + m.b * x + m.ty;
        if (inheritRotation) {
            global.skewX += p.skewX;
            global.skewY += p.skewY;
        }
        if (inheritScale) {
            global.scaleX *= p.scaleX;
            global.scaleY *= p.scaleY;
        }
    }
    // The matrix is built from the finished transform, so the two agree when readers are pointed
    // at them.
    TransformUtil::transformToMatrix(global, ownGlobalTransformMatrix());
    useOwnGlobal();
    return pair;
}

}  // namespace devodeVuder
