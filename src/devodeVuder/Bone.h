#pragma once
// A node of an armature's skeleton: child bones, the slots that hang displays on it, and the
// timeline states of the animations that move it, whose poses it blends by weight.

#include <memory>
#include <string>
#include <vector>

#include "devodeVuder/core/DVObject.h"
#include "devodeVuder/Slot.h"
#include "devodeVuder/objects/BoneData.h"
#include "devodeVuder/objects/Frame.h"
#include "platform/geom/Point.h"

namespace devodeVuder {

class Bone : public DVObject {
public:
    Bone();
    ~Bone() override;
    std::string qualifiedClassName() const override { return "devodeVuder::Bone"; }

    // A new bone with the data's name and inherit flags, its transform as the bind pose.
    static platform::Ref<Bone> initWithBoneData(const BoneData& boneData);

    void setVisible(bool value) override;
    void dispose() override;

    // Whether this bone is a proper ancestor of child. ArgumentError for null.
    bool contains(const DVObject* child) const;
    // ArgumentError for null, and with a message for a bone that would become its own ancestor.
    void addChildBone(const platform::Ref<Bone>& childBone, bool updateLater = false);
    // ArgumentError for null or a bone that is not a child.
    void removeChildBone(Bone* childBone, bool updateLater = false);
    // Takes the slot from the bone it hangs on first. ArgumentError for null.
    void addSlot(const platform::Ref<Slot>& childSlot);
    // ArgumentError for null or a slot not on this bone.
    void removeSlot(Slot* childSlot);
    // Copies of the child bone and slot lists; bones() and slots() give the lists themselves.
    std::vector<platform::Ref<Bone>> getBones() const { return _boneList; }
    std::vector<platform::Ref<Slot>> getSlots() const { return _slotList; }
    const std::vector<platform::Ref<Bone>>& bones() const noexcept { return _boneList; }
    const std::vector<platform::Ref<Slot>>& slots() const noexcept { return _slotList; }

    // The bone (and its slots and children) update in the next step.
    void invalidUpdate() noexcept { _needUpdate = 2; }

    // The first slot, or null.
    Slot* slot() const noexcept;
    // The first slot's child armature or display object; null without slots.
    Armature* childArmature() const;
    platform::Object* display() const;
    // Replaces the first slot's display object; nothing when the bone has no slot.
    void setDisplay(const platform::Ref<platform::Object>& value);
    DVTransform& node() noexcept { return _offset; }

    bool applyOffsetTranslationToChild = true;
    bool applyOffsetRotationToChild = true;
    bool applyOffsetScaleToChild = false;
    // Empty, or the only animation whose frames may raise this bone's frame events and actions.
    std::string displayController;

protected:
    DEVODEVUDER_INTERNAL_FRIENDS_OF(Bone);

    void setArmature(Armature* value) override;
    void calculateRelativeParentTransform() override;

    void update(bool needUpdate = false);
    void hideSlots();
    void arriveAtFrame(Frame* frame, TimelineState* timelineState, AnimationState* animationState, bool isCross);
    void addState(TimelineState* timelineState);
    void removeState(TimelineState* timelineState);
    void removeAllStates() noexcept { _timelineStateList.clear(); }
    void blendingTimeline();
    // Lower layers first.
    static bool sortState(const TimelineState* state1, const TimelineState* state2);

    std::vector<platform::Ref<Bone>> _boneList;
    std::vector<platform::Ref<Slot>> _slotList;
    std::vector<TimelineState*> _timelineStateList;
    DVTransform _tween;
    platform::Point _tweenPivot;
    // 2 when invalidated; each step takes one off, an update that runs leaves 1.
    int32_t _needUpdate = 2;
    DVTransform* _globalTransformForChild;
    platform::Matrix* _globalTransformMatrixForChild;
    std::unique_ptr<DVTransform> _tempGlobalTransformForChild;
    std::unique_ptr<platform::Matrix> _tempGlobalTransformMatrixForChild;
    bool _disposed = false;
};

}  // namespace devodeVuder
