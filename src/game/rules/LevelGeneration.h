#pragma once
// Level generation: a run's map is one of twelve fixed room layouts, optionally stretched to nine
// rows and mirrored between start and exit, with its objects spread over the rooms at random.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "game/rules/Records.h"

namespace game {

// One room layout. The start and the exit are always dead ends.
struct LevelTemplate {
    Cell start;                  // 0
    Cell exit;                   // 1
    std::vector<int32_t> rooms;  // 2: room piece codes, index x + 7 × y
    Cell nextToStart;            // 3: where the start's opening leads
    Cell nextToExit;             // 4: where the exit's opening leads; the boss stands here

    bool operator==(const LevelTemplate&) const = default;
};

// The twelve layouts in their seven-row form.
const std::array<LevelTemplate, 12>& levelTemplates();

// The wall above the map: seven "10a" with exactly two "12a".
TopWall BuildBmaptopwall();
// A copy of a layout drawn at random, stretched to nine rows with the flag, start and exit
// exchanged with probability 1/2.
LevelTemplate Bmap(bool nineRows = false);
// The object code of every cell of the layout's map (as many cells as the layout has).
std::vector<std::optional<int32_t>> GetMob(const LevelTemplate& layout);
// A new level map. The level number does not shape the map.
LevelMap BuildBmap(int32_t lv, bool nineRows = false);

}  // namespace game
