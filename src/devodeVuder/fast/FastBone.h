#pragma once
// A bone of a fast armature: its bind pose plus the one transform of the timeline state that
// drives it; no blending, pivot or offset. It reports the labelled key frames of its timeline as
// frame events.

#include <string>
#include <vector>

#include "devodeVuder/IArmature.h"
#include "devodeVuder/fast/FastDVObject.h"
#include "devodeVuder/fast/FastSlot.h"
#include "devodeVuder/objects/BoneData.h"
#include "devodeVuder/objects/Frame.h"

namespace devodeVuder {

class FastBone : public FastDVObject {
public:
    std::string qualifiedClassName() const override { return "devodeVuder.fast::FastBone"; }

    // A new bone with the data's name and inherit flags, its transform as the bind pose.
    static platform::Ref<FastBone> initWithBoneData(const BoneData& boneData);

    // Copies of the child bone and slot lists; bones() and slots() give the lists themselves.
    std::vector<platform::Ref<FastBone>> getBones() const { return boneList; }
    std::vector<platform::Ref<FastSlot>> getSlots() const { return slotList; }
    const std::vector<platform::Ref<FastBone>>& bones() const noexcept { return boneList; }
    const std::vector<platform::Ref<FastSlot>>& slots() const noexcept { return slotList; }

    // The first slot, or null.
    FastSlot* slot() const noexcept;
    // The first slot's display; null without slots.
    platform::Object* display() const;
    // Replaces the first slot's display; nothing when the bone has no slot.
    void setDisplay(const platform::Ref<platform::Object>& value);
    // The first slot's child armature; null without slots.
    IArmature* childArmature() const;
    // Pushed to the displays of the armature's slots that hang on this bone.
    void setVisible(bool value) override;
    // The bone (and its slots and children) update in the next step.
    void invalidUpdate() noexcept { _needUpdate = 2; }

    void dispose() override;

protected:
    DEVODEVUDER_FAST_FRIENDS_OF(FastBone)

    FastBone() = default;

    void calculateRelativeParentTransform() override;
    void update(bool needUpdate = false);
    void arriveAtFrame(Frame* frame, FastAnimationState* animationState);

    std::vector<platform::Ref<FastSlot>> slotList;
    std::vector<platform::Ref<FastBone>> boneList;
    // The one timeline state that drives the bone, or null.
    FastBoneTimelineState* _timelineState = nullptr;
    // 2 when invalidated; each step takes one off (down to -1), an update that runs leaves 1.
    int32_t _needUpdate = 2;
};

}  // namespace devodeVuder
