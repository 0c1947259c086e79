// The start menu's layout table: the start screen, the dimmer "bg" and the four panels (level
// choice, hero choice, daily award, settings). Every layer here takes the title atlas. The element
// rows of each group go where its comment stands, in build order.

#include "game/Layout.h"
#include "game/Sysinfo.h"

namespace game {

Layout startMenuLayout(const Sysinfo& /*sysinfo*/, const platform::SharedObject& /*settings*/) {
    using R = LayoutRow;
    Layout rows;

    rows.push_back(R::layer("startstage", "menustage"));
    // The start screen, then the dimmer "bg" directly in "menustage".

    rows.push_back(R::layer("levelstage", "menustage", false));
    // The level choice panel with its level grid.

    rows.push_back(R::layer("chooseherostage", "menustage", false));
    // The hero choice panel with its party places and hero cards.

    rows.push_back(R::layer("everyawardstage", "menustage", false));
    // The daily award panel.

    rows.push_back(R::layer("menusettingstage", "menustage", false));
    // The settings panel; its switch faces come from the settings.

    return rows;
}

}  // namespace game
