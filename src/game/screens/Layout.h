#pragma once
// Layout tables: how the screen builder builds the screens. Their places are layout values (Pos).
//
// A layout table is the list of rows one screen builder works through in order; build order is
// drawing order (each thing is added as the last child of its layer):
//
//   Layout rows;
//   rows.push_back(LayoutRow::layer("levelstage", "menustage", /*visible=*/false));
//   rows.push_back(LayoutRow::image("levelstagelogo", "image06", "levelstage", "center", "center-260"));
//   rows.push_back(LayoutRow::button("levelback", "button06", "levelstage", "center", "center350"));
//   rows.push_back(LayoutRow::counter("menugold", 5, "s", "chooseherostage", 58, 20, Sysinfo::TITLE_ATLAS));
//   rows.push_back(LayoutRow::step([](Build& b) { /* anything the table cannot say */ }));
//
// Rows for a grid are made in a loop; a value that depends on the screen comes from the Sysinfo
// the table function is given.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/view/Pos.h"

namespace platform {
class SharedObject;
}

namespace game {

class Build;
class Sysinfo;

// One row of a layout table.
struct LayoutRow {
    enum class Kind : uint8_t { Layer, Image, Button, Counter, Step };

    Kind kind = Kind::Step;
    std::string key;      // the Img or SpArr key of what the row makes
    std::string texture;  // Image, Button: the frame; Counter: the digit set "s" or "w"
    std::string parent;   // the layer (SpArr key) that receives it
    Pos x = 0;            // Counter: a number of design units
    Pos y = 0;            // Layer: unused
    double layerY = 0;    // Layer: its y in pixels
    bool visible = true;  // false: made hidden (a counter: its sprite)
    int32_t digits = 0;   // Counter: number of digits
    double pitch = 0;     // Counter: design units from one digit to the next
    int32_t atlasSlot = 0;  // Counter: the Sysinfo slot of the atlas of its digits
    std::function<void(Build&)> run;  // Step

    // A new sprite under key, added to parent; y in pixels (the panels parked below the screen).
    static LayoutRow layer(std::string key, std::string parent, bool visible = true, double y = 0);
    // An image or a button (up state only) of the frame, from the atlas that goes with the layer.
    static LayoutRow image(std::string key, std::string texture, std::string layer, Pos x, Pos y,
                           bool visible = true);
    static LayoutRow button(std::string key, std::string texture, std::string layer, Pos x, Pos y,
                            bool visible = true);
    // A counter of digits images of the set ("s": 16 units apart, "w": 13), from the atlas of
    // atlasSlot; x in design units.
    static LayoutRow counter(std::string name, int32_t digits, std::string set, std::string layer, double x, Pos y,
                             int32_t atlasSlot, bool visible = true);
    // Runs f at this point of the build.
    static LayoutRow step(std::function<void(Build&)> f);

    // Design units between two digits of a set.
    static double pitchOf(std::string_view set) noexcept { return set == "w" ? 13 : 16; }
};

using Layout = std::vector<LayoutRow>;

// The two screens' tables. Each is made for the screen at hand (sizes and grid rows come from
// sysinfo, the switch faces from the settings) and run by Build's constructor: the play screen's
// layers first, then the start menu.
Layout playScreenLayout(const Sysinfo& sysinfo, const platform::SharedObject& settings);
Layout startMenuLayout(const Sysinfo& sysinfo, const platform::SharedObject& settings);

}  // namespace game
