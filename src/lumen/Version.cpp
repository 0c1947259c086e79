/*
 * Gives the version text declared in the header its single definition.
 */
#include "lumen/Version.h"

namespace lumen {
const char* const VERSION = "1.7";
}
