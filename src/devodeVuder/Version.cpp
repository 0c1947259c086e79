/*
 * Defines the constant version text that other code reads through its header.
 */
#include "devodeVuder/Version.h"

namespace devodeVuder {
const char* const VERSION = "4.0";
}
