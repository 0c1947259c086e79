#pragma once
// The slot of the display framework: its hooks put the shown object into the armature's sprite,
// write the slot's matrix into the object's own transformation matrix, and show colour, visibility
// and blend mode on it.

#include <string>

#include "devodeVuder/Slot.h"
#include "lumen/display/DisplayObject.h"
#include "lumen/display/Quad.h"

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
    void updateDisplay(platform::Object* value) override;
    int32_t getDisplayIndex() const override;
    void addDisplayToContainer(platform::Object* container, int32_t index = -1) override;
    void removeDisplayFromContainer() override;
    void updateTransform() override;
    void updateDisplayVisible(bool value) override;
    void updateDisplayColor(double aOffset, double rOffset, double gOffset, double bOffset, double aMultiplier,
                            double rMultiplier, double gMultiplier, double bMultiplier,
                            bool colorChanged = false) override;
    void updateDisplayBlendMode(const std::string& value) override;

private:
    // The shown object when it is a framework display object (the slot's _currentDisplay keeps it
    // alive), and the same object when it is a quad.
    lumen::DisplayObject* _lumenDisplay = nullptr;
    lumen::Quad* _lumenQuad = nullptr;
};

}  // namespace devodeVuder
