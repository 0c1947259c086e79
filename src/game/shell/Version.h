#pragma once

namespace game {
// The game's version text, shown by --version.
extern const char* const VERSION;
}
