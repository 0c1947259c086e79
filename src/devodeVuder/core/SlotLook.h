#pragma once
// What the slots of both armature families share about how the shown object looks: the z order
// (the data's, the key frames' and the user's parts), the blend mode and the colour, and the hooks
// through which a slot shows them (and places, moves and hides the object) on a display
// framework's object, which a framework's slot implements.
//
// Internal to the slot classes.

#include <cstdint>
#include <string>

#include "devodeVuder/objects/SlotFrame.h"
#include "platform/core/Object.h"
#include "platform/geom/ColorTransform.h"

namespace devodeVuder::detail {

class SlotLook {
public:
    virtual ~SlotLook() = default;

    // The data's z order plus the key frames' plus the user's.
    double zOrder() const noexcept { return _originZOrder + _tweenZOrder + _offsetZOrder; }
    const std::string& blendMode() const noexcept { return _blendMode; }
    void setBlendMode(const std::string& value);

protected:
    SlotLook() = default;

    // The user's part of the z order, set so that the sum is value. False when it was value already.
    bool offsetZOrderTo(double value) noexcept;
    // A key frame that shows a display and has a z order of its own gives the key frames' part.
    // True when that part changed.
    bool takeFrameZOrder(const SlotFrame& frame) noexcept;

    // The hooks. The colour one stores the colour; a framework's slot shows it too.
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

    double _originZOrder = 0;
    double _tweenZOrder = 0;
    double _offsetZOrder = 0;
    platform::ColorTransform _colorTransform;
    bool _isColorChanged = false;
    std::string _blendMode;
};

}  // namespace devodeVuder::detail
