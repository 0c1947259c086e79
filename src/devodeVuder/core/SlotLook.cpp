/*
 * Keeps a slot's z order, blend mode and colour, and reports whether a z order changed so that the
 * caller can react. The z order is a sum of three parts, and each method here alters just one of
 * them.
 */
#include "devodeVuder/core/SlotLook.h"

#include <cmath>

namespace devodeVuder::detail {

void SlotLook::setBlendMode(const std::string& value) {
    if (value == _blendMode) return;
    _blendMode = value;
    updateDisplayBlendMode(_blendMode);
}

bool SlotLook::offsetZOrderTo(double value) noexcept {
    if (value == zOrder()) return false;
    // With data part 2, key frame part 1 and value 5, the user's part becomes 2. A later key frame
    // still shifts the sum.
    _offsetZOrder = value - _originZOrder - _tweenZOrder;
    return true;
}

bool SlotLook::takeFrameZOrder(const SlotFrame& frame) noexcept {
    // NaN stands for no z order of its own. It needs its own test, since NaN differs from every
    // number and would otherwise be stored and turn the sum into NaN.
    if (frame.displayIndex < 0 || std::isnan(frame.zOrder) || frame.zOrder == _tweenZOrder) return false;
    _tweenZOrder = frame.zOrder;
    return true;
}

void SlotLook::updateDisplayColor(double aOffset, double rOffset, double gOffset, double bOffset, double aMultiplier,
                                  double rMultiplier, double gMultiplier, double bMultiplier, bool colorChanged) {
    _colorTransform.alphaOffset = aOffset;
    _colorTransform.redOffset = rOffset;
    _colorTransform.greenOffset = gOffset;
    _colorTransform.blueOffset = bOffset;
    _colorTransform.alphaMultiplier = aMultiplier;
    _colorTransform.redMultiplier = rMultiplier;
    _colorTransform.greenMultiplier = gMultiplier;
    _colorTransform.blueMultiplier = bMultiplier;
    _isColorChanged = colorChanged;
}

}  // namespace devodeVuder::detail
