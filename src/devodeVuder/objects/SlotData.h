#pragma once
#include <string>
#include <vector>

#include "devodeVuder/objects/DisplayData.h"
#include "platform/core/Object.h"

namespace devodeVuder {

// A display holder on a bone. An armature's own slot carries bone, draw order, blend mode and the
// display shown first; a skin's slot of the same name carries the displays.
class SlotData : public platform::Object {
public:
    std::string qualifiedClassName() const override { return "devodeVuder.objects::SlotData"; }

    const std::vector<platform::Ref<DisplayData>>& displayDataList() const noexcept { return _displayDataList; }
    // The last display of that name, or null.
    DisplayData* getDisplayData(std::string_view displayName) const noexcept;
    // ArgumentError (empty message) for null or a display already in the list.
    void addDisplayData(const platform::Ref<DisplayData>& displayData);
    // Empties the display list (the displays are shared and stay alive); the slot stays usable.
    void dispose() noexcept { _displayDataList.clear(); }

    std::string name;
    // The bone that carries the slot.
    std::string parent;
    double zOrder = 0;
    std::string blendMode;
    int32_t displayIndex = 0;

private:
    std::vector<platform::Ref<DisplayData>> _displayDataList;
};

}  // namespace devodeVuder
