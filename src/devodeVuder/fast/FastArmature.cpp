/*
 * Runs a skeleton step by step and owns its bones, slots and animation. A step advances the
 * animation, takes slot poses from the cache or computes bones and then slots, advances child
 * armatures, restores the z order and finally delivers the queued events. The lists are walked
 * from the end, so their order decides who is updated first. A lock counter holds back a dispose
 * requested during a step, and a null animation marks the armature as disposed.
 */
#include "devodeVuder/fast/FastArmature.h"

#include <algorithm>

#include "devodeVuder/cache/AnimationCacheManager.h"
#include "devodeVuder/cache/FrameCache.h"
#include "devodeVuder/events/FrameEvent.h"
#include "devodeVuder/fast/animation/FastAnimation.h"
#include "devodeVuder/fast/animation/FastAnimationState.h"
#include "platform/core/Error.h"

using platform::ArgumentError;
using platform::KeepAlive;
using platform::makeRef;
using platform::Ref;

namespace devodeVuder {

FastArmature::FastArmature(Ref<platform::Object> display) : _display(std::move(display)) {
    _animation = makeRef<FastAnimation>(this);
}

FastArmature::~FastArmature() {
    // Hand the timeline states back to their pools, which unbinds them from the bones.
    if (_animation) _animation->dispose();
    // Others may still hold references to bones and slots, whose armature pointer is a raw one, so
    // it is cleared here. A node that already points to another armature is left alone.
    for (const Ref<FastBone>& bone : boneList)
        if (bone->_armature == this) bone->_armature = nullptr;
    for (const Ref<FastSlot>& slot : slotList)
        if (slot->_armature == this) slot->_armature = nullptr;
}

platform::Object* FastArmature::getAnimation() { return _animation.get(); }

void FastArmature::dispose() {
    // The request is noted before the early return, so that advanceTime can carry it out once the
    // lock is back at 0.
    _delayDispose = true;
    if (!_animation || _lockDispose > 0) return;
    // What is released below may hold the last reference to this armature.
    KeepAlive keep(this);
    userData = nullptr;
    _animation->dispose();
    // Disposing a slot may shorten the list, so the index is checked again before each access.
    for (size_t i = slotList.size(); i-- > 0;)
        if (i < slotList.size()) slotList[i]->dispose();
    for (size_t i = boneList.size(); i-- > 0;)
        if (i < boneList.size()) boneList[i]->dispose();
    slotList.clear();
    boneList.clear();
    _eventList.clear();
    // Lookups after the dispose find nothing rather than disposed nodes.
    _boneDic.clear();
    _slotDic.clear();
    slotHasChildArmatureList.clear();
    _armatureData = nullptr;
    _animation = nullptr;
}

void FastArmature::advanceTime(double passedTime) {
    if (!_animation) return;
    KeepAlive keep(this);
    // Nested steps count up: an inner one takes the lock from 2 to 1 and leaves the dispose to the
    // outer one, which reaches 0.
    ++_lockDispose;
    Ref<FastAnimation> animation = _animation;
    animation->advanceTime(passedTime);

    // Listeners may change the lists during the walks: each index is checked again before use.
    FastAnimationState* state = animation->lastAnimationState();
    if (state && state->isUseCache()) {
        useCache = true;
        for (size_t i = slotList.size(); i-- > 0;)
            if (i < slotList.size()) slotList[i]->updateByCache();
    } else {
        // Slots may still point at shared cache frames, so they go back to their own transforms
        // before anything is computed. As useCache starts as true, a first step without a cache
        // does this too.
        if (useCache) {
            useCache = false;
            for (size_t i = slotList.size(); i-- > 0;)
                if (i < slotList.size()) slotList[i]->switchTransformToBackup();
        }
        // Bones go before slots, because a slot builds its global transform on that of its parent
        // bone.
        for (size_t i = boneList.size(); i-- > 0;)
            if (i < boneList.size()) boneList[i]->update(false);
        for (size_t i = slotList.size(); i-- > 0;)
            if (i < slotList.size()) slotList[i]->update();
    }

    for (size_t i = slotHasChildArmatureList.size(); i-- > 0;) {
        if (i >= slotHasChildArmatureList.size()) continue;
        if (IArmature* child = slotHasChildArmatureList[i]->childArmature()) child->advanceTime(passedTime);
    }

    if (_slotsZOrderChanged) updateSlotsZOrder();

    // Each event leaves the queue before its listeners run, so a nested step cannot deliver it
    // twice. Events that listeners add are delivered in this same loop.
    while (!_eventList.empty()) {
        Ref<platform::NativeEvent> event = std::move(_eventList.front());
        _eventList.pop_front();
        dispatchEvent(event.get());
    }

    if (--_lockDispose == 0 && _delayDispose) dispose();
}

void FastArmature::resetAnimation() {
    if (!_animation) return;
    if (FastAnimationState* state = _animation->lastAnimationState()) state->resetTimelineStateList();
    // The bones hold raw pointers to the timeline states just given back, and must not read them
    // in a later update.
    for (const Ref<FastBone>& bone : boneList) bone->_timelineState = nullptr;
    _animation->stop();
}

Ref<AnimationCacheManager> FastArmature::enableAnimationCache(int32_t frameRate,
                                                              const std::vector<std::string>* animationList,
                                                              bool loop) {
    Ref<AnimationCacheManager> manager = AnimationCacheManager::initWithArmatureData(_armatureData.get(), frameRate);
    // A null list prepares every animation, while an empty list prepares none.
    if (animationList) {
        for (const std::string& animationName : *animationList) manager->initAnimationCache(animationName);
    } else {
        manager->initAllAnimationCache();
    }
    // This armature is both the generator that the caches are recorded from and, after that, a
    // user bound to them.
    manager->setCacheGeneratorArmature(this);
    manager->generateAllAnimationCache(loop);
    manager->bindCacheUserArmature(this);
    setEnableCache(true);
    return manager;
}

FastBone* FastArmature::getBone(std::string_view boneName) const {
    auto it = _boneDic.find(std::string(boneName));
    return it == _boneDic.end() ? nullptr : it->second.get();
}

FastSlot* FastArmature::getSlot(std::string_view slotName) const {
    auto it = _slotDic.find(std::string(slotName));
    return it == _slotDic.end() ? nullptr : it->second.get();
}

FastSlot* FastArmature::getSlotByDisplay(const platform::Object* displayObj) const noexcept {
    // Without this test a null argument would match the first slot that has no display.
    if (!displayObj) return nullptr;
    for (const Ref<FastSlot>& slot : slotList)
        if (slot->display() == displayObj) return slot.get();
    return nullptr;
}

FastBone* FastArmature::getBoneByDisplay(const platform::Object* display) const noexcept {
    FastSlot* slot = getSlotByDisplay(display);
    return slot ? slot->parent() : nullptr;
}

void FastArmature::invalidUpdate(std::string_view boneName) {
    // An unknown name changes nothing; only an empty one reaches every bone.
    if (!boneName.empty()) {
        if (FastBone* bone = getBone(boneName)) bone->invalidUpdate();
        return;
    }
    for (size_t i = boneList.size(); i-- > 0;) boneList[i]->invalidUpdate();
}

void FastArmature::addBone(const Ref<FastBone>& bone, std::string_view parentName) {
    FastBone* parent = nullptr;
    if (!parentName.empty()) {
        // The parent must have been added already. A missing one raises the error before the bone
        // or the lists are changed.
        parent = &platform::deref(getBone(parentName), "the parent bone");
        parent->boneList.push_back(bone);
    }
    bone->_armature = this;
    bone->setParent(parent);
    // Inserting at the front keeps parents behind their children: adding root and then arm gives
    // [arm, root], and the walk from the end updates root first. A repeated name leaves both bones
    // in this list, but lookups find the later one.
    boneList.insert(boneList.begin(), bone);
    _boneDic[bone->name()] = bone;
}

void FastArmature::addSlot(const Ref<FastSlot>& slot, std::string_view parentBoneName) {
    FastBone* bone = getBone(parentBoneName);
    // Thrown before any change, so a failed call leaves the slot, the bone and the lists as they
    // were.
    if (!bone) throw ArgumentError("");
    slot->_armature = this;
    slot->setParent(bone);
    bone->slotList.push_back(slot);
    slot->addDisplayToContainer(_display.get(), -1);
    slotList.push_back(slot);
    _slotDic[slot->name()] = slot;
    // The flag is read only here in this class, so it must be set before the slot is added for
    // advanceTime to reach the child armature.
    if (slot->hasChildArmature) slotHasChildArmatureList.push_back(slot);
}

void FastArmature::_updateBonesByCache() {
    for (size_t i = boneList.size(); i-- > 0;)
        if (i < boneList.size()) boneList[i]->update(false);
}

void FastArmature::sortBoneList() {
    if (boneList.empty()) return;
    std::vector<std::pair<int32_t, Ref<FastBone>>> byLevel;
    byLevel.reserve(boneList.size());
    for (const Ref<FastBone>& bone : boneList) {
        int32_t level = 0;
        // The level counts the bone itself and its ancestors: root is 1, its child 2, a grandchild
        // 3. Sorting by falling level turns [root, arm, hand] into [hand, arm, root], and bones of
        // equal level keep their order.
        for (const FastBone* b = bone.get(); b; b = b->parent()) ++level;
        byLevel.emplace_back(level, bone);
    }
    std::stable_sort(byLevel.begin(), byLevel.end(),
                     [](const auto& lhs, const auto& rhs) { return lhs.first > rhs.first; });
    for (size_t i = 0; i < byLevel.size(); ++i) boneList[i] = std::move(byLevel[i].second);
}

bool FastArmature::sortSlot(const FastSlot* slot1, const FastSlot* slot2) {
    // The comparison is strict, so slots with equal z orders do not pass each other in the
    // insertion sort.
    return slot1->zOrder() > slot2->zOrder();
}

void FastArmature::updateSlotsZOrder() {
    // An insertion sort: stable, and without the buffer a library sort would allocate each time a
    // key frame changes the order.
    for (size_t i = 1; i < slotList.size(); ++i) {
        // The slot is lifted out, lower ones move one place back, and it drops into the gap. Z
        // orders 0, 2, 1 become 2, 0, 1 and then 2, 1, 0.
        Ref<FastSlot> slot = std::move(slotList[i]);
        size_t j = i;
        for (; j > 0 && sortSlot(slot.get(), slotList[j - 1].get()); --j) slotList[j] = std::move(slotList[j - 1]);
        slotList[j] = std::move(slot);
    }
    // Displays are added again from the end of the list, so the slot with the highest z order
    // comes last. The index is checked again in case adding a display changes the list.
    for (size_t i = slotList.size(); i-- > 0;) {
        if (i >= slotList.size()) continue;
        FastSlot* slot = slotList[i].get();
        // A slot playing from a cache shows what its cache frame shows.
        const auto* frame = dynamic_cast<const SlotFrameCache*>(slot->_frameCache.get());
        const int32_t displayIndex = frame ? frame->displayIndex : slot->displayIndex();
        if (displayIndex >= 0) slot->addDisplayToContainer(_display.get(), -1);
    }
    _slotsZOrderChanged = false;
}

void FastArmature::arriveAtFrame(Frame* frame, FastAnimationState* animationState) {
    // Without a listener no event object is made.
    if (!frame->event.empty() && hasEventListener(FrameEvent::ANIMATION_FRAME_EVENT)) {
        Ref<FrameEvent> event = makeRef<FrameEvent>(FrameEvent::ANIMATION_FRAME_EVENT);
        event->animationState = Ref<FastAnimationState>(animationState);
        event->frameLabel = frame->event;
        addEvent(event);
    }
    if (!frame->action.empty() && _animation) {
        // The copy stays valid even if switching the animation releases the frame.
        const std::string action = frame->action;
        _animation->gotoAndPlay(action);
    }
}

void FastArmature::addEvent(const Ref<platform::NativeEvent>& event) {
    // The queue is emptied only by advanceTime, so an event added between steps waits for the next
    // one.
    if (_enableEventDispatch) _eventList.push_back(event);
}

}  // namespace devodeVuder
