/*
 * Computes a bone's global transform from its bind pose and its timeline state, and only when
 * something has changed. A small counter marks a bone as changed and lets its children see that
 * within the same step, which relies on the armature updating parents first. Display access is
 * passed on to the first slot, and labelled key frames become events queued on the armature.
 */
#include "devodeVuder/fast/FastBone.h"

#include "devodeVuder/events/FrameEvent.h"
#include "devodeVuder/fast/FastArmature.h"
#include "devodeVuder/fast/FastSlot.h"
#include "devodeVuder/fast/animation/FastAnimationState.h"
#include "devodeVuder/fast/animation/FastBoneTimelineState.h"

using platform::makeRef;
using platform::Ref;

namespace devodeVuder {

Ref<FastBone> FastBone::initWithBoneData(const BoneData& boneData) {
    // The constructor is protected, so the bone is created directly instead of through makeRef.
    Ref<FastBone> bone(new FastBone);
    bone->setName(boneData.name);
    bone->inheritRotation = boneData.inheritRotation;
    bone->inheritScale = boneData.inheritScale;
    bone->_origin = boneData.transform;
    return bone;
}

FastSlot* FastBone::slot() const noexcept { return slotList.empty() ? nullptr : slotList.front().get(); }

platform::Object* FastBone::display() const {
    FastSlot* first = slot();
    return first ? first->display() : nullptr;
}

void FastBone::setDisplay(const Ref<platform::Object>& value) {
    if (FastSlot* first = slot()) first->setDisplay(value);
}

IArmature* FastBone::childArmature() const {
    FastSlot* first = slot();
    return first ? first->childArmature() : nullptr;
}

void FastBone::setVisible(bool value) {
    if (value == _visible) return;
    _visible = value;
    // Outside an armature the flag is only stored, and no display is touched.
    if (!_armature) return;
    for (const Ref<FastSlot>& armatureSlot : _armature->slotList)
        if (armatureSlot->_parent == this) armatureSlot->updateDisplayVisible(_visible);
}

void FastBone::dispose() {
    FastDVObject::dispose();
    _timelineState = nullptr;
}

void FastBone::calculateRelativeParentTransform() {
    DVTransform& global = ownGlobal();
    // Starting from the bind pose each time keeps timeline values from piling up: origin x 10 and
    // timeline x 3 give 13 in every update, not 16 in the second.
    global = _origin;
    if (_timelineState) global.add(_timelineState->_transform);
}

void FastBone::update(bool needUpdate) {
    // The counter is only ever compared with 0: it stops at -1 rather than running down for ever.
    if (_needUpdate > -1) --_needUpdate;
    // An invalidated bone goes from 2 to 1 and updates; the next step takes it to 0 and skips it,
    // unless needUpdate is set or its parent's counter is still above 0.
    if (needUpdate || _needUpdate > 0 || (_parent && _parent->_needUpdate > 0)) {
        _needUpdate = 1;
        updateGlobal();
    }
}

void FastBone::arriveAtFrame(Frame* frame, FastAnimationState* animationState) {
    if (frame->event.empty() || !_armature || !_armature->hasEventListener(FrameEvent::BONE_FRAME_EVENT)) return;
    Ref<FrameEvent> event = makeRef<FrameEvent>(FrameEvent::BONE_FRAME_EVENT);
    event->bone = Ref<FastBone>(this);
    event->animationState = Ref<FastAnimationState>(animationState);
    event->frameLabel = frame->event;
    // The event is queued, so listeners run at the end of the armature's step, not in the middle
    // of the bone walk.
    _armature->addEvent(event);
}

}  // namespace devodeVuder
