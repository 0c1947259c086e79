// The parts of the battle that show it; they need the armature kit.

#include "game/fight.h"

namespace game {

void fight::renew(SpArr&, Sysinfo&, Img&, int32_t) {}
void fight::canchoose(SpArr&, Sysinfo&, Img&, int32_t) {}
void fight::movehero(SpArr&, Img&, Sysinfo&, Cell) {}
void fight::movemob(SpArr&, Sysinfo&, Img&, int32_t, int32_t, std::vector<Cell>, std::vector<Cell>) {}
void fight::hit(SpArr&, Sysinfo&, double, double, double, const std::string&) {}
void fight::shoot(SpArr&, Img&, Sysinfo&, double, double, double, double) {}
void fight::magic(SpArr&, Img&, Sysinfo&, double, double, double, double) {}

}  // namespace game
