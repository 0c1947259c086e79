#pragma once
// A slot hangs display objects on one bone: it keeps a list of displays (display objects or child
// armatures), shows at most one of them, keeps the shown object in the armature's container in z
// order, and pushes onto it the slot's transform, colour, visibility and blend mode.
//
// The slot knows no display framework: whatever touches a display object goes through the hooks
// (of SlotLook, with the z order, blend mode and colour the fast slot shares), which a subclass
// (LumenSlot) implements.

#include <string>
#include <vector>

#include "devodeVuder/core/DVObject.h"
#include "devodeVuder/core/SlotLook.h"
#include "devodeVuder/objects/Frame.h"
#include "devodeVuder/objects/SlotData.h"
#include "platform/geom/ColorTransform.h"

namespace devodeVuder {

class Slot : public DVObject, public detail::SlotLook {
public:
    std::string qualifiedClassName() const override { return "devodeVuder::Slot"; }

    // Name, blend mode, z order and display definitions of the slot definition.
    void initWithSlotData(const SlotData* slotData);
    void dispose() override;

    // The transform is worked out from the matrix on first read after a step.
    const DVTransform& global() const override;

    // The slot's own list (not a copy).
    const std::vector<platform::Ref<platform::Object>>& displayList() const noexcept { return _displayList; }
    // Copies the entries and shows the chosen one again (entry 0 on a slot that never showed one).
    void setDisplayList(const std::vector<platform::Ref<platform::Object>>& value);
    // What the slot shows: a display object, or a child armature's container; null for none.
    platform::Object* display() const noexcept { return _currentDisplay.get(); }
    // Replaces the chosen entry (entry 0 when none was chosen).
    void setDisplay(const platform::Ref<platform::Object>& value);
    // The chosen entry when it is an armature, else null.
    Armature* childArmature() const;
    void setChildArmature(const platform::Ref<Armature>& value);

    void setZOrder(double value);
    void setVisible(bool value) override;

    int32_t displayIndex() const noexcept { return _currentDisplayIndex; }
    bool isShowDisplay() const noexcept { return _isShowDisplay; }
    const platform::ColorTransform& colorTransform() const noexcept { return _colorTransform; }

protected:
    DEVODEVUDER_INTERNAL_FRIENDS_OF(Slot);

    Slot();

    void setArmature(Armature* value) override;
    void calculateRelativeParentTransform() override;
    ParentTransform updateGlobal() override;

    void update();
    void changeDisplay(int32_t displayIndex);
    void updateSlotDisplay();
    void arriveAtFrame(Frame* frame, SlotTimelineState* timelineState, AnimationState* animationState, bool isCross);
    void updateChildArmatureAnimation();

    // The definition whose display definitions describe the display list, index by index.
    platform::Ref<SlotData> _slotData;
    std::vector<platform::Ref<platform::Object>> _displayList;
    int32_t _currentDisplayIndex = -1;
    platform::Ref<platform::Object> _currentDisplay;
    bool _isShowDisplay = false;
    bool _disposed = false;

private:
    void checkNotDisposed() const;
    // _global lags behind _globalTransformMatrix until read.
    mutable bool _globalStale = false;
};

}  // namespace devodeVuder
