/*
 * Shows one entry of a display list at its bone's pose and keeps that object in the armature's
 * container. Changes of index, list or entry lead to updateSlotDisplay, which swaps the object in
 * the container and applies the slot's blend mode, colour and visibility to it. An entry that is
 * an armature is shown through its own display, and its animation starts and stops with the slot.
 * Z order changes only raise a flag on the armature, which does the sorting. In a step, update has
 * to follow the bone's update.
 */
#include "devodeVuder/Slot.h"

#include "devodeVuder/Armature.h"
#include "devodeVuder/Bone.h"
#include "devodeVuder/animation/Animation.h"
#include "devodeVuder/animation/AnimationState.h"
#include "devodeVuder/objects/SlotFrame.h"
#include "devodeVuder/utils/TransformUtil.h"
#include "platform/core/Error.h"

using platform::deref;
using platform::KeepAlive;
using platform::Ref;

namespace devodeVuder {

Slot::Slot() {
    inheritRotation = true;
    inheritScale = true;
}

// Guards the methods that need the display list, which dispose has emptied.
void Slot::checkNotDisposed() const {
    if (_disposed) throw platform::NullReferenceError("The slot " + name + " is disposed");
}

void Slot::initWithSlotData(const SlotData* slotData) {
    const SlotData& data = deref(slotData, "slot data");
    name = data.name;
    setBlendMode(data.blendMode);
    _originZOrder = data.zOrder;
    _slotData = Ref<SlotData>(const_cast<SlotData*>(slotData));
}

void Slot::dispose() {
    if (_disposed) return;
    _disposed = true;
    DVObject::dispose();
    // Clearing the list drops references only; dispose is not called on the objects in it.
    _displayList.clear();
    _slotData = nullptr;
    _currentDisplay = nullptr;
}

// Worked out on demand: updateGlobal writes the matrix and marks _global stale, and the first read
// afterwards takes the transform out of the matrix. Later reads use the stored result.
const DVTransform& Slot::global() const {
    if (_globalStale) {
        _globalStale = false;
        TransformUtil::matrixToTransform(_globalTransformMatrix, const_cast<DVTransform&>(_global), true, true);
    }
    return _global;
}

void Slot::setDisplayList(const std::vector<Ref<platform::Object>>& value) {
    checkNotDisposed();
    if (_currentDisplayIndex < 0) _currentDisplayIndex = 0;
    // Copied before the swap, so value may even be this slot's own list. After the swap the copy
    // keeps the old objects alive until the method returns.
    std::vector<Ref<platform::Object>> copy(value);
    _displayList.swap(copy);
    const int32_t index = _currentDisplayIndex;
    // With the index at -1, changeDisplay sees a change and rebuilds the display even when the
    // number stays the same.
    _currentDisplayIndex = -1;
    changeDisplay(index);
    updateTransform();
}

void Slot::setDisplay(const Ref<platform::Object>& value) {
    checkNotDisposed();
    if (_currentDisplayIndex < 0) _currentDisplayIndex = 0;
    const size_t index = size_t(_currentDisplayIndex);
    // Setting the object that is already there does nothing, so a child armature's animation is
    // not restarted.
    if ((index < _displayList.size() ? _displayList[index].get() : nullptr) == value.get()) return;
    // Grows the list with null entries up to the current index.
    if (index >= _displayList.size()) _displayList.resize(index + 1);
    _displayList[index] = value;
    updateSlotDisplay();
    updateChildArmatureAnimation();
    updateTransform();
}

Armature* Slot::childArmature() const {
    checkNotDisposed();
    if (_currentDisplayIndex < 0 || size_t(_currentDisplayIndex) >= _displayList.size()) return nullptr;
    // The cast gives null for a plain display object or an empty entry.
    return dynamic_cast<Armature*>(_displayList[size_t(_currentDisplayIndex)].get());
}

void Slot::setChildArmature(const Ref<Armature>& value) { setDisplay(value); }

void Slot::setZOrder(double value) {
    if (offsetZOrderTo(value) && _armature) _armature->_slotsZOrderChanged = true;
}

void Slot::setVisible(bool value) {
    if (value == _visible) return;
    _visible = value;
    updateDisplayVisible(_visible);
}

void Slot::setArmature(Armature* value) {
    if (value == _armature) return;
    // The armature's list may hold the last reference to this slot.
    KeepAlive keep(this);
    if (_armature) _armature->removeSlotFromSlotList(this);
    _armature = value;
    if (_armature) {
        _armature->addSlotToSlotList(this);
        _armature->_slotsZOrderChanged = true;
        addDisplayToContainer(_armature->display(), -1);
    } else {
        removeDisplayFromContainer();
    }
}

void Slot::calculateRelativeParentTransform() {
    const Bone& bone = deref(_parent, "the slot's bone");
    _global.scaleX = _origin.scaleX * _offset.scaleX;
    _global.scaleY = _origin.scaleY * _offset.scaleY;
    _global.skewX = _origin.skewX + _offset.skewX;
    _global.skewY = _origin.skewY + _offset.skewY;
    // The bone's blended pivot shifts the slot: 5 in the origin, 2 in the offset and 1 in the
    // pivot give x = 8 before the bone's matrix applies.
    _global.x = _origin.x + _offset.x + bone._tweenPivot.x;
    _global.y = _origin.y + _offset.y + bone._tweenPivot.y;
}

DVObject::ParentTransform Slot::updateGlobal() {
    calculateRelativeParentTransform();
    TransformUtil::transformToMatrix(_global, _globalTransformMatrix);
    const ParentTransform pair = calculateParentTransform();
    // The exact product: a sheared or unevenly scaled bone shears the display too. Taking the
    // transform back out of the matrix is left to the first read of global().
    if (pair.parentGlobalTransform) {
        _globalTransformMatrix.concat(*pair.parentGlobalTransformMatrix);
        _globalStale = true;
    } else {
        // Without a parent transform _global is already exact, so nothing has to be taken out of
        // the matrix.
        _globalStale = false;
    }
    return pair;
}

void Slot::update() {
    // The bone's count is above 0 only while it is due or has just updated; otherwise the slot's
    // matrix still holds.
    if (deref(_parent, "the slot's bone")._needUpdate <= 0) return;
    updateGlobal();
    updateTransform();
}

void Slot::changeDisplay(int32_t displayIndex) {
    if (displayIndex < 0) {
        // Hiding keeps _currentDisplayIndex, so the same entry can come back later. Hiding twice
        // does nothing.
        if (_isShowDisplay) {
            _isShowDisplay = false;
            removeDisplayFromContainer();
            updateChildArmatureAnimation();
        }
        return;
    }
    checkNotDisposed();
    if (_displayList.empty()) return;
    const int32_t last = int32_t(_displayList.size()) - 1;
    // An index past the end shows the last entry: 5 in a list of two becomes 1.
    if (displayIndex > last) displayIndex = last;

    if (displayIndex != _currentDisplayIndex) {
        _currentDisplayIndex = displayIndex;
        // Set before the two calls below: one adds the object to the container only when shown,
        // the other chooses between play and stop.
        _isShowDisplay = true;
        updateSlotDisplay();
        updateChildArmatureAnimation();
        if (_slotData && _slotData->displayDataList().size() > size_t(displayIndex))
            _origin = _slotData->displayDataList()[size_t(displayIndex)]->transform;
    } else if (!_isShowDisplay) {
        // Same entry, hidden before: the object only returns to the container, with no rebuild.
        _isShowDisplay = true;
        if (_armature) {
            _armature->_slotsZOrderChanged = true;
            addDisplayToContainer(_armature->display(), -1);
        }
        updateChildArmatureAnimation();
    }
}

void Slot::updateSlotDisplay() {
    checkNotDisposed();
    int32_t oldIndex = -1;
    // The old object stays alive until it has left the container.
    Ref<platform::Object> oldDisplay = _currentDisplay;
    if (oldDisplay) {
        // Read before the removal, so the replacement can take the same place among its siblings.
        oldIndex = getDisplayIndex();
        removeDisplayFromContainer();
    }
    const size_t index = size_t(_currentDisplayIndex);
    platform::Object* entry =
        _currentDisplayIndex >= 0 && index < _displayList.size() ? _displayList[index].get() : nullptr;
    if (auto* childArmatureEntry = dynamic_cast<Armature*>(entry))
        _currentDisplay = Ref<platform::Object>(childArmatureEntry->display());
    else
        _currentDisplay = Ref<platform::Object>(entry);
    // Called for null as well, so the old object is let go when the new entry is empty.
    updateDisplay(_currentDisplay.get());
    if (!_currentDisplay) return;

    if (_armature && _isShowDisplay) {
        // No former place to return to, so the armature has to stack the slots again.
        if (oldIndex < 0) {
            _armature->_slotsZOrderChanged = true;
            addDisplayToContainer(_armature->display(), -1);
        } else {
            addDisplayToContainer(_armature->display(), oldIndex);
        }
    }
    // The new object knows nothing of the slot's settings, so they are applied again.
    updateDisplayBlendMode(_blendMode);
    updateDisplayColor(_colorTransform.alphaOffset, _colorTransform.redOffset, _colorTransform.greenOffset,
                       _colorTransform.blueOffset, _colorTransform.alphaMultiplier, _colorTransform.redMultiplier,
                       _colorTransform.greenMultiplier, _colorTransform.blueMultiplier, false);
    updateDisplayVisible(_visible);
    updateTransform();
}

void Slot::updateChildArmatureAnimation() {
    Armature* child = childArmature();
    if (!child || !child->animation()) return;
    Animation& childAnimation = *child->animation();
    if (_isShowDisplay) {
        Animation* animation = _armature ? _armature->animation() : nullptr;
        AnimationState* last = animation ? animation->lastAnimationState() : nullptr;
        // The child follows its parent: if the parent last played "run" and the child has a "run"
        // too, that one starts; otherwise the child plays on its own.
        if (last && childAnimation.hasAnimation(last->name()))
            childAnimation.gotoAndPlay(last->name());
        else
            childAnimation.play();
    } else {
        childAnimation.stop();
        // Forgets the last state as well, so a hidden child keeps no pointer to it.
        childAnimation._lastAnimationState = nullptr;
    }
}

void Slot::arriveAtFrame(Frame* frame, SlotTimelineState*, AnimationState* animationState, bool) {
    if (!animationState->displayControl) return;
    if (!animationState->containsBoneMask(deref(_parent, "the slot's bone").name)) return;
    KeepAlive keep(this);
    // The cast is unchecked: frames that reach a slot have to be SlotFrame objects.
    const auto& slotFrame = static_cast<const SlotFrame&>(deref(frame, "frame"));
    // Comes before the action below, so the action reaches the child armature this frame has just
    // shown.
    changeDisplay(slotFrame.displayIndex);
    updateDisplayVisible(slotFrame.visible);
    if (takeFrameZOrder(slotFrame) && _armature) _armature->_slotsZOrderChanged = true;
    if (!frame->action.empty())
        if (Armature* child = childArmature())
            if (child->animation()) child->animation()->gotoAndPlay(std::string(frame->action));
}

}  // namespace devodeVuder
