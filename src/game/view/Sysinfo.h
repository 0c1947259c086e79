#pragma once
// Sysinfo: what every screen, the battle and the rules share. World makes one when it starts and
// hands it to every game object it creates; it lives as long as that World.
//
// Each member stands for one numbered slot of the shared table (the number is in its comment).
// Objects that arrive later — the atlases and skeleton factories from the loader, the screen
// builder once loading is over — are null until then. The pointers do not own: World owns the
// game objects and the loader owns what it loaded.
//
// Design units: the screens are laid out on a design screen 640 units wide; a layout value v is
// v × scale pixels. The level and battle grids are 7 columns of cellSize units, rows high, with a
// wall row above and below; gridTop is where the top wall row starts, in design units.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/rules/Records.h"
#include "game/view/NameMap.h"
#include "platform/core/Error.h"
#include "platform/core/Object.h"

namespace lumen {
class TextureAtlas;
}
namespace devodeVuder {
class LumenFactory;
}

namespace game {

class Data;
class Build;
class effect;
class Loadingstage;
class fight;

class Sysinfo : public platform::Object {
public:
    // Slot numbers of the atlases and skeleton factories, as point, buildCounter and the view kit
    // take them.
    static constexpr int32_t TITLE_ATLAS = 3;
    static constexpr int32_t HUMAN_FACTORY = 4;
    static constexpr int32_t MAP_ATLAS = 6;
    static constexpr int32_t BATTLE_ATLAS = 7;
    static constexpr int32_t OVERLAY_FACTORY = 8;

    static constexpr double DESIGN_WIDTH = 640;
    static constexpr double CELL = 91;
    // The shop's item codes by shop place; place 9 is the face of the advertisement reward slot.
    static constexpr std::array<int32_t, 10> SHOP = {1, 2, 3, 12, 8, 4, 5, 6, 10, 11};

    std::string qualifiedClassName() const override { return "Sysinfo"; }

    double scale = 1;                                     // 0: pixels per design unit, width / 640
    double width = 0;                                     // 1: screen width in pixels
    double height = 0;                                    // 2: screen height in pixels
    lumen::TextureAtlas* titleAtlas = nullptr;            // 3: title atlas (language edition)
    devodeVuder::LumenFactory* humanFactory = nullptr;    // 4: figures, value bars, effects
    double heightRatio = 0;                               // 5: height / width
    lumen::TextureAtlas* mapAtlas = nullptr;              // 6: map atlas
    lumen::TextureAtlas* battleAtlas = nullptr;           // 7: battle atlas (language edition)
    devodeVuder::LumenFactory* overlayFactory = nullptr;  // 8: the lamp lights
    std::string language;                                 // 9: "chn" or "eng"
    double cellSize = CELL;                               // 10: grid cell side in design units
    double gridTop = 0;                                   // 11: top of the grid band in design units
    Data* rules = nullptr;                                // 12: the rules
    std::optional<BattleRecord> battleRecord;             // 13: the room fight in progress
    Build* builder = nullptr;                             // 14: the screen builder, once loading is over
    effect* kit = nullptr;                                // 15: the view kit
    Loadingstage* loader = nullptr;                       // 16: the loader and sound-effect player
    std::array<int32_t, 10> shop = SHOP;                  // 17: item codes of the shop places
    fight* battle = nullptr;                              // 18: the battle
    std::optional<RunRecord> run;                         // 19: working copy of the stored run; none without one
    int32_t rows = ROWS;                                  // 20: grid rows, 7 or 9
    SaveRecord save;                                      // 21: the save as last read from the store
    bool battleView = false;                              // 22: the battle map is up
    bool gaveUp = false;                                  // 23: the player gave up the current fight

    // Busy flags of floating messages, by frame name: true while a message that must not repeat
    // is on screen. An unknown name reads as false.
    bool busy(std::string_view frame) const;
    void setBusy(std::string_view frame, bool value);

    // The atlas of slot 3, 6 or 7; null (logged) for any other slot, null before it is loaded.
    lumen::TextureAtlas* atlas(int32_t slot) const;
    // The skeleton factory of slot 4 or 8; null (logged) for any other slot, null before it exists.
    devodeVuder::LumenFactory* factory(int32_t slot) const;

    // Fills the screen slots (0, 1, 2, 5) and the grid slots (11, 20) from the screen size in
    // pixels and the layout scale.
    void setScreen(double t, double fwidth, double fheight, double hw);
    // Nine rows when the screen is taller than 1.6 times its width, else seven.
    static int32_t rowsFor(double fwidth, double fheight) noexcept;
    // The grid band (rows and two wall rows) centred in the screen height, in design units.
    static double gridTopFor(double t, double fheight, int32_t rows) noexcept;

private:
    NameMap<bool> mBusy;
};

// The run copy; TypeError when there is none.
inline const RunRecord& runOf(const Sysinfo& sysinfo) {
    return platform::deref(sysinfo.run ? &*sysinfo.run : nullptr, "the run copy");
}

}  // namespace game
