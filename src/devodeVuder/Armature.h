#pragma once
// One live skeleton built from an ArmatureData: a tree of bones, the slots that hang display
// objects on them, one Animation, the display container of the slots' objects, and a queue of
// events dispatched at the end of each step.
//
// A step (advanceTime) may run listeners, frame actions and child armatures. A dispose asked for
// meanwhile waits for the end of the outermost step; bones and slots taken out during a step stay
// alive until then.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "devodeVuder/IArmature.h"
#include "devodeVuder/Bone.h"
#include "devodeVuder/Slot.h"
#include "devodeVuder/animation/Animation.h"
#include "devodeVuder/core/Internal.h"
#include "devodeVuder/objects/ArmatureData.h"
#include "devodeVuder/objects/DevodeVuderData.h"
#include "devodeVuder/objects/Frame.h"
#include "platform/native/NativeEvent.h"
#include "platform/native/NativeEventDispatcher.h"
#include "platform/core/Value.h"

namespace devodeVuder {

class Armature : public platform::NativeEventDispatcher, public IArmature {
public:
    // Slot name to that slot's display list, for one skin.
    using SkinList = std::unordered_map<std::string, std::vector<platform::Ref<platform::Object>>>;

    // display: the container of the slots' display objects (the factory gives a framework sprite).
    explicit Armature(platform::Ref<platform::Object> display);
    ~Armature() override;
    std::string qualifiedClassName() const override { return "devodeVuder::Armature"; }

    ArmatureData* armatureData() const noexcept { return _armatureData.get(); }
    platform::Object* display() const noexcept { return _display.get(); }
    // Null once disposed.
    Animation* animation() const noexcept { return _animation.get(); }
    platform::Object* getAnimation() override;
    DevodeVuderData* devodeVuderData() const noexcept { return _devodeVuderData.get(); }

    // Releases the animation, slots and bones; asked for during a step, it runs when the step
    // ends. The display container is neither removed nor disposed. A second call does nothing.
    void dispose();
    // Every bone, or the named one, updates in the next step.
    void invalidUpdate(std::string_view boneName = {});
    // One step of passedTime seconds. A disposed armature is not advanced.
    void advanceTime(double passedTime) override;
    void resetAnimation() override;

    // Copies of the lists; slots() and bones() give the lists themselves (not to be changed).
    std::vector<platform::Ref<Slot>> getSlots() const { return _slotList; }
    std::vector<platform::Ref<Bone>> getBones() const { return _boneList; }
    const std::vector<platform::Ref<Slot>>& slots() const noexcept { return _slotList; }
    const std::vector<platform::Ref<Bone>>& bones() const noexcept { return _boneList; }
    // The first of that name in list order, or null.
    Slot* getSlot(std::string_view slotName) const noexcept;
    Bone* getBone(std::string_view boneName) const noexcept;
    // The first slot showing that very object, or its bone; null when none does.
    Slot* getSlotByDisplay(const platform::Object* displayObj) const noexcept;
    Bone* getBoneByDisplay(const platform::Object* display) const noexcept;

    // Under the named bone, or as a root without a name. ArgumentError when no bone has that name.
    void addBone(const platform::Ref<Bone>& bone, std::string_view parentName = {}, bool updateLater = false);
    // ArgumentError for null or a bone of another armature.
    void removeBone(Bone* bone, bool updateLater = false);
    platform::Ref<Bone> removeBoneByName(std::string_view boneName);
    // ArgumentError when no bone has that name.
    void addSlot(const platform::Ref<Slot>& slot, std::string_view boneName);
    // ArgumentError for null or a slot of another armature.
    void removeSlot(Slot* slot);
    platform::Ref<Slot> removeSlotByName(std::string_view slotName);

    // Sorts the slots by z order (highest first) and stacks their shown objects accordingly.
    void updateSlotsZOrder();
    // Deepest bones first, so that a walk from the end meets parents before children.
    void sortBoneList();
    // Highest z order first.
    static bool sortSlot(const Slot* slot1, const Slot* slot2);

    // Stores a skin's display lists under the name ("default" for the empty name) unless there
    // are some already.
    void addSkinList(std::string skinName, SkinList list);
    // Switches the slots to the stored display lists of that skin.
    void changeSkin(std::string_view skinName);

    std::string name;
    platform::Value userData;

protected:
    DEVODEVUDER_INTERNAL_FRIENDS_OF(Armature);

    void addBoneToBoneList(Bone* bone);
    void removeBoneFromBoneList(Bone* bone);
    void addSlotToSlotList(Slot* slot);
    void removeSlotFromSlotList(Slot* slot);
    void updateAnimationAfterBoneListChanged(bool ifNeedSortBoneList = true);
    void arriveAtFrame(Frame* frame, TimelineState* timelineState, AnimationState* animationState, bool isCross);
    // Keeps a node taken out during a step alive until the step ends.
    void keepUntilStepEnds(const platform::Ref<platform::Object>& object);

    platform::Ref<DevodeVuderData> _devodeVuderData;
    bool _slotsZOrderChanged = false;
    std::vector<platform::Ref<platform::NativeEvent>> _eventList;
    std::vector<platform::Ref<Slot>> _slotList;
    std::vector<platform::Ref<Bone>> _boneList;
    bool _delayDispose = false;
    // Steps running on this armature; a listener may start a nested one.
    int32_t _lockDispose = 0;
    platform::Ref<ArmatureData> _armatureData;
    platform::Ref<platform::Object> _display;
    platform::Ref<Animation> _animation;
    std::unordered_map<std::string, SkinList> _skinLists;

private:
    std::vector<platform::Ref<platform::Object>> _keptUntilStepEnds;
};

}  // namespace devodeVuder
