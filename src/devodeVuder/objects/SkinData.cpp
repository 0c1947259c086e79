/*
 * Finds, adds and releases a skin's slots; disposing a slot empties its display list, and clearing
 * the list then drops the skin's own references.
 */
#include "devodeVuder/objects/SkinData.h"

#include "devodeVuder/objects/DataLists.h"

namespace devodeVuder {

SlotData* SkinData::getSlotData(std::string_view slotName) const noexcept {
    return detail::findLastByName(_slotDataList, slotName);
}

void SkinData::addSlotData(const platform::Ref<SlotData>& slotData) { detail::addUnique(_slotDataList, slotData); }

void SkinData::dispose() noexcept {
    // Reverse order disposes the latest slot first; the references are still held here, so every
    // slot is alive when called.
    for (auto it = _slotDataList.rbegin(); it != _slotDataList.rend(); ++it) (*it)->dispose();
    _slotDataList.clear();
}

}  // namespace devodeVuder
