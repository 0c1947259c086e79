#pragma once
// The abstract node of the display tree: placement, appearance, the cached transformation matrix,
// conversions between the spaces of any two objects of one tree, bounds and hit testing.
//
// Display objects live in Refs. A container owns its children; the parent link is a plain pointer
// that the container clears when it lets a child go (or when it is destroyed itself). Calls that run
// listeners keep the objects they work on alive, so a listener may drop the last outside Ref to
// any of them.
//
// Objects with "enterFrame" listeners are registered with their stage while they are on it, so that
// the per-frame broadcast reaches them without a walk of the tree.

#include <memory>
#include <string>
#include <string_view>

#include "lumen/display/BlendMode.h"
#include "lumen/core/Internal.h"
#include "lumen/events/EventDispatcher.h"
#include "lumen/filters/FragmentFilter.h"
#include "platform/geom/Geom.h"
#include "platform/core/Object.h"

namespace lumen {

class DisplayObject;
class DisplayObjectContainer;
class RenderSupport;
class Stage;

namespace lumen_internal {
// A connection the display tree needs from the touch package, which installs it; unset, it does
// nothing.
struct DisplayHooks {
    // Points the platform cursor at an object with a hand cursor for one "touch" event.
    static inline void (*handCursorTouch)(DisplayObject& object, Event& event) = nullptr;
};
}  // namespace lumen_internal

class DisplayObject : public EventDispatcher {
public:
    ~DisplayObject() override;

    // "enterFrame" listeners also register the object with its stage; see the class comment.
    void addEventListener(std::string_view type, const platform::Listener& listener) override;
    void removeEventListener(std::string_view type, const platform::Listener& listener) override;
    void removeEventListeners(std::string_view type = {}) override;
    // A "removedFromStage" event reaches an object only while it is on a stage.
    void dispatchEvent(Event* event) override;

    // Disposes the filter and the mask, drops every listener and clears the mask. The object stays
    // in its parent and remains usable.
    virtual void dispose();
    virtual void removeFromParent(bool dispose = false);

    // Maps this object's coordinates into targetSpace's; a null targetSpace is the space above the
    // top of this object's tree. ArgumentError "Object not connected to target" across trees.
    virtual platform::Matrix getTransformationMatrix(DisplayObject* targetSpace,
                                                     platform::Matrix* resultMatrix = nullptr);
    virtual platform::Matrix3D getTransformationMatrix3D(DisplayObject* targetSpace,
                                                         platform::Matrix3D* resultMatrix = nullptr);
    // The axis-aligned bounds of the content in targetSpace's coordinates. Abstract.
    virtual platform::Rectangle getBounds(DisplayObject* targetSpace, platform::Rectangle* resultRect = nullptr);
    // This object or the hit object below it, or null. forTouch skips invisible and untouchable
    // objects; right and bottom edges of the bounds miss.
    virtual DisplayObject* hitTest(const platform::Point& localPoint, bool forTouch = false);
    // True without a mask, else whether the point lies on the (touchable, visible) mask.
    virtual bool hitTestMask(const platform::Point& localPoint);
    // Between this object's space and the top of its tree (stage coordinates when on stage).
    virtual platform::Point localToGlobal(const platform::Point& localPoint, platform::Point* resultPoint = nullptr);
    virtual platform::Point globalToLocal(const platform::Point& globalPoint, platform::Point* resultPoint = nullptr);
    // Through the stage's camera; IllegalOperationError "Object not connected to stage" off stage.
    virtual platform::Point local3DToGlobal(const platform::Vector3D& localPoint,
                                            platform::Point* resultPoint = nullptr);
    virtual platform::Vector3D globalToLocal3D(const platform::Point& globalPoint,
                                               platform::Vector3D* resultPoint = nullptr);
    // Draws the object with opacity parentAlpha × alpha; the caller has pushed its transformation
    // and blend mode. Abstract.
    virtual void render(RenderSupport& support, double parentAlpha);
    // Moves the pivot to a corner, an edge centre or the centre of the object's own bounds.
    virtual void alignPivot(std::string_view hAlign = "center", std::string_view vAlign = "center");

    virtual bool hasVisibleArea() const;

    // The cached transform from local to parent coordinates, rebuilt when stale. The instance is the
    // object's own: what a caller writes into it is used until a placement setter marks it stale.
    virtual platform::Matrix& transformationMatrix();
    // Takes the matrix and decomposes it into position, scale, skew and rotation (pivot 0).
    virtual void setTransformationMatrix(const platform::Matrix& matrix);
    // The 2D matrix in 3D form; the same instance, refreshed on every read.
    virtual platform::Matrix3D& transformationMatrix3D();
    bool is3D() const noexcept { return mIs3D; }

    virtual bool useHandCursor() const { return mUseHandCursor; }
    virtual void setUseHandCursor(bool value);

    // getBounds(parent) in a new rectangle.
    platform::Rectangle bounds();
    // The size of the bounds in the parent's space. The setters go through scaleX / scaleY and are
    // exact only without rotation and skew.
    virtual double width();
    virtual void setWidth(double value);
    virtual double height();
    virtual void setHeight(double value);

    double x() const noexcept { return mX; }
    virtual void setX(double value);
    double y() const noexcept { return mY; }
    virtual void setY(double value);
    double pivotX() const noexcept { return mPivotX; }
    virtual void setPivotX(double value);
    double pivotY() const noexcept { return mPivotY; }
    virtual void setPivotY(double value);
    double scaleX() const noexcept { return mScaleX; }
    virtual void setScaleX(double value);
    double scaleY() const noexcept { return mScaleY; }
    virtual void setScaleY(double value);
    // Angles are radians, kept in [−π, π].
    double skewX() const noexcept { return mSkewX; }
    virtual void setSkewX(double value);
    double skewY() const noexcept { return mSkewY; }
    virtual void setSkewY(double value);
    double rotation() const noexcept { return mRotation; }
    virtual void setRotation(double value);
    // Kept in [0, 1].
    double alpha() const noexcept { return mAlpha; }
    virtual void setAlpha(double value);
    bool visible() const noexcept { return mVisible; }
    virtual void setVisible(bool value);
    bool touchable() const noexcept { return mTouchable; }
    virtual void setTouchable(bool value);
    // "auto" takes the mode in force at the parent; a name is checked only when rendering uses it.
    const std::string& blendMode() const noexcept { return mBlendMode; }
    BlendMode::Id blendModeId() const noexcept { return mBlendModeId; }
    virtual void setBlendMode(std::string_view value);
    // Empty when the object has no name.
    const std::string& name() const noexcept { return mName; }
    virtual void setName(std::string_view value);
    FragmentFilter* filter() const noexcept { return mFilter.get(); }
    // A replaced filter is not disposed.
    virtual void setFilter(const platform::Ref<FragmentFilter>& value);
    DisplayObject* mask() const noexcept { return mMask.get(); }
    virtual void setMask(const platform::Ref<DisplayObject>& value);

    DisplayObjectContainer* parent() const noexcept { return mParent; }
    // The top of this object's tree (this object when it has no parent).
    DisplayObject* base() const noexcept;
    // The child of the stage that holds this object (or this object itself); null off stage.
    DisplayObject* root() const;
    // The stage at the top of this object's tree, or null.
    Stage* stage() const;

protected:
    // setBlendMode for a mode already known by id (a batch taking its first content's mode).
    void assignBlendMode(BlendMode::Id id) {
        mBlendModeId = id;
        mBlendMode = BlendMode::nameOf(id);
    }
    DisplayObject();

    EventDispatcher* bubbleParent() const override;

    // Display package only. Refuses to make the object its own ancestor.
    void setParent(DisplayObjectContainer* value);
    void setIs3D(bool value) noexcept { mIs3D = value; }
    bool isMask() const noexcept { return mIsMask; }

    // The matrix is rebuilt from the fields at the next read.
    void markOrientationChanged() noexcept { mOrientationChanged = true; }

private:
    friend class DisplayObjectContainer;
    friend class Stage;
    friend struct lumen_internal::Access;

    void setPlacement(double& field, double value);
    template <class M, class Ops>
    static M transformBetween(DisplayObject* from, DisplayObject* targetSpace);
    static DisplayObject* findCommonParent(const DisplayObject* object1, const DisplayObject* object2);
    void addEnterFrameListenerToStage();
    void removeEnterFrameListenerFromStage();
    void addStageRegistrationHandlers();
    void removeStageRegistrationHandlers();
    void onTouch(Event* event);

    double mX = 0;
    double mY = 0;
    double mPivotX = 0;
    double mPivotY = 0;
    double mScaleX = 1;
    double mScaleY = 1;
    double mSkewX = 0;
    double mSkewY = 0;
    double mRotation = 0;
    double mTrigRotation = 0, mCos = 1, mSin = 0;  // cos and sin of mTrigRotation
    double mAlpha = 1;
    bool mVisible = true;
    bool mTouchable = true;
    std::string mBlendMode;
    BlendMode::Id mBlendModeId = BlendMode::AUTO_ID;
    std::string mName;
    bool mUseHandCursor = false;
    DisplayObjectContainer* mParent = nullptr;
    platform::Matrix mTransformationMatrix;
    std::unique_ptr<platform::Matrix3D> mTransformationMatrix3D;
    bool mOrientationChanged = false;
    platform::Ref<FragmentFilter> mFilter;
    bool mIs3D = false;
    platform::Ref<DisplayObject> mMask;
    bool mIsMask = false;
};

}  // namespace lumen
