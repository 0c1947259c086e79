/*
 * Opens the settings store under the name Data holds and gives its readers two tests, one for
 * switches and one for exact numbers.
 */
#include "game/settings/Settings.h"

#include "game/rules/Data.h"

namespace game {

platform::Ref<platform::SharedObject> openSettings() { return platform::SharedObject::getLocal(Data::SETTINGS_STORE); }

bool flagOf(const platform::SharedObject& store, std::string_view key) { return store.data().get(key).toBoolean(); }

bool numberIs(const platform::SharedObject& store, std::string_view key, double n) {
    const platform::Value& v = store.data().get(key);
    return v.isNumeric() && v.toNumber() == n;
}

}  // namespace game
