/*
 * Shows one entry of a display list at a time and keeps its pose and look in step with a bone, a
 * key frame or a recorded frame. A change of index, entry or list goes through the same pair of
 * steps: the old object leaves the container and its position is noted, then the new one is put in
 * at that position and given the slot's blend mode, colour and transform. The pose comes either
 * from the bone (update) or from the cache (updateByCache), and both end by pushing it to the
 * display. An index below 0 means that nothing is chosen.
 */
#include "devodeVuder/fast/FastSlot.h"

#include "devodeVuder/cache/FrameCache.h"
#include "devodeVuder/fast/FastArmature.h"
#include "devodeVuder/fast/FastBone.h"
#include "devodeVuder/fast/animation/FastAnimation.h"
#include "devodeVuder/objects/SlotFrame.h"
#include "devodeVuder/utils/ColorTransformUtil.h"
#include "devodeVuder/utils/TransformUtil.h"
#include "platform/core/Error.h"

using platform::deref;
using platform::KeepAlive;
using platform::Ref;
using platform::Value;

namespace devodeVuder {

FastSlot::FastSlot() {
    inheritRotation = true;
    inheritScale = true;
}

void FastSlot::initWithSlotData(const SlotData* slotData) {
    const SlotData& data = deref(slotData, "slot data");
    setName(data.name);
    setBlendMode(data.blendMode);
    _originZOrder = data.zOrder;
    // The reference keeps the definition alive, since changeDisplayIndex reads its display
    // definitions later; the const_cast is needed because Ref holds a non-const type.
    _slotData = Ref<SlotData>(const_cast<SlotData*>(slotData));
}

void FastSlot::dispose() {
    // The list doubles as the mark of a live slot: it is cleared below, so a second call returns
    // here.
    if (!_displayList) return;
    FastDVObject::dispose();
    _slotData = nullptr;
    _displayList = nullptr;
    _currentDisplay = nullptr;
}

platform::Object* FastSlot::currentEntry() const noexcept {
    // The negative index must be caught before the cast, which would turn -1 into a huge unsigned
    // number.
    if (!_displayList || _currentDisplayIndex < 0) return nullptr;
    return _displayList->at(size_t(_currentDisplayIndex)).ref();
}

void FastSlot::setDisplayList(const Ref<platform::Array>& value) {
    if (!value) throw platform::ArgumentError("");
    Ref<platform::Object> newEntry(
        _currentDisplayIndex >= 0 ? value->at(size_t(_currentDisplayIndex)).ref() : nullptr);
    // Compared before the list is replaced, because currentEntry reads the old one. With no entry
    // chosen, the lists are swapped and the display is left alone.
    const bool changed = _currentDisplayIndex >= 0 && currentEntry() != newEntry.get();
    _displayList = value;
    if (changed) changeSlotDisplay(newEntry);
}

void FastSlot::setDisplay(const Ref<platform::Object>& value) {
    deref(_displayList, "the slot's display list");
    if (_currentDisplayIndex < 0) _currentDisplayIndex = 0;
    if (currentEntry() == value.get()) return;
    changeSlotDisplay(value);
}

IArmature* FastSlot::childArmature() const { return dynamic_cast<IArmature*>(currentEntry()); }

void FastSlot::setZOrder(double value) {
    // The slot does not move its display itself; it only flags the armature that the order of its
    // slots has changed.
    if (offsetZOrderTo(value) && _armature) _armature->_slotsZOrderChanged = true;
}

void FastSlot::setVisible(bool value) {
    if (value == _visible) return;
    _visible = value;
    updateDisplayVisible(_visible);
}

// The pose relative to the bone is _origin alone, which changeDisplayIndex takes from the
// definition of the shown entry.
void FastSlot::calculateRelativeParentTransform() { ownGlobal() = _origin; }

FastDVObject::ParentTransform FastSlot::updateGlobal() {
    calculateRelativeParentTransform();
    DVTransform& global = ownGlobal();
    platform::Matrix& matrix = ownGlobalTransformMatrix();
    // Here global still holds the pose relative to the bone, so this matrix is local. The product
    // below brings it into the space of the parent, and global is then rebuilt from the result;
    // without a parent the two already agree.
    TransformUtil::transformToMatrix(global, matrix);
    const ParentTransform pair = calculateParentTransform();
    // The exact product: a sheared or unevenly scaled bone shears the display too.
    if (pair.parentGlobalTransform) {
        matrix.concat(*pair.parentGlobalTransformMatrix);
        TransformUtil::matrixToTransform(matrix, global, true, true);
    }
    useOwnGlobal();
    return pair;
}

void FastSlot::update() {
    // A slot whose bone is not marked for update keeps the pose it last computed.
    if (deref(_parent, "the slot's bone")._needUpdate <= 0) return;
    updateGlobal();
    updateTransform();
}

void FastSlot::updateByCache() {
    FastDVObject::updateByCache();
    updateTransform();
    const auto& frame = deref(dynamic_cast<const SlotFrameCache*>(_frameCache.get()), "the slot's frame cache");
    // The entry first: a change of entry resets the colour, which the frame's colour then sets
    // on the entry it shows.
    changeDisplayIndex(frame.displayIndex);
    const platform::ColorTransform* color = frame.colorTransform;
    const bool cacheColorChanged = color != nullptr;
    // A null colour in the frame means untinted. The colour is sent when tinted and untinted
    // differ, or when both are tinted with different values: a tinted slot meeting a null colour
    // gets originalColor with the flag false.
    if (_isColorChanged != cacheColorChanged ||
        (cacheColorChanged && !ColorTransformUtil::isEqual(_colorTransform, *color))) {
        const platform::ColorTransform& c = color ? *color : ColorTransformUtil::originalColor;
        updateDisplayColor(c.alphaOffset, c.redOffset, c.greenOffset, c.blueOffset, c.alphaMultiplier,
                           c.redMultiplier, c.greenMultiplier, c.blueMultiplier, cacheColorChanged);
    }
}

void FastSlot::changeDisplayIndex(int32_t displayIndex) {
    if (displayIndex == _currentDisplayIndex) return;
    // Removing and adding displays and starting a child run code outside this class, which could
    // drop the last reference to the slot.
    KeepAlive keep(this);
    int32_t slotIndex = -1;
    if (_currentDisplayIndex >= 0) slotIndex = clearCurrentDisplay();
    // Set only after the old entry is cleared, since clearCurrentDisplay finds the outgoing child
    // through the old index. Going from 0 to 2 with the object at position 5 puts entry 2 at 5;
    // coming from -1, slotIndex stays -1 and the entry is appended.
    _currentDisplayIndex = displayIndex;
    if (displayIndex < 0) return;
    deref(_displayList, "the slot's display list");
    const SlotData& slotData = deref(_slotData, "the slot's display definitions");
    // An index past the definitions keeps the pose the slot had.
    if (size_t(displayIndex) < slotData.displayDataList().size())
        _origin = slotData.displayDataList()[size_t(displayIndex)]->transform;
    initCurrentDisplay(slotIndex);
}

int32_t FastSlot::clearCurrentDisplay() {
    if (hasChildArmature)
        if (IArmature* child = childArmature()) child->resetAnimation();
    // Offsets of 0 and multipliers of 1 are the neutral colour, so the outgoing object does not
    // carry the slot's tint away.
    if (_isColorChanged) updateDisplayColor(0, 0, 0, 0, 1, 1, 1, 1, true);
    // Read before the removal, after which the object has no position in the container.
    const int32_t slotIndex = getDisplayIndex();
    removeDisplayFromContainer();
    return slotIndex;
}

// Needs a list and an index of at least 0, which both callers ensure.
void FastSlot::changeSlotDisplay(const Ref<platform::Object>& value) {
    const int32_t slotIndex = clearCurrentDisplay();
    _displayList->set(size_t(_currentDisplayIndex), Value(value));
    initCurrentDisplay(slotIndex);
}

void FastSlot::initCurrentDisplay(int32_t slotIndex) {
    platform::Object* entry = currentEntry();
    auto* childFastArmature = dynamic_cast<FastArmature*>(entry);
    // A fast child armature is shown through its container, any other entry as it is.
    _currentDisplay = Ref<platform::Object>(childFastArmature ? childFastArmature->display() : entry);
    updateDisplay(_currentDisplay.get());
    if (!_currentDisplay) return;

    FastArmature& armature = deref(_armature, "the slot's armature");
    if (slotIndex != -1) {
        addDisplayToContainer(armature.display(), slotIndex);
    } else {
        // Without an old position the object goes in at the end, so the armature has to sort its
        // slots again.
        armature._slotsZOrderChanged = true;
        addDisplayToContainer(armature.display(), -1);
    }
    if (!_blendMode.empty()) updateDisplayBlendMode(_blendMode);
    if (_isColorChanged)
        updateDisplayColor(_colorTransform.alphaOffset, _colorTransform.redOffset, _colorTransform.greenOffset,
                           _colorTransform.blueOffset, _colorTransform.alphaMultiplier, _colorTransform.redMultiplier,
                           _colorTransform.greenMultiplier, _colorTransform.blueMultiplier, true);
    updateTransform();
    if (childFastArmature) {
        // The child joins in with what its parent plays, when it has that animation.
        FastAnimation* parentAnimation = armature.animation();
        FastAnimationState* state = parentAnimation ? parentAnimation->lastAnimationState() : nullptr;
        if (FastAnimation* childAnimation = childFastArmature->animation()) {
            if (state && childAnimation->hasAnimation(state->name))
                childAnimation->gotoAndPlay(state->name);
            else
                childAnimation->play();
        }
    }
}

void FastSlot::arriveAtFrame(Frame* frame, FastAnimationState*) {
    KeepAlive keep(this);
    // The cast is unchecked: the frame must come from a slot timeline.
    const auto& slotFrame = static_cast<const SlotFrame&>(deref(frame, "frame"));
    changeDisplayIndex(slotFrame.displayIndex);
    updateDisplayVisible(slotFrame.visible);
    if (takeFrameZOrder(slotFrame) && _armature) _armature->_slotsZOrderChanged = true;
    // Runs after the index change, so the action reaches the child that this frame shows.
    if (!frame->action.empty())
        if (IArmature* child = childArmature()) detail::gotoAndPlayOn(*child, frame->action);
}

void FastSlot::hideSlots() {
    changeDisplayIndex(-1);
    // Needed when the index was already -1, as changeDisplayIndex then returns without removing
    // anything.
    removeDisplayFromContainer();
    if (_frameCache) _frameCache->clear();
}

}  // namespace devodeVuder
