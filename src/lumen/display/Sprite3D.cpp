/*
 * Places a container in three dimensions and gets its content drawn and hit-tested there. The
 * property setters only mark the placement as changed; the first read of either matrix rebuilds
 * both. While depth, depth pivot and the x and y rotations are near zero, the sprite acts as an
 * ordinary container with a 2D matrix. Otherwise that matrix is the identity, render works through
 * the support's 3D matrix stack, and hitTest follows a ray from the camera. Listeners for added
 * and removed objects keep the 3D flags of the subtree up to date.
 */
#include "lumen/display/Sprite3D.h"

#include "lumen/animation/NumericProperties.h"
#include "lumen/core/Access.h"
#include "lumen/core/RenderSupport.h"
#include "lumen/display/Stage.h"
#include "lumen/utils/Functions.h"
#include "lumen/utils/MathUtil.h"
#include "lumen/utils/MatrixUtil.h"
#include "platform/core/Error.h"

namespace lumen {

using platform::Matrix;
using platform::Matrix3D;
using platform::Point;
using platform::Vector3D;

namespace {
// Makes these properties reachable by name, each through its getter and setter, so a change made
// that way marks the matrices as outdated too.
void registerTweenableProperties() {
    using S = Sprite3D;
    NumericProperties::add<S>("z", &S::z, &S::setZ);
    NumericProperties::add<S>("pivotZ", &S::pivotZ, &S::setPivotZ);
    NumericProperties::add<S>("scaleZ", &S::scaleZ, &S::setScaleZ);
    NumericProperties::add<S>("rotationX", &S::rotationX, &S::setRotationX);
    NumericProperties::add<S>("rotationY", &S::rotationY, &S::setRotationY);
    NumericProperties::add<S>("rotationZ", &S::rotationZ, &S::setRotationZ);
}

// A scale of 0 (or NaN) would make the matrix singular, and the hit test inverts it.
double nonZero(double scale, double e) { return scale != 0.0 && scale == scale ? scale : e; }
}  // namespace

Sprite3D::Sprite3D() {
    // The initializer of a function-local static runs once, so the first Sprite3D registers the
    // properties for all later ones.
    static const bool registered = (registerTweenableProperties(), true);
    (void)registered;
    setIs3D(true);
    // Both events bubble up from anything added or removed below the sprite.
    addEventListener(Event::ADDED, platform::Listener(this, &Sprite3D::onAddedChild));
    addEventListener(Event::REMOVED, platform::Listener(this, &Sprite3D::onRemovedChild));
}

// ---- placement ----

void Sprite3D::setX(double value) {
    DisplayObjectContainer::setX(value);
    // The base class stores the value, but the matrices here are built separately and would stay
    // stale without the flag. The same holds for each setter below that sets it.
    mTransformationChanged = true;
}
void Sprite3D::setY(double value) {
    DisplayObjectContainer::setY(value);
    mTransformationChanged = true;
}
void Sprite3D::setPivotX(double value) {
    DisplayObjectContainer::setPivotX(value);
    mTransformationChanged = true;
}
void Sprite3D::setPivotY(double value) {
    DisplayObjectContainer::setPivotY(value);
    mTransformationChanged = true;
}
void Sprite3D::setScaleX(double value) {
    DisplayObjectContainer::setScaleX(value);
    mTransformationChanged = true;
}
void Sprite3D::setScaleY(double value) {
    DisplayObjectContainer::setScaleY(value);
    mTransformationChanged = true;
}
void Sprite3D::setRotation(double value) {
    DisplayObjectContainer::setRotation(value);
    mTransformationChanged = true;
}
// updateMatrices has no skew step, so a skew is refused instead of being silently dropped.
void Sprite3D::setSkewX(double) { throw platform::Error("3D objects do not support skewing"); }
void Sprite3D::setSkewY(double) { throw platform::Error("3D objects do not support skewing"); }

void Sprite3D::setZ(double value) {
    mZ = value;
    mTransformationChanged = true;
}
void Sprite3D::setPivotZ(double value) {
    mPivotZ = value;
    mTransformationChanged = true;
}
void Sprite3D::setScaleZ(double value) {
    mScaleZ = value;
    mTransformationChanged = true;
}
void Sprite3D::setRotationX(double value) {
    mRotationX = MathUtil::normalizeAngle(value);
    mTransformationChanged = true;
}
void Sprite3D::setRotationY(double value) {
    mRotationY = MathUtil::normalizeAngle(value);
    mTransformationChanged = true;
}

void Sprite3D::setTransformationMatrix(const Matrix& matrix) {
    DisplayObjectContainer::setTransformationMatrix(matrix);
    // A 2D matrix carries no depth, so what would tilt or shift the sprite out of the plane is
    // cleared and is2D becomes true. The z scale is kept, as it has no effect there.
    mRotationX = mRotationY = mPivotZ = mZ = 0;
    mTransformationChanged = true;
}

Matrix& Sprite3D::transformationMatrix() {
    // One flag serves both matrices: whichever getter runs first rebuilds the pair and clears it.
    // A reference kept from an earlier call shows old values after a property change until one of
    // the getters is called again.
    if (mTransformationChanged) {
        updateMatrices();
        mTransformationChanged = false;
    }
    return mTransformationMatrix;
}

Matrix3D& Sprite3D::transformationMatrix3D() {
    if (mTransformationChanged) {
        updateMatrices();
        mTransformationChanged = false;
    }
    return mTransformationMatrix3D;
}

bool Sprite3D::is2D() const {
    // The z rotation and z scale are left out on purpose: turning about z stays in the plane, and
    // scaling a depth of 0 gives 0. The comparison uses a tolerance, so small remainders of
    // calculation do not switch to 3D drawing.
    return mZ > -E && mZ < E && mRotationX > -E && mRotationX < E && mRotationY > -E && mRotationY < E &&
           mPivotZ > -E && mPivotZ < E;
}

void Sprite3D::updateMatrices() {
    const double x = this->x(), y = this->y();
    const double scaleX = this->scaleX(), scaleY = this->scaleY();
    const double pivotX = this->pivotX(), pivotY = this->pivotY();
    const double rotationZ = rotation();

    // A point goes through the pivot first, then scale, rotations about x, y and z, and the position.
    Matrix3D& m = mTransformationMatrix3D;
    m.identity();
    // Each append acts after the steps before it, so the order of these lines is the order in
    // which a point is transformed.
    if (scaleX != 1.0 || scaleY != 1.0 || mScaleZ != 1.0)
        m.appendScale(nonZero(scaleX, E), nonZero(scaleY, E), nonZero(mScaleZ, E));
    // Angles are stored in radians, while appendRotation takes degrees.
    if (mRotationX != 0.0) m.appendRotation(rad2deg(mRotationX), Vector3D::X_AXIS);
    if (mRotationY != 0.0) m.appendRotation(rad2deg(mRotationY), Vector3D::Y_AXIS);
    if (rotationZ != 0.0) m.appendRotation(rad2deg(rotationZ), Vector3D::Z_AXIS);
    if (x != 0.0 || y != 0.0 || mZ != 0.0) m.appendTranslation(x, y, mZ);
    // Prepended, so it acts before the scale even though it is written last. With pivotX 10,
    // scaleX 2 and x 100, a point at 10 lands on 100 and one at 15 on 110.
    if (pivotX != 0.0 || pivotY != 0.0 || mPivotZ != 0.0) m.prependTranslation(-pivotX, -pivotY, -mPivotZ);

    if (is2D())
        MatrixUtil::convertTo2D(m, &mTransformationMatrix);
    else
        mTransformationMatrix.identity();
}

// ---- drawing and hit testing ----

void Sprite3D::render(RenderSupport& support, double parentAlpha) {
    if (is2D()) {
        // No flush here, so a sprite lying in the plane leaves the current batch open for its
        // neighbours.
        DisplayObjectContainer::render(support, parentAlpha);
        return;
    }
    // Pending quads were collected under the outer 3D matrix and must be drawn before it changes.
    support.finishQuadBatch();
    support.pushMatrix3D();
    support.transformMatrix3D(*this);
    DisplayObjectContainer::render(support, parentAlpha);
    // Nothing of the 3D content may merge with what follows.
    support.finishQuadBatch();
    support.popMatrix3D();
}

DisplayObject* Sprite3D::hitTest(const Point& localPoint, bool forTouch) {
    // In the plane localPoint is already in the sprite's coordinates and needs no ray.
    if (is2D()) return DisplayObjectContainer::hitTest(localPoint, forTouch);
    if (forTouch && (!visible() || !touchable())) return nullptr;
    Stage* stage = this->stage();
    // The camera belongs to the stage, so without one there is no ray to follow and nothing is
    // hit.
    if (!stage) return nullptr;

    // A copy is needed, because the getter returns a reference to the sprite's own matrix and
    // invert works in place.
    Matrix3D toSprite = transformationMatrix3D();
    toSprite.invert();
    // The point lies in the parent's plane (the reported 2D matrix is the identity); the ray from the
    // camera through it meets the sprite's plane z = 0 where the children are hit-tested.
    const Vector3D camera = stage->getCameraPosition(this);
    // The camera position is already in the sprite's coordinates, and the inverse brings the point
    // into the same space.
    const Vector3D point = MatrixUtil::transformCoords3D(toSprite, localPoint.x, localPoint.y, 0.0);
    // With the camera at (0, 0, -100) and the point at (10, 0, -50), the line reaches z = 0 at
    // (20, 0).
    const Point onPlane = MathUtil::intersectLineWithXYPlane(camera, point);
    return DisplayObjectContainer::hitTest(onPlane, forTouch);
}

// ---- the is3D flags of the subtree ----

void Sprite3D::onAddedChild(Event* event) {
    // The target is the object that was added, at whatever depth below, and not this sprite. When
    // this sprite itself is the target, the recursion returns at once.
    recursivelySetIs3D(dynamic_cast<DisplayObject*>(platform::deref(event, "event").target()), true);
}

void Sprite3D::onRemovedChild(Event* event) {
    // Objects taken out go back to being 2D, along with their children, except for nested 3D
    // sprites.
    recursivelySetIs3D(dynamic_cast<DisplayObject*>(platform::deref(event, "event").target()), false);
}

void Sprite3D::recursivelySetIs3D(DisplayObject* object, bool value) {
    // A nested 3D sprite keeps its own subtree and stays 3D itself.
    if (!object || dynamic_cast<Sprite3D*>(object)) return;
    if (auto* container = dynamic_cast<DisplayObjectContainer*>(object)) {
        const int32_t numChildren = container->numChildren();
        for (int32_t i = 0; i < numChildren && i < container->numChildren(); ++i)
            recursivelySetIs3D(container->getChildAt(i), value);
    }
    // Reached after the children, so the whole branch below is set before the object itself.
    lumen_internal::Access::setIs3D(*object, value);
}

}  // namespace lumen
