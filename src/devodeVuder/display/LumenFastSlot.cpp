/*
 * Connects a fast slot to its display object by passing visibility and colour on to the binding.
 * Disposal runs in a fixed order: the listed displays first, then the base slot, and the binding
 * last.
 */
#include "devodeVuder/display/LumenFastSlot.h"

#include "devodeVuder/fast/FastArmature.h"
#include "devodeVuder/fast/FastBone.h"

using platform::Ref;

namespace devodeVuder {

void LumenFastSlot::dispose() {
    if (!_displayList) return;
    // Keeps the slot alive to the end of the call, even if disposing an entry or the base drops
    // the last outside reference to it; _lumenDisplay is still used after both.
    platform::KeepAlive keep(this);
    // The loop runs over a copy, so it stays valid if disposing an entry changes the list.
    const std::vector<platform::Value> entries = _displayList->items;
    for (const platform::Value& entry : entries) {
        if (auto* armature = dynamic_cast<FastArmature*>(entry.ref()))
            armature->dispose();
        else if (auto* displayObject = dynamic_cast<lumen::DisplayObject*>(entry.ref()))
            displayObject->dispose();
    }
    FastSlot::dispose();
    _lumenDisplay.bind(nullptr);
}

void LumenFastSlot::updateDisplayVisible(bool value) {
    if (lumen::DisplayObject* display = _lumenDisplay.display())
        if (_parent) display->setVisible(_parent->visible() && _visible && value);
}

void LumenFastSlot::updateDisplayColor(double aOffset, double rOffset, double gOffset, double bOffset,
                                       double aMultiplier, double rMultiplier, double gMultiplier, double bMultiplier,
                                       bool colorChanged) {
    // Without a bound object the base is not called either, so the colour is not stored.
    if (!_lumenDisplay.display()) return;
    FastSlot::updateDisplayColor(aOffset, rOffset, gOffset, bOffset, aMultiplier, rMultiplier, gMultiplier,
                                 bMultiplier, colorChanged);
    _lumenDisplay.applyColor(aMultiplier, rMultiplier, gMultiplier, bMultiplier);
}

}  // namespace devodeVuder
