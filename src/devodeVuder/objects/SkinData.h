#pragma once
#include <string>
#include <vector>

#include "devodeVuder/objects/SlotData.h"
#include "platform/core/Object.h"

namespace devodeVuder {

// A named set of slots with their displays.
class SkinData : public platform::Object {
public:
    std::string qualifiedClassName() const override { return "devodeVuder.objects::SkinData"; }

    const std::vector<platform::Ref<SlotData>>& slotDataList() const noexcept { return _slotDataList; }
    // The last slot of that name, or null (the empty name has no special meaning here).
    SlotData* getSlotData(std::string_view slotName) const noexcept;
    // ArgumentError (empty message) for null or a slot already in the list.
    void addSlotData(const platform::Ref<SlotData>& slotData);
    void dispose() noexcept;

    std::string name;

private:
    std::vector<platform::Ref<SlotData>> _slotDataList;
};

}  // namespace devodeVuder
