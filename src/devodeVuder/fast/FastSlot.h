#pragma once
// A slot of a fast armature: the lighter twin of Slot. It keeps the display list it is given (the
// caller's array itself, so later changes to that array are seen), shows the entry at its display
// index (nothing for a negative index), takes key frames without any display control, and can
// take its whole pose (transform, colour, display index) from a recorded cache frame.
//
// What touches a display object goes through the hooks (of SlotLook, with the z order, blend mode
// and colour the regular slot shares), which LumenFastSlot implements.

#include <string>

#include "devodeVuder/IArmature.h"
#include "devodeVuder/core/ICacheUser.h"
#include "devodeVuder/core/SlotLook.h"
#include "devodeVuder/fast/FastDVObject.h"
#include "devodeVuder/objects/Frame.h"
#include "devodeVuder/objects/SlotData.h"
#include "platform/core/Value.h"
#include "platform/geom/ColorTransform.h"

namespace devodeVuder {

class FastSlot : public FastDVObject, public ISlotCacheGenerator, public detail::SlotLook {
public:
    std::string qualifiedClassName() const override { return "devodeVuder.fast::FastSlot"; }

    // Name, blend mode, z order and display definitions of the slot definition.
    void initWithSlotData(const SlotData* slotData);
    void dispose() override;

    // The list itself (null before one is given); its entries are display objects, armatures or
    // nulls.
    platform::Array* displayList() const noexcept { return _displayList.get(); }
    // Keeps value itself; shows its entry at the current index when that entry changed.
    // ArgumentError for null.
    void setDisplayList(const platform::Ref<platform::Array>& value);
    // What the slot shows: a display object, or a fast child armature's container; null for none.
    platform::Object* display() const noexcept { return _currentDisplay.get(); }
    // Replaces the entry at the current index (entry 0 when none is chosen). The null-reference
    // error before any list was given.
    void setDisplay(const platform::Ref<platform::Object>& value);
    // The chosen entry when it is an armature of either kind, else null.
    IArmature* childArmature() const;
    void setChildArmature(const platform::Ref<platform::Object>& value) { setDisplay(value); }

    void setZOrder(double value);
    void setVisible(bool value) override;

    // What a cache records of the slot.
    const std::string& name() const override { return FastDVObject::name(); }
    void setFrameCache(FrameCache* frameCache) override { FastDVObject::setFrameCache(frameCache); }
    const DVTransform& global() const override { return FastDVObject::global(); }
    const platform::Matrix& globalTransformMatrix() const override { return FastDVObject::globalTransformMatrix(); }
    bool colorChanged() const override { return _isColorChanged; }
    const platform::ColorTransform& colorTransform() const override { return _colorTransform; }
    int32_t displayIndex() const override { return _currentDisplayIndex; }

    // Some entry of the list is a child armature (set by the factory when it puts one in).
    bool hasChildArmature = false;

protected:
    DEVODEVUDER_FAST_FRIENDS_OF(FastSlot)

    FastSlot();

    void calculateRelativeParentTransform() override;
    ParentTransform updateGlobal() override;
    void updateByCache() override;

    void update();
    void initDisplayList(const platform::Ref<platform::Array>& newDisplayList) { _displayList = newDisplayList; }
    // Shows the entry at displayIndex, or nothing for a negative index.
    void changeDisplayIndex(int32_t displayIndex);
    void arriveAtFrame(Frame* frame, FastAnimationState* animationState);
    void hideSlots();

    // The definition whose display definitions describe the list, index by index.
    platform::Ref<SlotData> _slotData;
    platform::Ref<platform::Array> _displayList;
    int32_t _currentDisplayIndex = -1;
    platform::Ref<platform::Object> _currentDisplay;

private:
    // The entry at the current index; null past the end of the list.
    platform::Object* currentEntry() const noexcept;
    // Takes the shown entry away; answers where its object stood in the container.
    int32_t clearCurrentDisplay();
    void changeSlotDisplay(const platform::Ref<platform::Object>& value);
    void initCurrentDisplay(int32_t slotIndex);
};

}  // namespace devodeVuder
