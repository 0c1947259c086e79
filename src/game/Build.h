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

#include "game/Img.h"
#include "game/Layout.h"
#include "game/SpArr.h"
#include "game/Sysinfo.h"
#include "platform/Object.h"
#include "platform/SharedObject.h"

namespace game {

class Build : public platform::Object {
public:
    // Builds everything; bulidcomplete is 2 when it returns.
    Build(SpArr& spArr, Img& img, Sysinfo& sysinfo);
    std::string qualifiedClassName() const override { return "Build"; }

    // The screen builders that have finished (0, 1, then 2 once the constructor is done).
    int32_t bulidcomplete = 0;

    // A digit counter: a sprite SpArr[name] in the layer stage, at x design units and y (a layout
    // value by the counter rule), holding len images of "num0" + RE from the atlas of slot n, xARR
    // design units apart; Img[name] holds the images, leftmost first. It shows len zeros.
    virtual void Buildnum(SpArr& spArr, Sysinfo& sysinfo, Img& img, const std::string& name, int32_t len,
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

    // Draws the level map a on the grid of the battle map, with the party marker of hero id b (0
    // for none): the tiles, a fog image and a thing image per cell, and the marker.
    virtual void changeBmap(SpArr& spArr, Sysinfo& sysinfo, Img& img, const LevelMap& a, int32_t b);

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
};

}  // namespace game
