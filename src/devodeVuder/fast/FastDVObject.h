#pragma once
// The common base of fast bones and fast slots: a named node with a parent fast bone, a bind pose
// and a global transform, which it either computes or, while its armature plays from an animation
// cache, reads from a recorded cache frame.

#include <memory>
#include <string>

#include "devodeVuder/core/ParentTransform.h"
#include "devodeVuder/fast/FastInternal.h"
#include "devodeVuder/objects/DVTransform.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/geom/Matrix.h"

namespace devodeVuder {

class FrameCache;

class FastDVObject : public platform::Object {
public:
    ~FastDVObject() override;
    std::string qualifiedClassName() const override { return "devodeVuder.fast::FastDVObject"; }

    const std::string& name() const noexcept { return _name; }
    void setName(std::string value) { _name = std::move(value); }
    // The computed global transform, or the cache frame's while the armature plays from a cache.
    const DVTransform& global() const noexcept { return *_global; }
    const platform::Matrix& globalTransformMatrix() const noexcept { return *_globalTransformMatrix; }
    // The bind pose relative to the parent bone.
    const DVTransform& origin() const noexcept { return _origin; }
    FastBone* parent() const noexcept { return _parent; }
    FastArmature* armature() const noexcept { return _armature; }
    bool visible() const noexcept { return _visible; }
    virtual void setVisible(bool value) { _visible = value; }
    // The cache frame to read the pose from; null for none.
    void setFrameCache(FrameCache* cache);

    virtual void dispose();

    platform::Value userData;
    bool inheritRotation = true;
    bool inheritScale = true;
    bool inheritTranslation = true;

protected:
    DEVODEVUDER_FAST_FRIENDS_OF(FastDVObject)

    FastDVObject();

    // What a node inherits from its parent: none (both null) or a transform and its matrix.
    using ParentTransform = detail::ParentTransform;

    void setParent(FastBone* value) noexcept { _parent = value; }
    // Points the node at the cache frame's transform and matrix, which it then shares with every
    // user of the cache. The null-reference error without a frame cache.
    virtual void updateByCache();
    // Points the node at transform objects of its own again, made on the first call.
    void switchTransformToBackup();

    virtual void calculateRelativeParentTransform() {}
    ParentTransform calculateParentTransform() const;
    // Composes the local transform with the parent's: translation through the parent's matrix,
    // angles added, scales multiplied.
    virtual ParentTransform updateGlobal();

    // What the node computes into: its own objects (the backups once made), never a cache's.
    DVTransform& ownGlobal() noexcept { return _globalBackup ? *_globalBackup : _globalInitial; }
    platform::Matrix& ownGlobalTransformMatrix() noexcept {
        return _globalTransformMatrixBackup ? *_globalTransformMatrixBackup : _globalTransformMatrixInitial;
    }
    // Reads go to the node's own objects again.
    void useOwnGlobal() noexcept;

    std::string _name;
    DVTransform _origin;
    bool _visible = true;
    FastArmature* _armature = nullptr;
    FastBone* _parent = nullptr;
    platform::Ref<FrameCache> _frameCache;
    // What global() and globalTransformMatrix() read.
    const DVTransform* _global;
    const platform::Matrix* _globalTransformMatrix;
    // The cache frame that owns what the two read, while they read a cache's.
    platform::Ref<FrameCache> _globalHolder;

private:
    DVTransform _globalInitial;
    platform::Matrix _globalTransformMatrixInitial;
    std::unique_ptr<DVTransform> _globalBackup;
    std::unique_ptr<platform::Matrix> _globalTransformMatrixBackup;
};

}  // namespace devodeVuder
