#pragma once
// How a level goes on or ends: what PlayLevel::settingclose routes.

#include <cstdint>

namespace game {

enum class LevelResult : uint8_t {
    Close,       // the settings panel closed: back to the same view
    Leave,       // left from the map: to the start menu, the run kept
    GiveUp,      // gave up a fight: run deleted, level choice shown
    Battle,      // a monster's cell: into a fight
    Exit,        // through the exit door: level cleared, level choice shown
    BattleWon,   // back to the level map
    BattleLost,  // run deleted, level choice shown
    Starved,     // the food ran out: run deleted, level choice shown
    Boss,        // the boss's cell: into the boss fight
};

}  // namespace game
