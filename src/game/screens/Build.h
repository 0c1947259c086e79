#pragma once
// Build, the screen builder: makes every layer, image, button and digit counter of the play screen
// and of the start menu once, when loading is over, from the two layout tables (Layout.h). The
// screens never make these again: they find them by key in Img and SpArr and show, hide, move,
// fade, enable and retexture them.
//
// The layer tree. "stage" is World's; the constructor adds the rest:
//   stage ─┬─ totgamestage (hidden: every play-screen layer)
//          │    ├─ Smapstage ─ Smaplandstage            battle grid
//          │    ├─ Bmapstage                            level map
//          │    ├─ PeopleStage                          heroes and monsters
//          │    ├─ BlendModeStage ─ mobbmStage          lamp lights
//          │    ├─ uistage ─ hitstage, Smaplanduistage, Bmaplanduistage,
//          │    │            heroinfostage, bagpackstage (both parked at y = screen height)
//          │    └─ topstage ─ adgoldstage, endingstage, rndthingstage (─ rndthingstage0/1),
//          │                  fightstage (─ fightstage0/1), bookstage, settingstage (all hidden)
//          └─ menustage ─ startstage, levelstage, chooseherostage, everyawardstage,
//                         menusettingstage (all but startstage hidden)
// Layers made by the tables are rows of the tables, in their build order.
//
// An element's atlas follows its layer: "Smaplandstage" takes the map atlas; "uistage",
// "Smaplanduistage", "Bmaplanduistage", "bagpackstage", "heroinfostage" and "Bmapstage" the battle
// atlas; every other layer the title atlas. Every element is scaled by the layout scale.

#include <cstdint>
#include <string>

#include "game/screens/Layout.h"
#include "game/view/Img.h"
#include "game/view/PlayElements.h"
#include "game/view/ScreenContext.h"
#include "game/view/SpArr.h"
#include "game/view/Sysinfo.h"
#include "platform/core/Object.h"
#include "platform/storage/SharedObject.h"

namespace game {

class Build : public platform::Object {
public:
    // Builds everything; bulidcomplete is 2 when it returns.
    Build(SpArr& spArr, Img& img, Sysinfo& sysinfo);
    std::string qualifiedClassName() const override { return "Build"; }

    // The screen builders that have finished (0, 1, then 2 once the constructor is done).
    int32_t bulidcomplete = 0;

    // A digit counter: a row of digit images showing zeros.
    struct Counter {
        std::string name;      // its sprite in SpArr, its digits in Img (leftmost first)
        int32_t digits = 0;
        std::string layer;
        double pitch = 0;      // design units from one digit to the next
        double x = 0;          // design units
        Pos y = 0;             // placed by the counter rule (Pos::counterY)
        std::string set = "";  // the digit frames are "num0" + set
        int32_t atlasSlot = Sysinfo::BATTLE_ATLAS;
    };
    // A missing layer is logged and nothing is made. The counter's sprite, or null when none was made.
    lumen::Sprite* buildCounter(const ScreenContext& screen, const Counter& counter);
    // buildCounter by position: len the digits, stage the layer, xARR the pitch, RE the set, n the
    // atlas slot.
    void Buildnum(SpArr& spArr, Sysinfo& sysinfo, Img& img, const std::string& name, int32_t len,
                  const std::string& stage, double xARR, double x = 0, const Pos& y = 0,
                  const std::string& RE = "", int32_t n = Sysinfo::BATTLE_ATLAS);

    // One image (or, with button, a Button with only an up state) of the frame texture, stored as
    // Img[key] and added on top of the layer: scaled by the layout scale ("image08" by ten times
    // that, "levelleft" and "levelright" by 0.7 times that), hidden unless visible, then placed by
    // x and y with its scaled size against the whole screen. A frame missing from the atlas, or a
    // missing layer, is logged and nothing is made.
    void ImgAdd(const std::string& key, const std::string& texture, const std::string& layer, const Pos& x,
                const Pos& y, bool button = false, bool visible = true);
    // Builds the rows of a table in order.
    void addRows(const Layout& rows);

    // ---- The level map and the battle map, drawn on the grid of the play screen ----
    // Draws the level map a on the grid with the party marker of hero id b: room pieces or bare
    // ground on the tiles, and on "Bmapstage" a fog image "black" + k over every unwalked cell, a
    // thing image "Bthing" + k for every object shown, and the marker SpArr "Bstart".
    void changeBmap(SpArr& spArr, Sysinfo& sysinfo, Img& img, const LevelMap& a, int32_t b);
    // Takes down what changeBmap drew: "Bmapstage" hidden and emptied, its images released.
    void removeBmap(SpArr& spArr, Sysinfo& sysinfo, Img& img, const LevelMap& a);
    // Draws the fight a (the record in Sysinfo battleRecord): its wall and floor on the grid with
    // their lamps, and on "PeopleStage" a sprite per monster ("MobStage" + index) and per hero
    // place that holds a hero ("HeroStage" + place) holding the figure and its two value bars, the
    // room's lamp and the turn marker.
    void changeSmap(SpArr& spArr, Sysinfo& sysinfo, Img& img, const BattleRecord& a);
    // Takes down what changeSmap drew for the same record a, and hides the highlight tiles.
    void removeSmap(SpArr& spArr, Sysinfo& sysinfo, Img& img, const BattleRecord& a);

    // The atlas that elements of the layer take.
    lumen::TextureAtlas* atlasForLayer(std::string_view layer) const;

    SpArr& spArr() const noexcept { return mSpArr; }
    Img& img() const noexcept { return mImg; }
    Sysinfo& sysinfo() const noexcept { return mSysinfo; }
    platform::SharedObject& settings() const noexcept { return *so; }

private:
    void Gamestagebuild();
    void Menustagebuild();
    void addLayer(const LayoutRow& row);

    SpArr& mSpArr;
    Img& mImg;
    Sysinfo& mSysinfo;
    // The settings store; the switch faces come from it.
    platform::Ref<platform::SharedObject> so;
    // What the maps are drawn on, found the first time a map is drawn.
    FoundOnce<PlayElements> mPlay;
    FoundOnce<PlayLayers> mLayers;
};

}  // namespace game
