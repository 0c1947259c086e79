/*
 * Name lookup and checked insertion for a slot's displays, through the same list helpers that a
 * skin uses for its slots.
 */
#include "devodeVuder/objects/SlotData.h"

#include "devodeVuder/objects/DataLists.h"

namespace devodeVuder {

DisplayData* SlotData::getDisplayData(std::string_view displayName) const noexcept {
    return detail::findLastByName(_displayDataList, displayName);
}

void SlotData::addDisplayData(const platform::Ref<DisplayData>& displayData) {
    detail::addUnique(_displayDataList, displayData);
}

}  // namespace devodeVuder
