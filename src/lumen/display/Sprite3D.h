#pragma once
// A container placed in 3D space: besides the 2D placement it has a depth (z, pivotZ, scaleZ) and
// rotations about the x and y axes. It is drawn through the stage camera's perspective, and a touch
// finds its children by casting the ray from the camera through the touched point onto the
// sprite's plane.
//
// While z, pivotZ, rotationX and rotationY all stay within ±1e-5 the sprite is a plain 2D
// container. Otherwise it reports the identity as its 2D matrix, so that 2D code leaves it in its
// parent's plane, and only the 3D path (render, 3D matrices, hit test) moves it.
//
// Everything below the sprite, down to but not into a nested 3D sprite, is marked as lying in 3D
// space (DisplayObject::is3D) while it is there. Skewing is not supported.

#include "lumen/display/DisplayObjectContainer.h"

namespace lumen {

class Sprite3D : public DisplayObjectContainer {
public:
    Sprite3D();
    std::string qualifiedClassName() const override { return "lumen.display::Sprite3D"; }

    // Off stage (no camera to cast from) nothing is hit.
    DisplayObject* hitTest(const platform::Point& localPoint, bool forTouch = false) override;
    void render(RenderSupport& support, double parentAlpha) override;

    // The sprite's own instances, brought up to date when a placement changed.
    platform::Matrix& transformationMatrix() override;
    platform::Matrix3D& transformationMatrix3D() override;
    // Decomposed into the 2D placement; rotationX, rotationY, z and pivotZ return to 0 (scaleZ stays).
    void setTransformationMatrix(const platform::Matrix& matrix) override;

    void setX(double value) override;
    void setY(double value) override;
    void setPivotX(double value) override;
    void setPivotY(double value) override;
    void setScaleX(double value) override;
    void setScaleY(double value) override;
    void setRotation(double value) override;
    // Always Error "3D objects do not support skewing"; nothing is stored.
    void setSkewX(double value) override;
    void setSkewY(double value) override;

    double z() const noexcept { return mZ; }
    virtual void setZ(double value);
    double pivotZ() const noexcept { return mPivotZ; }
    virtual void setPivotZ(double value);
    double scaleZ() const noexcept { return mScaleZ; }
    virtual void setScaleZ(double value);
    // Radians, kept in [−π, π].
    double rotationX() const noexcept { return mRotationX; }
    virtual void setRotationX(double value);
    double rotationY() const noexcept { return mRotationY; }
    virtual void setRotationY(double value);
    // The display object's rotation under another name.
    double rotationZ() const noexcept { return rotation(); }
    virtual void setRotationZ(double value) { setRotation(value); }

private:
    static constexpr double E = 0.00001;

    void onAddedChild(Event* event);
    void onRemovedChild(Event* event);
    void recursivelySetIs3D(DisplayObject* object, bool value);
    void updateMatrices();
    bool is2D() const;

    double mRotationX = 0;
    double mRotationY = 0;
    double mScaleZ = 1;
    double mPivotZ = 0;
    double mZ = 0;
    platform::Matrix mTransformationMatrix;
    platform::Matrix3D mTransformationMatrix3D;
    // The identity matrices match the initial placement.
    bool mTransformationChanged = false;
};

}  // namespace lumen
