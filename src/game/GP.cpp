#include "game/GP.h"

namespace game {

void GP::GamePlay(Img& /*img*/, Sysinfo& /*sysinfo*/, SpArr& /*spArr*/) {}

}  // namespace game
