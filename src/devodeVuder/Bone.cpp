/*
 * Keeps a tree of bones in step with its armature and works out each bone's pose. Adding or
 * removing a bone or slot sets its parent first and its armature second, and setArmature passes
 * the change down the whole subtree. In a step, update blends the weighted timeline poses into
 * _tween, combines them with the bind pose and offset, and picks the transform that children
 * inherit. Parents have to update before their children, and bones before their slots, since both
 * look at the parent's _needUpdate. arriveAtFrame queues events, dispatches sounds and passes
 * actions to child armatures.
 */
#include "devodeVuder/Bone.h"

#include <algorithm>

#include "devodeVuder/Armature.h"
#include "devodeVuder/Slot.h"
#include "devodeVuder/animation/Animation.h"
#include "devodeVuder/animation/AnimationState.h"
#include "devodeVuder/animation/TimelineState.h"
#include "devodeVuder/events/FrameEvent.h"
#include "devodeVuder/events/SoundEvent.h"
#include "devodeVuder/events/SoundEventManager.h"
#include "devodeVuder/utils/TransformUtil.h"
#include "platform/core/Error.h"

using platform::ArgumentError;
using platform::KeepAlive;
using platform::makeRef;
using platform::Ref;

namespace devodeVuder {

// Both child pointers start at the bone's own members, so they are never null, even before the
// first update.
Bone::Bone() : _globalTransformForChild(&_global), _globalTransformMatrixForChild(&_globalTransformMatrix) {}

// Children and slots can outlive the bone through other references, so their raw back pointers are
// cleared, unless they already hang on another parent.
Bone::~Bone() {
    for (const Ref<Bone>& child : _boneList)
        if (child->_parent == this) child->_parent = nullptr;
    for (const Ref<Slot>& slot : _slotList)
        if (slot->_parent == this) slot->_parent = nullptr;
}

Ref<Bone> Bone::initWithBoneData(const BoneData& boneData) {
    Ref<Bone> bone = makeRef<Bone>();
    bone->name = boneData.name;
    bone->inheritRotation = boneData.inheritRotation;
    bone->inheritScale = boneData.inheritScale;
    bone->_origin = boneData.transform;
    return bone;
}

void Bone::setVisible(bool value) {
    if (_visible == value) return;
    _visible = value;
    for (size_t i = 0; i < _slotList.size(); ++i) _slotList[i]->updateDisplayVisible(_visible);
}

void Bone::dispose() {
    if (_disposed) return;
    // Set before anything is released, so a call that comes back here during the teardown returns
    // at once.
    _disposed = true;
    KeepAlive keep(this);
    DVObject::dispose();
    // Walks backwards and checks the index again, because a child's dispose may shorten the list
    // meanwhile.
    for (size_t i = _boneList.size(); i-- > 0;)
        if (i < _boneList.size()) _boneList[i]->dispose();
    for (size_t i = _slotList.size(); i-- > 0;)
        if (i < _slotList.size()) _slotList[i]->dispose();
    _boneList.clear();
    _slotList.clear();
    // The states are raw pointers that the bone does not own; they are forgotten, not deleted.
    _timelineStateList.clear();
}

bool Bone::contains(const DVObject* child) const {
    if (!child) throw ArgumentError("");
    if (child == this) return false;
    // Climbs from the child's parent to the root, so the cost is the child's depth and not the
    // size of this subtree.
    for (const Bone* ancestor = child->parent(); ancestor; ancestor = ancestor->parent())
        if (ancestor == this) return true;
    return false;
}

void Bone::addChildBone(const Ref<Bone>& childBone, bool updateLater) {
    if (!childBone) throw ArgumentError("");
    if (childBone.get() == this || childBone->contains(this))
        throw ArgumentError(
            "An Bone cannot be added as a child to itself or one of its children (or children's children, etc.)");
    // Already a child: its place in the list stays as it is and no refresh is asked for.
    if (childBone->_parent == this) return;
    if (childBone->_parent) childBone->_parent->removeChildBone(childBone.get(), false);
    _boneList.push_back(childBone);
    childBone->setParent(this);
    childBone->setArmature(_armature);
    // The new bone changes the depths in the tree, so the armature's list has to be sorted again.
    if (_armature && !updateLater) _armature->updateAnimationAfterBoneListChanged(true);
}

void Bone::removeChildBone(Bone* childBone, bool updateLater) {
    if (!childBone) throw ArgumentError("");
    auto it = std::find(_boneList.begin(), _boneList.end(), childBone);
    if (it == _boneList.end()) throw ArgumentError("");
    Ref<Bone> keep = *it;
    // A step in progress may still be using this bone, so the armature holds it until the step
    // ends.
    if (_armature) _armature->keepUntilStepEnds(keep);
    _boneList.erase(it);
    childBone->setParent(nullptr);
    childBone->setArmature(nullptr);
    // No sort is asked for: taking a bone out leaves the depth order of the others intact.
    if (_armature && !updateLater) _armature->updateAnimationAfterBoneListChanged(false);
}

void Bone::addSlot(const Ref<Slot>& childSlot) {
    if (!childSlot) throw ArgumentError("");
    Ref<Slot> keep = childSlot;
    // Leaving the old bone also clears the slot's armature, so setArmature below enters it afresh
    // even when both bones share one armature. A slot added again to its own bone moves to the end
    // of the list, which can change what slot() returns.
    if (childSlot->_parent) childSlot->_parent->removeSlot(childSlot.get());
    _slotList.push_back(childSlot);
    childSlot->setParent(this);
    childSlot->setArmature(_armature);
}

void Bone::removeSlot(Slot* childSlot) {
    if (!childSlot) throw ArgumentError("");
    auto it = std::find(_slotList.begin(), _slotList.end(), childSlot);
    if (it == _slotList.end()) throw ArgumentError("");
    Ref<Slot> keep = *it;
    if (_armature) _armature->keepUntilStepEnds(keep);
    _slotList.erase(it);
    childSlot->setParent(nullptr);
    childSlot->setArmature(nullptr);
}

Slot* Bone::slot() const noexcept { return _slotList.empty() ? nullptr : _slotList.front().get(); }

Armature* Bone::childArmature() const {
    Slot* first = slot();
    return first ? first->childArmature() : nullptr;
}

platform::Object* Bone::display() const {
    Slot* first = slot();
    return first ? first->display() : nullptr;
}

void Bone::setDisplay(const Ref<platform::Object>& value) {
    if (Slot* first = slot()) first->setDisplay(value);
}

void Bone::setArmature(Armature* value) {
    if (_armature == value) return;
    // Leaving the armature's list may drop the last reference to this bone while the method still
    // runs.
    KeepAlive keep(this);
    if (_armature) {
        _armature->removeBoneFromBoneList(this);
        _armature->updateAnimationAfterBoneListChanged(false);
    }
    _armature = value;
    if (_armature) _armature->addBoneToBoneList(this);
    // Children and slots follow once this bone has switched; the ones that already have this
    // armature return at once.
    for (size_t i = _boneList.size(); i-- > 0;)
        if (i < _boneList.size()) _boneList[i]->setArmature(value);
    for (size_t i = _slotList.size(); i-- > 0;)
        if (i < _slotList.size()) _slotList[i]->setArmature(value);
}

// Scales multiply while angles and positions add. With x of 10 in the bind pose, 5 in the tween
// and -3 in the offset the result is 12; scales of 2, 1.5 and 1 give 3.
void Bone::calculateRelativeParentTransform() {
    _global.scaleX = _origin.scaleX * _tween.scaleX * _offset.scaleX;
    _global.scaleY = _origin.scaleY * _tween.scaleY * _offset.scaleY;
    _global.skewX = _origin.skewX + _tween.skewX + _offset.skewX;
    _global.skewY = _origin.skewY + _tween.skewY + _offset.skewY;
    _global.x = _origin.x + _tween.x + _offset.x;
    _global.y = _origin.y + _tween.y + _offset.y;
}

void Bone::update(bool needUpdate) {
    // Only "above 0" is ever asked, so the count stops at -1 instead of running on for ever.
    if (_needUpdate > -1) --_needUpdate;
    // Runs when forced, when the count is still above 0, or when the parent updated in this step.
    // After invalidUpdate the count goes from 2 to 1 and the bone updates; in the next step it
    // drops to 0 and the bone rests, unless its parent moves.
    if (!needUpdate && _needUpdate <= 0 && !(_parent && _parent->_needUpdate > 0)) return;
    // Stays above 0 for the rest of the step, which is how children and slots learn that this bone
    // moved.
    _needUpdate = 1;

    // Has to come first: calculateRelativeParentTransform reads the _tween filled here.
    blendingTimeline();
    const ParentTransform pair = updateGlobal();

    const bool hasTranslation = _offset.x != 0 || _offset.y != 0;
    const bool hasScale = _offset.scaleX != 1 || _offset.scaleY != 1;
    const bool hasRotation = _offset.skewX != 0 || _offset.skewY != 0;
    // Children can share the bone's own transform when each part of the offset is either neutral
    // or passed on to them. By default an offset scale is not passed on, so a scaleX of 2 leads to
    // the separate transform below.
    if ((!hasTranslation || applyOffsetTranslationToChild) && (!hasScale || applyOffsetScaleToChild) &&
        (!hasRotation || applyOffsetRotationToChild)) {
        _globalTransformForChild = &_global;
        _globalTransformMatrixForChild = &_globalTransformMatrix;
        return;
    }

    // Allocated at the first need and then reused by later updates.
    if (!_tempGlobalTransformForChild) {
        _tempGlobalTransformForChild = std::make_unique<DVTransform>();
        _tempGlobalTransformMatrixForChild = std::make_unique<platform::Matrix>();
    }
    DVTransform& child = *_tempGlobalTransformForChild;
    platform::Matrix& childMatrix = *_tempGlobalTransformMatrixForChild;
    _globalTransformForChild = &child;
    _globalTransformMatrixForChild = &childMatrix;

    // Starts again from bind pose and tween alone, then adds just the offset parts that children
    // take over. With x values of 10, 5 and 3 the bone stands at 18 locally, but its children
    // start from 15 when translation is not passed on.
    child.x = _origin.x + _tween.x;
    child.y = _origin.y + _tween.y;
    child.scaleX = _origin.scaleX * _tween.scaleX;
    child.scaleY = _origin.scaleY * _tween.scaleY;
    child.skewX = _origin.skewX + _tween.skewX;
    child.skewY = _origin.skewY + _tween.skewY;
    if (applyOffsetTranslationToChild) {
        child.x += _offset.x;
        child.y += _offset.y;
    }
    if (applyOffsetScaleToChild) {
        child.scaleX *= _offset.scaleX;
        child.scaleY *= _offset.scaleY;
    }
    if (applyOffsetRotationToChild) {
        child.skewX += _offset.skewX;
        child.skewY += _offset.skewY;
    }
    TransformUtil::transformToMatrix(child, childMatrix);
    if (pair.parentGlobalTransform) {
        childMatrix.concat(*pair.parentGlobalTransformMatrix);
        // A matrix cannot tell a mirrored axis from a half turn, so the expected signs are passed
        // along. They come from the local scales, before the call overwrites child: -1 under a
        // parent scale of 2 gives false.
        TransformUtil::matrixToTransform(childMatrix, child,
                                         child.scaleX * pair.parentGlobalTransform->scaleX >= 0,
                                         child.scaleY * pair.parentGlobalTransform->scaleY >= 0);
    }
}

void Bone::hideSlots() {
    // A negative index hides the slot's display.
    for (size_t i = 0; i < _slotList.size(); ++i) _slotList[i]->changeDisplay(-1);
}

void Bone::arriveAtFrame(Frame* frame, TimelineState*, AnimationState* animationState, bool) {
    if (!animationState->displayControl) return;
    if (!displayController.empty() && displayController != animationState->name()) return;
    if (!animationState->containsBoneMask(name)) return;
    // Sound listeners and child actions run below and may take this bone out of the skeleton.
    KeepAlive keep(this);

    // Queued on the armature instead of dispatched here, so listeners run after the step's work.
    // The event holds references to the bone and state until then.
    if (!frame->event.empty() && _armature && _armature->hasEventListener(FrameEvent::BONE_FRAME_EVENT)) {
        Ref<FrameEvent> event = makeRef<FrameEvent>(FrameEvent::BONE_FRAME_EVENT);
        event->bone = Ref<Bone>(this);
        event->animationState = Ref<AnimationState>(animationState);
        event->frameLabel = frame->event;
        _armature->_eventList.push_back(event);
    }
    if (!frame->sound.empty()) {
        SoundEventManager* soundManager = SoundEventManager::getInstance();
        // Sounds go out at once through the shared manager, not through the armature's queue.
        if (soundManager->hasEventListener(SoundEvent::SOUND)) {
            Ref<SoundEvent> event = makeRef<SoundEvent>(SoundEvent::SOUND);
            event->armature = Ref<Armature>(_armature);
            event->animationState = Ref<AnimationState>(animationState);
            event->sound = frame->sound;
            soundManager->dispatchEvent(event.get());
        }
    }
    if (!frame->action.empty()) {
        // Copied, so the text stays valid whatever the child animations set off.
        const std::string action = frame->action;
        for (size_t i = 0; i < _slotList.size(); ++i)
            if (Armature* child = _slotList[i]->childArmature()) child->animation()->gotoAndPlay(action);
    }
}

void Bone::addState(TimelineState* timelineState) {
    if (std::find(_timelineStateList.begin(), _timelineStateList.end(), timelineState) != _timelineStateList.end())
        return;
    _timelineStateList.push_back(timelineState);
    // The stable sort keeps states of one layer in the order they were added.
    std::stable_sort(_timelineStateList.begin(), _timelineStateList.end(), sortState);
}

void Bone::removeState(TimelineState* timelineState) {
    auto it = std::find(_timelineStateList.begin(), _timelineStateList.end(), timelineState);
    if (it != _timelineStateList.end()) _timelineStateList.erase(it);
}

bool Bone::sortState(const TimelineState* state1, const TimelineState* state2) {
    return state1->_animationState->layer() < state2->_animationState->layer();
}

void Bone::blendingTimeline() {
    const size_t count = _timelineStateList.size();
    // Without states _tween keeps its last values, so the bone holds the pose it had.
    if (count == 0) return;
    if (count == 1) {
        TimelineState* state = _timelineStateList[0];
        const double weight = state->_animationState->weight * state->_animationState->fadeWeight();
        state->_weight = weight;
        const DVTransform& transform = state->_transform;
        _tween.x = transform.x * weight;
        _tween.y = transform.y * weight;
        _tween.skewX = transform.skewX * weight;
        _tween.skewY = transform.skewY * weight;
        // Scale is blended around 1, its neutral value: a scaleX of 3 at weight 0.5 gives 1 + 2 *
        // 0.5 = 2, and weight 0 gives 1.
        _tween.scaleX = 1 + (transform.scaleX - 1) * weight;
        _tween.scaleY = 1 + (transform.scaleY - 1) * weight;
        _tweenPivot.x = state->_pivot.x * weight;
        _tweenPivot.y = state->_pivot.y * weight;
        return;
    }

    double x = 0, y = 0, skewX = 0, skewY = 0, scaleX = 1, scaleY = 1, pivotX = 0, pivotY = 0;
    double weightLeft = 1;
    // The total of every weight taken so far, over all layers (it is not reset per layer).
    double layerTotalWeight = 0;
    int32_t prevLayer = _timelineStateList[count - 1]->_animationState->layer();
    // Walks from the end, so the highest layer takes its share of the weight first and lower
    // layers get what is left.
    for (size_t i = count; i-- > 0;) {
        TimelineState* state = _timelineStateList[i];
        const int32_t layer = state->_animationState->layer();
        if (layer != prevLayer) {
            // Two states of 0.25 on the top layer leave 0.5, so a state of weight 1 on the next
            // layer counts as 0.5. When the weight is used up, the walk ends.
            if (layerTotalWeight >= weightLeft) {
                state->_weight = 0;
                break;
            }
            weightLeft -= layerTotalWeight;
        }
        prevLayer = layer;
        const double weight = state->_animationState->weight * state->_animationState->fadeWeight() * weightLeft;
        state->_weight = weight;
        // A state with blending off moves nothing and takes no weight from the layers below.
        if (weight != 0 && state->_blendEnabled) {
            const DVTransform& transform = state->_transform;
            x += transform.x * weight;
            y += transform.y * weight;
            skewX += transform.skewX * weight;
            skewY += transform.skewY * weight;
            scaleX += (transform.scaleX - 1) * weight;
            scaleY += (transform.scaleY - 1) * weight;
            pivotX += state->_pivot.x * weight;
            pivotY += state->_pivot.y * weight;
            layerTotalWeight += weight;
        }
    }
    _tween.x = x;
    _tween.y = y;
    _tween.skewX = skewX;
    _tween.skewY = skewY;
    _tween.scaleX = scaleX;
    _tween.scaleY = scaleY;
    // The slots add this pivot to their own position in calculateRelativeParentTransform.
    _tweenPivot.x = pivotX;
    _tweenPivot.y = pivotY;
}

}  // namespace devodeVuder
