#pragma once
// The slot of the display framework: its hooks put the shown object into the armature's sprite,
// write the slot's matrix into the object's own transformation matrix, and show colour, visibility
// and blend mode on it.

#include <string>

#include "devodeVuder/Slot.h"
#include "devodeVuder/display/LumenDisplayBinding.h"

namespace devodeVuder {

class LumenSlot : public Slot {
public:
    LumenSlot() = default;
    std::string qualifiedClassName() const override { return "devodeVuder.display::LumenSlot"; }

    // Disposes every display object and child armature of the list; none leaves its container.
    void dispose() override;

    // False: the slot's matrix is written straight into the object's matrix (the object's
    // placement properties keep their values). True: the object takes it through its
    // transformationMatrix setter, which decomposes it.
    bool updateMatrix = false;

protected:
    void updateDisplay(platform::Object* value) override { _lumenDisplay.bind(value); }
    int32_t getDisplayIndex() const override { return _lumenDisplay.indexInContainer(); }
    void addDisplayToContainer(platform::Object* container, int32_t index = -1) override {
        _lumenDisplay.addToContainer(container, index);
    }
    void removeDisplayFromContainer() override { _lumenDisplay.removeFromContainer(); }
    void updateTransform() override { _lumenDisplay.applyMatrix(_globalTransformMatrix, updateMatrix); }
    // The object shows when the bone, the slot and value all say so.
    void updateDisplayVisible(bool value) override;
    void updateDisplayColor(double aOffset, double rOffset, double gOffset, double bOffset, double aMultiplier,
                            double rMultiplier, double gMultiplier, double bMultiplier,
                            bool colorChanged = false) override;
    void updateDisplayBlendMode(const std::string&) override { _lumenDisplay.applyBlendMode(blendMode()); }

private:
    // The shown object when it is a framework display object (the slot's _currentDisplay keeps it
    // alive).
    detail::LumenDisplayBinding _lumenDisplay;
};

}  // namespace devodeVuder
