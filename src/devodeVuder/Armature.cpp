/*
 * Steps a skeleton of bones and slots with one animation, and keeps its bone and slot lists in
 * order. In a step the animation moves first, then the bones, the slots with their child
 * armatures, the draw order, and last the queued frame events go out. A lock counter shared by the
 * step, disposal and the list removals puts off destruction until the outermost step ends, because
 * listeners may remove parts or dispose the armature in mid-step. Adding and removing children
 * goes through the bones.
 */
#include "devodeVuder/Armature.h"

#include <algorithm>

#include "devodeVuder/Bone.h"
#include "devodeVuder/Slot.h"
#include "devodeVuder/animation/Animation.h"
#include "devodeVuder/animation/AnimationState.h"
#include "devodeVuder/events/ArmatureEvent.h"
#include "devodeVuder/events/FrameEvent.h"
#include "devodeVuder/events/SoundEvent.h"
#include "devodeVuder/events/SoundEventManager.h"
#include "platform/core/Error.h"

using platform::ArgumentError;
using platform::KeepAlive;
using platform::makeRef;
using platform::Ref;

namespace devodeVuder {

namespace {
// A linear search: with duplicate names the item nearest the front wins, so re-sorting a list can
// change which one is found.
template <class T>
T* findFirstByName(const std::vector<Ref<T>>& list, std::string_view name) noexcept {
    for (const Ref<T>& item : list)
        if (item->name == name) return item.get();
    return nullptr;
}
}  // namespace

// The animation exists from here until dispose() clears it, so the null checks on _animation below
// double as a test for "already disposed".
Armature::Armature(Ref<platform::Object> display) : _display(std::move(display)) {
    _animation = makeRef<Animation>(this);
}

Armature::~Armature() {
    // Hand the playing states back to their pools, which unbinds them from the bones.
    if (_animation) _animation->dispose();
    // Bones and slots can outlive the armature through references held elsewhere. Their back
    // pointers are cleared, except where one already points to another armature.
    for (const Ref<Bone>& bone : _boneList)
        if (bone->_armature == this) bone->_armature = nullptr;
    for (const Ref<Slot>& slot : _slotList)
        if (slot->_armature == this) slot->_armature = nullptr;
}

platform::Object* Armature::getAnimation() { return _animation.get(); }

// While a step runs this only records the request; advanceTime calls it again once the lock count
// is back to zero. A second call after disposal finds no animation and returns.
void Armature::dispose() {
    _delayDispose = true;
    if (!_animation || _lockDispose > 0) return;
    KeepAlive keep(this);
    userData = nullptr;
    _animation->dispose();
    // Disposing one slot may shorten the list, hence the second bounds check. If disposing index 4
    // leaves two slots, indices 3 and 2 are skipped and the walk goes on at 1.
    for (size_t i = _slotList.size(); i-- > 0;)
        if (i < _slotList.size()) _slotList[i]->dispose();
    for (size_t i = _boneList.size(); i-- > 0;)
        if (i < _boneList.size()) _boneList[i]->dispose();
    _slotList.clear();
    _boneList.clear();
    _eventList.clear();
    _armatureData = nullptr;
    _animation = nullptr;
}

// An empty name invalidates every bone; a name that matches none does nothing.
void Armature::invalidUpdate(std::string_view boneName) {
    if (!boneName.empty()) {
        if (Bone* bone = getBone(boneName)) bone->invalidUpdate();
        return;
    }
    for (const Ref<Bone>& bone : _boneList) bone->invalidUpdate();
}

void Armature::advanceTime(double passedTime) {
    if (!_animation) return;
    KeepAlive keep(this);
    ++_lockDispose;
    // The reference holds for the whole step: dispose() returns early while the lock is above
    // zero, so _animation is not cleared under it.
    Animation& animation = *_animation;

    animation.advanceTime(passedTime);
    // Children get time already scaled: 0.04 at a time scale of 0.5 gives them 0.02, and each
    // child applies its own scale to that for its children.
    const double childTime = passedTime * animation.timeScale();
    const bool isFading = animation._isFading;

    // Listeners may change the lists during the walks: each index is checked again before use.
    for (size_t i = _boneList.size(); i-- > 0;)
        if (i < _boneList.size()) _boneList[i]->update(isFading);
    for (size_t i = _slotList.size(); i-- > 0;) {
        if (i >= _slotList.size()) continue;
        // The raw pointer outlasts an update that takes the slot off the list, since
        // removeSlotFromSlotList keeps a reference until the step ends.
        Slot* slot = _slotList[i].get();
        slot->update();
        // The child of a slot that is not shown gets no time, so its animation stands still.
        if (slot->_isShowDisplay)
            if (Armature* child = slot->childArmature()) child->advanceTime(childTime);
    }

    if (_slotsZOrderChanged) {
        updateSlotsZOrder();
        if (hasEventListener(ArmatureEvent::Z_ORDER_UPDATED)) {
            Ref<ArmatureEvent> event = makeRef<ArmatureEvent>(ArmatureEvent::Z_ORDER_UPDATED);
            dispatchEvent(event.get());
        }
    }

    // Sent only now, so that listeners see bones, slots and draw order already updated for this
    // step.
    if (!_eventList.empty()) {
        // Events that listeners cause meanwhile (a nested step) go to a fresh queue.
        std::vector<Ref<platform::NativeEvent>> events;
        events.swap(_eventList);
        for (const Ref<platform::NativeEvent>& event : events) dispatchEvent(event.get());
    }

    // A listener that steps the armature again takes the count from 1 to 2 and back to 1, so the
    // cleanup is left to the outer step.
    if (--_lockDispose == 0) {
        if (animation._disposeRequested) animation.dispose();
        _keptUntilStepEnds.clear();
        if (_delayDispose) dispose();
    }
}

void Armature::resetAnimation() {
    if (!_animation) return;
    _animation->stop();
    _animation->resetAnimationStateList();
    for (const Ref<Bone>& bone : _boneList) bone->removeAllStates();
}

Slot* Armature::getSlot(std::string_view slotName) const noexcept { return findFirstByName(_slotList, slotName); }

Bone* Armature::getBone(std::string_view boneName) const noexcept { return findFirstByName(_boneList, boneName); }

// Without the null check, a null argument would match a slot whose display is null.
Slot* Armature::getSlotByDisplay(const platform::Object* displayObj) const noexcept {
    if (!displayObj) return nullptr;
    for (const Ref<Slot>& slot : _slotList)
        if (slot->display() == displayObj) return slot.get();
    return nullptr;
}

Bone* Armature::getBoneByDisplay(const platform::Object* display) const noexcept {
    Slot* slot = getSlotByDisplay(display);
    return slot ? slot->parent() : nullptr;
}

// Both arguments are checked before anything changes. With updateLater the sort and the animation
// refresh are skipped, so a caller adding several bones must run
// updateAnimationAfterBoneListChanged(true) afterwards.
void Armature::addBone(const Ref<Bone>& bone, std::string_view parentName, bool updateLater) {
    Bone* parent = nullptr;
    if (!parentName.empty()) {
        parent = getBone(parentName);
        if (!parent) throw ArgumentError("");
    }
    if (!bone) throw ArgumentError("");
    if (parent) {
        parent->addChildBone(bone, updateLater);
        return;
    }
    if (bone->_parent) bone->_parent->removeChildBone(bone.get(), updateLater);
    bone->setArmature(this);
    if (!updateLater) updateAnimationAfterBoneListChanged(true);
}

void Armature::removeBone(Bone* bone, bool updateLater) {
    if (!bone || bone->armature() != this) throw ArgumentError("");
    // The list may hold the last reference to the bone, which is still in use during the removal.
    KeepAlive keep(bone);
    if (bone->_parent) {
        bone->_parent->removeChildBone(bone, updateLater);
        return;
    }
    bone->setArmature(nullptr);
    if (!updateLater) updateAnimationAfterBoneListChanged(false);
}

Ref<Bone> Armature::removeBoneByName(std::string_view boneName) {
    // The reference is taken before the removal so the bone survives to be returned; an unknown
    // name gives null.
    Ref<Bone> bone(getBone(boneName));
    if (bone) removeBone(bone.get());
    return bone;
}

void Armature::addSlot(const Ref<Slot>& slot, std::string_view boneName) {
    Bone* bone = getBone(boneName);
    if (!bone) throw ArgumentError("");
    bone->addSlot(slot);
}

void Armature::removeSlot(Slot* slot) {
    if (!slot || slot->armature() != this) throw ArgumentError("");
    platform::deref(slot->parent(), "the slot's bone").removeSlot(slot);
}

Ref<Slot> Armature::removeSlotByName(std::string_view slotName) {
    Ref<Slot> slot(getSlot(slotName));
    if (slot) removeSlot(slot.get());
    return slot;
}

void Armature::addBoneToBoneList(Bone* bone) {
    if (std::find(_boneList.begin(), _boneList.end(), bone) == _boneList.end()) _boneList.emplace_back(bone);
}

void Armature::removeBoneFromBoneList(Bone* bone) {
    auto it = std::find(_boneList.begin(), _boneList.end(), bone);
    if (it == _boneList.end()) return;
    keepUntilStepEnds(*it);
    _boneList.erase(it);
}

void Armature::addSlotToSlotList(Slot* slot) {
    if (std::find(_slotList.begin(), _slotList.end(), slot) == _slotList.end()) _slotList.emplace_back(slot);
}

void Armature::removeSlotFromSlotList(Slot* slot) {
    auto it = std::find(_slotList.begin(), _slotList.end(), slot);
    if (it == _slotList.end()) return;
    keepUntilStepEnds(*it);
    _slotList.erase(it);
}

// Outside a step nothing is kept, and a removed object may be destroyed at once.
void Armature::keepUntilStepEnds(const Ref<platform::Object>& object) {
    if (_lockDispose > 0 && object) _keptUntilStepEnds.push_back(object);
}

void Armature::updateAnimationAfterBoneListChanged(bool ifNeedSortBoneList) {
    if (ifNeedSortBoneList) sortBoneList();
    if (_animation) _animation->updateAnimationStates();
}

// Sorts deepest first. For a root, its child and a grandchild the depths are 1, 2 and 3, stored as
// 3, 2, 1; advanceTime walks from the back, so a parent updates before its children.
void Armature::sortBoneList() {
    if (_boneList.empty()) return;
    std::vector<std::pair<int32_t, Ref<Bone>>> byDepth;
    byDepth.reserve(_boneList.size());
    for (const Ref<Bone>& bone : _boneList) {
        int32_t depth = 0;
        for (const Bone* b = bone.get(); b; b = b->parent()) ++depth;
        byDepth.emplace_back(depth, bone);
    }
    std::stable_sort(byDepth.begin(), byDepth.end(),
                     [](const auto& lhs, const auto& rhs) { return lhs.first > rhs.first; });
    for (size_t i = 0; i < byDepth.size(); ++i) _boneList[i] = std::move(byDepth[i].second);
}

bool Armature::sortSlot(const Slot* slot1, const Slot* slot2) { return slot1->zOrder() > slot2->zOrder(); }

void Armature::updateSlotsZOrder() {
    // An insertion sort: stable, and without the buffer a library sort would allocate each time
    // a key frame changes the order.
    for (size_t i = 1; i < _slotList.size(); ++i) {
        Ref<Slot> slot = std::move(_slotList[i]);
        size_t j = i;
        // Orders 1, 3, 2 become 3, 1, 2 and then 3, 2, 1. The strict comparison stops at equal
        // values, which keeps their relative order.
        for (; j > 0 && sortSlot(slot.get(), _slotList[j - 1].get()); --j) _slotList[j] = std::move(_slotList[j - 1]);
        _slotList[j] = std::move(slot);
    }
    // Walks from the back, so displays are added from the lowest zOrder to the highest.
    for (size_t i = _slotList.size(); i-- > 0;) {
        if (i >= _slotList.size()) continue;
        Slot* slot = _slotList[i].get();
        if (slot->_isShowDisplay) slot->addDisplayToContainer(_display.get(), -1);
    }
    _slotsZOrderChanged = false;
}

// The frame event is queued for the end of the step, while the sound goes out at once through the
// shared manager. Either is built only if someone is listening at this moment.
void Armature::arriveAtFrame(Frame* frame, TimelineState*, AnimationState* animationState, bool) {
    if (!frame->event.empty() && hasEventListener(FrameEvent::ANIMATION_FRAME_EVENT)) {
        Ref<FrameEvent> event = makeRef<FrameEvent>(FrameEvent::ANIMATION_FRAME_EVENT);
        event->animationState = Ref<AnimationState>(animationState);
        event->frameLabel = frame->event;
        _eventList.push_back(event);
    }
    if (!frame->sound.empty()) {
        SoundEventManager* soundManager = SoundEventManager::getInstance();
        if (soundManager->hasEventListener(SoundEvent::SOUND)) {
            Ref<SoundEvent> event = makeRef<SoundEvent>(SoundEvent::SOUND);
            event->armature = Ref<Armature>(this);
            event->animationState = Ref<AnimationState>(animationState);
            event->sound = frame->sound;
            soundManager->dispatchEvent(event.get());
        }
    }
    if (!frame->action.empty() && animationState->displayControl && _animation) {
        // A copy, so the name does not depend on the frame surviving the change of animation.
        const std::string action = frame->action;
        _animation->gotoAndPlay(action);
    }
}

void Armature::addSkinList(std::string skinName, SkinList list) {
    if (skinName.empty()) skinName = "default";
    // The first list stored under a name stays; a later one with the same name is dropped.
    _skinLists.try_emplace(std::move(skinName), std::move(list));
}

// Nothing changes unless the armature data knows the skin and a list was stored for it. Slots the
// list does not mention keep their displays.
void Armature::changeSkin(std::string_view skinName) {
    if (!_armatureData || !_armatureData->getSkinData(skinName)) return;
    auto stored = _skinLists.find(std::string(skinName));
    if (stored == _skinLists.end()) return;
    _armatureData->setSkinData(skinName);
    const SkinList& lists = stored->second;
    for (const Ref<SlotData>& slotData : _armatureData->slotDataList()) {
        auto list = lists.find(slotData->name);
        if (list == lists.end() || !getBone(slotData->parent)) continue;
        // A skin may name a slot the armature does not have.
        Slot* slot = getSlot(slotData->name);
        if (!slot) continue;
        slot->initWithSlotData(slotData.get());
        slot->setDisplayList(list->second);
        slot->changeDisplay(0);
    }
}

}  // namespace devodeVuder
