#pragma once
// How a skeleton slot shows itself on a display object of the framework: in the armature's
// sprite, with the slot's matrix written into the object's own matrix, and with the slot's alpha,
// tint and blend mode.
//
// Internal to the framework's slots.

#include <string>

#include "lumen/display/DisplayObject.h"
#include "lumen/display/Quad.h"
#include "platform/core/Object.h"
#include "platform/geom/Matrix.h"

namespace devodeVuder::detail {

class LumenDisplayBinding {
public:
    // The object shown: a framework display object, or nothing for anything else.
    void bind(platform::Object* value);
    lumen::DisplayObject* display() const noexcept { return _display; }

    // Where the object stands in its container; -1 without an object or a container.
    int32_t indexInContainer() const;
    // On top (index < 0) or at index, when container is a framework container.
    void addToContainer(platform::Object* container, int32_t index) const;
    // Out of its container, not disposed.
    void removeFromContainer() const;
    // matrix on the object, corrected for the object's pivot. With updateMatrix false it is
    // written straight into the object's own matrix (its placement properties keep their values);
    // with true the object takes it through its setter, which decomposes it.
    void applyMatrix(const platform::Matrix& matrix, bool updateMatrix) const;
    // Alpha, and a tint for a quad.
    void applyColor(double alphaMultiplier, double redMultiplier, double greenMultiplier,
                    double blueMultiplier) const;
    // The seven names the framework has; others leave the blend mode alone.
    void applyBlendMode(const std::string& mode) const;

private:
    lumen::DisplayObject* _display = nullptr;
    lumen::Quad* _quad = nullptr;
};

}  // namespace devodeVuder::detail
