#pragma once
#include <optional>

#include "devodeVuder/objects/Frame.h"
#include "platform/core/Numbers.h"
#include "platform/geom/ColorTransform.h"

namespace devodeVuder {

// A slot key frame.
class SlotFrame : public Frame {
public:
    std::string qualifiedClassName() const override { return "devodeVuder.objects::SlotFrame"; }
    void dispose() noexcept override { color.reset(); }

    // True when there is a colour that is not the identity.
    bool colorChanged() const noexcept {
        return color && (color->alphaMultiplier != 1 || color->redMultiplier != 1 || color->greenMultiplier != 1 ||
                         color->blueMultiplier != 1 || color->alphaOffset != 0 || color->redOffset != 0 ||
                         color->greenOffset != 0 || color->blueOffset != 0);
    }

    double tweenEasing = 10;
    int32_t displayIndex = 0;
    bool visible = true;
    // Relative to the slot's own draw order once post-processed.
    double zOrder = platform::NaN;
    std::optional<platform::ColorTransform> color;
};

}  // namespace devodeVuder
