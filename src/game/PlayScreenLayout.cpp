// The play screen's layout table: the battle grid, the two head-up displays, the play-screen
// buttons, the hero and bag panels (parked below the screen), and the modal panels of "topstage".
// The element rows of each group go where its comment stands, in build order.

#include "game/Layout.h"
#include "game/Sysinfo.h"

namespace game {

Layout playScreenLayout(const Sysinfo& sysinfo, const platform::SharedObject& /*settings*/) {
    using R = LayoutRow;
    const double H = sysinfo.height;
    Layout rows;

    rows.push_back(R::layer("Smaplandstage", "Smapstage"));
    // The battle grid: top wall, floor and highlight tiles column by column, bottom wall.

    rows.push_back(R::layer("mobbmStage", "BlendModeStage"));
    rows.push_back(R::layer("hitstage", "uistage"));
    rows.push_back(R::layer("Smaplanduistage", "uistage"));
    // The battle head-up display.

    rows.push_back(R::layer("Bmaplanduistage", "uistage"));
    // The level-map head-up display, then the play-screen buttons in "uistage".

    rows.push_back(R::layer("heroinfostage", "uistage", true, H));
    // The hero information and upgrade panel.

    rows.push_back(R::layer("bagpackstage", "uistage", true, H));
    // The bag and shop panel, then the dimmer "settingbg" as the first element of "topstage".

    rows.push_back(R::layer("adgoldstage", "topstage", false));
    // The advertisement reward panel.

    rows.push_back(R::layer("endingstage", "topstage", false));
    // The level ending panel.

    rows.push_back(R::layer("rndthingstage", "topstage", false));
    // The random-event panel's common part.
    rows.push_back(R::layer("rndthingstage0", "rndthingstage", false));
    rows.push_back(R::layer("rndthingstage1", "rndthingstage", false));
    // Its first page, then its second page.

    rows.push_back(R::layer("fightstage", "topstage", false));
    rows.push_back(R::layer("fightstage0", "fightstage"));
    // The battle curtain's top half.
    rows.push_back(R::layer("fightstage1", "fightstage"));
    // Its bottom half, then the step that mirrors it and places the two halves.

    rows.push_back(R::layer("bookstage", "topstage", false));
    // The monster book.

    rows.push_back(R::layer("settingstage", "topstage", false));
    // The play screen's settings panel.

    return rows;
}

}  // namespace game
