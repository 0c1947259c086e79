/*
 * Holds the armatures and displays of one skeleton. Armatures sit in an ordered list that may
 * repeat a name but not an object; displays sit in a map with one entry per name.
 */
#include "devodeVuder/objects/DevodeVuderData.h"

#include <algorithm>

#include "devodeVuder/objects/DataLists.h"

namespace devodeVuder {

using platform::Ref;

ArmatureData* DevodeVuderData::getArmatureDataByName(std::string_view armatureName) const noexcept {
    return detail::findLastByName(_armatureDataList, armatureName);
}

void DevodeVuderData::addArmatureData(const Ref<ArmatureData>& armatureData) {
    detail::addUnique(_armatureDataList, armatureData);
}

// Matches by identity, not by name; null or an armature not in the list changes nothing.
void DevodeVuderData::removeArmatureData(const ArmatureData* armatureData) {
    auto it = std::find_if(_armatureDataList.begin(), _armatureDataList.end(),
                           [&](const Ref<ArmatureData>& a) { return a.get() == armatureData; });
    if (it != _armatureDataList.end()) _armatureDataList.erase(it);
}

// With armatures named a, b, a, a lookup of "a" finds the third, and this call removes both and
// leaves b.
void DevodeVuderData::removeArmatureDataByName(std::string_view armatureName) {
    std::erase_if(_armatureDataList, [&](const Ref<ArmatureData>& a) { return a->name == armatureName; });
}

DisplayData* DevodeVuderData::getDisplayDataByName(const std::string& name) const noexcept {
    auto it = _displayDataDictionary.find(name);
    return it == _displayDataDictionary.end() ? nullptr : it->second.get();
}

void DevodeVuderData::addDisplayData(const Ref<DisplayData>& displayData) {
    // Checked before the map is touched, so no null entry gets in. The key is the name at this
    // moment; a later rename does not move the entry.
    const DisplayData& d = platform::deref(displayData, "displayData");
    _displayDataDictionary[d.name] = displayData;
}

void DevodeVuderData::dispose() noexcept {
    // Armatures are disposed while the list still holds them; displays are only let go, as skins
    // and slots may share them.
    for (auto& a : _armatureDataList) a->dispose();
    _armatureDataList.clear();
    removeAllDisplayData();
}

}  // namespace devodeVuder
