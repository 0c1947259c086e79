#include "devodeVuder/display/LumenSlot.h"

#include <algorithm>
#include <cmath>

#include "devodeVuder/Armature.h"
#include "devodeVuder/Bone.h"
#include "lumen/display/DisplayObjectContainer.h"
#include "platform/Numbers.h"

using platform::Ref;

namespace devodeVuder {

namespace {
// One colour channel of a multiplier: truncated, and kept within the channel so that a multiplier
// past 1 (or below 0) cannot spill into its neighbour.
uint32_t channel(double multiplier) noexcept {
    return uint32_t(std::clamp(platform::toInt32(multiplier * 255), 0, 255));
}
}  // namespace

void LumenSlot::dispose() {
    if (_disposed) return;
    platform::KeepAlive keep(this);
    const std::vector<Ref<platform::Object>> displays = _displayList;
    for (const Ref<platform::Object>& display : displays) {
        if (auto* armature = dynamic_cast<Armature*>(display.get()))
            armature->dispose();
        else if (auto* displayObject = dynamic_cast<lumen::DisplayObject*>(display.get()))
            displayObject->dispose();
    }
    Slot::dispose();
    _lumenDisplay = nullptr;
    _lumenQuad = nullptr;
}

void LumenSlot::updateDisplay(platform::Object* value) {
    _lumenDisplay = dynamic_cast<lumen::DisplayObject*>(value);
    _lumenQuad = dynamic_cast<lumen::Quad*>(_lumenDisplay);
}

int32_t LumenSlot::getDisplayIndex() const {
    if (!_lumenDisplay || !_lumenDisplay->parent()) return -1;
    return _lumenDisplay->parent()->getChildIndex(_lumenDisplay);
}

void LumenSlot::addDisplayToContainer(platform::Object* container, int32_t index) {
    auto* lumenContainer = dynamic_cast<lumen::DisplayObjectContainer*>(container);
    if (!lumenContainer || !_lumenDisplay) return;
    Ref<lumen::DisplayObject> display(_lumenDisplay);
    if (index < 0)
        lumenContainer->addChild(display);
    else
        lumenContainer->addChildAt(display, std::min(index, lumenContainer->numChildren()));
}

void LumenSlot::removeDisplayFromContainer() {
    if (_lumenDisplay && _lumenDisplay->parent()) _lumenDisplay->parent()->removeChild(_lumenDisplay);
}

void LumenSlot::updateTransform() {
    if (!_lumenDisplay) return;
    const platform::Matrix& g = _globalTransformMatrix;
    const double pivotX = _lumenDisplay->pivotX();
    const double pivotY = _lumenDisplay->pivotY();
    // NaN counts as no pivot.
    const bool hasPivot = (pivotX != 0 && !std::isnan(pivotX)) || (pivotY != 0 && !std::isnan(pivotY));
    if (!updateMatrix) {
        platform::Matrix& m = _lumenDisplay->transformationMatrix();
        m.a = g.a;
        m.b = g.b;
        m.c = g.c;
        m.d = g.d;
        if (hasPivot) {
            m.tx = g.tx - (m.a * pivotX + m.c * pivotY);
            m.ty = g.ty - (m.b * pivotX + m.d * pivotY);
        } else {
            m.tx = g.tx;
            m.ty = g.ty;
        }
        return;
    }
    _lumenDisplay->setTransformationMatrix(g);
    if (hasPivot) {
        _lumenDisplay->setPivotX(pivotX);
        _lumenDisplay->setPivotY(pivotY);
    }
}

void LumenSlot::updateDisplayVisible(bool value) {
    if (_lumenDisplay && _parent) _lumenDisplay->setVisible(_parent->visible() && _visible && value);
}

void LumenSlot::updateDisplayColor(double aOffset, double rOffset, double gOffset, double bOffset,
                                   double aMultiplier, double rMultiplier, double gMultiplier, double bMultiplier,
                                   bool colorChanged) {
    if (!_lumenDisplay) return;
    Slot::updateDisplayColor(aOffset, rOffset, gOffset, bOffset, aMultiplier, rMultiplier, gMultiplier, bMultiplier,
                             colorChanged);
    _lumenDisplay->setAlpha(aMultiplier);
    if (_lumenQuad)
        _lumenQuad->setColor((channel(rMultiplier) << 16) + (channel(gMultiplier) << 8) + channel(bMultiplier));
}

void LumenSlot::updateDisplayBlendMode(const std::string& value) {
    (void)value;
    if (!_lumenDisplay) return;
    static const char* const applied[] = {"none", "auto", "add", "erase", "multiply", "normal", "screen"};
    const std::string& mode = blendMode();
    for (const char* name : applied)
        if (mode == name) {
            _lumenDisplay->setBlendMode(mode);
            return;
        }
}

}  // namespace devodeVuder
