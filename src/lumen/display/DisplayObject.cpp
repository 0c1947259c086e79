/*
 * Gives a node of the display tree its placement, measured size, conversions between coordinate
 * spaces, hit testing and event hookups. Placement setters write plain fields and mark the matrix
 * as stale; transformationMatrix rebuilds it on the next read, and transformBetween joins such
 * matrices along the parent chain for hit tests and conversions. For objects flagged as 3D, the
 * conversions take a separate path through the stage's camera and therefore need a stage.
 * Enter-frame listeners also register the object with its stage, through handlers that follow it
 * on and off. Subclasses supply getBounds and render, which throw here.
 */
#include "lumen/display/DisplayObject.h"

#include <cmath>

#include "lumen/animation/NumericProperties.h"
#include "lumen/core/RenderHost.h"
#include "lumen/display/DisplayObjectContainer.h"
#include "lumen/display/Stage.h"
#include "lumen/errors/Errors.h"
#include "lumen/filters/FragmentFilter.h"
#include "lumen/utils/MathUtil.h"
#include "lumen/utils/MatrixUtil.h"
#include "lumen/utils/ScaleMode.h"
#include "platform/core/Error.h"

namespace lumen {

using platform::Listener;
using platform::Matrix;
using platform::Matrix3D;
using platform::Point;
using platform::Rectangle;
using platform::Ref;
using platform::Vector3D;

namespace {
constexpr double QUARTER_PI = 3.141592653589793 / 4.0;
const std::string TOUCH = "touch";
const std::string AUTO = "auto";

bool isEquivalent(double a, double b, double epsilon = 0.0001) { return a - epsilon < b && a + epsilon > b; }

// What tweens may animate on every display object, by name.
void registerTweenableProperties() {
    using D = DisplayObject;
    NumericProperties::add<D>("x", &D::x, &D::setX);
    NumericProperties::add<D>("y", &D::y, &D::setY);
    NumericProperties::add<D>("pivotX", &D::pivotX, &D::setPivotX);
    NumericProperties::add<D>("pivotY", &D::pivotY, &D::setPivotY);
    NumericProperties::add<D>("scaleX", &D::scaleX, &D::setScaleX);
    NumericProperties::add<D>("scaleY", &D::scaleY, &D::setScaleY);
    NumericProperties::add<D>("skewX", &D::skewX, &D::setSkewX);
    NumericProperties::add<D>("skewY", &D::skewY, &D::setSkewY);
    NumericProperties::add<D>("rotation", &D::rotation, &D::setRotation);
    NumericProperties::add<D>("alpha", &D::alpha, &D::setAlpha);
    // Measuring runs bounds code that is not const.
    NumericProperties::add<D>("width", [](const D& o) { return const_cast<D&>(o).width(); }, &D::setWidth);
    NumericProperties::add<D>("height", [](const D& o) { return const_cast<D&>(o).height(); }, &D::setHeight);
}
}  // namespace

DisplayObject::DisplayObject() : mBlendMode(AUTO) {
    // A function-local static runs its initialiser once, so the first object made registers the
    // properties and later ones skip it.
    static const bool registered = (registerTweenableProperties(), true);
    (void)registered;
}

DisplayObject::~DisplayObject() = default;

EventDispatcher* DisplayObject::bubbleParent() const { return mParent; }

// ---- placement ----

void DisplayObject::setPlacement(double& field, double value) {
    // A NaN always differs, so it is stored and marks the matrix.
    if (field != value) {
        field = value;
        // The setters only leave a mark; however many of them run, the matrix is rebuilt once, at
        // the next read.
        mOrientationChanged = true;
    }
}

void DisplayObject::setX(double value) { setPlacement(mX, value); }
void DisplayObject::setY(double value) { setPlacement(mY, value); }
void DisplayObject::setPivotX(double value) { setPlacement(mPivotX, value); }
void DisplayObject::setPivotY(double value) { setPlacement(mPivotY, value); }
void DisplayObject::setScaleX(double value) { setPlacement(mScaleX, value); }
void DisplayObject::setScaleY(double value) { setPlacement(mScaleY, value); }
void DisplayObject::setSkewX(double value) { setPlacement(mSkewX, MathUtil::normalizeAngle(value)); }
void DisplayObject::setSkewY(double value) { setPlacement(mSkewY, MathUtil::normalizeAngle(value)); }
void DisplayObject::setRotation(double value) { setPlacement(mRotation, MathUtil::normalizeAngle(value)); }

void DisplayObject::setAlpha(double value) { mAlpha = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value); }
void DisplayObject::setVisible(bool value) { mVisible = value; }
void DisplayObject::setTouchable(bool value) { mTouchable = value; }
void DisplayObject::setBlendMode(std::string_view value) {
    mBlendModeId = BlendMode::idOf(value);
    mBlendMode.assign(value);
}
void DisplayObject::setName(std::string_view value) { mName.assign(value); }
void DisplayObject::setFilter(const Ref<FragmentFilter>& value) { mFilter = value; }

void DisplayObject::setMask(const Ref<DisplayObject>& value) {
    if (mMask == value) return;
    // The flag moves with the mask: the old one can count as an ordinary visible object again, the
    // new one stops having a visible area of its own.
    if (mMask) mMask->mIsMask = false;
    if (value) value->mIsMask = true;
    mMask = value;
}

bool DisplayObject::hasVisibleArea() const {
    return mAlpha != 0.0 && mVisible && !mIsMask && mScaleX != 0.0 && mScaleY != 0.0;
}

Matrix& DisplayObject::transformationMatrix() {
    if (!mOrientationChanged) return mTransformationMatrix;
    mOrientationChanged = false;
    Matrix& m = mTransformationMatrix;
    if (mSkewX == 0.0 && mSkewY == 0.0) {
        if (mRotation == 0.0) {
            // Without rotation the pivot is only scaled: x = 100, pivotX = 10 and scaleX = 2 give
            // tx = 80, so that the local point 10 lands at 2 * 10 + 80 = 100.
            m.setTo(mScaleX, 0.0, 0.0, mScaleY, mX - mPivotX * mScaleX, mY - mPivotY * mScaleY);
        } else {
            // A sprite that moves without turning keeps its angle's sine and cosine.
            if (mRotation != mTrigRotation) {
                mTrigRotation = mRotation;
                mCos = std::cos(mRotation);
                mSin = std::sin(mRotation);
            }
            const double cos = mCos;
            const double sin = mSin;
            const double a = mScaleX * cos;
            const double b = mScaleX * sin;
            const double c = mScaleY * -sin;
            const double d = mScaleY * cos;
            // The translation is chosen so that the pivot lands on (mX, mY). At scale 1, a quarter
            // turn with pivot (10, 0) at (100, 50) gives, but for rounding, a = 0, b = 1, c = -1,
            // d = 0, so tx = 100 and ty = 50 - 10 = 40; the pivot then maps to (100, 10 + 40).
            const double tx = mX - mPivotX * a - mPivotY * c;
            const double ty = mY - mPivotX * b - mPivotY * d;
            m.setTo(a, b, c, d, tx, ty);
        }
    } else {
        // The order is fixed: scale, skew, rotate, then move. Another order would give a different
        // picture for the same property values.
        m.identity();
        m.scale(mScaleX, mScaleY);
        MatrixUtil::skew(m, mSkewX, mSkewY);
        m.rotate(mRotation);
        m.translate(mX, mY);
        if (mPivotX != 0.0 || mPivotY != 0.0) {
            m.tx = mX - m.a * mPivotX - m.c * mPivotY;
            m.ty = mY - m.b * mPivotX - m.d * mPivotY;
        }
    }
    return m;
}

void DisplayObject::setTransformationMatrix(const Matrix& matrix) {
    // The matrix is kept as given and counts as current; the properties derived from it below are
    // what rebuilds it after the next placement change.
    mOrientationChanged = false;
    mTransformationMatrix.copyFrom(matrix);
    // The pivot goes to 0 because the matrix cannot tell it apart from the position: tx and ty
    // hold both.
    mPivotX = mPivotY = 0.0;
    mX = matrix.tx;
    mY = matrix.ty;

    mSkewX = std::atan(-matrix.c / matrix.d);
    mSkewY = std::atan(matrix.b / matrix.a);
    // 0 / 0 gives NaN when both entries of an axis are 0, that is, at scale 0; the angle is then
    // taken as 0.
    if (std::isnan(mSkewX)) mSkewX = 0.0;
    if (std::isnan(mSkewY)) mSkewY = 0.0;

    // Dividing by the cosine serves below 45 degrees; beyond that the sine is the larger one,
    // which keeps the divisor away from 0. For a quarter turn, c = -1 and d = 0 give mSkewX = pi /
    // 2 and a scale of 1 / 1 = 1.
    mScaleY = (mSkewX > -QUARTER_PI && mSkewX < QUARTER_PI) ? matrix.d / std::cos(mSkewX)
                                                             : -matrix.c / std::sin(mSkewX);
    mScaleX = (mSkewY > -QUARTER_PI && mSkewY < QUARTER_PI) ? matrix.a / std::cos(mSkewY)
                                                             : matrix.b / std::sin(mSkewY);

    // Equal skews on both axes are a plain rotation. Storing them as such lets
    // transformationMatrix take its shorter path on a rebuild.
    if (isEquivalent(mSkewX, mSkewY)) {
        mRotation = mSkewX;
        mSkewX = mSkewY = 0.0;
    } else {
        mRotation = 0.0;
    }
}

Matrix3D& DisplayObject::transformationMatrix3D() {
    if (!mTransformationMatrix3D) mTransformationMatrix3D = std::make_unique<Matrix3D>();
    MatrixUtil::convertTo3D(transformationMatrix(), mTransformationMatrix3D.get());
    return *mTransformationMatrix3D;
}

// ---- size ----

Rectangle DisplayObject::bounds() { return getBounds(mParent); }

double DisplayObject::width() { return getBounds(mParent).width; }

double DisplayObject::height() { return getBounds(mParent).height; }

void DisplayObject::setWidth(double value) {
    // Measured at scale 1, so the result does not depend on the scale before.
    setScaleX(1.0);
    const double actualWidth = width();
    // An object that measures 0 stays at scale 1. For an unrotated object with content 50 wide, a
    // value of 100 gives a scale of 2, whatever it was before.
    if (actualWidth != 0.0) setScaleX(value / actualWidth);
}

void DisplayObject::setHeight(double value) {
    setScaleY(1.0);
    const double actualHeight = height();
    if (actualHeight != 0.0) setScaleY(value / actualHeight);
}

// ---- tree ----

DisplayObject* DisplayObject::base() const noexcept {
    const DisplayObject* current = this;
    while (current->mParent) current = current->mParent;
    return const_cast<DisplayObject*>(current);
}

DisplayObject* DisplayObject::root() const {
    // Looks for the object whose direct parent is the stage. The stage itself and anything off
    // stage have none and give null.
    for (const DisplayObject* current = this; current; current = current->mParent)
        if (dynamic_cast<const Stage*>(current->mParent)) return const_cast<DisplayObject*>(current);
    return nullptr;
}

Stage* DisplayObject::stage() const { return dynamic_cast<Stage*>(base()); }

void DisplayObject::setParent(DisplayObjectContainer* value) {
    // The walk starts at the new parent itself, so an object added to itself is caught too. A null
    // parent skips the loop, and a refused one leaves mParent unchanged.
    for (const DisplayObject* ancestor = value; ancestor; ancestor = ancestor->mParent) {
        if (ancestor == this)
            throw platform::ArgumentError(
                "An object cannot be added as a child to itself or one of its children "
                "(or children's children, etc.)");
    }
    mParent = value;
}

void DisplayObject::dispose() {
    // Disposing the filter or mask and dropping the listeners may release the last reference to
    // this object while the method still runs.
    platform::KeepAlive holdThis(this);
    if (mFilter) mFilter->dispose();
    if (mMask) mMask->dispose();
    removeEventListeners();
    setMask(nullptr);
}

void DisplayObject::removeFromParent(bool dispose) {
    if (mParent)
        mParent->removeChild(this, dispose);
    else if (dispose)
        this->dispose();
}

// ---- transformations between spaces ----

DisplayObject* DisplayObject::findCommonParent(const DisplayObject* object1, const DisplayObject* object2) {
    // The lowest object on both chains, found by climbing to equal depths: no scratch list needed.
    int depth1 = 0, depth2 = 0;
    // Depths count the object itself: at depths 5 and 3 the first climbs two steps, and from then
    // on both climb together.
    for (const DisplayObject* o = object1; o; o = o->mParent) ++depth1;
    for (const DisplayObject* o = object2; o; o = o->mParent) ++depth2;
    for (; depth1 > depth2; --depth1) object1 = object1->mParent;
    for (; depth2 > depth1; --depth2) object2 = object2->mParent;
    while (object1 != object2) {
        object1 = object1->mParent;
        object2 = object2->mParent;
    }
    // At equal depths, chains from separate trees run out in the same step, so both pointers are
    // null here.
    if (!object1) throw platform::ArgumentError("Object not connected to target");
    return const_cast<DisplayObject*>(object1);
}

// The six cases shared by the 2D and the 3D transformation; Ops says how to read an object's own
// matrix, how to join two (the second acting after the first) and how to ask the other way round.
template <class M, class Ops>
M DisplayObject::transformBetween(DisplayObject* from, DisplayObject* targetSpace) {
    M result;
    if (targetSpace == from) {
        // identity
    } else if (targetSpace == from->mParent) {
        result.copyFrom(Ops::own(*from));
    } else if (!targetSpace || targetSpace == from->base()) {
        // A null target takes the walk through the topmost object and includes its matrix; with
        // the base as the target it stops before that.
        for (DisplayObject* current = from; current != targetSpace; current = current->mParent)
            Ops::join(result, Ops::own(*current));
    } else if (targetSpace->mParent == from) {
        // Parent to child is the child's own matrix turned round. Asking from the child's side
        // hits the direct-parent case above, so the recursion ends after one step.
        result = Ops::between(*targetSpace, from);
        result.invert();
    } else {
        // Up from the object to the common ancestor, then down to the target, where the way down
        // is the inverse of the target's way up. For siblings each walk is a single step.
        DisplayObject* commonParent = findCommonParent(from, targetSpace);
        for (DisplayObject* current = from; current != commonParent; current = current->mParent)
            Ops::join(result, Ops::own(*current));
        if (commonParent != targetSpace) {
            M targetToCommon;
            for (DisplayObject* current = targetSpace; current != commonParent; current = current->mParent)
                Ops::join(targetToCommon, Ops::own(*current));
            targetToCommon.invert();
            Ops::join(result, targetToCommon);
        }
    }
    return result;
}

namespace {
// concat here and append below both add a step that acts after those already in the matrix, as
// transformBetween needs.
struct Ops2D {
    static Matrix& own(DisplayObject& o) { return o.transformationMatrix(); }
    static void join(Matrix& m, const Matrix& after) { m.concat(after); }
    static Matrix between(DisplayObject& o, DisplayObject* target) { return o.getTransformationMatrix(target); }
};
struct Ops3D {
    static Matrix3D& own(DisplayObject& o) { return o.transformationMatrix3D(); }
    static void join(Matrix3D& m, const Matrix3D& after) { m.append(after); }
    static Matrix3D between(DisplayObject& o, DisplayObject* target) { return o.getTransformationMatrix3D(target); }
};
}  // namespace

Matrix DisplayObject::getTransformationMatrix(DisplayObject* targetSpace, Matrix* resultMatrix) {
    const Matrix result = transformBetween<Matrix, Ops2D>(this, targetSpace);
    if (resultMatrix) *resultMatrix = result;
    return result;
}

Matrix3D DisplayObject::getTransformationMatrix3D(DisplayObject* targetSpace, Matrix3D* resultMatrix) {
    const Matrix3D result = transformBetween<Matrix3D, Ops3D>(this, targetSpace);
    if (resultMatrix) *resultMatrix = result;
    return result;
}

// ---- abstract drawing and bounds ----

Rectangle DisplayObject::getBounds(DisplayObject*, Rectangle*) { throw AbstractMethodError(); }

void DisplayObject::render(RenderSupport&, double) { throw AbstractMethodError(); }

// ---- hit testing and conversions ----

DisplayObject* DisplayObject::hitTest(const Point& localPoint, bool forTouch) {
    if (forTouch && (!mVisible || !mTouchable)) return nullptr;
    if (mMask && !hitTestMask(localPoint)) return nullptr;
    // Measured in the object's own space, where the point is given too, so its rotation and scale
    // play no part.
    return getBounds(this).containsPoint(localPoint) ? this : nullptr;
}

bool DisplayObject::hitTestMask(const Point& localPoint) {
    if (!mMask) return true;
    // The mask stays alive even should a subclass's hit test replace it.
    const Ref<DisplayObject> mask = mMask;
    Matrix toMask;
    if (mask->stage()) {
        toMask = getTransformationMatrix(mask.get());
    } else {
        // Off stage the mask is taken as a child of this object.
        toMask.copyFrom(mask->transformationMatrix());
        // The mask's own matrix leads from the mask to this object; the point has to go the other
        // way.
        toMask.invert();
    }
    const Point maskPoint = MatrixUtil::transformPoint(toMask, localPoint);
    // Asked as a touch, so with the base hit test an invisible or untouchable mask lets no point
    // through.
    return mask->hitTest(maskPoint, true) != nullptr;
}

Point DisplayObject::localToGlobal(const Point& localPoint, Point* resultPoint) {
    if (mIs3D) return local3DToGlobal(Vector3D(localPoint.x, localPoint.y, 0.0), resultPoint);
    const Matrix toBase = getTransformationMatrix(base());
    return MatrixUtil::transformPoint(toBase, localPoint, resultPoint);
}

Point DisplayObject::globalToLocal(const Point& globalPoint, Point* resultPoint) {
    if (mIs3D) {
        // The ray from the camera through the point meets the object's plane: both ends in the
        // object's own space.
        const Vector3D local = globalToLocal3D(globalPoint);
        // Has to come after globalToLocal3D: that call throws when there is no stage, so stage()
        // is not null here.
        const Vector3D camera = stage()->getCameraPosition(this);
        return MathUtil::intersectLineWithXYPlane(camera, local, resultPoint);
    }
    Matrix fromBase = getTransformationMatrix(base());
    fromBase.invert();
    return MatrixUtil::transformPoint(fromBase, globalPoint, resultPoint);
}

Point DisplayObject::local3DToGlobal(const Vector3D& localPoint, Point* resultPoint) {
    Stage* stage = this->stage();
    if (!stage) throw platform::IllegalOperationError("Object not connected to stage");
    const Matrix3D toStage = getTransformationMatrix3D(stage);
    const Vector3D onStage = MatrixUtil::transformPoint3D(toStage, localPoint);
    // The line from the camera through the transformed point is cut with the stage's plane at z =
    // 0, which gives the place where the point appears.
    return MathUtil::intersectLineWithXYPlane(stage->cameraPosition(), onStage, resultPoint);
}

Vector3D DisplayObject::globalToLocal3D(const Point& globalPoint, Vector3D* resultPoint) {
    Stage* stage = this->stage();
    if (!stage) throw platform::IllegalOperationError("Object not connected to stage");
    Matrix3D fromStage = getTransformationMatrix3D(stage);
    fromStage.invert();
    return MatrixUtil::transformCoords3D(fromStage, globalPoint.x, globalPoint.y, 0.0, resultPoint);
}

void DisplayObject::alignPivot(std::string_view hAlign, std::string_view vAlign) {
    // Taken in the object's own space, where the pivot lives. Bounds that start at -20 and are 100
    // wide give a centred pivot of -20 + 50 = 30.
    const Rectangle bounds = getBounds(this);
    // Needed because the pivot fields are written directly below, past setPlacement.
    mOrientationChanged = true;

    if (hAlign == HAlign::LEFT)
        mPivotX = bounds.x;
    else if (hAlign == HAlign::CENTER)
        mPivotX = bounds.x + bounds.width * 0.5;
    else if (hAlign == HAlign::RIGHT)
        mPivotX = bounds.x + bounds.width;
    else
        throw platform::ArgumentError("Invalid horizontal alignment: " + std::string(hAlign));

    if (vAlign == VAlign::TOP)
        mPivotY = bounds.y;
    else if (vAlign == VAlign::CENTER)
        mPivotY = bounds.y + bounds.height * 0.5;
    else if (vAlign == VAlign::BOTTOM)
        mPivotY = bounds.y + bounds.height;
    else
        throw platform::ArgumentError("Invalid vertical alignment: " + std::string(vAlign));
}

// ---- hand cursor ----

void DisplayObject::setUseHandCursor(bool value) {
    if (value == mUseHandCursor) return;
    mUseHandCursor = value;
    // Built from the same object and method both times, so the removal finds what the addition
    // registered.
    const Listener onTouch(this, &DisplayObject::onTouch);
    if (mUseHandCursor)
        addEventListener(TOUCH, onTouch);
    else
        removeEventListener(TOUCH, onTouch);
}

void DisplayObject::onTouch(Event* event) {
    if (lumen_internal::DisplayHooks::handCursorTouch)
        lumen_internal::DisplayHooks::handCursorTouch(*this, platform::deref(event, "event"));
}

// ---- events and the stage's enter-frame registration ----

void DisplayObject::addStageRegistrationHandlers() {
    // The qualified calls go straight to the base class and skip the enter-frame logic in the
    // overrides below.
    EventDispatcher::addEventListener(Event::ADDED_TO_STAGE, Listener(this, &DisplayObject::addEnterFrameListenerToStage));
    EventDispatcher::addEventListener(Event::REMOVED_FROM_STAGE,
                                      Listener(this, &DisplayObject::removeEnterFrameListenerFromStage));
}

void DisplayObject::removeStageRegistrationHandlers() {
    EventDispatcher::removeEventListener(Event::ADDED_TO_STAGE,
                                         Listener(this, &DisplayObject::addEnterFrameListenerToStage));
    EventDispatcher::removeEventListener(Event::REMOVED_FROM_STAGE,
                                         Listener(this, &DisplayObject::removeEnterFrameListenerFromStage));
}

// Registration goes to the object's own stage: with several framework instances, or none current,
// the stage of "the current instance" may not be the one the object is on.
void DisplayObject::addEnterFrameListenerToStage() {
    if (Stage* stage = this->stage()) stage->addEnterFrameListener(this);
}

void DisplayObject::removeEnterFrameListenerFromStage() {
    Stage* stage = this->stage();
    if (!stage) {
        // Off stage the object is in no list; a current instance's stage is asked all the same.
        if (RenderHost* host = RenderHost::current()) stage = host->stage();
    }
    if (stage) stage->removeEnterFrameListener(this);
}

void DisplayObject::addEventListener(std::string_view type, const Listener& listener) {
    // The handlers belong to the first enter-frame listener alone, hence the test before the new
    // listener is added.
    if (type == Event::ENTER_FRAME && !hasEventListener(Event::ENTER_FRAME)) {
        addStageRegistrationHandlers();
        // An object already on stage gets no added-to-stage event now, so it is registered at
        // once.
        if (stage()) addEnterFrameListenerToStage();
    }
    EventDispatcher::addEventListener(type, listener);
}

void DisplayObject::removeEventListener(std::string_view type, const Listener& listener) {
    // The listener goes first, so that the test below sees whether another one is left.
    EventDispatcher::removeEventListener(type, listener);
    if (type == Event::ENTER_FRAME && !hasEventListener(Event::ENTER_FRAME)) {
        removeStageRegistrationHandlers();
        removeEnterFrameListenerFromStage();
    }
}

void DisplayObject::removeEventListeners(std::string_view type) {
    // An empty type stands for all types. The test must come before the base call, after which no
    // enter-frame listener would be found.
    if ((type.empty() || type == Event::ENTER_FRAME) && hasEventListener(Event::ENTER_FRAME)) {
        removeStageRegistrationHandlers();
        removeEnterFrameListenerFromStage();
    }
    EventDispatcher::removeEventListeners(type);
}

void DisplayObject::dispatchEvent(Event* event) {
    // An object taken off stage by an earlier listener of the same broadcast gets it only once.
    if (platform::deref(event, "event").type() == Event::REMOVED_FROM_STAGE && !stage()) return;
    EventDispatcher::dispatchEvent(event);
}

}  // namespace lumen
