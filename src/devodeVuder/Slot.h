#pragma once
// A slot hangs display objects on one bone: it keeps a list of displays (display objects or child
// armatures), shows at most one of them, keeps the shown object in the armature's container in z
// order, and pushes onto it the slot's transform, colour, visibility and blend mode.
//
// The slot knows no display framework: whatever touches a display object goes through the hooks,
// which a subclass (LumenSlot) implements.

#include <string>
#include <vector>

#include "devodeVuder/core/DVObject.h"
#include "devodeVuder/objects/Frame.h"
#include "devodeVuder/objects/SlotData.h"
#include "platform/geom/ColorTransform.h"

namespace devodeVuder {

class Slot : public DVObject {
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

    // The data's z order plus the key frames' plus the user's.
    double zOrder() const noexcept { return _originZOrder + _tweenZOrder + _offsetZOrder; }
    void setZOrder(double value);
    const std::string& blendMode() const noexcept { return _blendMode; }
    void setBlendMode(const std::string& value);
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

    // The hooks. The colour one stores the colour; a subclass shows it too.
    virtual void updateDisplay(platform::Object* value) = 0;
    virtual int32_t getDisplayIndex() const = 0;
    virtual void addDisplayToContainer(platform::Object* container, int32_t index = -1) = 0;
    virtual void removeDisplayFromContainer() = 0;
    virtual void updateTransform() = 0;
    virtual void updateDisplayVisible(bool value) = 0;
    virtual void updateDisplayColor(double aOffset, double rOffset, double gOffset, double bOffset,
                                    double aMultiplier, double rMultiplier, double gMultiplier, double bMultiplier,
                                    bool colorChanged = false);
    virtual void updateDisplayBlendMode(const std::string& value) = 0;

    // The definition whose display definitions describe the display list, index by index.
    platform::Ref<SlotData> _slotData;
    double _originZOrder = 0;
    double _tweenZOrder = 0;
    double _offsetZOrder = 0;
    std::vector<platform::Ref<platform::Object>> _displayList;
    int32_t _currentDisplayIndex = -1;
    platform::ColorTransform _colorTransform;
    platform::Ref<platform::Object> _currentDisplay;
    bool _isShowDisplay = false;
    std::string _blendMode;
    bool _isColorChanged = false;
    bool _disposed = false;

private:
    void checkNotDisposed() const;
    // _global lags behind _globalTransformMatrix until read.
    mutable bool _globalStale = false;
};

}  // namespace devodeVuder
