#pragma once
// The fast slot of the display framework: its hooks do what LumenSlot's do (the shown object in
// the armature's sprite, the slot's matrix in the object's own matrix, alpha, tint, visibility
// and blend mode).

#include <string>

#include "devodeVuder/display/LumenDisplayBinding.h"
#include "devodeVuder/fast/FastSlot.h"

namespace devodeVuder {

class LumenFastSlot : public FastSlot {
public:
    LumenFastSlot() = default;
    std::string qualifiedClassName() const override { return "devodeVuder.display::LumenFastSlot"; }

    // Disposes every display object and fast child armature of the list; none leaves its
    // container.
    void dispose() override;

    // False: the slot's matrix is written straight into the object's matrix. True: the object
    // takes it through its transformationMatrix setter, which decomposes it.
    bool updateMatrix = false;

protected:
    void updateDisplay(platform::Object* value) override { _lumenDisplay.bind(value); }
    int32_t getDisplayIndex() const override { return _lumenDisplay.indexInContainer(); }
    void addDisplayToContainer(platform::Object* container, int32_t index = -1) override {
        _lumenDisplay.addToContainer(container, index);
    }
    void removeDisplayFromContainer() override { _lumenDisplay.removeFromContainer(); }
    void updateTransform() override { _lumenDisplay.applyMatrix(*_globalTransformMatrix, updateMatrix); }
    // As the regular slot: the object shows when the bone, the slot and value all say so.
    void updateDisplayVisible(bool value) override;
    void updateDisplayColor(double aOffset, double rOffset, double gOffset, double bOffset, double aMultiplier,
                            double rMultiplier, double gMultiplier, double bMultiplier,
                            bool colorChanged = false) override;
    void updateDisplayBlendMode(const std::string&) override { _lumenDisplay.applyBlendMode(blendMode()); }

private:
    detail::LumenDisplayBinding _lumenDisplay;
};

}  // namespace devodeVuder
