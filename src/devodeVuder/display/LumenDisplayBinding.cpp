/*
 * Carries a slot's look over to one bound framework display object. bind() comes first: it sets
 * the two pointers that the other methods read, and without a bound object those do nothing or
 * return -1. The pointers do not own the object, so the slot must keep it alive while it is bound
 * and unbind it afterwards.
 */
#include "devodeVuder/display/LumenDisplayBinding.h"

#include <algorithm>
#include <cmath>

#include "lumen/display/DisplayObjectContainer.h"
#include "platform/core/Numbers.h"

namespace devodeVuder::detail {

namespace {
// One colour channel of a multiplier: truncated, and kept within the channel so that a multiplier
// past 1 (or below 0) cannot spill into its neighbour.
uint32_t channel(double multiplier) noexcept {
    // A multiplier of 0.5 gives 127.5, cut to 127; 1.5 gives 382, held at 255.
    return uint32_t(std::clamp(platform::toInt32(multiplier * 255), 0, 255));
}
}  // namespace

void LumenDisplayBinding::bind(platform::Object* value) {
    _display = dynamic_cast<lumen::DisplayObject*>(value);
    // Cast from _display rather than value, so _quad is null whenever _display is, and an object
    // that is no quad gets alpha but no tint.
    _quad = dynamic_cast<lumen::Quad*>(_display);
}

int32_t LumenDisplayBinding::indexInContainer() const {
    if (!_display || !_display->parent()) return -1;
    return _display->parent()->getChildIndex(_display);
}

void LumenDisplayBinding::addToContainer(platform::Object* container, int32_t index) const {
    auto* lumenContainer = dynamic_cast<lumen::DisplayObjectContainer*>(container);
    if (!lumenContainer || !_display) return;
    // Holds a reference for the length of the call, so the object survives a move between
    // containers.
    platform::Ref<lumen::DisplayObject> display(_display);
    // An index past the end is lowered to the child count: 9 in a container of 3 children becomes
    // 3, which is on top.
    if (index < 0)
        lumenContainer->addChild(display);
    else
        lumenContainer->addChildAt(display, std::min(index, lumenContainer->numChildren()));
}

void LumenDisplayBinding::removeFromContainer() const {
    if (_display && _display->parent()) _display->parent()->removeChild(_display);
}

void LumenDisplayBinding::applyMatrix(const platform::Matrix& g, bool updateMatrix) const {
    if (!_display) return;
    const double pivotX = _display->pivotX();
    const double pivotY = _display->pivotY();
    // NaN counts as no pivot.
    const bool hasPivot = (pivotX != 0 && !std::isnan(pivotX)) || (pivotY != 0 && !std::isnan(pivotY));
    // This path changes the object's matrix in place through the reference, so the pivot
    // correction has to be done by hand here.
    if (!updateMatrix) {
        platform::Matrix& m = _display->transformationMatrix();
        m.a = g.a;
        m.b = g.b;
        m.c = g.c;
        m.d = g.d;
        if (hasPivot) {
            // Shifts the origin so that the pivot, not the object's corner, lands on the slot's
            // position. With no rotation, scale 1, g.tx = 100 and pivotX = 20, m.tx is 80, and the
            // pivot point is drawn at 80 + 20 = 100.
            m.tx = g.tx - (m.a * pivotX + m.c * pivotY);
            m.ty = g.ty - (m.b * pivotX + m.d * pivotY);
        } else {
            m.tx = g.tx;
            m.ty = g.ty;
        }
        return;
    }
    _display->setTransformationMatrix(g);
    // Puts back the pivot read before the setter ran, so the object keeps it whatever the setter
    // did with it.
    if (hasPivot) {
        _display->setPivotX(pivotX);
        _display->setPivotY(pivotY);
    }
}

void LumenDisplayBinding::applyColor(double alphaMultiplier, double redMultiplier, double greenMultiplier,
                                     double blueMultiplier) const {
    if (!_display) return;
    _display->setAlpha(alphaMultiplier);
    // Each channel fits in 8 bits, so the sums cannot carry: red 1, green 0.5 and blue 0 give
    // 0xFF7F00.
    if (_quad)
        _quad->setColor((channel(redMultiplier) << 16) + (channel(greenMultiplier) << 8) + channel(blueMultiplier));
}

void LumenDisplayBinding::applyBlendMode(const std::string& mode) const {
    if (!_display) return;
    static const char* const applied[] = {"none", "auto", "add", "erase", "multiply", "normal", "screen"};
    for (const char* name : applied)
        if (mode == name) {
            _display->setBlendMode(mode);
            return;
        }
}

}  // namespace devodeVuder::detail
