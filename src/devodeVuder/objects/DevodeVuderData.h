#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "devodeVuder/objects/ArmatureData.h"
#include "devodeVuder/objects/DisplayData.h"
#include "platform/core/Object.h"

namespace devodeVuder {

// One parsed skeleton file.
class DevodeVuderData : public platform::Object {
public:
    std::string qualifiedClassName() const override { return "devodeVuder.objects::DevodeVuderData"; }

    const std::vector<platform::Ref<ArmatureData>>& armatureDataList() const noexcept { return _armatureDataList; }
    // The armature of that name added last, or null.
    ArmatureData* getArmatureDataByName(std::string_view armatureName) const noexcept;
    // ArgumentError (empty message) for null or an armature already in the list.
    void addArmatureData(const platform::Ref<ArmatureData>& armatureData);
    void removeArmatureData(const ArmatureData* armatureData);
    // Removes every armature of that name.
    void removeArmatureDataByName(std::string_view armatureName);

    DisplayData* getDisplayDataByName(const std::string& name) const noexcept;
    // Stored under its name, replacing a display of the same name; null raises the null-reference
    // error.
    void addDisplayData(const platform::Ref<DisplayData>& displayData);
    void removeDisplayDataByName(const std::string& name) { _displayDataDictionary.erase(name); }
    void removeAllDisplayData() noexcept { _displayDataDictionary.clear(); }

    void dispose() noexcept;

    std::string name;
    // Bone and key-frame transforms were given in armature space.
    bool isGlobalData = false;

private:
    std::vector<platform::Ref<ArmatureData>> _armatureDataList;
    std::unordered_map<std::string, platform::Ref<DisplayData>> _displayDataDictionary;
};

}  // namespace devodeVuder
