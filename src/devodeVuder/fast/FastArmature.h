#pragma once
// The lighter twin of Armature: fast bones and fast slots played by a FastAnimation that runs one
// animation at a time (no layers, weights or bone masks), and able to take every frame's slot
// poses from a recorded animation cache instead of computing bones and slots.
//
// A step may run listeners, frame actions and child armatures. A dispose asked for meanwhile
// waits for the end of the outermost step.

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "devodeVuder/core/ICacheUser.h"
#include "devodeVuder/fast/FastBone.h"
#include "devodeVuder/fast/FastInternal.h"
#include "devodeVuder/fast/FastSlot.h"
#include "devodeVuder/objects/ArmatureData.h"
#include "devodeVuder/objects/DevodeVuderData.h"
#include "platform/native/NativeEvent.h"
#include "platform/native/NativeEventDispatcher.h"
#include "platform/core/Value.h"

namespace devodeVuder {

class AnimationCacheManager;

class FastArmature : public platform::NativeEventDispatcher, public ICacheableArmature {
public:
    // display: the container of the slots' display objects (the factory gives a framework sprite).
    explicit FastArmature(platform::Ref<platform::Object> display);
    ~FastArmature() override;
    std::string qualifiedClassName() const override { return "devodeVuder.fast::FastArmature"; }

    ArmatureData* armatureData() const noexcept { return _armatureData.get(); }
    DevodeVuderData* devodeVuderData() const noexcept { return _devodeVuderData.get(); }
    platform::Object* display() const noexcept { return _display.get(); }
    // Null once disposed.
    FastAnimation* animation() const noexcept { return _animation.get(); }
    platform::Object* getAnimation() override;

    // Releases the animation, slots and bones; asked for during a step, it runs when the step
    // ends. The display container is neither removed nor disposed. A second call does nothing.
    void dispose();
    // One step of passedTime seconds. A disposed armature is not advanced.
    void advanceTime(double passedTime) override;
    // Returns the animation's timeline states, frees the bones from them and stops the animation.
    void resetAnimation() override;
    // Records caches of the named animations (all without names) at frameRate samples a second and
    // plays from them from now on.
    platform::Ref<AnimationCacheManager> enableAnimationCache(int32_t frameRate,
                                                              const std::vector<std::string>* animationList = nullptr,
                                                              bool loop = true);

    FastBone* getBone(std::string_view boneName) const;
    FastSlot* getSlot(std::string_view slotName) const;
    // The first slot showing that very object, or its bone; null when none does.
    FastSlot* getSlotByDisplay(const platform::Object* displayObj) const noexcept;
    FastBone* getBoneByDisplay(const platform::Object* display) const noexcept;
    // A copy of the slot list; slots() and bones() give the lists themselves.
    std::vector<platform::Ref<FastSlot>> getSlots() const { return slotList; }
    const std::vector<platform::Ref<FastSlot>>& slots() const noexcept { return slotList; }
    const std::vector<platform::Ref<FastBone>>& bones() const noexcept { return boneList; }
    // Every bone, or the named one, updates in the next step.
    void invalidUpdate(std::string_view boneName = {});
    // Deepest bones first, so that a walk from the end meets parents before children.
    void sortBoneList();
    // Highest z order first.
    static bool sortSlot(const FastSlot* slot1, const FastSlot* slot2);

    bool enableCache() const override { return _enableCache; }
    void setEnableCache(bool value) override { _enableCache = value; }
    // False: no event is queued at all, whatever the listeners.
    bool enableEventDispatch() const override { return _enableEventDispatch; }
    void setEnableEventDispatch(bool value) override { _enableEventDispatch = value; }
    const SlotDic& getSlotDic() const override { return _slotDic; }

    std::string name;
    platform::Value userData;

protected:
    DEVODEVUDER_FAST_FRIENDS_OF(FastArmature)

    // Under the named bone (which must exist), or as a root without a name; put at the front of
    // the bone list.
    void addBone(const platform::Ref<FastBone>& bone, std::string_view parentName = {});
    // ArgumentError when no bone has that name.
    void addSlot(const platform::Ref<FastSlot>& slot, std::string_view parentBoneName);
    void updateSlotsZOrder();
    void _updateBonesByCache();
    void arriveAtFrame(Frame* frame, FastAnimationState* animationState);
    void addEvent(const platform::Ref<platform::NativeEvent>& event);

    platform::Ref<DevodeVuderData> _devodeVuderData;
    platform::Ref<ArmatureData> _armatureData;
    platform::Ref<platform::Object> _display;
    platform::Ref<FastAnimation> _animation;
    std::vector<platform::Ref<FastBone>> boneList;
    std::unordered_map<std::string, platform::Ref<FastBone>> _boneDic;
    std::vector<platform::Ref<FastSlot>> slotList;
    SlotDic _slotDic;
    std::vector<platform::Ref<FastSlot>> slotHasChildArmatureList;
    bool _enableCache = false;
    bool _enableEventDispatch = true;
    bool _slotsZOrderChanged = false;
    std::deque<platform::Ref<platform::NativeEvent>> _eventList;
    bool _delayDispose = false;
    // Steps running on this armature; a listener may start a nested one.
    int32_t _lockDispose = 0;
    // The previous step took the cached path.
    bool useCache = true;
};

}  // namespace devodeVuder
