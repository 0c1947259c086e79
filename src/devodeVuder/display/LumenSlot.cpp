/*
 * Does for the regular slot what the display hooks need beyond plain forwarding: combined
 * visibility, colour that is both stored and shown, and disposal of the whole display list. The
 * binding holds a bare pointer, so it is cleared as the last step of disposal.
 */
#include "devodeVuder/display/LumenSlot.h"

#include "devodeVuder/Armature.h"
#include "devodeVuder/Bone.h"

using platform::Ref;

namespace devodeVuder {

void LumenSlot::dispose() {
    if (_disposed) return;
    platform::KeepAlive keep(this);
    // The copied references keep each display alive until the loop is done, even if disposing one
    // empties the slot's own list.
    const std::vector<Ref<platform::Object>> displays = _displayList;
    for (const Ref<platform::Object>& display : displays) {
        if (auto* armature = dynamic_cast<Armature*>(display.get()))
            armature->dispose();
        else if (auto* displayObject = dynamic_cast<lumen::DisplayObject*>(display.get()))
            displayObject->dispose();
    }
    Slot::dispose();
    // Cleared after the base has finished, so a hook called during its disposal still finds the
    // object.
    _lumenDisplay.bind(nullptr);
}

void LumenSlot::updateDisplayVisible(bool value) {
    // A slot without a parent bone leaves the object's visibility untouched.
    if (lumen::DisplayObject* display = _lumenDisplay.display())
        if (_parent) display->setVisible(_parent->visible() && _visible && value);
}

void LumenSlot::updateDisplayColor(double aOffset, double rOffset, double gOffset, double bOffset,
                                   double aMultiplier, double rMultiplier, double gMultiplier, double bMultiplier,
                                   bool colorChanged) {
    if (!_lumenDisplay.display()) return;
    Slot::updateDisplayColor(aOffset, rOffset, gOffset, bOffset, aMultiplier, rMultiplier, gMultiplier, bMultiplier,
                             colorChanged);
    _lumenDisplay.applyColor(aMultiplier, rMultiplier, gMultiplier, bMultiplier);
}

}  // namespace devodeVuder
