#pragma once
#include <string>

#include "devodeVuder/objects/DVTransform.h"
#include "platform/core/Object.h"
#include "platform/geom/Point.h"

namespace devodeVuder {

// One display of a slot: an image (by texture name) or a child armature (by armature name).
// Shared: the same object sits in a skin slot, in the armature slot after setSkinData, and in the
// data's display map.
class DisplayData : public platform::Object {
public:
    static inline const std::string ARMATURE = "armature";
    static inline const std::string IMAGE = "image";

    std::string qualifiedClassName() const override { return "devodeVuder.objects::DisplayData"; }
    // Its transform and pivot are plain values; nothing to release.
    void dispose() noexcept {}

    std::string name;
    std::string slotName;
    // IMAGE or ARMATURE.
    std::string type;
    // Relative to the slot.
    DVTransform transform;
    // NaN coordinates stand for "none given".
    platform::Point pivot;
};

}  // namespace devodeVuder
