/*
 * Holds the program's version text in one place.
 */
#include "game/shell/Version.h"

namespace game {
// The header's extern declaration gives this constant external linkage.
const char* const VERSION = "0.1.0";
}
