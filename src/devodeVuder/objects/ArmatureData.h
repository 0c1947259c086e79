#pragma once
#include <string>
#include <vector>

#include "devodeVuder/objects/AnimationData.h"
#include "devodeVuder/objects/BoneData.h"
#include "devodeVuder/objects/SkinData.h"
#include "devodeVuder/objects/SlotData.h"
#include "platform/core/Object.h"

namespace devodeVuder {

// One armature definition: bones, the armature's own slots, skins and animations.
class ArmatureData : public platform::Object {
public:
    std::string qualifiedClassName() const override { return "devodeVuder.objects::ArmatureData"; }

    const std::vector<platform::Ref<BoneData>>& boneDataList() const noexcept { return _boneDataList; }
    const std::vector<platform::Ref<SkinData>>& skinDataList() const noexcept { return _skinDataList; }
    const std::vector<platform::Ref<SlotData>>& slotDataList() const noexcept { return _slotDataList; }
    const std::vector<platform::Ref<AnimationData>>& animationDataList() const noexcept { return _animationDataList; }

    // Lookups give the entry of that name added last, or null. For slots and skins the empty name
    // gives the first entry (null when there is none).
    BoneData* getBoneData(std::string_view boneName) const noexcept;
    SlotData* getSlotData(std::string_view slotName) const noexcept;
    SkinData* getSkinData(std::string_view skinName) const noexcept;
    AnimationData* getAnimationData(std::string_view animationName) const noexcept;

    // ArgumentError (empty message) for null or an object already in the list; an animation
    // already in the list is ignored instead.
    void addBoneData(const platform::Ref<BoneData>& boneData);
    void addSlotData(const platform::Ref<SlotData>& slotData);
    void addSkinData(const platform::Ref<SkinData>& skinData);
    void addAnimationData(const platform::Ref<AnimationData>& animationData);

    // Orders the bones so that every bone follows its parent. A parent chain that comes back on
    // itself raises ArgumentError.
    void sortBoneDataList();
    // Empties the armature slots' displays, then gives them the displays of the named skin (the
    // first skin for the empty name); a skin slot without a matching armature slot is skipped.
    void setSkinData(std::string_view skinName);
    void dispose() noexcept;

    std::string name;

private:
    std::vector<platform::Ref<BoneData>> _boneDataList;
    std::vector<platform::Ref<SkinData>> _skinDataList;
    std::vector<platform::Ref<SlotData>> _slotDataList;
    std::vector<platform::Ref<AnimationData>> _animationDataList;
};

}  // namespace devodeVuder
